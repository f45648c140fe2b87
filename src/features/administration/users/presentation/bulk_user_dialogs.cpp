/*
 * Builds the import and export dialogs around a job object that does the actual work. Each content
 * widget owns its job as a child, connects the job's changed signal to its own refresh, and
 * redraws itself there from the job's current state, so the widgets keep no progress of their own.
 * The import waits for a file to be picked, while the export starts as soon as its content is
 * built. The two show functions wrap the content in a frame with one closing button and finish
 * when the dialog route does.
 */
#include "features/administration/users/presentation/bulk_user_dialogs.h"

#include "core/system/platform_services.h"
#include "core/theme/app_theme.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/errors/app_feedback.h"
#include "features/administration/users/application/bulk_user_jobs.h"
#include "platform/file_picker.h"
#include "platform/url_launcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_users {

namespace {

// The frame measures the content again as its state changes (the content sits in the frame's
// scroll area, whose layout requests do not reach the frame).
void fitFrame(QWidget *content)
{
    // The walk to the frame goes through however many parents the scroll area puts in between. The
    // first refresh runs inside the content's constructor, before it has a parent, so the loop
    // then ends without posting anything.
    content->updateGeometry();
    for (QWidget *up = content->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<AppDialogFrame *>(up)) {
            // Posted rather than sent, so the frame lays itself out after the running refresh has
            // finished changing labels and visibility. The event queue takes ownership of the
            // event.
            QCoreApplication::postEvent(up, new QEvent(QEvent::LayoutRequest));
            break;
        }
    }
}

QLabel *textLabel(QWidget *parent, const QString &name)
{
    // Plain text keeps characters such as < in a job's message from being read as markup, which
    // Qt's default automatic format could do. The object name lets the label be found from
    // outside.
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    // Works on a copy of the label's palette and replaces one role, so the other colours stay as
    // they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A job at work: the kit's 20 px ring, 16 px, then the text ("Processing...", "Preparing
// export...").
class JobProgress final : public QWidget {
public:
    JobProgress(const QString &text, const QString &name, QWidget *parent) : QWidget(parent)
    {
        setObjectName(name);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addWidget(new AppProgressRing(AppProgressRing::Size::small, this));
        // The label's name derives from the widget's: "import-processing" gives
        // "import-processing-text". Its stretch of 1 hands it the width left beside the ring,
        // within which it wraps.
        auto *label = textLabel(this, name + QStringLiteral("-text"));
        label->setText(text);
        row->addWidget(label, 1);
    }
};

// Moves through three views, chosen in refresh: the introduction with the file button while the
// job has no status, the ring while it is processing, and a result text once it has failed or
// completed. The action button belongs to the dialog's frame and is only borrowed here, so that
// its label and enabled state can follow the job.
class BulkImportContent : public QWidget {
public:
    BulkImportContent(state::Container &container, AppButton *action)
        : job_(new BulkImportJob(container, this)), action_(action)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        intro_ = textLabel(this, QStringLiteral("import-intro"));
        intro_->setText(QStringLiteral("Upload an .xlsx file with columns: email, firstName, lastName, phone (optional), "
                                       "roleIds (optional, comma-separated)."));
        error_ = textLabel(this, QStringLiteral("import-error"));
        setTextColour(error_, AppTheme::colorScheme().error);
        choose_ = new AppButton(QStringLiteral("Choose file"), AppButtonVariant::primary, [this] { pickAndUpload(); }, this);
        choose_->setObjectName(QStringLiteral("choose-file"));
        choose_->setIcon(kitGlyph(KitGlyph::download));
        processing_ = new JobProgress(QStringLiteral("Processing..."), QStringLiteral("import-processing"), this);
        state_ = textLabel(this, QStringLiteral("import-state"));
        rows_ = new QListWidget(this);
        rows_->setObjectName(QStringLiteral("import-row-errors"));
        rows_->setMaximumHeight(160);
        column->addWidget(intro_);
        column->addWidget(error_);
        column->addWidget(choose_, 0, Qt::AlignLeft);
        column->addWidget(processing_);
        column->addWidget(state_);
        column->addWidget(rows_);
        QObject::connect(job_, &BulkImportJob::changed, this, [this] { refresh(); });
        // Has to come after every widget is created, since refresh touches all of them as well as
        // the borrowed action button.
        refresh();
    }

    BulkImportJob *job() const { return job_; }

private:
    // Runs as a coroutine that outlasts the button press: it waits for the picker, then for the
    // upload. Progress and errors do not come back through it but through the job's changed
    // signal.
    QCoro::Task<> pickAndUpload()
    {
        // The dialog can be destroyed while the picker is open. The guarded pointer then turns
        // null, and it lives in the coroutine, so it can still be read when this object is gone.
        QPointer<BulkImportContent> self(this);
        const std::shared_ptr<FilePicker> picker = platformServices().get<ServiceRole::filePicker>();
        if (!picker) {
            co_return;
        }
        FilePicker::OpenOptions options;
        options.owner = this;
    options.owner = this;
        options.title = QStringLiteral("Choose a workbook");
        options.nameFilters = QStringList{QStringLiteral("Workbooks (*.xlsx)")};
        const QStringList files = co_await picker->pickFiles(options);
        // The guard is tested before job_ is read, because job_ is a member of an object that may
        // no longer exist. An empty list means that nothing was chosen, and the dialog stays as it
        // was.
        if (!self || files.isEmpty()) {
            co_return;
        }
        co_await job_->upload(files.first());
    }

    // Sets every widget from the job's state on each call, whatever was shown before, so it can
    // run any number of times and in any order of states.
    void refresh()
    {
        const auto &status = job_->status();
        const bool noJob = !status;
        intro_->setVisible(noJob);
        // The error shows beside the file button and only while there is no status, so a file can
        // be chosen again after an upload that did not start a job. Later failures are told by the
        // state label.
        error_->setVisible(noJob && !job_->errorText().isEmpty());
        error_->setText(job_->errorText());
        choose_->setVisible(noJob);
        // Until the job's first state: the ring before "Uploading...", and no presses.
        choose_->setBusy(job_->isUploading());
        choose_->setLabel(job_->isUploading() ? QStringLiteral("Uploading...") : QStringLiteral("Choose file"));
        // Emptied on every call; otherwise each further change signal would add the same row
        // errors again. The list is shown again only in the branch that finds failed rows.
        rows_->clear();
        rows_->setVisible(false);
        const bool processing = status && status->state == BulkJobState::processing;
        processing_->setVisible(processing);
        state_->setVisible(!noJob && !processing);
        if (status) {
            switch (status->state) {
            case BulkJobState::processing:
                state_->clear();
                break;
            case BulkJobState::failed:
                state_->setText(QStringLiteral("The import job failed. Please try again."));
                break;
            case BulkJobState::completed:
                // A completed job may still lack a result, in which case a general sentence is
                // shown. With a failureCount of 2, the summary is followed by a new line "2 row(s)
                // failed:" and the list holds entries such as "Row 5: " plus the message.
                if (status->result) {
                    QString text = importSummary(*status->result);
                    if (status->result->failureCount > 0) {
                        text += QStringLiteral("\n") + QString::number(status->result->failureCount)
                                + QStringLiteral(" row(s) failed:");
                        for (const BulkImportRowError &error : status->result->errors) {
                            rows_->addItem(QStringLiteral("Row ") + QString::number(error.row) + QStringLiteral(": ")
                                           + error.message);
                        }
                        rows_->setVisible(true);
                    }
                    state_->setText(text);
                } else {
                    state_->setText(QStringLiteral("The import finished."));
                }
                break;
            }
        }
        // While the job is missing or still processing the button reads "Cancel"; once it is
        // finished there is nothing left to cancel and it reads "Close".
        const bool ended = status && status->isFinished();
        action_->setLabel(ended ? QStringLiteral("Close") : QStringLiteral("Cancel"));
        // Disabled only in the gap where the upload is under way and no job id is known yet. As
        // soon as the id arrives, or the upload ends without one, the button can be pressed again.
        action_->setEnabled(!(job_->isUploading() && !job_->jobId()));
        fitFrame(this);
    }

    BulkImportJob *job_;
    AppButton *action_;
    QLabel *intro_;
    QLabel *error_;
    AppButton *choose_;
    QWidget *processing_;
    QLabel *state_;
    QListWidget *rows_;
};

// Has no idle view: it opens on the ring and ends on a text, with the download button added when
// the result carries an address. The search and status filters are handed to the job once, at
// construction, so the export covers what was asked for when the dialog opened.
class BulkExportContent : public QWidget {
public:
    BulkExportContent(state::Container &container, std::optional<QString> search, std::optional<AdminUserStatus> status)
        : job_(new BulkExportJob(container, std::move(search), status, this))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        preparing_ = new JobProgress(QStringLiteral("Preparing export..."), QStringLiteral("export-preparing"), this);
        state_ = textLabel(this, QStringLiteral("export-state"));
        download_ = new AppButton(QStringLiteral("Download .xlsx"), AppButtonVariant::primary, [this] { download(); }, this);
        download_->setObjectName(QStringLiteral("export-download"));
        download_->setIcon(kitGlyph(KitGlyph::download));
        column->addWidget(preparing_);
        column->addWidget(state_);
        column->addWidget(download_, 0, Qt::AlignLeft);
        QObject::connect(job_, &BulkExportJob::changed, this, [this] { refresh(); });
        refresh();
        // Started last, when the signal is connected and the first view is set, so a change
        // reported from within start already reaches refresh.
        job_->start();
    }

private:
    void download()
    {
        const auto &status = job_->status();
        // Status, result and address are each optional, and all three are needed here. The button
        // is hidden without them, but the check keeps the reads below valid whatever the timing of
        // a press.
        if (!status || !status->result || !status->result->downloadUrl) {
            return;
        }
        const QUrl url(*status->result->downloadUrl);
        // An address that this check refuses is not handed to the launcher; the user gets a
        // message instead and the dialog stays open.
        if (!isOpenableDownloadUrl(url)) {
            AppFeedback::showInfo(this, unsafeDownloadMessage);
            return;
        }
        if (const auto launcher = platformServices().get<ServiceRole::urlLauncher>()) {
            (void)launcher->open(url);
        }
    }

    void refresh()
    {
        const auto &status = job_->status();
        // Hidden first and shown again in one branch below, so no other state can leave a button
        // from an earlier call behind.
        download_->setVisible(false);
        const bool failedToStart = !job_->errorText().isEmpty();
        // Without an error, a missing status also counts as preparing, which covers the time
        // before the first answer. It also means that the branches below the preparing one always
        // have a status to read.
        const bool preparing = !failedToStart && (!status || status->state == BulkJobState::processing);
        preparing_->setVisible(preparing);
        state_->setVisible(!preparing);
        // The enqueue's failure in the error colour.
        setTextColour(state_, failedToStart ? AppTheme::colorScheme().error : AppTheme::colorScheme().onSurface);
        if (failedToStart) {
            state_->setText(job_->errorText());
        } else if (preparing) {
            state_->clear();
        } else if (status->state == BulkJobState::failed) {
            state_->setText(QStringLiteral("The export job failed. Please try again."));
        } else if (status->result) {
            // A rowCount of 120 gives "120 user(s) ready to download." The count is shown even
            // when the result has no address; the button then stays hidden.
            state_->setText(QString::number(status->result->rowCount) + QStringLiteral(" user(s) ready to download."));
            download_->setVisible(status->result->downloadUrl.has_value());
        } else {
            state_->setText(QStringLiteral("The export finished."));
        }
        fitFrame(this);
    }

    BulkExportJob *job_;
    QWidget *preparing_;
    QLabel *state_;
    AppButton *download_;
};

} // namespace

QCoro::Task<> showBulkImportDialog(QWidget *context, state::Container &container)
{
    const AppModalBuilder builder = [&container](AppModalRoute &route) -> QWidget * {
        // Made before the content, whose constructor already sets this button's label and enabled
        // state. The route is captured by reference and so has to outlive the button.
        auto *action = new AppButton(QStringLiteral("Cancel"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *content = new BulkImportContent(container, action);
        auto *frame = new AppDialogFrame(QStringLiteral("Bulk import users"), content, {action});
        frame->setMaxWidth(520);
        return frame;
    };
    (void)co_await showAppDialog(context, builder, false);
}

QCoro::Task<> showBulkExportDialog(QWidget *context, state::Container &container, std::optional<QString> search,
                                   std::optional<AdminUserStatus> status)
{
    // The filters are captured by value and copied again into the content, so the builder holds
    // its own and depends on no caller's variable. The container is captured by reference and must
    // outlive the dialog.
    const AppModalBuilder builder = [&container, search, status](AppModalRoute &route) -> QWidget * {
        auto *action = new AppButton(QStringLiteral("Close"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *content = new BulkExportContent(container, search, status);
        auto *frame = new AppDialogFrame(QStringLiteral("Export users"), content, {action});
        frame->setMaxWidth(480);
        return frame;
    };
    (void)co_await showAppDialog(context, builder, false);
}

} // namespace vardek::admin_users
