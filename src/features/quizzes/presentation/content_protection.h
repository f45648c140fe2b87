#pragma once

// Stand-ins for the protected-document views that the quiz pages use, with the interfaces of the
// protected-documents feature (which builds the real ones):
// - ContentCopyLock: its child's text can be neither selected nor copied; the copy, cut and
//   select-all shortcuts pressed inside do nothing.
// - ContentEmailWatermark: the signed-in user's e-mail tiled at 45 degrees over a protected
//   screen; ignores the pointer, hidden from accessibility, nothing when the e-mail is empty.
// When that feature lands, these become aliases of its classes.

#include <QString>
#include <QWidget>

namespace vardek::quizzes {

class ContentCopyLock : public QWidget {
    Q_OBJECT
public:
    explicit ContentCopyLock(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }

    // Whether the key with these modifiers is one the lock refuses.
    static bool isLockedShortcut(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lock(QObject *object);
    QWidget *child_;
};

class ContentEmailWatermark : public QWidget {
    Q_OBJECT
public:
    explicit ContentEmailWatermark(QWidget *parent = nullptr);
    void setEmail(const QString &email);
    QString email() const { return email_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString email_;
};

} // namespace vardek::quizzes
