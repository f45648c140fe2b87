#pragma once

// The views of a screen that has nothing to show yet: ErrorView (a failed load, with "Retry")
// and EmptyStateView (a list with nothing in it).

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace vardek {

class AppButton;
class FadeSlideIn;

// Centred, with 24 px around: a 64 × 64 error-container badge with the error icon, the message
// (body large, centred, at most 320 wide) and, while retry is enabled (setRetryEnabled, off by
// default), a secondary "Retry" button whose press emits retryRequested().
class ErrorView : public QWidget {
    Q_OBJECT
public:
    // A non-empty onRetry is connected to retryRequested() (the view as context) and enables
    // retry.
    explicit ErrorView(const QString &message, std::function<void()> onRetry = {}, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const { return message_; }
    // Whether "Retry" shows; off by default.
    void setRetryEnabled(bool enabled);
    bool isRetryEnabled() const { return retryEnabled_; }
    AppButton *retryButton() const { return retry_; }


signals:
    // "Retry" was pressed.
    void retryRequested();

private:
    QString message_;
    QLabel *text_;
    QWidget *retryGap_;
    AppButton *retry_;
    bool retryEnabled_ = false;
};

// Centred, entering with a fade and a slide of 8 px over 220 ms: the title (headline small at
// 22 px), the message (body medium, secondary text colour, line height 1.5) and an optional
// action under them; at most 400 wide, padded 24 left and right and 32 above and below. An icon
// and an illustration may be given for callers' convenience but are not drawn.
class EmptyStateView : public QWidget {
    Q_OBJECT
public:
    EmptyStateView(const QString &title, const QString &message, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return title_; }
    void setMessage(const QString &message);
    QString message() const { return message_; }
    // Replaces the action (owned by the view); null removes it.
    void setAction(QWidget *action);
    QWidget *action() const { return action_; }

    void setIcon(const QIcon &icon) { icon_ = icon; }
    QIcon icon() const { return icon_; }
    void setIllustration(const QString &assetPath) { illustration_ = assetPath; }
    QString illustration() const { return illustration_; }

    FadeSlideIn *entrance() const { return entrance_; }

private:
    QString title_;
    QString message_;
    QIcon icon_;
    QString illustration_;
    QLabel *titleLabel_;
    QLabel *messageLabel_;
    QVBoxLayout *column_;
    QWidget *actionGap_;
    QWidget *action_ = nullptr;
    FadeSlideIn *entrance_;
};

} // namespace vardek
