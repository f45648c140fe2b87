/*
 * Opens a modal dialog whose content starts an export job and redraws itself from that job's
 * state. The job announces a change, refresh() reads its status and error text afresh, and the
 * widgets show a preparing row, a message or a message with the download button. No progress is
 * copied into the widgets, so refresh() can be called again at no cost. A press on the button
 * reads the link from the job once more, checks it and hands it to the platform's launcher.
 */
#include "features/administration/reports/presentation/report_export_dialog.h"

#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "features/administration/reports/application/report_export_job.h"
#include "features/administration/reports/presentation/report_glyphs.h"
#include "platform/url_launcher.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vardek::admin_reports {

namespace {

// Plain text keeps a message that happens to contain angle brackets from being read as rich text
// by Qt.
QLabel *wrappedLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Works on a copy of the label's palette, so the roles other than WindowText keep their colours.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The content owns the job as a QObject child, so destroying the dialog's content destroys the job
// with it. It has no parent while it is being built; the frame adopts it later.
class ReportExportContent : public QWidget {
public:
    ReportExportContent(state::Container &container, ReportFilters filters, ReportType kind)
        : job_(new ReportExportJob(container, kind, std::move(filters), this))
    {
        setObjectName(QStringLiteral("report-export"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        preparing_ = new QWidget(this);
        preparing_->setObjectName(QStringLiteral("report-export-preparing"));
        auto *row = new QHBoxLayout(preparing_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(new AppProgressRing(AppProgressRing::Size::small, preparing_));
        auto *preparingText = new QLabel(exportPreparingText, preparing_);
        row->addWidget(preparingText, 1);
        column->addWidget(preparing_);

        state_ = wrappedLabel(QStringLiteral("report-export-state"), this);
        column->addWidget(state_);
        gap_ = new QWidget(this);
        gap_->setFixedHeight(16);
        column->addWidget(gap_);
        download_ = new AppButton(QStringLiteral("Download .xlsx"), AppButtonVariant::primary, {}, this);
        download_->setObjectName(QStringLiteral("report-export-download"));
        download_->setIcon(reportGlyph(ReportGlyph::download));
        download_->setActionEnabled(true);
        connect(download_, &AppButton::clicked, this, [this] { download(); });
        column->addWidget(download_, 0, Qt::AlignLeft);
        downloadError_ = wrappedLabel(QStringLiteral("report-export-download-error"), this);
        setTextColour(downloadError_, AppTheme::colorScheme().error);
        column->addWidget(downloadError_);

        // The connection comes before start() so that a change announced while the job is starting
        // still reaches refresh(). The direct refresh() call gives the widgets their first
        // visibility, since no signal has come yet.
        connect(job_, &ReportExportJob::changed, this, [this] { refresh(); });
        refresh();
        job_->start();
    }

private:
    // Takes the link from the job's present status rather than from a copy made when the button
    // appeared. Without a status, a result or a link there is nothing to open, and the press does
    // nothing.
    void download()
    {
        const auto &status = job_->status();
        if (!status || !status->result || !status->result->downloadUrl) {
            return;
        }
        const QUrl url(*status->result->downloadUrl);
        // The link arrives as data, so it is checked before it leaves the application. A refused
        // link puts a message under the button, which stays usable for another press.
        if (!admin_users::isOpenableDownloadUrl(url)) {
            downloadError_->setText(admin_users::unsafeDownloadMessage);
            downloadError_->setVisible(true);
            fitFrame();
            return;
        }
        downloadError_->setVisible(false);
        fitFrame();
        if (const auto launcher = platformServices().get<ServiceRole::urlLauncher>()) {
            (void)launcher->open(url);
        }
    }

    void refresh()
    {
        const auto &status = job_->status();
        const bool failedToStart = !job_->errorText().isEmpty();
        // A missing status counts as preparing unless an error text is set. Because of this, every
        // branch below that reads status->state or status->result runs with a status present; the
        // order of the branches must keep that.
        const bool preparing = !failedToStart && (!status || status->state == admin_users::BulkJobState::processing);
        preparing_->setVisible(preparing);
        state_->setVisible(!preparing);
        setTextColour(state_, failedToStart ? AppTheme::colorScheme().error : AppTheme::colorScheme().onSurface);
        bool offersDownload = false;
        if (failedToStart) {
            state_->setText(job_->errorText());
        } else if (preparing) {
            state_->clear();
        } else if (status->state == admin_users::BulkJobState::failed) {
            state_->setText(exportFailedText);
        } else if (status->result) {
            // A result may lack a link: the row count is then shown, but neither the gap nor the
            // button.
            state_->setText(exportReadyText(status->result->rowCount));
            offersDownload = status->result->downloadUrl.has_value();
        } else {
            // A completed job without its result: nothing to count or to download.
            state_->setText(exportFailedText);
        }
        gap_->setVisible(offersDownload);
        download_->setVisible(offersDownload);
        // A message about a refused link belongs to the button, so it goes when the button goes.
        if (!offersDownload) {
            downloadError_->setVisible(false);
        }
        fitFrame();
    }

    // The frame measures its content again (the content sits in its scroll area, whose layout
    // requests do not reach the frame).
    void fitFrame()
    {
        updateGeometry();
        // Climbs to the nearest dialog frame and stops there. The event is posted, not sent, so
        // the frame measures after the present changes are finished. During construction there is
        // no parent yet and the loop ends at once.
        for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<AppDialogFrame *>(up)) {
                QCoreApplication::postEvent(up, new QEvent(QEvent::LayoutRequest));
                break;
            }
        }
    }

    ReportExportJob *job_;
    QWidget *preparing_;
    QLabel *state_;
    QWidget *gap_;
    AppButton *download_;
    QLabel *downloadError_;
};

} // namespace

QCoro::Task<> showReportExportDialog(QWidget *context, state::Container &container, ReportFilters filters,
                                     ReportType kind)
{
    // The filters are captured by value, the container by reference: the container must outlive
    // the dialog.
    const AppModalBuilder builder = [&container, filters, kind](AppModalRoute &route) -> QWidget * {
        auto *close = new AppButton(QStringLiteral("Close"), AppButtonVariant::tertiary);
        close->setObjectName(QStringLiteral("report-export-close"));
        close->setActionEnabled(true);
        // The route is the context object, so the connection ends with it and the lambda cannot
        // use a dead route.
        QObject::connect(close, &AppButton::clicked, &route, [&route] { route.closeWith(); });
        auto *frame = new AppDialogFrame(exportDialogTitle(kind), new ReportExportContent(container, filters, kind), {close});
        frame->setMaxWidth(480);
        frame->setHeightFactor(0.85);
        return frame;
    };
    (void)co_await showAppDialog(context, builder, false);
}

} // namespace vardek::admin_reports
