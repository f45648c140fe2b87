#pragma once

// A DesktopNotifier for tests: keeps what is shown in memory, answers on a later turn of the event
// loop, records every close request, can fail to close, and lets the test click a notification.

#include "core/system/desktop_notifier.h"

namespace vardek::test {

class FakeDesktopNotifier final : public DesktopNotifier {
    Q_OBJECT
public:
    using DesktopNotifier::DesktopNotifier;

    QCoro::Task<bool> initialize() override;
    QCoro::Task<> show(DesktopNotification notification) override;
    QCoro::Task<> close(QList<int> ids) override;
    QList<DesktopNotification> shown() const override { return shown_; }

    // close() throws (after recording the request), as when the service has gone away.
    void setCloseFails(bool fails) { closeFails_ = fails; }
    // What initialize() answers (true: permission given).
    void setInitializeAnswer(bool answer) { initializeAnswer_ = answer; }
    int initializeCalls() const { return initializeCalls_; }
    // Every close request, in order, as asked (an empty list included).
    const QList<QList<int>> &closeRequests() const { return closeRequests_; }
    // The user clicks the shown notification with this id; false when none is shown.
    bool click(int id);

private:
    QList<DesktopNotification> shown_;
    QList<QList<int>> closeRequests_;
    bool closeFails_ = false;
    bool initializeAnswer_ = true;
    int initializeCalls_ = 0;
};

} // namespace vardek::test
