#pragma once

// The views the sign-in and password pages share: a field with its label above and its message
// below, the eye action that shows or hides passwords, the error banner of the sign-in form, the
// new-password checklist, the layout of the password pages, and the text buttons.

#include "features/auth/domain/sign_in_rules.h"

#include <QFrame>
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vardek {
class AppPageAppBar;
class AppPageHeader;
} // namespace vardek

namespace vardek::auth {

// A QLineEdit with its label above (and an optional view at the end of the label row) and the
// validation message below.
class LabeledField : public QWidget {
    Q_OBJECT
public:
    explicit LabeledField(const QString &label, QWidget *parent = nullptr);

    QLineEdit *edit() const { return edit_; }
    QLabel *label() const { return label_; }
    QString text() const { return edit_->text(); }
    // At the end of the label row (owned).
    void setLabelTrailing(QWidget *trailing);

    // The message under the field, and the field's error border; nothing clears both.
    void setError(const std::optional<QString> &message);
    std::optional<QString> error() const { return error_; }

private:
    QLabel *label_;
    QLineEdit *edit_;
    QLabel *errorLabel_;
    QWidget *labelRow_;
    std::optional<QString> error_;
};

// One hidden flag for the password fields of a page: each field gets an eye action at its end
// (visibility icon and "Show password" while hidden, visibility-off and "Hide password" while
// shown) that shows or hides all of them.
class PasswordVisibility : public QObject {
    Q_OBJECT
public:
    explicit PasswordVisibility(QObject *parent = nullptr);

    void addField(QLineEdit *field);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    void setEnabled(bool enabled);
    // The eye action of a field added before.
    QAction *actionOf(const QLineEdit *field) const;

private:
    void refresh();

    bool hidden_ = true;
    QList<QPair<QLineEdit *, QAction *>> fields_;
};

// A field that drops every white-space character typed or pasted into it.
void filterWhitespace(QLineEdit *field);

// A flat text button in the theme's text look.
QPushButton *textButton(const QString &text, std::function<void()> onClick, QWidget *parent = nullptr);

// A rounded box in the error-container colours with an error icon and the text; screen readers
// hear the text whenever it changes.
class AuthErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit AuthErrorBanner(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *icon_;
    QLabel *text_;
};

// "Password requirements" and four rows (length, upper case, lower case, digit), each with a
// check mark and the normal text colour when met, an empty circle and the secondary colour when
// not.
class PasswordRules : public QWidget {
    Q_OBJECT
public:
    explicit PasswordRules(QWidget *parent = nullptr);

    void setPassword(const QString &password);
    PasswordChecklist checklist() const { return checklist_; }
    // The row's text label (0 … 3, in order).
    QLabel *rowText(int row) const { return rows_[row].text; }

private:
    struct Row {
        QLabel *icon;
        QLabel *text;
    };
    std::array<Row, 4> rows_{};
    PasswordChecklist checklist_;
};

// The layout of the password pages: an app bar with an empty title above a scrolling column at
// most 420 px wide, opened by a page header (8 px above it and 24 px below).
class PasswordPageLayout : public QWidget {
    Q_OBJECT
public:
    explicit PasswordPageLayout(QWidget *parent = nullptr);

    AppPageAppBar *appBar() const { return appBar_; }
    AppPageHeader *header() const { return header_; }
    // Where the page puts its form, under the header.
    QVBoxLayout *form() const { return form_; }

private:
    AppPageAppBar *appBar_;
    AppPageHeader *header_;
    QVBoxLayout *form_;
};

} // namespace vardek::auth
