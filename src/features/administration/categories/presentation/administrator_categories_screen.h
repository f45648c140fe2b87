#pragma once

// The administrator's category tree (the shell's "Categories" tab): the whole tree as nested
// tiles, with creating a root, adding a sub-category, editing and deleting. The service keeps the
// tree and its rules; the tree is read again after every change.

#include "features/administration/categories/domain/category_node.h"
#include "features/administration/categories/presentation/category_tree_tile.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace vardek {
class AppButton;
class AppPageHeader;
class AsyncValueViewBase;
class ContentScrollArea;
class EmptyStateView;
namespace state {
class Container;
}
} // namespace vardek

namespace vardek::admin_categories {

class AdministratorCategoriesScreen final : public QWidget {
    Q_OBJECT
public:
    explicit AdministratorCategoriesScreen(state::Container &container, QWidget *parent = nullptr);
    ~AdministratorCategoriesScreen() override;

    AsyncValueViewBase *body() const { return body_; }
    QLabel *countLabel() const { return count_; }
    QList<CategoryTreeTile *> rootTiles() const;
    EmptyStateView *emptyView() const { return empty_; }
    // "Add category": in the header from 900 px of content width, else floating.
    AppButton *headerAddButton() const { return headerAdd_; }
    AppButton *floatingAddButton() const { return floatingAdd_; }

    QCoro::Task<> createRoot();
    QCoro::Task<> create(std::optional<QString> parentId);
    QCoro::Task<> edit(CategoryNode node);
    QCoro::Task<> remove(CategoryNode node);
    void handleAction(const CategoryNode &node, CategoryTileAction action);
    // Reads the tree again (F5, "Retry").
    void reload();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTree(const QList<CategoryNode> &roots);
    void placeAddButtons();

    state::Container &container_;
    AsyncValueViewBase *body_;
    ContentScrollArea *scroll_;
    AppPageHeader *header_;
    QLabel *count_;
    QWidget *tiles_;
    QVBoxLayout *tilesLayout_;
    EmptyStateView *empty_;
    AppButton *headerAdd_;
    AppButton *floatingAdd_;
};

} // namespace vardek::admin_categories
