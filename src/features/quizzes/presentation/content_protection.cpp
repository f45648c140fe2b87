/*
 * Makes a widget tree refuse text selection and copying, and draws a faint repeated e-mail over a
 * page. The lock takes a child into its own layout and walks the tree under it, installing itself
 * as event filter on each widget; the same filter then notices widgets added later and swallows
 * the copy keys. The watermark keeps one trimmed string that decides both whether it is visible
 * and what it tiles.
 */
#include "features/quizzes/presentation/content_protection.h"

#include <QChildEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace vardek::quizzes {

ContentCopyLock::ContentCopyLock(QWidget *child, QWidget *parent) : QWidget(parent), child_(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    lock(child);
}

bool ContentCopyLock::isLockedShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Copy || key == Qt::Key_Cut) {
        return true;
    }
    const bool command = modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
    if (command && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_A || key == Qt::Key_Insert)) {
        return true;
    }
    return false;
}

// Recurses through the widget children, so nested editors and labels are covered too. The
// interaction flags drop selection by mouse and keyboard but keep links clickable.
void ContentCopyLock::lock(QObject *object)
{
    object->installEventFilter(this);
    if (auto *browser = qobject_cast<QTextEdit *>(object)) {
        browser->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        browser->setContextMenuPolicy(Qt::NoContextMenu);
    } else if (auto *label = qobject_cast<QLabel *>(object)) {
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setContextMenuPolicy(Qt::NoContextMenu);
    }
    for (QObject *child : object->children()) {
        if (child->isWidgetType()) {
            lock(child);
        }
    }
}

bool ContentCopyLock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isLockedShortcut(key->key(), key->modifiers())) {
            // ShortcutOverride arrives before Qt matches shortcuts; accepting it claims the key,
            // so a window-level copy action does not fire. The KeyPress that follows is swallowed
            // here as well.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            lock(child);
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

ContentEmailWatermark::ContentEmailWatermark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("content-email-watermark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

void ContentEmailWatermark::setEmail(const QString &email)
{
    email_ = email.trimmed();
    setVisible(!email_.isEmpty());
    update();
}

void ContentEmailWatermark::paintEvent(QPaintEvent *)
{
    if (email_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(QColor(0x17, 0x17, 0x17, 23));
    const double width = painter.fontMetrics().horizontalAdvance(email_);
    const double pitchX = (width + 112) * 1.732;
    const double pitchY = 96 * 1.732;
    // Half the diagonal would reach the corners after the rotation about the centre; the full
    // diagonal plus one pitch leaves room for text that starts outside and runs in.
    const double reach = std::hypot(this->width(), this->height()) + pitchX;
    painter.translate(this->width() / 2.0, this->height() / 2.0);
    painter.rotate(-45);
    int row = 0;
    for (double y = -reach; y < reach; y += pitchY, ++row) {
        // Odd rows start half a pitch later, giving a brick pattern. A 160 px text gives a pitch
        // of 272 * 1.732, about 471 px, so the shift is about 236 px.
        for (double x = -reach + (row % 2 ? pitchX / 2 : 0); x < reach; x += pitchX) {
            painter.drawText(QPointF(x, y), email_);
        }
    }
}

} // namespace vardek::quizzes
