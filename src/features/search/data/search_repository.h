#pragma once

// GET "/search" of the provider's service. Failures pass unchanged (ApiException, JsonReadError).

#include "core/network/pagination.h"
#include "features/search/domain/search_result.h"

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {
class ApiClient;
}

namespace vardek::search {

class SearchRepository {
public:
    static constexpr int pageSize = 20;

    virtual ~SearchRepository() = default;
    // The page (from 1) of 20 hits of one type for the query.
    virtual QCoro::Task<PaginatedResult<SearchResultItem>> search(int page, QString query, SearchResultType type) = 0;
};

class SearchRepositoryImpl final : public SearchRepository {
public:
    explicit SearchRepositoryImpl(std::shared_ptr<ApiClient> api);

    // "q", "type", "page" and "limit" 20.
    QCoro::Task<PaginatedResult<SearchResultItem>> search(int page, QString query, SearchResultType type) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::search
