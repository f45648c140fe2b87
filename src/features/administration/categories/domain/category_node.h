#pragma once

// The administrators' category tree: root nodes, each with its children in the service's order.
// Reading, flattening and destroying a tree never recurse, so any depth is safe.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::admin_categories {

struct CategoryNode {
    QString id{};
    QString name{};
    std::optional<QString> description{};
    // Absent or null: no children.
    QList<CategoryNode> children{};

    CategoryNode() = default;
    CategoryNode(QString id, QString name, std::optional<QString> description = {}, QList<CategoryNode> children = {});
    CategoryNode(const CategoryNode &) = default;
    CategoryNode(CategoryNode &&) noexcept = default;
    CategoryNode &operator=(const CategoryNode &) = default;
    CategoryNode &operator=(CategoryNode &&) noexcept = default;
    // Takes the subtree apart level by level instead of recursively.
    ~CategoryNode();

    friend bool operator==(const CategoryNode &, const CategoryNode &);

    // "id" and "name" (text) are required; "description" is text or null/absent; "children" a list
    // of nodes or null/absent. A node that fails fails the whole tree.
    static QList<CategoryNode> treeFromJson(const QJsonArray &roots);
};

// One row of the flattened tree: depth 0 for a root.
struct FlatCategory {
    QString id{};
    QString name{};
    int depth = 0;

    friend bool operator==(const FlatCategory &, const FlatCategory &) = default;
};

// Depth-first, each parent before its children, siblings in the tree's order.
QList<FlatCategory> flattenCategoryTree(const QList<CategoryNode> &roots);

} // namespace vardek::admin_categories
