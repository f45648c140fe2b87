// Fuzz entry: the audit log's entries and pages (with the metadata shown as indented JSON, which
// must read back as the same object) and the category tree, its single nodes and its count.

#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "features/administration/audit/domain/audit_log_entry.h"
#include "features/administration/categories/domain/category_node.h"
#include "fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Routes the input by its JSON shape: an array is read as a category tree, an object as an audit
// entry, a page of entries and a single category node. Each reading runs inside its own wrapper,
// which absorbs the read error that refuses malformed data. Any other exception passes through and
// ends the run.
template <typename Fn>
void attempt(Fn &&fn)
{
    try {
        fn();
    } catch (const vardek::JsonReadError &) {
    }
}

} // namespace

int fuzzAuditCategoryRecords(const uint8_t *data, size_t size)
{
    using namespace vardek;
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (document.isArray()) {
        // A refused tree throws on the first line, which skips the checks below it. For a tree
        // that reads, flattening must give one row per counted node.
        attempt([&] {
            const QList<admin_categories::CategoryNode> tree = admin_categories::CategoryNode::treeFromJson(document.array());
            const QList<admin_categories::FlatCategory> rows = admin_categories::flattenCategoryTree(tree);
            VARDEK_FUZZ_CHECK(rows.size() == admin_categories::countNodes(tree));
            VARDEK_FUZZ_CHECK(admin_categories::categoryCountLine(tree).contains(QStringLiteral(" categories · ")));
        });
        return 0;
    }
    // Input that failed to parse is a null document, neither array nor object, and stops here.
    if (!document.isObject()) {
        return 0;
    }
    const QJsonObject object = document.object();
    attempt([&] {
        const admin_audit::AuditLogEntry entry = admin_audit::AuditLogEntry::fromJson(object);
        const QString text = admin_audit::auditMetadataText(entry.metadata);
        if (entry.metadata) {
            // The shown text is parsed again and compared as an object, so its spacing does not
            // matter.
            VARDEK_FUZZ_CHECK(QJsonDocument::fromJson(text.toUtf8()).object() == *entry.metadata);
        } else {
            VARDEK_FUZZ_CHECK(text == QStringLiteral("(none)"));
        }
        (void)entry.outcome();
    });
    // Separate attempts, so an object refused as an entry is still tried as a page and as a node.
    attempt([&] { (void)PaginatedResult<admin_audit::AuditLogEntry>::fromJson(object, &admin_audit::AuditLogEntry::fromJson); });
    attempt([&] { (void)admin_categories::CategoryNode::fromJson(object); });
    return 0;
}
