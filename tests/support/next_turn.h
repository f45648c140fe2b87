#pragma once

// Completes on a later turn of the event loop: fakes answer there, as the real services do.

#include "core/async/shared_future.h"

#include <QTimer>

namespace vardek::test {

inline QCoro::Task<> nextTurn()
{
    SharedPromise<void> turn;
    QTimer::singleShot(0, [turn]() mutable { turn.trySetValue(); });
    co_await turn.future();
}

} // namespace vardek::test
