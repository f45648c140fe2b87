/*
 * Reads the counters in the order written, so the first missing or mistyped key throws and no
 * partly filled value gets out.
 */
#include "core/network/pagination.h"

namespace vardek {

PaginationMeta PaginationMeta::fromJson(const QJsonObject &json)
{
    return PaginationMeta{
        .totalItems = json::requireInt(json, u"totalItems"),
        .itemsPerPage = json::requireInt(json, u"itemsPerPage"),
        .currentPage = json::requireInt(json, u"currentPage"),
        .totalPages = json::requireInt(json, u"totalPages"),
    };
}

} // namespace vardek
