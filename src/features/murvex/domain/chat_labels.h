#pragma once

// The small texts every chat view shares: a name's initials, the clock label of a time, the time
// and status line of a message, the direction its text runs in, and the unread badge of the
// course outline's chat buttons with its accessibility label. Pure functions; they never fail.

#include "features/murvex/domain/chat_unread.h"
#include "features/murvex/domain/murvex_message.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vardek::murvex {

// "?" for a blank name; one word: its first two grapheme clusters; more: the first code unit of the
// first and of the last word. Upper-cased.
QString initialsFor(const QString &name);
// Local time: "09:05" on the 24-hour clock, "9:05 PM" on the 12-hour clock.
QString clockLabel(const QDateTime &time, bool use24Hour);
// The time and the status ("Failed", "Sending…", "Edited") joined by " · "; empty when neither.
QString chatMetaLabel(const MurvexMessage &message, bool use24Hour);
// Right to left when the first strong character met is Hebrew or Arabic (before any ASCII letter).
Qt::LayoutDirection chatTextDirection(const QString &text);

// The badge on the chat buttons of the course outline.
struct ChatCornerBadge {
    bool shown = false;
    // Empty while shown: a dot without a number.
    QString label;
    friend bool operator==(const ChatCornerBadge &, const ChatCornerBadge &) = default;
};
ChatCornerBadge chatCornerBadge(const CourseChatUnread &unread);
// "Open course chat", with the unread part when there is one.
QString chatButtonSemantics(const CourseChatUnread &unread);
// The app-bar action is the tonal "Chat" button from this window width on, an icon button below it.
inline constexpr int kChatActionLabelledMinWidth = 400;

} // namespace vardek::murvex
