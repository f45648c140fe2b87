#pragma once

// The chat page's scrolling rules with offset 0 at the newest end of the transcript: whether the
// reader is near the newest end, the count of new messages that arrived while away, when older
// pages load, where a jump to a row not yet built lands, and the new-messages label.

#include "features/murvex/domain/chat_message_list.h"

#include <QString>

namespace vardek::murvex {

class ChatScrollModel {
public:
    static constexpr double nearBottomDistance = 120;
    static constexpr double loadEarlierDistance = 80;

    struct ScrollOutcome {
        // nearBottom or the new-message count changed (the overlays need a refresh).
        bool changed = false;
        bool loadEarlier = false;
    };
    // offset: distance from the newest end; maxExtent: distance from the newest to the oldest end.
    ScrollOutcome onScroll(double offset, double maxExtent);

    struct MessagesOutcome {
        bool firstList = false;
        int appended = 0;
        // Stick to the newest end (animated except on the first list).
        bool stick = false;
        bool animate = false;
        bool changed = false;
    };
    // A new message list; `hadList` false for the first one.
    MessagesOutcome onMessages(const ChatMessageList *previous, const ChatMessageList &next);

    // The jump to latest, and the user's own send: back to the newest end with the count cleared.
    void jumpToLatest();

    bool nearBottom() const { return nearBottom_; }
    int newMessageCount() const { return newMessageCount_; }
    bool sawFirstData() const { return sawFirstData_; }

    // The page keeps loading older pages while the list does not fill its viewport.
    static bool shouldFillViewport(double maxExtent) { return maxExtent <= loadEarlierDistance; }
    // The offset where the row at `row` (oldest first) of `rowCount` should be near.
    static double jumpOffset(qsizetype row, qsizetype rowCount, double maxExtent);
    // Messages at the newest end of `next` that `previous` did not hold, up to the first it held.
    static int appendedCount(const ChatMessageList *previous, const ChatMessageList &next);
    // "1 new message" or "<n> new messages".
    static QString newMessagesLabel(int count);

private:
    bool nearBottom_ = true;
    bool sawFirstData_ = false;
    int newMessageCount_ = 0;
};

} // namespace vardek::murvex
