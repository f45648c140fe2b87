/*
 * Turns category JSON into trees of nodes, walks those trees to compare, count and flatten them,
 * and writes the request bodies for a create or an update. Each walk keeps its pending nodes in a
 * list of its own, so a deep tree costs heap memory and not call stack. A node's place comes only
 * from the nesting of "children"; parentId is read and compared but never used to build the tree.
 * The read-only walks hold pointers into the caller's tree, which must stay unchanged until they
 * return.
 */
#include "features/administration/categories/domain/category_node.h"

#include "core/network/json_read.h"
#include "features/administration/courses/domain/nullable_json.h"

#include <utility>
#include <vector>

namespace vardek::admin_categories {

namespace {

// Every key of one node but its children.
CategoryNode readFields(const QJsonObject &json)
{
    CategoryNode node;
    node.id = json::requireString(json, u"id");
    node.name = json::requireString(json, u"name");
    node.slug = json::requireString(json, u"slug");
    node.description = admin_courses::nullable::string(json, u"description");
    node.parentId = admin_courses::nullable::string(json, u"parentId");
    node.createdAt = json::requireDateTime(json, u"createdAt");
    node.updatedAt = json::requireDateTime(json, u"updatedAt");
    return node;
}

} // namespace

// Leaves slug and parentId unset and both dates invalid. operator== compares these too, so such a
// node equals a parsed one only when they match.
CategoryNode::CategoryNode(QString id, QString name, std::optional<QString> description, QList<CategoryNode> children)
    : id(std::move(id)), name(std::move(name)), description(std::move(description)), children(std::move(children))
{
}

CategoryNode::~CategoryNode()
{
    // A leaf returns at once, which also ends the destructors of the emptied nodes below without a
    // further descent.
    if (children.isEmpty()) {
        return;
    }
    // The non-const access below detaches a list still shared with a copy of the tree, so moving
    // nodes out of it leaves that copy whole.
    QList<CategoryNode> pending = std::move(children);
    while (!pending.isEmpty()) {
        CategoryNode node = std::move(pending.last());
        pending.removeLast();
        for (CategoryNode &child : node.children) {
            pending.append(std::move(child));
        }
        node.children.clear();
    }
}

bool operator==(const CategoryNode &left, const CategoryNode &right)
{
    // Compared pairwise with an explicit stack.
    std::vector<std::pair<const CategoryNode *, const CategoryNode *>> pending{{&left, &right}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        // The sizes are compared before any child is pushed, so at(i) below is in range for both
        // lists. Equal siblings in another order make the trees unequal.
        if (a->id != b->id || a->name != b->name || a->slug != b->slug || a->description != b->description
            || a->parentId != b->parentId || a->createdAt != b->createdAt || a->updatedAt != b->updatedAt
            || a->children.size() != b->children.size()) {
            return false;
        }
        for (qsizetype i = 0; i < a->children.size(); ++i) {
            pending.emplace_back(&a->children.at(i), &b->children.at(i));
        }
    }
    return true;
}

QList<CategoryNode> CategoryNode::treeFromJson(const QJsonArray &roots)
{
    // First every node in depth-first order with its parent's place, then the tree assembled
    // from the last node back (children always come after their parent).
    struct Flat {
        CategoryNode node;
        qsizetype parent = -1;
        QList<qsizetype> children;
    };
    std::vector<Flat> flat;
    std::vector<std::pair<QJsonValue, qsizetype>> pending;
    // Pushed from last to first, so that the stack pops the first root first.
    for (qsizetype i = roots.size() - 1; i >= 0; --i) {
        pending.emplace_back(roots.at(i), -1);
    }
    while (!pending.empty()) {
        const auto [value, parent] = std::move(pending.back());
        pending.pop_back();
        const QJsonObject json = json::expectObject(value);
        Flat entry;
        entry.node = readFields(json);
        entry.parent = parent;
        // The place this node takes in flat when it is pushed below. Its parent went in before any
        // child was popped, so flat[parent] exists, and the indices collect in sibling order.
        const qsizetype index = qsizetype(flat.size());
        if (parent >= 0) {
            flat[std::size_t(parent)].children.append(index);
        }
        const QJsonValue children = json.value(u"children");
        if (!children.isUndefined() && !children.isNull()) {
            const QJsonArray list = json::requireArray(json, u"children");
            for (qsizetype i = list.size() - 1; i >= 0; --i) {
                pending.emplace_back(list.at(i), index);
            }
        }
        flat.push_back(std::move(entry));
    }
    // Backwards, a node has received its own children before it is moved into its parent. A(B(D),
    // C) lies in flat as A0, B1, D2, C3: B takes D, then A takes B and C. Forwards, A would take B
    // while it still lacked D. The test comes before the decrement, so the unsigned index stops
    // after 0.
    for (std::size_t i = flat.size(); i-- > 0;) {
        Flat &entry = flat[i];
        for (qsizetype child : entry.children) {
            entry.node.children.append(std::move(flat[std::size_t(child)].node));
        }
    }
    QList<CategoryNode> tree;
    for (Flat &entry : flat) {
        if (entry.parent < 0) {
            tree.append(std::move(entry.node));
        }
    }
    return tree;
}

CategoryNode CategoryNode::fromJson(const QJsonObject &json)
{
    // One element gives exactly one root, so first() exists, even when the category names a
    // parentId.
    QList<CategoryNode> one = treeFromJson(QJsonArray{json});
    return std::move(one.first());
}

QJsonObject CategoryInput::toJson() const
{
    QJsonObject body{{QStringLiteral("name"), name}};
    if (description && !description->isEmpty()) {
        body.insert(QStringLiteral("description"), *description);
    }
    // Only presence counts: an empty parentId would be sent as an empty text, unlike an empty
    // description.
    if (parentId) {
        body.insert(QStringLiteral("parentId"), *parentId);
    }
    return body;
}

QJsonObject CategoryInput::toUpdateJson() const
{
    // toJson leaves out both an absent and an empty description, so one test covers them: name
    // "Math" with description "" gives {"name":"Math","description":null}.
    QJsonObject body = toJson();
    if (!body.contains(QStringLiteral("description"))) {
        body.insert(QStringLiteral("description"), QJsonValue::Null);
    }
    return body;
}

int countNodes(const QList<CategoryNode> &roots)
{
    int count = 0;
    std::vector<const CategoryNode *> pending;
    for (const CategoryNode &root : roots) {
        pending.push_back(&root);
    }
    while (!pending.empty()) {
        const CategoryNode *node = pending.back();
        pending.pop_back();
        ++count;
        for (const CategoryNode &child : node->children) {
            pending.push_back(&child);
        }
    }
    return count;
}

QString categoryCountLine(const QList<CategoryNode> &roots)
{
    const qsizetype rootCount = roots.size();
    return QStringLiteral("%1 categories · %2 root%3")
        .arg(countNodes(roots))
        .arg(rootCount)
        .arg(rootCount == 1 ? QString() : QStringLiteral("s"));
}

QList<FlatCategory> flattenCategoryTree(const QList<CategoryNode> &roots)
{
    QList<FlatCategory> rows;
    std::vector<std::pair<const CategoryNode *, int>> pending;
    for (qsizetype i = roots.size() - 1; i >= 0; --i) {
        pending.emplace_back(&roots.at(i), 0);
    }
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        rows.append({node->id, node->name, depth});
        // Reversed, so the first child pops next, ahead of the node's own siblings: A(B(D), C)
        // gives A 0, B 1, D 2, C 1.
        for (qsizetype i = node->children.size() - 1; i >= 0; --i) {
            pending.emplace_back(&node->children.at(i), depth + 1);
        }
    }
    return rows;
}

} // namespace vardek::admin_categories
