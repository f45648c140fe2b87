/*
 * Builds the history modal around a request that is already running: the dialog opens at once with
 * a spinner in its body, and a coroutine nobody awaits swaps the spinner for rows, an error text
 * or an empty note when the shared future settles. The button of a row starts a second coroutine
 * that asks for confirmation and, on yes, closes the enclosing modal route with that row's
 * revision. That value is what the awaiting opener receives; the restore itself is not sent from
 * here.
 */
#include "features/administration/courses/presentation/revision_history_dialog.h"

#include "core/errors/error_presenter.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date_format.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vardek::admin_courses {

namespace {

// The revision comes by value and the row as a QPointer, because this coroutine stays suspended
// while the confirmation is open and the history dialog may be destroyed meanwhile.
QCoro::Task<> confirmRestore(QPointer<QWidget> row, ContentRevision revision)
{
    const QString title = QStringLiteral("Restore this version?");
    const QString message = QStringLiteral("Restores “") + revision.title + QStringLiteral("” from version ")
                            + QString::number(revision.version) + QStringLiteral(". The current content is kept in history.");
    const QString confirm = QStringLiteral("Restore");
    const bool restore = co_await showAppConfirmDialog(row, title, message, confirm);
    if (!restore || !row) {
        co_return;
    }
    // The route is found from the row, so it is the history dialog that closes and not the
    // confirmation. A route already closing is left alone, so it does not get a second result.
    if (AppModalRoute *route = AppModalRoute::of(row); route && !route->isClosing()) {
        route->closeWith(QVariant::fromValue(revision));
    }
}

QWidget *revisionRow(const ContentRevision &revision)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("revisionRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(styledLabel(revision.title, AppTheme::ui(14, 600)));
    text->addWidget(styledLabel(revisionSubtitle(revision), AppTheme::ui(12, 400, AppTheme::colorScheme().onSurfaceVariant)));
    layout->addLayout(text, 1);
    // The lambda copies the revision: the parameter refers to an element of the list in fill,
    // which is gone by the time of a click.
    auto *restore = new AppButton(QStringLiteral("Restore"), AppButtonVariant::tertiary,
                                  [row, revision] { confirmRestore(QPointer<QWidget>(row), revision); });
    layout->addWidget(restore);
    return row;
}

// Fills the body once the list has arrived.
QCoro::Task<> fill(QPointer<QWidget> body, SharedFuture<QList<ContentRevision>> pending)
{
    QList<ContentRevision> revisions;
    std::optional<QString> failure;
    try {
        revisions = co_await pending;
    } catch (...) {
        // The failure is kept as text so that one check for a live body, below, covers success and
        // failure before a widget is touched.
        failure = ErrorPresenter::messageFor(std::current_exception());
    }
    if (!body) {
        co_return;
    }
    auto *layout = static_cast<QVBoxLayout *>(body->layout());
    // takeAt only detaches the item from the layout, so the widget and the item are each deleted
    // by hand.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    body->setMinimumHeight(0);
    if (failure) {
        auto *label = styledLabel(*failure, AppTheme::ui(14, 400, AppTheme::colorScheme().error));
        label->setWordWrap(true);
        layout->addWidget(label);
    } else if (revisions.isEmpty()) {
        layout->addWidget(styledLabel(QStringLiteral("No earlier versions yet."), AppTheme::ui(14, 400)));
    } else {
        for (const ContentRevision &revision : revisions) {
            layout->addWidget(revisionRow(revision));
        }
    }
    body->updateGeometry();
}

} // namespace

QString revisionSubtitle(const ContentRevision &revision)
{
    return QStringLiteral("Version ") + QString::number(revision.version) + QStringLiteral(" · ")
           + AppDateFormat::full(revision.snapshotAt);
}

QCoro::Task<std::optional<ContentRevision>> showRevisionHistoryDialog(QWidget *context,
                                                                      SharedFuture<QList<ContentRevision>> revisions)
{
    const AppModalBuilder builder = [revisions](AppModalRoute &route) -> QWidget * {
        auto *body = new QWidget;
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new AppLoadingIndicator(AppProgressRing::Size::centred, 0);
        spinner->setObjectName(QStringLiteral("revision-history-loading"));
        spinner->setFixedHeight(120);
        layout->addWidget(spinner);
        auto *close = new AppButton(QStringLiteral("Close"), AppButtonVariant::tertiary, [&route] { route.closeWith(); });
        auto *frame = new AppDialogFrame(QStringLiteral("History"), body, {close});
        frame->setMaxWidth(480);
        frame->setHeightFactor(0.7);
        frame->setScrollable(true);
        // The task is not awaited: it runs up to its co_await and the frame is returned with the
        // spinner still in place. The QPointer covers a dialog closed before the list arrives.
        fill(QPointer<QWidget>(body), revisions);
        return frame;
    };
    co_return co_await showAppDialog<ContentRevision>(context, builder);
}

} // namespace vardek::admin_courses
