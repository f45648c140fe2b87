#pragma once

// The course outline's ways into the chat: the app-bar action `CourseChatAction` ("Chat" with the
// unread badge from a 400 px wide window on, the badge icon alone below) and the floating
// `CourseChatFab` that small windows show instead. The badge is a count, "50+", or a dot for new
// messages when nothing was read yet. Both hide while the course is read, when the read failed,
// and for a course without an open chat. Pressing one opens the chat page; when that page is
// closed again the unread summary is read once more.

#include "core/state/container.h"
#include "features/murvex/domain/chat_labels.h"

#include <QAbstractButton>

namespace vardek::murvex {

class CourseChatButton : public QAbstractButton {
    Q_OBJECT
public:
    CourseChatUnread unread() const { return unread_; }
    ChatCornerBadge badge() const { return chatCornerBadge(unread_); }
    // The page shows something else in its place (the floating button, an access lock).
    void setReplaced(bool replaced);
    bool offered() const { return hasChat_ && !replaced_; }
    // Pushes the chat page; after it is popped (and one turn of the event loop) the badge is read again.
    void openCourseChat();

protected:
    CourseChatButton(state::Container &container, QString courseId, QString keyPrefix, bool replaced, QWidget *parent);
    // The chat-bubble outline icon with its badge, the icon's box at `icon`.
    void cornerBadge(QPainter &painter, const QRectF &icon, const QColor &ink, const QColor &fill,
                     const QColor &badgeInk) const;

private:
    void refresh();

    state::Container &container_;
    QString courseId_;
    bool replaced_;
    bool hasChat_ = false;
    CourseChatUnread unread_;
};

class CourseChatAction : public CourseChatButton {
    Q_OBJECT
public:
    // replaced: the page shows the floating button instead.
    CourseChatAction(state::Container &container, QString courseId, bool replaced = false, QWidget *parent = nullptr);

    // The tonal "Chat" button from a 400 px wide window on, the icon alone below.
    bool labelled() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class CourseChatFab : public CourseChatButton {
    Q_OBJECT
public:
    CourseChatFab(state::Container &container, QString courseId, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vardek::murvex
