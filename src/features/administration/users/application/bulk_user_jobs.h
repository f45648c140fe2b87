#pragma once

// The two bulk jobs of the users screen, as the dialogs show them. The import checks the picked
// file (gone, or over 10 MB: refused before anything is sent), uploads it and follows the job;
// a completed import reloads the users list. The export starts a job for the list's search and
// status and follows it. Both stop following when they are destroyed (the dialog closed).

#include "core/state/providers.h"
#include "features/administration/users/application/bulk_job_poller.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vardek::admin_users {

class AdminUsersRepository;

inline constexpr qint64 bulkImportMaxBytes = 10'485'760;
inline const QString importTooLargeMessage = QStringLiteral("This file exceeds the 10 MB upload limit.");
inline const QString importFileGoneMessage = QStringLiteral("The chosen file can no longer be read. Choose it again.");
inline const QString unsafeDownloadMessage =
    QStringLiteral("The download address is not a secure address, so the app does not open it.");

// Only https addresses, or http to a loopback host, may be opened.
bool isOpenableDownloadUrl(const QUrl &url);

class BulkImportJob : public QObject {
    Q_OBJECT
public:
    explicit BulkImportJob(state::Container &container, QObject *parent = nullptr);
    ~BulkImportJob() override;

    bool isUploading() const { return uploading_; }
    const std::optional<QString> &jobId() const { return jobId_; }
    const std::optional<BulkJobStatus<BulkImportResult>> &status() const { return status_; }
    const QString &errorText() const { return errorText_; }
    bool isPolling() const { return poller_ && poller_->isRunning(); }
    // A reading of the job's state is in flight (its answer not handled yet).
    bool isReadingStatus() const { return poller_ && poller_->isReading(); }

    // Checks and uploads the file; then follows the job.
    QCoro::Task<> upload(QString path);

signals:
    void changed();

private:
    void onStatus(const BulkJobStatus<BulkImportResult> &status);
    QCoro::Task<> reloadList();

    state::Container &container_;
    std::shared_ptr<AdminUsersRepository> repository_;
    bool uploading_ = false;
    std::optional<QString> jobId_;
    std::optional<BulkJobStatus<BulkImportResult>> status_;
    QString errorText_;
    std::unique_ptr<BulkJobPoller<BulkImportResult>> poller_;
};

class BulkExportJob : public QObject {
    Q_OBJECT
public:
    using Enqueue = std::function<QCoro::Task<QString>()>;
    using ReadStatus = std::function<QCoro::Task<BulkJobStatus<BulkExportResult>>(QString jobId)>;

    // The users export for the list's search and status.
    BulkExportJob(state::Container &container, std::optional<QString> search, std::optional<AdminUserStatus> status,
                  QObject *parent = nullptr);
    // Any export job of the service: enqueue starts it and answers its id, readStatus reads it.
    BulkExportJob(state::Container &container, Enqueue enqueue, ReadStatus readStatus, QObject *parent = nullptr);
    ~BulkExportJob() override;

    const std::optional<BulkJobStatus<BulkExportResult>> &status() const { return status_; }
    const QString &errorText() const { return errorText_; }
    bool isPolling() const { return poller_ && poller_->isRunning(); }
    // A reading of the job's state is in flight (its answer not handled yet).
    bool isReadingStatus() const { return poller_ && poller_->isReading(); }

    // Enqueues the job once; a job destroyed before its id arrives starts no readings.
    QCoro::Task<> start();

signals:
    void changed();

private:
    state::Container &container_;
    Enqueue enqueue_;
    ReadStatus readStatus_;
    bool started_ = false;
    std::optional<BulkJobStatus<BulkExportResult>> status_;
    QString errorText_;
    std::unique_ptr<BulkJobPoller<BulkExportResult>> poller_;
};

// "3 of 5 row(s) imported successfully."
QString importSummary(const BulkImportResult &result);

} // namespace vardek::admin_users
