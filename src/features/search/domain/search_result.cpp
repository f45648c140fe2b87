/*
 * Reads one hit from JSON, checking the types of the optional keys before the item is built.
 */
#include "features/search/domain/search_result.h"

#include "core/network/json_read.h"

namespace vardek::search {

SearchResultItem SearchResultItem::fromJson(const QJsonObject &json)
{
    const QJsonValue type = json.value(u"type");
    // A number here, say 3, reaches requireString for its failure alone; the returned text is
    // dropped. A missing or null key passes.
    if (!type.isUndefined() && !type.isNull() && !type.isString()) {
        // A key of the wrong type fails the page.
        json::requireString(json, u"type");
    }
    const QJsonValue courseId = json.value(u"courseId");
    if (!courseId.isUndefined() && !courseId.isNull() && !courseId.isString()) {
        json::requireString(json, u"courseId");
    }
    return SearchResultItem{
        .type = type.toString() == QStringLiteral("course") ? SearchResultType::course : SearchResultType::lesson,
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .snippet = json::requireString(json, u"snippet"),
        .courseId = json::optionalString(json, u"courseId"),
    };
}

} // namespace vardek::search
