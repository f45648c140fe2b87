/*
 * Builds a page from an app bar with a filter button and an async body wrapped around a paginated
 * list, all driven by one list controller in the state container. Nothing is loaded or filtered
 * here: user actions go to the controller, and the state it publishes comes back through the
 * body's callback, which fills the model, the paging and the filter badge together. The filter
 * sheet is awaited in a coroutine that can outlive the screen, so it checks the screen again
 * before touching it.
 */
#include "features/administration/audit/presentation/administrator_audit_screen.h"

#include "core/async/clock.h"
#include "core/async/clock_provider.h"
#include "core/state/bind.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/lists/paginated_list_view.h"
#include "core/widgets/pages/page_app_bar.h"
#include "features/administration/audit/application/admin_audit_providers.h"
#include "features/administration/audit/presentation/audit_rows.h"
#include "features/administration/audit/presentation/audit_sheets.h"

#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace vardek::admin_audit {

namespace {

// Draws the dot into the pixmap itself, because a tool button shows just one icon. The dot spans
// 17 to 24 across, so it ends at the right edge of the 24-unit glyph.
QIcon filterIcon(bool badge)
{
    QPixmap pixmap = tintedPixmap(kitGlyph(KitGlyph::filterList), 24, QColor(0x17, 0x17, 0x17), 2.0);
    if (badge) {
        // The painter lives in this block so that it has finished with the pixmap before the icon
        // is made from it.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xB4, 0x23, 0x18));
        painter.drawEllipse(QRectF(17, 1, 7, 7));
    }
    return QIcon(pixmap);
}

} // namespace

AdministratorAuditScreen::AdministratorAuditScreen(state::Container &container, bool embedded, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setAutomaticallyImplyLeading(!embedded);
    appBar->setTitleText(QStringLiteral("Audit log"));
    filter_ = new QToolButton(appBar);
    filter_->setObjectName(QStringLiteral("audit-filter"));
    filter_->setToolTip(QStringLiteral("Filter"));
    filter_->setAccessibleName(QStringLiteral("Filter"));
    filter_->setAutoRaise(true);
    filter_->setIconSize(QSize(24, 24));
    filter_->setIcon(filterIcon(false));
    connect(filter_, &QToolButton::clicked, this, [this] { (void)openFilters(); });
    appBar->setActions({filter_});
    page->addWidget(appBar);

    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("audit-list"));
    model_ = new AuditEntriesModel(this);
    list_->setModel(model_);
    // The delegate keeps a reference to this clock, so the clock must outlive the list.
    list_->setItemDelegate(new AuditRowDelegate(*container.read(clockProvider), list_));
    list_->setEmptyState(QStringLiteral("No audit entries"), QStringLiteral("No audit entries match these filters."),
                         QStringLiteral("assets/illustrations/empty_activity.svg"));
    list_->listView()->setMouseTracking(true);
    list_->listView()->viewport()->setCursor(Qt::PointingHandCursor);
    connect(list_, &PaginatedListView::itemActivated, this, &AdministratorAuditScreen::openEntry);
    connect(list_, &PaginatedListView::loadMoreRequested, this, [this] { (void)controller().loadMore(); });

    // The callback uses the model, the list and the filter button, so all three must exist before
    // the body is bound below.
    auto *body = new AsyncValueView<AdminAuditListState>(list_, [this](const AdminAuditListState &state) {
        model_->setEntries(state.items);
        // A failed next page shows no footer; scrolling near the end asks again.
        list_->setPaging(state.hasNextPage(), state.loadingMore, false);
        setFilterBadge(!state.filters.isEmpty());
    });
    body->setRetryEnabled(true);
    connect(body, &AsyncValueViewBase::retryRequested, this, &AdministratorAuditScreen::reload);
    body->bindTo(container, adminAuditListControllerProvider);
    body_ = body;
    page->addWidget(body_, 1);

    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &AdministratorAuditScreen::reload);
}

AdministratorAuditScreen::~AdministratorAuditScreen() = default;

// Looked up in the container on each call instead of being kept as a member.
AdminAuditListController &AdministratorAuditScreen::controller() const
{
    return state::notifierOf(container_, adminAuditListControllerProvider);
}

void AdministratorAuditScreen::reload()
{
    (void)controller().reloadFirstPage();
}

// Redraws the icon just when the state flips, as this runs for each published list state. The
// field starts as false, which matches the plain icon set in the constructor.
void AdministratorAuditScreen::setFilterBadge(bool shown)
{
    if (shown != filterBadge_) {
        filterBadge_ = shown;
        filter_->setIcon(filterIcon(shown));
    }
}

QCoro::Task<> AdministratorAuditScreen::openFilters()
{
    QPointer<AdministratorAuditScreen> self(this);
    // Without a loaded value, for example during the first load, the sheet opens with empty
    // filters.
    const auto value = container_.read(adminAuditListControllerProvider);
    const AuditFilters current = value.hasValue() ? value.valueOrNull()->filters : AuditFilters{};
    // The clock gives UTC, but the pickers work in local days, so the conversion comes before the
    // date is taken.
    const QDate today = container_.read(clockProvider)->nowUtc().toLocalTime().date();
    const std::optional<AuditFilters> chosen = co_await showAuditFilterSheet(this, current, today);
    // The screen may have been destroyed while the sheet was open, so the guarded pointer is
    // tested before any member is used. A dismissed sheet gives none and leaves the list alone,
    // while "Reset" gives an empty filter set, which is applied.
    if (!self || !chosen) {
        co_return;
    }
    co_await self->controller().applyFilters(*chosen);
}

void AdministratorAuditScreen::openEntry(int row)
{
    // An activated row outside the model is ignored, since the entry lookup itself makes no range
    // check here.
    if (row >= 0 && row < model_->rowCount()) {
        (void)showAuditDetailSheet(this, model_->entry(row));
    }
}

} // namespace vardek::admin_audit
