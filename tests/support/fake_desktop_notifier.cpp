/*
 * Keeps the shown notifications in a list that show() and close() change only after their one-turn
 * wait. Answers and failures are read before that wait, so a knob changed meanwhile affects later
 * calls only.
 */
#include "support/fake_desktop_notifier.h"

#include "support/next_turn.h"

#include <algorithm>
#include <stdexcept>

namespace vardek::test {

QCoro::Task<bool> FakeDesktopNotifier::initialize()
{
    ++initializeCalls_;
    const bool answer = initializeAnswer_;
    co_await nextTurn();
    co_return answer;
}

QCoro::Task<> FakeDesktopNotifier::show(DesktopNotification notification)
{
    co_await nextTurn();
    const auto same = std::find_if(shown_.begin(), shown_.end(),
                                   [&](const DesktopNotification &n) { return n.id == notification.id; });
    // An id already shown is replaced in its place, so the list holds one entry per id.
    if (same != shown_.end()) {
        *same = std::move(notification);
    } else {
        shown_.append(std::move(notification));
    }
}

QCoro::Task<> FakeDesktopNotifier::close(QList<int> ids)
{
    closeRequests_.append(ids);
    const bool fails = closeFails_;
    co_await nextTurn();
    if (fails) {
        throw std::runtime_error("the notification service has gone away (test)");
    }
    shown_.removeIf([&](const DesktopNotification &n) { return ids.contains(n.id); });
}

bool FakeDesktopNotifier::click(int id)
{
    for (const DesktopNotification &notification : shown_) {
        if (notification.id == id) {
            Q_EMIT activated(notification.payload);
            // Returning here ends the loop, so a slot that changed the list cannot upset the
            // iteration.
            return true;
        }
    }
    return false;
}

} // namespace vardek::test
