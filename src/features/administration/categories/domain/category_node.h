#pragma once

// The administrators' category tree: root nodes, each with its children in the service's order.
// Reading, flattening and destroying a tree never recurse, so any depth is safe.

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vardek::admin_categories {

struct CategoryNode {
    QString id{};
    QString name{};
    QString slug{};
    std::optional<QString> description{};
    // None: a root.
    std::optional<QString> parentId{};
    // Absent or null: no children.
    QList<CategoryNode> children{};
    QDateTime createdAt{};
    QDateTime updatedAt{};

    CategoryNode() = default;
    CategoryNode(QString id, QString name, std::optional<QString> description = {}, QList<CategoryNode> children = {});
    CategoryNode(const CategoryNode &) = default;
    CategoryNode(CategoryNode &&) noexcept = default;
    CategoryNode &operator=(const CategoryNode &) = default;
    CategoryNode &operator=(CategoryNode &&) noexcept = default;
    // Takes the subtree apart level by level instead of recursively.
    ~CategoryNode();

    friend bool operator==(const CategoryNode &, const CategoryNode &);

    // "id", "name", "slug" (texts), "createdAt" and "updatedAt" (ISO-8601 texts) are required;
    // "description" and "parentId" are texts or null/absent; "children" a list of nodes or
    // null/absent. A node that fails fails the whole tree.
    static QList<CategoryNode> treeFromJson(const QJsonArray &roots);
    // One category as a create or an update answers it (its "children" usually absent).
    static CategoryNode fromJson(const QJsonObject &json);
};

// The body of a create or an update.
struct CategoryInput {
    QString name{};
    std::optional<QString> description{};
    std::optional<QString> parentId{};

    // "name"; "description" only when present and not empty; "parentId" only when present.
    QJsonObject toJson() const;
    // The body of an update: as toJson, but "description" always, null when absent or empty, so
    // that clearing the field clears the stored description.
    QJsonObject toUpdateJson() const;

    friend bool operator==(const CategoryInput &, const CategoryInput &) = default;
};

// The number of categories at every depth under these roots (the roots included).
int countNodes(const QList<CategoryNode> &roots);

// The tree's summary line: the count at every depth, " categories · ", the roots, " root" and an
// "s" unless there is exactly one root ("4 categories · 1 root"; "categories" stays plural).
QString categoryCountLine(const QList<CategoryNode> &roots);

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
