#pragma once

// Protected HTML text that can be neither selected nor copied. ContentCopyLock wraps a text view
// (AppHtmlText or any widget holding text views): no text inside can be selected (links still
// work), and Control/Meta + C, X, A, Control+Insert and the Copy and Cut keys, pressed anywhere
// inside, do nothing and go no further (no outer shortcut sees them).

#include <QWidget>

namespace vardek {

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

} // namespace vardek
