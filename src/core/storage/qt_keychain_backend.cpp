/*
 * Turns qtkeychain's signal-based jobs into coroutines. Each operation creates a job for the
 * service name, sets its key and awaits runJob(), which gathers the result into a JobOutcome. The
 * operation then maps the error code to a value, to nothing or to a thrown KeychainError.
 */
#include "core/storage/qt_keychain_backend.h"

#include "core/async/shared_future.h"
#include "core/system/first_frame_gate.h"

#include <qt6keychain/keychain.h>

namespace vardek {

namespace {

struct JobOutcome {
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    // Filled by read jobs only; empty for writes and deletes.
    QString text;
};

// Starts the job and waits for its end. The job deletes itself after it has finished.
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job)
{
    SharedPromise<JobOutcome> outcome;
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *finished) mutable {
        // Copies out all that the callers need, because the job pointer must not be used once the
        // wait is over.
        JobOutcome result{finished->error(), finished->errorString(), {}};
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished)) {
            result.text = read->textData();
        }
        outcome.trySetValue(std::move(result));
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // The first job opens the keychain's library and its bus session: not before the first frame.
    const auto start = [job] { job->start(); };
    // The job is passed along with the callback that starts it; until the gate opens, the awaiting
    // operation simply stays suspended.
    FirstFrameGate::whenOpen(job, start);
    co_return co_await outcome.future();
}

// Builds the exception without throwing it. The message names the operation, the key and the error
// number, but not the value.
KeychainError failure(const char *operation, const QString &key, const JobOutcome &outcome)
{
    return KeychainError(QStringLiteral("keychain %1 of %2 failed (%3): %4")
                             .arg(QLatin1String(operation), key, QString::number(outcome.error), outcome.errorString));
}

} // namespace

QtKeychainBackend::QtKeychainBackend(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> QtKeychainBackend::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    const JobOutcome outcome = co_await runJob(job);
    switch (outcome.error) {
    case QKeychain::NoError:
        co_return outcome.text;
    // An absent key is an ordinary answer here, which lets callers tell it from a keychain that
    // failed.
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw failure("read", key, outcome);
    }
}

QCoro::Task<> QtKeychainBackend::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    const JobOutcome outcome = co_await runJob(job);
    if (outcome.error != QKeychain::NoError) {
        throw failure("write", key, outcome);
    }
}

QCoro::Task<> QtKeychainBackend::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    const JobOutcome outcome = co_await runJob(job);
    // An entry that was not there leaves the state the caller asked for, so it counts as success.
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
        throw failure("delete", key, outcome);
    }
}

} // namespace vardek
