/*
 * Each operation logs its call, waits in answerTurn and touches the entries only after that. The
 * fault is picked when the call starts, from rules kept per operation and key, and hanging calls
 * wait on promises that releaseHung completes.
 */
#include "support/memory_keychain.h"

#include <QTimer>

#include <algorithm>

namespace vardek::test {

namespace {
QCoro::Task<> nextTurn()
{
    SharedPromise<void> turn;
    QTimer::singleShot(0, [turn]() mutable { turn.trySetValue(); });
    co_await turn.future();
}
} // namespace

QString MemoryKeychainBackend::operationName(Operation operation)
{
    switch (operation) {
    case Operation::read:
        return QStringLiteral("read");
    case Operation::write:
        return QStringLiteral("write");
    case Operation::remove:
        break;
    }
    return QStringLiteral("remove");
}

QStringList MemoryKeychainBackend::callLog() const
{
    QStringList log;
    for (const Call &call : calls_) {
        log << operationName(call.operation) + QLatin1Char(':') + call.key;
    }
    return log;
}

void MemoryKeychainBackend::failTimes(Operation operation, const QString &key, int times)
{
    // Replaces an earlier rule for the same pair, a hang included.
    rules_[{operation, key}] = Rule{times, false};
}

void MemoryKeychainBackend::failAlways(Operation operation, const QString &key)
{
    rules_[{operation, key}] = Rule{-1, false};
}

void MemoryKeychainBackend::hang(Operation operation, const QString &key)
{
    rules_[{operation, key}] = Rule{0, true};
}

void MemoryKeychainBackend::clearFaults()
{
    rules_.clear();
}

void MemoryKeychainBackend::releaseHung()
{
    // The rules go first, so calls made by resumed callers do not hang again.
    for (auto it = rules_.begin(); it != rules_.end();) {
        it = it->second.hang ? rules_.erase(it) : std::next(it);
    }
    // Moved out before any promise completes, since a resumed caller may add to hung_.
    const auto waiting = std::move(hung_);
    hung_.clear();
    for (auto promise : waiting) {
        promise.trySetValue();
    }
}

MemoryKeychainBackend::Fault MemoryKeychainBackend::takeFault(Operation operation, const QString &key)
{
    auto it = rules_.find({operation, key});
    if (it == rules_.end()) {
        it = rules_.find({operation, QString()});
    }
    if (it == rules_.end()) {
        return Fault::none;
    }
    Rule &rule = it->second;
    if (rule.hang) {
        return Fault::hang;
    }
    // A used-up rule stays in place, so its exact key succeeds even when a null-key rule would
    // fail it.
    if (rule.failuresLeft == 0) {
        return Fault::none;
    }
    // A count of 2 goes to 1, then 0, and the third call succeeds; -1 is left as it is and keeps
    // failing.
    if (rule.failuresLeft > 0) {
        --rule.failuresLeft;
    }
    return Fault::fail;
}

// Records the call, waits for the next turn of the event loop (or until released when hanging)
// and throws when the call is to fail.
QCoro::Task<> MemoryKeychainBackend::answerTurn(Operation operation, QString key)
{
    const Fault fault = takeFault(operation, key);
    // Two overlapping calls raise the maximum to 2, and it stays there after both answer.
    maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    if (fault == Fault::hang) {
        SharedPromise<void> release;
        hung_.append(release);
        co_await release.future();
    } else {
        co_await nextTurn();
    }
    --inFlight_;
    // A released hanging call does not throw; it goes on to its normal answer.
    if (fault == Fault::fail) {
        throw KeychainError(QStringLiteral("%1 of %2 failed (test)").arg(operationName(operation), key));
    }
}

QCoro::Task<std::optional<QString>> MemoryKeychainBackend::read(QString key)
{
    calls_.append({Operation::read, key, {}});
    co_await answerTurn(Operation::read, key);
    // Looked up after the wait, so a write that finished meanwhile is seen.
    const auto it = entries_.constFind(key);
    co_return it == entries_.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryKeychainBackend::write(QString key, QString value)
{
    calls_.append({Operation::write, key, value});
    // A failure throws here, leaving the entries unchanged though the call is already logged.
    co_await answerTurn(Operation::write, key);
    entries_.insert(key, value);
}

QCoro::Task<> MemoryKeychainBackend::remove(QString key)
{
    calls_.append({Operation::remove, key, {}});
    co_await answerTurn(Operation::remove, key);
    entries_.remove(key);
}

} // namespace vardek::test
