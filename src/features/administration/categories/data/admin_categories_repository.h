#pragma once

// The administrators' categories: GET "/categories" as a tree of root nodes; POST, PATCH and
// DELETE of one category. Failures reach the caller as ApiException; an answer of the wrong shape
// fails with JsonReadError; an id that cannot be one path segment ("." or "..") fails before any
// request.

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
    // POST "/categories" with input.toJson().
    virtual QCoro::Task<CategoryNode> create(CategoryInput input) = 0;
    // PATCH "/categories/<id>" with input.toUpdateJson().
    virtual QCoro::Task<CategoryNode> update(QString id, CategoryInput input) = 0;
    // DELETE "/categories/<id>".
    virtual QCoro::Task<> deleteCategory(QString id) = 0;
};

class AdminCategoriesRepositoryImpl final : public AdminCategoriesRepository {
public:
    explicit AdminCategoriesRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<QList<CategoryNode>> getTree() override;
    QCoro::Task<CategoryNode> create(CategoryInput input) override;
    QCoro::Task<CategoryNode> update(QString id, CategoryInput input) override;
    QCoro::Task<> deleteCategory(QString id) override;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace vardek::admin_categories
