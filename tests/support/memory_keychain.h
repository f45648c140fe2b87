#pragma once

// An in-memory keychain for tests. Like the real one it answers on a later turn of the event
// loop; it records every call in order and can be told to fail or to hang, per operation and key.

#include "core/async/shared_future.h"
#include "core/storage/keychain_backend.h"

#include <QList>
#include <QMap>
#include <QString>

#include <map>
#include <tuple>

namespace vardek::test {

class MemoryKeychainBackend final : public KeychainBackend {
public:
    enum class Operation { read, write, remove };

    struct Call {
        Operation operation;
        QString key;
        QString value; // the written text (writes only)

        friend bool operator==(const Call &, const Call &) = default;
    };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // --- faults. A null key stands for every key; a rule for the exact key wins.
    // The next `times` calls throw KeychainError, later ones succeed.
    void failTimes(Operation operation, const QString &key, int times);
    void failAlways(Operation operation, const QString &key);
    // Calls do not answer until releaseHung(); they then answer with the store as it is then.
    void hang(Operation operation, const QString &key);
    // Forgets every rule (calls already hanging stay hanging).
    void clearFaults();
    // Lets every hanging call answer (a late answer) and stops hanging new ones.
    void releaseHung();
    int hungCalls() const { return static_cast<int>(hung_.size()); }

    // --- what happened
    QMap<QString, QString> &entries() { return entries_; }
    const QMap<QString, QString> &entries() const { return entries_; }
    const QList<Call> &calls() const { return calls_; }
    // Only the keys, "read:auth.access_token" style, for compact order checks.
    QStringList callLog() const;
    void clearCalls() { calls_.clear(); }
    // The most calls that were ever unanswered at the same time.
    int maxCallsInFlight() const { return maxInFlight_; }

    static QString operationName(Operation operation);

private:
    enum class Fault { none, fail, hang };
    struct Rule {
        int failuresLeft = 0; // -1: always
        bool hang = false;
    };

    Fault takeFault(Operation operation, const QString &key);
    QCoro::Task<> answerTurn(Operation operation, QString key);

    QMap<QString, QString> entries_;
    QList<Call> calls_;
    std::map<std::pair<Operation, QString>, Rule> rules_;
    QList<SharedPromise<void>> hung_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};

} // namespace vardek::test
