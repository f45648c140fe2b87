/*
 * Shows the category tree held by adminCategoryTreeProvider and runs the dialogs and requests that
 * change it. The bound body view hands each loaded tree to showTree, which replaces the tiles; a
 * tile's action comes back through handleAction to one of the coroutines. These wait for a dialog,
 * send the request through the repository and, on success, invalidate the provider, so the new
 * state arrives by the same path as the first load. No coroutine edits the shown tree itself. The
 * screen can be destroyed during any wait, so each coroutine checks a QPointer before it touches a
 * member again.
 */
#include "features/administration/categories/presentation/administrator_categories_screen.h"

#include "core/errors/app_feedback.h"
#include "core/errors/error_presenter.h"
#include "core/theme/app_colors.h"
#include "core/widgets/base/kit_glyphs.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_confirm.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/navigation/side_rail_dimens.h"
#include "core/widgets/pages/page_app_bar.h"
#include "core/widgets/pages/page_header.h"
#include "core/widgets/pages/page_padding_scroll_area.h"
#include "features/administration/categories/application/admin_category_providers.h"
#include "features/administration/categories/presentation/category_form_dialog.h"
#include "features/administration/shared/presentation/admin_app_bar_actions.h"

#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

namespace vardek::admin_categories {

namespace {

constexpr int wideContent = 900;

} // namespace

AdministratorCategoriesScreen::AdministratorCategoriesScreen(state::Container &container, QWidget *parent)
    : QWidget(parent), container_(container)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *appBar = new AppPageAppBar(this);
    appBar->setAutomaticallyImplyLeading(false);
    appBar->setActions({new admin_shared::LogoutAction(container, appBar)});
    page->addWidget(appBar);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(0);
    header_ = new AppPageHeader(QStringLiteral("Categories"), content);
    header_->setSubtitle(QStringLiteral("Nest topics and programs, then assign courses from the course editor."));
    header_->setInsets(QMargins(0, 8, 0, 24));
    headerAdd_ = new AppButton(QStringLiteral("Add category"), AppButtonVariant::primary);
    headerAdd_->setActionEnabled(true);
    headerAdd_->setIcon(kitGlyph(KitGlyph::add));
    headerAdd_->setObjectName(QStringLiteral("categories-add"));
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    // Nobody awaits it here, so create reports a failed request itself.
    connect(headerAdd_, &AppButton::clicked, this, [this] { (void)createRoot(); });
    header_->setTrailing(headerAdd_);
    column->addWidget(new FadeSlideIn(header_));
    // The count line and the tiles, or the empty view, enter 40 ms after the header.
    auto *tree = new QWidget(content);
    auto *treeColumn = new QVBoxLayout(tree);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(0);
    count_ = new QLabel(tree);
    count_->setObjectName(QStringLiteral("categories-count"));
    count_->setStyleSheet(QStringLiteral("color: %1;").arg(appColorScheme().onSurfaceVariant.name()));
    treeColumn->addWidget(count_);
    treeColumn->addSpacing(12);
    tiles_ = new QWidget(tree);
    tilesLayout_ = new QVBoxLayout(tiles_);
    tilesLayout_->setContentsMargins(0, 0, 0, 0);
    tilesLayout_->setSpacing(0);
    treeColumn->addWidget(tiles_);
    empty_ = new EmptyStateView(QStringLiteral("No categories yet"), QStringLiteral("Tap Add category to create your first one."),
                                tree);
    empty_->setIllustration(QStringLiteral("assets/illustrations/empty_categories.svg"));
    empty_->setIcon(kitGlyph(KitGlyph::inbox));
    treeColumn->addWidget(empty_);
    auto *treeIn = new FadeSlideIn(tree);
    treeIn->setDelay(40);
    column->addWidget(treeIn);
    column->addStretch(1);
    scroll_ = new ContentScrollArea(content);
    scroll_->setTop(12);
    scroll_->setBottom(96);

    // The scroll area and its widgets are built once and kept between loads; showTree only refills
    // them.
    auto *body = new AsyncValueView<QList<CategoryNode>>(scroll_, [this](const QList<CategoryNode> &roots) { showTree(roots); });
    body->setRetryEnabled(true);
    connect(body, &AsyncValueViewBase::retryRequested, this, &AdministratorCategoriesScreen::reload);
    body_ = body;
    page->addWidget(body_, 1);

    // A direct child of the screen and in no layout, so it can float over the body;
    // placeAddButtons must set its geometry by hand.
    floatingAdd_ = new AppButton(QStringLiteral("Add category"), AppButtonVariant::primary, {}, this);
    floatingAdd_->setActionEnabled(true);
    floatingAdd_->setIcon(kitGlyph(KitGlyph::add));
    floatingAdd_->setObjectName(QStringLiteral("categories-add-floating"));
    connect(floatingAdd_, &AppButton::clicked, this, [this] { (void)createRoot(); });

    // A QShortcut works for the whole window by default, so the refresh key needs no focus on this
    // screen's own widgets.
    auto *refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, &AdministratorCategoriesScreen::reload);
    // Binding comes after every widget that showTree uses has been created, and placeAddButtons
    // after both buttons exist.
    body->bindTo(container, adminCategoryTreeProvider);
    placeAddButtons();
}

AdministratorCategoriesScreen::~AdministratorCategoriesScreen() = default;

// Only direct children of tiles_ count. showTree deletes each tile in this list, and a tile nested
// in another would already have died with its parent, leaving a dangling pointer.
QList<CategoryTreeTile *> AdministratorCategoriesScreen::rootTiles() const
{
    return tiles_->findChildren<CategoryTreeTile *>(Qt::FindDirectChildrenOnly);
}

// Drops the provider's value instead of asking the repository directly, so the result reaches
// showTree through the bound body view.
void AdministratorCategoriesScreen::reload()
{
    container_.invalidate(adminCategoryTreeProvider);
}

void AdministratorCategoriesScreen::showTree(const QList<CategoryNode> &roots)
{
    // Every tile is built afresh, collapsed (the expanded flag is a view state of each tile).
    for (CategoryTreeTile *tile : rootTiles()) {
        // Deleted at once and not with deleteLater, so that rootTiles never returns old tiles
        // beside the new ones. The loop runs over a separate list, which the deletions do not
        // change.
        delete tile;
    }
    const bool empty = roots.isEmpty();
    // Either the empty view shows, or the count line and the tiles, never both. For no roots the
    // text set below is "0 categories · 0 roots", but its label is hidden.
    empty_->setVisible(empty);
    count_->setVisible(!empty);
    tiles_->setVisible(!empty);
    count_->setText(categoryCountLine(roots));
    // The QPointer makes a call that comes after the screen is gone do nothing.
    auto onAction = [self = QPointer<AdministratorCategoriesScreen>(this)](const CategoryNode &node, CategoryTileAction action) {
        if (self) {
            self->handleAction(node, action);
        }
    };
    for (const CategoryNode &root : roots) {
        // The parent tiles_ matters as much as the layout: rootTiles looks for the tiles there
        // when the next tree replaces them.
        tilesLayout_->addWidget(new CategoryTreeTile(root, onAction, 0, tiles_));
    }
}

// Runs on every resize, since no layout moves the floating button and the new width may call for
// the other button.
void AdministratorCategoriesScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButtons();
}

// Shows exactly one of the two buttons: at 899 the floating one, at 900 the one in the header. The
// floating one sits 16 px from the right and bottom edges: on an 800 by 600 screen, a 150 by 40
// button goes to x 634, y 544. raise() keeps it above the body, which fills the same area.
void AdministratorCategoriesScreen::placeAddButtons()
{
    const bool wide = AppSideRailDimens::stableContentWidth(this) >= wideContent;
    headerAdd_->setVisible(wide);
    floatingAdd_->setVisible(!wide);
    if (!wide) {
        const QSize size = floatingAdd_->sizeHint();
        floatingAdd_->setGeometry(width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
        floatingAdd_->raise();
    }
}

// edit and remove take the node by value, so their coroutine frames keep a copy even when a reload
// deletes the tile it came from while a dialog is open. Adding a child needs only the id of the
// new parent.
void AdministratorCategoriesScreen::handleAction(const CategoryNode &node, CategoryTileAction action)
{
    switch (action) {
    case CategoryTileAction::addChild:
        (void)create(node.id);
        return;
    case CategoryTileAction::edit:
        (void)edit(node);
        return;
    case CategoryTileAction::remove:
        (void)remove(node);
        return;
    }
}

// Not a coroutine itself: it passes on the task of create, where no parent means a root.
QCoro::Task<> AdministratorCategoriesScreen::createRoot()
{
    return create(std::nullopt);
}

QCoro::Task<> AdministratorCategoriesScreen::create(std::optional<QString> parentId)
{
    // Tested after every co_await and before container_ or this is used, because both are gone
    // once the screen is destroyed.
    QPointer<AdministratorCategoriesScreen> self(this);
    std::optional<CategoryInput> typed;
    // A failed create opens the form again with what was typed, until it saves or is left.
    while (true) {
        const std::optional<CategoryInput> input = co_await showCategoryFormDialog(this, std::nullopt, parentId, typed);
        // Leaving the form ends the task with no request and no reload.
        if (!self || !input) {
            co_return;
        }
        const auto repository = container_.read(adminCategoriesRepositoryProvider);
        try {
            // The created node in the answer is not used; the tree is read again instead.
            co_await repository->create(*input);
        } catch (...) {
            if (self) {
                ErrorPresenter::showSnackBar(self, std::current_exception());
                // The next round fills the form from typed. The loop goes back by continue because
                // C++ allows no co_await inside a handler, so the form cannot be opened again from
                // here.
                typed = input;
                continue;
            }
            co_return;
        }
        if (!self) {
            co_return;
        }
        container_.invalidate(adminCategoryTreeProvider);
        AppFeedback::showSuccess(this, QStringLiteral("Category created."));
        co_return;
    }
}

// Works like create, with the node as the form's starting point. No parentId goes to the form, so
// the update body has no "parentId" key and an edit cannot move a category.
QCoro::Task<> AdministratorCategoriesScreen::edit(CategoryNode node)
{
    QPointer<AdministratorCategoriesScreen> self(this);
    std::optional<CategoryInput> typed;
    while (true) {
        const std::optional<CategoryInput> input = co_await showCategoryFormDialog(this, node, std::nullopt, typed);
        if (!self || !input) {
            co_return;
        }
        const auto repository = container_.read(adminCategoriesRepositoryProvider);
        try {
            co_await repository->update(node.id, *input);
        } catch (...) {
            if (self) {
                ErrorPresenter::showSnackBar(self, std::current_exception());
                // node stays as it was, so the form opened again still measures changes against
                // the original texts and not against the failed input.
                typed = input;
                continue;
            }
            co_return;
        }
        if (!self) {
            co_return;
        }
        container_.invalidate(adminCategoryTreeProvider);
        AppFeedback::showSuccess(this, QStringLiteral("Category updated."));
        co_return;
    }
}

// Asks once and tries once: after a failure the error is shown and the task ends, with the tree
// left as it is. node.children is not checked here, so the request is sent for a category with
// sub-categories too, and a refusal arrives as an exception.
QCoro::Task<> AdministratorCategoriesScreen::remove(CategoryNode node)
{
    QPointer<AdministratorCategoriesScreen> self(this);
    const QString message = QStringLiteral("This deletes \"%1\". Categories with sub-categories or courses assigned to "
                                           "them can't be deleted.")
                                .arg(node.name);
    const bool confirmed = co_await showAppConfirmDialog(this, QStringLiteral("Delete category?"), message,
                                                         QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    if (!self || !confirmed) {
        co_return;
    }
    const auto repository = container_.read(adminCategoriesRepositoryProvider);
    try {
        co_await repository->deleteCategory(node.id);
    } catch (...) {
        if (self) {
            ErrorPresenter::showSnackBar(self, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    container_.invalidate(adminCategoryTreeProvider);
    AppFeedback::showSuccess(this, QStringLiteral("Category deleted."));
}

} // namespace vardek::admin_categories
