#pragma once

// The course outline's way into the chat: "Chat" with the unread badge (a count, "50+", or a dot
// for new messages when nothing was read yet). Hidden while the course is read, when the read
// failed, and for a course without an open chat. Pressing it opens the chat page; when that page
// is closed again the unread summary is read once more.

#include "core/state/container.h"
#include "features/murvex/domain/chat_labels.h"

#include <QAbstractButton>

namespace vardek::murvex {

class CourseChatAction : public QAbstractButton {
    Q_OBJECT
public:
    // hidden: the page shows the floating button instead.
    CourseChatAction(state::Container &container, QString courseId, bool hidden = false, QWidget *parent = nullptr);

    CourseChatUnread unread() const { return unread_; }
    ChatCornerBadge badge() const { return chatCornerBadge(unread_); }
    // The tonal "Chat" button from a 400 px wide window on, the icon alone below.
    bool labelled() const;
    // Pushes the chat page; after it is popped (and one turn of the event loop) the badge is read again.
    void open();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    state::Container &container_;
    QString courseId_;
    bool hidden_;
    bool hasChat_ = false;
    CourseChatUnread unread_;
};

} // namespace vardek::murvex
