/*
 * Sends one search as a GET and turns the JSON answer into a page of hits.
 */
#include "features/search/data/search_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

namespace vardek::search {

SearchRepositoryImpl::SearchRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<SearchResultItem>> SearchRepositoryImpl::search(int page, QString query,
                                                                            SearchResultType type)
{
    const QVariantMap parameters{
        {QStringLiteral("q"), query},
        {QStringLiteral("type"), type.wireValue()},
        {QStringLiteral("page"), page},
        {QStringLiteral("limit"), pageSize},
    };
    // A failed request leaves the coroutine here, before anything is read.
    const QJsonValue data = co_await api_->get(QStringLiteral("/search"), parameters);
    // The answer must be a JSON object; its hits are read by SearchResultItem::fromJson.
    co_return PaginatedResult<SearchResultItem>::fromJson(json::expectObject(data), &SearchResultItem::fromJson);
}

} // namespace vardek::search
