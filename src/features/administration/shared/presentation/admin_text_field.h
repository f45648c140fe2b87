#pragma once

// A labelled text field of the administration forms: one line or several, an optional hint and
// helper line, an optional character counter, a limit on what can be typed, and the validation
// message under it (shown only when set).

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
    void focusInput();

    QLineEdit *lineEdit() const { return line_; }
    QPlainTextEdit *textEdit() const { return multi_; }
    QLabel *counter() const { return counter_; }
    QLabel *helperLabel() const { return helper_; }

signals:
    void textChanged(const QString &text);

private:
    void onEdited();

    Options options_;
    QLabel *label_;
    QLineEdit *line_ = nullptr;
    QPlainTextEdit *multi_ = nullptr;
    QLabel *helper_;
    QLabel *counter_ = nullptr;
    QLabel *errorLabel_;
    std::optional<QString> error_;
    bool settingText_ = false;
};

} // namespace vardek::admin_shared
