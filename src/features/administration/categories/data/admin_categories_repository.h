#pragma once

// The administrators' categories: GET "/categories" as a tree of root nodes. Failures reach the
// caller as ApiException; an answer of the wrong shape fails with JsonReadError.

#include "features/administration/categories/domain/category_node.h"

#include <QList>

#include <memory>

#include <qcoro/qcorotask.h>

namespace vardek {
class ApiClient;
}

namespace vardek::admin_categories {

class AdminCategoriesRepository {
public:
    virtual ~AdminCategoriesRepository() = default;

    virtual QCoro::Task<QList<CategoryNode>> getTree() = 0;
};

class AdminCategoriesRepositoryImpl final : public AdminCategoriesRepository {
public:
    explicit AdminCategoriesRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<CategoryNode>> getTree() override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_categories
