/*
 * Turns scroll positions and incoming message lists into outcomes that a caller can act on. Both
 * kinds of event share the near-the-newest-end flag and the unread count, so where the last scroll
 * left the reader decides whether the next list sticks to the newest end or adds to the count.
 */
#include "features/murvex/application/chat_scroll_model.h"

#include <algorithm>

namespace vardek::murvex {

ChatScrollModel::ScrollOutcome ChatScrollModel::onScroll(double offset, double maxExtent)
{
    ScrollOutcome outcome;
    const bool near = offset <= nearBottomDistance;
    if (near && newMessageCount_ != 0) {
        newMessageCount_ = 0;
        outcome.changed = true;
    }
    if (near != nearBottom_) {
        nearBottom_ = near;
        outcome.changed = true;
    }
    // With offset 0 at the newest end, maxExtent - offset is the distance left to the oldest:
    // extent 1000 and offset 930 leave 70, within 80, so older messages load.
    outcome.loadEarlier = shouldFillViewport(maxExtent) || maxExtent - offset <= loadEarlierDistance;
    return outcome;
}

ChatScrollModel::MessagesOutcome ChatScrollModel::onMessages(const ChatMessageList *previous, const ChatMessageList &next)
{
    MessagesOutcome outcome;
    if (next.isEmpty()) {
        return outcome;
    }
    // The first list leaves appended at 0, so the history shown on opening never counts as new.
    if (!sawFirstData_) {
        sawFirstData_ = true;
        nearBottom_ = true;
        outcome.firstList = true;
    } else {
        outcome.appended = appendedCount(previous, next);
    }
    if (nearBottom_) {
        outcome.changed = newMessageCount_ != 0;
        newMessageCount_ = 0;
        outcome.stick = true;
        outcome.animate = !outcome.firstList;
    } else if (outcome.appended > 0) {
        newMessageCount_ += outcome.appended;
        outcome.changed = true;
    }
    return outcome;
}

void ChatScrollModel::jumpToLatest()
{
    nearBottom_ = true;
    newMessageCount_ = 0;
}

double ChatScrollModel::jumpOffset(qsizetype row, qsizetype rowCount, double maxExtent)
{
    if (rowCount <= 0) {
        return 0;
    }
    // Aims at the row's middle: row 9 of 10 with extent 1000 gives 1000 * (1 - 0.95) = 50, close
    // to the newest end.
    const double offset = maxExtent * (1.0 - (double(row) + 0.5) / double(rowCount));
    return std::clamp(offset, 0.0, std::max(0.0, maxExtent));
}

int ChatScrollModel::appendedCount(const ChatMessageList *previous, const ChatMessageList &next)
{
    if (!previous || previous->isEmpty()) {
        return 0;
    }
    int count = 0;
    for (qsizetype i = next.size() - 1; i >= 0; --i) {
        if (previous->countOfId(next.at(i).id) > 0) {
            break;
        }
        ++count;
    }
    return count;
}

QString ChatScrollModel::newMessagesLabel(int count)
{
    return count == 1 ? QStringLiteral("1 new message") : QStringLiteral("%1 new messages").arg(count);
}

} // namespace vardek::murvex
