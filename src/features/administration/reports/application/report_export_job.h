#pragma once

// One export of a report, as its dialog follows it: enqueued once when started, then read at once
// and every 2 s on the app's Clock until the job leaves "processing". Destroying the job (the
// dialog closed) stops the readings; a job destroyed before its id arrived starts none. A failed
// enqueue leaves the mapped message and no readings; failed readings are ignored.

#include "core/state/providers.h"
#include "features/administration/reports/domain/report_records.h"
#include "features/administration/users/application/bulk_job_poller.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace vardek::admin_reports {

class AdminReportsRepository;

using ExportStatus = admin_users::BulkJobStatus<admin_users::BulkExportResult>;

inline const QString exportFailedText = QStringLiteral("The export job failed. Please try again.");
inline const QString exportPreparingText = QStringLiteral("Preparing export...");
inline const QString unsafeExportAddressText =
    QStringLiteral("The download address is not a secure address, so the app does not open it.");

// "Export Grades report".
QString exportDialogTitle(ReportType type);
// "12 row(s) ready to download."
QString exportReadyText(int rowCount);
// Only https addresses, or http to a loopback host, are opened.
bool isOpenableExportAddress(const QUrl &url);

class ReportExportJob : public QObject {
    Q_OBJECT
public:
    ReportExportJob(state::Container &container, ReportType type, ReportFilters filters, QObject *parent = nullptr);
    ~ReportExportJob() override;

    ReportType type() const { return type_; }
    const std::optional<ExportStatus> &status() const { return status_; }
    const QString &errorText() const { return errorText_; }
    bool isPolling() const { return poller_ && poller_->isRunning(); }
    // A reading of the job's state is in flight (its answer not handled yet).
    bool isReadingStatus() const { return poller_ && poller_->isReading(); }

    QCoro::Task<> start();

signals:
    void changed();

private:
    state::Container &container_;
    ReportType type_;
    ReportFilters filters_;
    bool started_ = false;
    std::optional<ExportStatus> status_;
    QString errorText_;
    std::unique_ptr<admin_users::BulkJobPoller<admin_users::BulkExportResult>> poller_;
};

} // namespace vardek::admin_reports
