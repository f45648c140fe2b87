/*
 * Reads and changes categories through the API client, turning each JSON answer into category
 * nodes. Calls for a single category build their path first, so an unusable id fails before any
 * request is sent. Failures are not caught here; they reach whoever awaits the task.
 */
#include "features/administration/categories/data/admin_categories_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/network/json_read.h"
#include "core/network/path_segment.h"

namespace vardek::admin_categories {

namespace {

// An empty segment is refused as well, because the path would then end in "/categories/" and name
// no category.
QString categoryPath(const QString &id)
{
    const std::optional<QString> segment = encodePathSegment(id);
    if (!segment || segment->isEmpty()) {
        throw ApiException(ErrorCode::validationError, QStringLiteral("This category has no usable id."));
    }
    return QStringLiteral("/categories/") + *segment;
}

} // namespace

AdminCategoriesRepositoryImpl::AdminCategoriesRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<QList<CategoryNode>> AdminCategoriesRepositoryImpl::getTree()
{
    // The local copy keeps the client alive if the repository is destroyed while the request is
    // pending.
    const auto api = api_;
    const QJsonValue data = co_await api->get(QStringLiteral("/categories"));
    co_return CategoryNode::treeFromJson(json::expectArray(data));
}

} // namespace vardek::admin_categories

namespace vardek::admin_categories {

QCoro::Task<CategoryNode> AdminCategoriesRepositoryImpl::create(CategoryInput input)
{
    const auto api = api_;
    const QJsonValue data = co_await api->post(QStringLiteral("/categories"), input.toJson());
    co_return CategoryNode::fromJson(json::expectObject(data));
}

// Sends the update form of the input, which is built separately from the one used for creation.
QCoro::Task<CategoryNode> AdminCategoriesRepositoryImpl::update(QString id, CategoryInput input)
{
    const auto api = api_;
    const QString path = categoryPath(id);
    const QJsonValue data = co_await api->patch(path, input.toUpdateJson());
    co_return CategoryNode::fromJson(json::expectObject(data));
}

QCoro::Task<> AdminCategoriesRepositoryImpl::deleteCategory(QString id)
{
    const auto api = api_;
    const QString path = categoryPath(id);
    // The answer is not read; completing without an exception is the only sign of success.
    co_await api->del(path);
}

} // namespace vardek::admin_categories
