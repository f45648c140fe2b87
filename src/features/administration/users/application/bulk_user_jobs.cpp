/*
 * Runs a bulk import or export in two phases: a coroutine enqueues the job through the repository,
 * then a BulkJobPoller reads its state by id and hands each status to a callback. The callback
 * stores the status and emits changed(), so the getters give the latest picture at each signal.
 * Either object can be destroyed while its enqueue request is in flight, so both coroutines hold a
 * QPointer to themselves and test it after the await before touching a member. The poller is
 * created only once an id has arrived.
 */
#include "features/administration/users/application/bulk_user_jobs.h"

#include "core/network/web_address.h"

#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "features/administration/users/application/admin_users_providers.h"

#include <QFileInfo>
#include <QPointer>

namespace vardek::admin_users {

bool isOpenableDownloadUrl(const QUrl &url)
{
    return isHttpsOrLoopbackAddress(url);
}

QString importSummary(const BulkImportResult &result)
{
    return QString::number(result.successCount) + QStringLiteral(" of ") + QString::number(result.totalRows)
           + QStringLiteral(" row(s) imported successfully.");
}

BulkImportJob::BulkImportJob(state::Container &container, QObject *parent)
    : QObject(parent), container_(container), repository_(container.read(adminUsersRepositoryProvider))
{
}

BulkImportJob::~BulkImportJob() = default;

QCoro::Task<> BulkImportJob::upload(QString path)
{
    QPointer<BulkImportJob> self(this);
    // jobId_ is never cleared once set, so one object follows at most one job. A refused file or a
    // failed request leaves both values unset, and upload() can then be called again.
    if (uploading_ || jobId_) {
        co_return;
    }
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        errorText_ = importFileGoneMessage;
        emit changed();
        co_return;
    }
    // A file of exactly 10,485,760 bytes passes; one byte more is refused.
    if (file.size() > bulkImportMaxBytes) {
        errorText_ = importTooLargeMessage;
        emit changed();
        co_return;
    }
    uploading_ = true;
    errorText_.clear();
    emit changed();
    // This local shared_ptr keeps the repository alive through the await, even if the job object
    // is destroyed meanwhile.
    auto repository = repository_;
    QString jobId;
    try {
        jobId = co_await repository->enqueueBulkImport(path);
    } catch (...) {
        if (!self) {
            co_return;
        }
        uploading_ = false;
        errorText_ = ErrorPresenter::messageFor(std::current_exception());
        emit changed();
        co_return;
    }
    if (!self) {
        co_return;
    }
    jobId_ = jobId;
    emit changed();
    Clock *clock = container_.read(clockProvider);
    poller_ = std::make_unique<BulkJobPoller<BulkImportResult>>(
        *clock, [repository, jobId] { return repository->getBulkImportStatus(jobId); },
        [this](const BulkJobStatus<BulkImportResult> &status) { onStatus(status); });
    poller_->startPolling();
}

void BulkImportJob::onStatus(const BulkJobStatus<BulkImportResult> &status)
{
    status_ = status;
    if (status.isFinished()) {
        // The flag covers the whole job and not just the transfer: it stays true through
        // unfinished statuses and drops at the first finished one, successful or not.
        uploading_ = false;
        if (status.state == BulkJobState::completed) {
            // The task is not awaited, so changed() below goes out without waiting for the new
            // page.
            reloadList();
        }
    }
    emit changed();
}

QCoro::Task<> BulkImportJob::reloadList()
{
    if (container_.exists(adminUserListControllerProvider)) {
        co_await state::notifierOf(container_, adminUserListControllerProvider).reloadFirstPage();
    }
}

// The search and status are captured by value here, so later changes to the list's filters do not
// alter this export.
BulkExportJob::BulkExportJob(state::Container &container, std::optional<QString> search,
                             std::optional<AdminUserStatus> status, QObject *parent)
    : BulkExportJob(
          container,
          [repository = container.read(adminUsersRepositoryProvider), search, status] {
              return repository->enqueueBulkExport(search, status);
          },
          [repository = container.read(adminUsersRepositoryProvider)](QString jobId) {
              return repository->getBulkExportStatus(std::move(jobId));
          },
          parent)
{
}

BulkExportJob::BulkExportJob(state::Container &container, Enqueue enqueue, ReadStatus readStatus, QObject *parent)
    : QObject(parent), container_(container), enqueue_(std::move(enqueue)), readStatus_(std::move(readStatus))
{
}

BulkExportJob::~BulkExportJob() = default;

QCoro::Task<> BulkExportJob::start()
{
    // Set before the first await and never reset, so a second call does nothing, even after a
    // failed enqueue.
    if (started_) {
        co_return;
    }
    started_ = true;
    QPointer<BulkExportJob> self(this);
    // Copies in the coroutine frame keep both closures and their captures alive if this object is
    // destroyed during the await.
    const Enqueue enqueue = enqueue_;
    const ReadStatus readStatus = readStatus_;
    QString jobId;
    try {
        jobId = co_await enqueue();
    } catch (...) {
        if (self) {
            errorText_ = ErrorPresenter::messageFor(std::current_exception());
            emit changed();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    Clock *clock = container_.read(clockProvider);
    poller_ = std::make_unique<BulkJobPoller<BulkExportResult>>(
        *clock, [readStatus, jobId] { return readStatus(jobId); },
        [this](const BulkJobStatus<BulkExportResult> &status) {
            status_ = status;
            emit changed();
        });
    poller_->startPolling();
}

} // namespace vardek::admin_users
