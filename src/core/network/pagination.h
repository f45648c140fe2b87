#pragma once

// The shape in which every list endpoint of the provider's service answers one page:
// {"items": [ … ], "meta": {"totalItems", "itemsPerPage", "currentPage", "totalPages"}}.
// Reading is strict: a missing or mistyped key throws JsonReadError.

#include "core/network/json_read.h"

#include <QJsonObject>
#include <QList>

#include <type_traits>
#include <utility>

namespace vardek {

struct PaginationMeta {
    int totalItems = 0;
    int itemsPerPage = 0;
    // Counted from 1.
    int currentPage = 0;
    int totalPages = 0;

    // All four keys must be integers.
    static PaginationMeta fromJson(const QJsonObject &json);

    // A further page exists while the current page is before the last one.
    bool hasMore() const { return currentPage < totalPages; }

    friend bool operator==(const PaginationMeta &, const PaginationMeta &) = default;
};

template <typename T>
struct PaginatedResult {
    QList<T> items;
    PaginationMeta meta;

    // "items" must be a list of objects, each read by itemFromJson in order; "meta" must be an
    // object read by PaginationMeta::fromJson.
    template <typename Fn>
    static PaginatedResult fromJson(const QJsonObject &json, Fn &&itemFromJson)
    {
        static_assert(std::is_same_v<std::decay_t<std::invoke_result_t<Fn &, const QJsonObject &>>, T>,
                      "the item function must return T");
        PaginatedResult page;
        page.items = json::readList(json, u"items", std::forward<Fn>(itemFromJson));
        page.meta = json::readObject(json, u"meta", &PaginationMeta::fromJson);
        return page;
    }

    bool hasMore() const { return meta.hasMore(); }
};

} // namespace vardek
