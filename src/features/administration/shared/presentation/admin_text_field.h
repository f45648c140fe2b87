#pragma once

// A labelled text field of the administration forms: one line or several, an optional hint and
// helper line, an optional character counter, a limit on what can be typed, and the validation
// message under it (shown only when set).
//
// Typing and pasting stop at the limit. A text set in full (a stored value) may be longer: it is
// shown whole and never cut behind the user's back; the field says it is too long (the message
// of the form's own check) until it is shortened, and what it holds is exactly what it shows.

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vardek::admin_shared {

class AdminTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        QString hint{};
        QString helper{};
        int maxLength = 0; // 0: no limit
        bool multiLine = false;
        int lines = 4;
        // Several lines: the field grows with its text from `lines` up to this many, then
        // scrolls (0: it stays `lines` high).
        int maxLines = 0;
        bool showCounter = false;
    };

    explicit AdminTextField(Options options, QWidget *parent = nullptr);

    QString text() const;
    // Sets the text in full (also beyond the limit: a stored value is shown as it is).
    void setText(const QString &text);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setHelper(const QString &helper);
    void setError(const std::optional<QString> &message);
    std::optional<QString> error() const { return error_; }
    // Whether the text is longer than the limit (only a text set in full can be).
    bool isOverLimit() const;
    void focusInput();

    QLineEdit *lineEdit() const { return line_; }
    QPlainTextEdit *textEdit() const { return multi_; }
    QLabel *counter() const { return counter_; }
    QLabel *helperLabel() const { return helper_; }

signals:
    void textChanged(const QString &text);

private:
    void fitLines();
    void onEdited();
    void keepToLimit();
    void showMessage();

    Options options_;
    int shownLines_ = 0;
    QLabel *label_;
    QLineEdit *line_ = nullptr;
    QPlainTextEdit *multi_ = nullptr;
    QLabel *helper_;
    QLabel *counter_ = nullptr;
    QLabel *errorLabel_;
    std::optional<QString> error_;
    bool settingText_ = false;
    // The multi-line text as last accepted, and where the last edit put its characters.
    QString accepted_;
    int lastEditEnd_ = 0;
    int lastEditAdded_ = 0;
};

} // namespace vardek::admin_shared
