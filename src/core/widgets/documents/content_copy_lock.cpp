/*
 * Wraps a widget and blocks the selecting and copying of text in it. The constructor walks the
 * child's object tree with lock(), which installs the wrapper as event filter on each object and
 * restricts the text views it finds. From then on eventFilter() swallows the copy keys and extends
 * the filter to objects added later.
 */
#include "core/widgets/documents/content_copy_lock.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vardek {

// The child must not be null, since lock() dereferences it at once. Adding it to the layout makes
// the wrapper its parent.
ContentCopyLock::ContentCopyLock(QWidget *child, QWidget *parent) : QWidget(parent), child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    lock(child);
}

bool ContentCopyLock::isLockedShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    // Either modifier is enough and others may be held as well, so Control+Shift+C is refused
    // while a plain C passes.
    const bool held = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Copy:
    case Qt::Key_Cut:
        return true;
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_A:
        return held;
    case Qt::Key_Insert:
        return modifiers & Qt::ControlModifier;
    default:
        return false;
    }
}

void ContentCopyLock::lock(QObject *object)
{
    object->installEventFilter(this);
    // Only the two selection flags are cleared, so the link flags keep their state. The context
    // menu is turned off too, because Qt's standard one offers Copy.
    if (auto *edit = qobject_cast<QTextEdit *>(object)) {
        edit->setTextInteractionFlags(edit->textInteractionFlags() & ~(Qt::TextSelectableByMouse
                                                                      | Qt::TextSelectableByKeyboard));
        edit->setContextMenuPolicy(Qt::NoContextMenu);
    } else if (auto *label = qobject_cast<QLabel *>(object)) {
        label->setTextInteractionFlags(label->textInteractionFlags() & ~(Qt::TextSelectableByMouse
                                                                        | Qt::TextSelectableByKeyboard));
        label->setContextMenuPolicy(Qt::NoContextMenu);
    }
    for (QObject *child : object->children()) {
        lock(child);
    }
}

bool ContentCopyLock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Returning false lets the watched object still handle the event itself.
        lock(static_cast<QChildEvent *>(event)->child());
        return false;
    case QEvent::ShortcutOverride: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isLockedShortcut(key->key(), key->modifiers())) {
            // Accepted: no shortcut fires; the key press that follows is swallowed below.
            key->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        // True ends the event here, before the watched widget or its parents see it.
        return isLockedShortcut(key->key(), key->modifiers());
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace vardek
