#include "features/administration/categories/data/admin_categories_repository.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"

namespace vardek::admin_categories {

AdminCategoriesRepositoryImpl::AdminCategoriesRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<CategoryNode>> AdminCategoriesRepositoryImpl::getTree()
{
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/categories"));
    co_return CategoryNode::treeFromJson(json::expectArray(data));
}

} // namespace vardek::admin_categories
