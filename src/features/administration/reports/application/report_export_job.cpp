#include "features/administration/reports/application/report_export_job.h"

#include "core/async/clock_provider.h"
#include "core/errors/error_presenter.h"
#include "core/network/web_address.h"
#include "features/administration/reports/application/admin_reports_providers.h"

#include <QPointer>

namespace vardek::admin_reports {

QString exportDialogTitle(ReportType type)
{
    return QStringLiteral("Export ") + label(type) + QStringLiteral(" report");
}

QString exportReadyText(int rowCount)
{
    return QString::number(rowCount) + QStringLiteral(" row(s) ready to download.");
}

bool isOpenableExportAddress(const QUrl &url)
{
    return isHttpsOrLoopbackAddress(url);
}

ReportExportJob::ReportExportJob(state::Container &container, ReportType type, ReportFilters filters, QObject *parent)
    : QObject(parent), container_(container), type_(type), filters_(std::move(filters))
{
}

ReportExportJob::~ReportExportJob() = default;

QCoro::Task<> ReportExportJob::start()
{
    if (started_) {
        co_return;
    }
    started_ = true;
    QPointer<ReportExportJob> self(this);
    const std::shared_ptr<AdminReportsRepository> repository = container_.read(adminReportsRepositoryProvider);
    const ReportType type = type_;
    QString jobId;
    try {
        jobId = co_await repository->enqueueExport(type, filters_);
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
    poller_ = std::make_unique<admin_users::BulkJobPoller<admin_users::BulkExportResult>>(
        *clock, [repository, type, jobId] { return repository->getExportStatus(type, jobId); },
        [this](const ExportStatus &status) {
            status_ = status;
            emit changed();
        });
    poller_->start();
}

} // namespace vardek::admin_reports
