#pragma once

// One category of the tree as a card: chevron (when it has children), a folder or label badge,
// the name over its description, the number of direct children and an actions menu ("Add
// sub-category", "Edit", "Delete"). Tapping a parent toggles its children, which follow under the
// card indented one level further; a leaf does not react.

#include "features/administration/categories/domain/category_node.h"

#include <QLabel>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace vardek {
class AppPopupMenuButton;
}

namespace vardek::admin_categories {

enum class CategoryTileAction { addChild, edit, remove };

class CategoryTreeTile final : public QWidget {
    Q_OBJECT
public:
    using OnAction = std::function<void(const CategoryNode &node, CategoryTileAction action)>;

    CategoryTreeTile(CategoryNode node, OnAction onAction, int depth, QWidget *parent = nullptr);

    const CategoryNode &node() const { return node_; }
    bool isExpanded() const { return expanded_; }
    // Toggles a parent's children; a leaf stays as it is.
    void toggle();
    // Runs the tile's callback as its menu would.
    void choose(CategoryTileAction action);
    // The tiles of the children while expanded (empty otherwise).
    QList<CategoryTreeTile *> childTiles() const;
    QLabel *countLabel() const { return count_; }
    QWidget *chevron() const { return chevron_; }
    AppPopupMenuButton *actionsMenu() const { return menu_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showChevron();

    CategoryNode node_;
    OnAction onAction_;
    int depth_;
    bool expanded_ = false;
    QWidget *area_;
    QLabel *chevron_ = nullptr;
    QLabel *count_ = nullptr;
    AppPopupMenuButton *menu_;
    QWidget *children_ = nullptr;
    QVBoxLayout *childrenLayout_ = nullptr;
};

} // namespace vardek::admin_categories
