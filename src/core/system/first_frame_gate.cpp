/*
 * Keeps one process-wide flag and queue: work runs inside whenOpen() while the flag is clear and
 * waits while it is set, until open() clears it and runs the queue in order.
 */
#include "core/system/first_frame_gate.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace vardek {

namespace {

struct Waiting {
    // Tells work queued without a context from work whose context was destroyed; the QPointer is
    // null in both cases.
    bool bound = false;
    QPointer<const QObject> context;
    std::function<void()> work;
};

struct GateState {
    bool held = false;
    QList<Waiting> waiting;
};

GateState &state()
{
    static GateState gate;
    return gate;
}

} // namespace

void FirstFrameGate::hold(std::chrono::milliseconds fallback)
{
    state().held = true;
    QTimer::singleShot(fallback, QCoreApplication::instance(), &FirstFrameGate::open);
}

void FirstFrameGate::whenOpen(const QObject *context, std::function<void()> work)
{
    if (!state().held) {
        work();
        return;
    }
    state().waiting.append(Waiting{context != nullptr, QPointer<const QObject>(context), std::move(work)});
}

bool FirstFrameGate::isHeld()
{
    return state().held;
}

void FirstFrameGate::open()
{
    GateState &gate = state();
    gate.held = false;
    // Work may queue more work; it runs at once now that the gate is open.
    const QList<Waiting> waiting = std::exchange(gate.waiting, {});
    for (const Waiting &item : waiting) {
        // Checked just before each item, so work that destroys a later item's context also cancels
        // that item.
        if (!item.bound || item.context) {
            item.work();
        }
    }
}

} // namespace vardek
