/*
 * Maps each user-administration operation to one request on the shared ApiClient and converts the
 * JSON answer into domain types. Methods with an id build the path first, so an unusable id throws
 * before the client is called. Answers go through json::expectObject or json::objectList before
 * the domain types' own fromJson functions read them. Nothing is caught here, so client errors,
 * path errors and JSON read errors all reach whoever awaits the task. The only state is the client
 * pointer; no answer is cached.
 */
#include "features/administration/users/data/admin_users_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "features/administration/users/domain/admin_path.h"

#include <QFile>
#include <QFileInfo>

namespace vardek::admin_users {

namespace {

// Throws through pathSegment when the id is unusable, so callers must build the path before they
// start a request.
QString userPath(const QString &userId)
{
    return QStringLiteral("/users/") + pathSegment(userId);
}

AdminUser userFrom(const QJsonValue &data)
{
    return AdminUser::fromJson(json::expectObject(data));
}

// A coroutine that takes the path by value, since its frame needs its own copy. The whole file is
// read into memory, which the size check in BulkImportJob::upload bounds for imports started
// there.
QCoro::Task<MultipartForm> importForm(QString filePath)
{
    QFile file(filePath);
    // The file can vanish or become unreadable between the check in the import job and this point,
    // so opening it is tested again.
    if (!file.open(QIODevice::ReadOnly)) {
        throw ApiException(ErrorCode::validationError,
                           QStringLiteral("The chosen file can no longer be read. Choose it again."));
    }
    MultipartForm form;
    // Only the file name is sent, not the local directory. The content type is always the xlsx
    // one, whatever the file's extension.
    form.addFile(QStringLiteral("file"), QFileInfo(filePath).fileName(),
                 QByteArrayLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"), file.readAll());
    co_return form;
}

} // namespace

AdminUsersRepositoryImpl::AdminUsersRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api))
{
}

// With page 1, an empty search text and default options the result is page=1, limit=20 and
// sortOrder=desc.
QVariantMap AdminUsersRepositoryImpl::searchQuery(int page, const std::optional<QString> &searchText,
                                                  const UserSearchOptions &options)
{
    QVariantMap query{{QStringLiteral("page"), page}, {QStringLiteral("limit"), options.limit}};
    if (searchText && !searchText->isEmpty()) {
        query.insert(QStringLiteral("search"), *searchText);
    }
    if (options.status) {
        query.insert(QStringLiteral("status"), wireValue(*options.status));
    }
    // Unlike the search text and sortBy, an empty roleId is still sent; only an absent one is left
    // out.
    if (options.roleId) {
        query.insert(QStringLiteral("roleId"), *options.roleId);
    }
    if (options.sortBy && !options.sortBy->isEmpty()) {
        query.insert(QStringLiteral("sortBy"), *options.sortBy);
    }
    query.insert(QStringLiteral("sortOrder"), options.sortOrder);
    return query;
}

// The arguments are taken by value because a coroutine can outlive the caller's temporaries while
// it waits for the answer.
QCoro::Task<PaginatedResult<AdminUser>> AdminUsersRepositoryImpl::search(int page, std::optional<QString> searchText,
                                                                         UserSearchOptions options)
{
    const QVariantMap query = searchQuery(page, searchText, options);
    const QJsonValue data = co_await api_->get(QStringLiteral("/users"), query);
    co_return PaginatedResult<AdminUser>::fromJson(json::expectObject(data), &AdminUser::fromJson);
}

QCoro::Task<AdminUser> AdminUsersRepositoryImpl::getById(QString userId)
{
    const QString path = userPath(userId);
    co_return userFrom(co_await api_->get(path));
}

QCoro::Task<AdminUser> AdminUsersRepositoryImpl::create(AdminUserInput input)
{
    // The create body leaves out an empty phone, whereas the body in update() sends null for a
    // missing one. The two must not be swapped, or a cleared phone would stay on the account.
    const json::OrderedJsonObject body = input.toCreateJson();
    co_return userFrom(co_await api_->post(QStringLiteral("/users"), body));
}

QCoro::Task<AdminUser> AdminUsersRepositoryImpl::update(QString userId, AdminUserInput input)
{
    const QString path = userPath(userId);
    const json::OrderedJsonObject body = input.toUpdateJson();
    co_return userFrom(co_await api_->patch(path, body));
}

// The answer's body is ignored, so the caller gets no refreshed user, unlike with disable() and
// enable().
QCoro::Task<> AdminUsersRepositoryImpl::setPassword(QString userId, QString password, bool mustChangePassword)
{
    const QString path = userPath(userId) + QStringLiteral("/password");
    json::OrderedJsonObject body;
    body.add(u"password", password).add(u"mustChangePassword", QJsonValue(mustChangePassword));
    co_await api_->patch(path, body);
}

QCoro::Task<AdminUser> AdminUsersRepositoryImpl::disable(QString userId)
{
    const QString path = userPath(userId) + QStringLiteral("/disable");
    co_return userFrom(co_await api_->patch(path));
}

QCoro::Task<AdminUser> AdminUsersRepositoryImpl::enable(QString userId)
{
    const QString path = userPath(userId) + QStringLiteral("/enable");
    co_return userFrom(co_await api_->patch(path));
}

QCoro::Task<QList<RoleSummary>> AdminUsersRepositoryImpl::listRoles()
{
    const QJsonValue data = co_await api_->get(QStringLiteral("/roles"));
    co_return json::objectList(data, &RoleSummary::fromJson);
}

QCoro::Task<QString> AdminUsersRepositoryImpl::enqueueBulkImport(QString filePath)
{
    // The client gets a builder instead of a finished form, because a re-send needs a new one.
    // Each call opens the file again, so a re-send carries the content as it is at that moment.
    // The path is captured by value to outlast this call's argument.
    ApiClient::MultipartBuilder builder = [filePath] { return importForm(filePath); };
    const QJsonValue data = co_await api_->postMultipart(QStringLiteral("/users/bulk-import"), builder);
    co_return jobIdFromJson(json::expectObject(data));
}

QCoro::Task<BulkJobStatus<BulkImportResult>> AdminUsersRepositoryImpl::getBulkImportStatus(QString jobId)
{
    // Job ids pass through the same encoding and refusal as user ids.
    const QString path = QStringLiteral("/users/bulk-import/") + pathSegment(jobId);
    const QJsonValue data = co_await api_->get(path);
    co_return BulkJobStatus<BulkImportResult>::fromJson(json::expectObject(data), &BulkImportResult::fromJson);
}

QCoro::Task<QString> AdminUsersRepositoryImpl::enqueueBulkExport(std::optional<QString> searchText,
                                                                 std::optional<AdminUserStatus> status)
{
    // With neither filter given the body stays {}, an export without restrictions from this side.
    // An empty search text counts as not given.
    QJsonObject body;
    if (searchText && !searchText->isEmpty()) {
        body.insert(QStringLiteral("search"), *searchText);
    }
    if (status) {
        body.insert(QStringLiteral("status"), wireValue(*status));
    }
    const QJsonValue data = co_await api_->post(QStringLiteral("/users/bulk-export"), body);
    co_return jobIdFromJson(json::expectObject(data));
}

QCoro::Task<BulkJobStatus<BulkExportResult>> AdminUsersRepositoryImpl::getBulkExportStatus(QString jobId)
{
    const QString path = QStringLiteral("/users/bulk-export/") + pathSegment(jobId);
    const QJsonValue data = co_await api_->get(path);
    co_return BulkJobStatus<BulkExportResult>::fromJson(json::expectObject(data), &BulkExportResult::fromJson);
}

} // namespace vardek::admin_users
