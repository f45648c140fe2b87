#include "support/people_module.h"

#include "core/async/clock.h"
#include "support/assignments_module.h"
#include "support/catalog_module.h"
#include "support/enrollments_module.h"
#include "support/user_workbook.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

namespace vardek::test {

namespace {

QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

const QDateTime kDefaultCreated(QDate(2025, 9, 1), QTime(8, 0), Qt::UTC);
constexpr qint64 kImportLimit = 10LL * 1024 * 1024;

FakeResponse forbiddenUnlessAdmin(const AuthContext &context, const std::function<FakeResponse()> &answer)
{
    if (!context.user.isAdministrator()) {
        return FakeProviderService::forbidden();
    }
    return answer();
}

QString lower(const QJsonValue &value)
{
    return value.toString().toLower();
}

} // namespace

PeopleModule::PeopleModule() = default;
PeopleModule::~PeopleModule() = default;

QString PeopleModule::roleIdOf(const QString &name)
{
    return QStringLiteral("role-") + name.toLower();
}

QJsonObject PeopleModule::roleJson(const QString &name)
{
    return QJsonObject{{QStringLiteral("id"), roleIdOf(name)}, {QStringLiteral("name"), name}};
}

PeopleUserDetails PeopleModule::details(const QString &userId) const
{
    PeopleUserDetails details = details_.value(userId);
    if (!details.createdAt.isValid()) {
        details.createdAt = kDefaultCreated;
    }
    if (!details.updatedAt.isValid()) {
        details.updatedAt = details.createdAt;
    }
    return details;
}

QJsonObject PeopleModule::userJson(const QString &userId) const
{
    const FakeUser *user = service_ ? service_->user(userId) : nullptr;
    if (!user) {
        return {};
    }
    const PeopleUserDetails extra = details(userId);
    QJsonArray roles;
    for (const QString &role : user->roles) {
        roles.append(roleJson(role));
    }
    return QJsonObject{
        {QStringLiteral("id"), user->id},
        {QStringLiteral("email"), user->email},
        {QStringLiteral("firstName"), user->firstName},
        {QStringLiteral("lastName"), user->lastName},
        {QStringLiteral("phone"), extra.phone ? QJsonValue(*extra.phone) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("status"), user->disabled ? QStringLiteral("DISABLED") : QStringLiteral("ACTIVE")},
        {QStringLiteral("isEmailVerified"), extra.isEmailVerified},
        {QStringLiteral("maxDevices"), user->maxDevices},
        {QStringLiteral("lastLoginAt"), extra.lastLoginAt ? QJsonValue(iso(*extra.lastLoginAt)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("createdAt"), iso(extra.createdAt)},
        {QStringLiteral("updatedAt"), iso(extra.updatedAt)},
        {QStringLiteral("roles"), roles},
    };
}

FakeResponse PeopleModule::withDelay(FakeResponse response, const RecordedRequest &request) const
{
    if (answerDelay_) {
        const std::chrono::milliseconds delay = answerDelay_(request);
        if (delay.count() > 0) {
            return response.withDelay(delay);
        }
    }
    return response;
}

QJsonArray PeopleModule::filteredUsers(const RecordedRequest &request) const
{
    const QString search = request.queryValue(QStringLiteral("search")).trimmed().toLower();
    const QString status = request.queryValue(QStringLiteral("status"));
    const bool byRole = request.hasQuery(QStringLiteral("roleId"));
    const QString roleId = request.queryValue(QStringLiteral("roleId"));
    QList<QJsonObject> users;
    for (const FakeUser *user : service_->users()) {
        const QJsonObject json = userJson(user->id);
        if (!search.isEmpty()
            && !(lower(json[u"email"]).contains(search) || lower(json[u"firstName"]).contains(search)
                 || lower(json[u"lastName"]).contains(search)
                 || (lower(json[u"firstName"]) + QLatin1Char(' ') + lower(json[u"lastName"])).contains(search))) {
            continue;
        }
        if (!status.isEmpty() && json[u"status"].toString() != status) {
            continue;
        }
        if (byRole) {
            const QJsonArray roles = json[u"roles"].toArray();
            if (std::none_of(roles.begin(), roles.end(),
                             [&](const QJsonValue &role) { return role[u"id"].toString() == roleId; })) {
                continue;
            }
        }
        users.append(json);
    }
    const QString sortBy = request.queryValue(QStringLiteral("sortBy"));
    const bool ascending = request.queryValue(QStringLiteral("sortOrder")) == u"asc";
    if (!sortBy.isEmpty()) {
        // Each key read once (10,000 users are sorted for every page of the benchmark).
        QList<std::pair<QString, qsizetype>> keys;
        keys.reserve(users.size());
        for (qsizetype i = 0; i < users.size(); ++i) {
            keys.append({users.at(i).value(sortBy).toString().toLower(), i});
        }
        std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
        QList<QJsonObject> sorted;
        sorted.reserve(users.size());
        for (const auto &key : keys) {
            sorted.append(users.at(key.second));
        }
        users = std::move(sorted);
    } else if (!ascending) {
        // Newest first, as the service lists by default.
        std::reverse(users.begin(), users.end());
    }
    QJsonArray out;
    for (const QJsonObject &user : users) {
        out.append(user);
    }
    return out;
}

void PeopleModule::install(FakeProviderService &service)
{
    service_ = &service;
    exports_ = std::make_unique<QTemporaryDir>();

    service.protectedRoute("GET", QStringLiteral("/users"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return withDelay(FakeProviderService::paged(filteredUsers(request), request), request); });
    });
    service.protectedRoute("GET", QStringLiteral("/roles"), [](const RecordedRequest &, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [] {
            return FakeProviderService::ok(QJsonArray{roleJson(QStringLiteral("Administrator")),
                                                      roleJson(QStringLiteral("Student")),
                                                      roleJson(QStringLiteral("Instructor"))});
        });
    });
    service.protectedRoute("POST", QStringLiteral("/users"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return withDelay(createUser(request), request); });
    });
    service.protectedRoute("GET", QStringLiteral("/users/:id"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] {
            const QJsonObject user = userJson(request.param(QStringLiteral("id")));
            return withDelay(user.isEmpty() ? FakeProviderService::notFound(QStringLiteral("User not found."))
                                            : FakeProviderService::ok(user),
                             request);
        });
    });
    service.protectedRoute("PATCH", QStringLiteral("/users/:id"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return withDelay(updateUser(request), request); });
    });
    service.protectedRoute("PATCH", QStringLiteral("/users/:id/password"),
                           [this](const RecordedRequest &request, AuthContext &c) {
                               return forbiddenUnlessAdmin(c, [&] {
                                   FakeUser *user = service_->user(request.param(QStringLiteral("id")));
                                   const QJsonObject body = request.jsonObject();
                                   const QString password = body.value(u"password").toString();
                                   if (!user) {
                                       return FakeProviderService::notFound(QStringLiteral("User not found."));
                                   }
                                   if (password.size() < 8) {
                                       return FakeProviderService::validationError(
                                           QStringLiteral("The password must be at least 8 characters long."));
                                   }
                                   user->password = password;
                                   user->mustChangePassword = body.value(u"mustChangePassword").toBool();
                                   return FakeProviderService::ok();
                               });
                           });
    for (const bool disable : {true, false}) {
        service.protectedRoute("PATCH", disable ? QStringLiteral("/users/:id/disable") : QStringLiteral("/users/:id/enable"),
                               [this, disable](const RecordedRequest &request, AuthContext &c) {
                                   return forbiddenUnlessAdmin(c, [&] {
                                       const QString id = request.param(QStringLiteral("id"));
                                       if (!service_->user(id)) {
                                           return FakeProviderService::notFound(QStringLiteral("User not found."));
                                       }
                                       service_->setAccountDisabled(id, disable);
                                       PeopleUserDetails extra = details(id);
                                       extra.updatedAt = service_->clock().nowUtc();
                                       details_[id] = extra;
                                       return withDelay(FakeProviderService::ok(userJson(id)), request);
                                   });
                               });
    }

    // Bulk jobs.
    service.protectedRoute("POST", QStringLiteral("/users/bulk-import"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return startImport(request); });
    });
    service.protectedRoute("GET", QStringLiteral("/users/bulk-import/:jobId"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return readJob(request, true); });
    });
    service.protectedRoute("POST", QStringLiteral("/users/bulk-export"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return startExport(request); });
    });
    service.protectedRoute("GET", QStringLiteral("/users/bulk-export/:jobId"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return readJob(request, false); });
    });
    service.server().route("GET", QStringLiteral("/downloads/:file"), [this](const RecordedRequest &request) {
        return servedWorkbook(*exports_, request, "users.xlsx");
    });

    // Enrolments.
    service.protectedRoute("GET", QStringLiteral("/enrollments"), [this](const RecordedRequest &request, AuthContext &c) {
        return listEnrollments(request, c);
    });
    service.protectedRoute("POST", QStringLiteral("/enrollments"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return withDelay(enroll(request), request); });
    });
    service.protectedRoute("POST", QStringLiteral("/enrollments/:id/renew"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return withDelay(changeEnrollment(request, true), request); });
    });
    service.protectedRoute("POST", QStringLiteral("/enrollments/:id/cancel"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] { return withDelay(changeEnrollment(request, false), request); });
    });

    // Devices ("/devices/me" of DevicesModule, added before, still answers the caller's own).
    service.protectedRoute("GET", QStringLiteral("/devices/:userId"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] {
            const QString userId = request.param(QStringLiteral("userId"));
            if (!service_->user(userId)) {
                return FakeProviderService::notFound(QStringLiteral("User not found."));
            }
            QJsonArray devices;
            for (const FakeDevice &device : service_->devices(userId)) {
                devices.append(device.toJson(false));
            }
            return withDelay(FakeProviderService::ok(devices), request);
        });
    });
    service.protectedRoute("DELETE", QStringLiteral("/devices/:userId/:deviceId"),
                           [this](const RecordedRequest &request, AuthContext &c) {
                               return forbiddenUnlessAdmin(c, [&] {
                                   const FakeDevice *device = service_->device(request.param(QStringLiteral("deviceId")));
                                   if (!device || device->revoked
                                       || device->userId != request.param(QStringLiteral("userId"))) {
                                       return FakeProviderService::notFound(QStringLiteral("Device not found."));
                                   }
                                   service_->revokeDevice(device->id);
                                   return FakeProviderService::ok();
                               });
                           });
    service.protectedRoute("POST", QStringLiteral("/devices/:userId/reset"), [this](const RecordedRequest &request, AuthContext &c) {
        return forbiddenUnlessAdmin(c, [&] {
            const QString userId = request.param(QStringLiteral("userId"));
            if (!service_->user(userId)) {
                return FakeProviderService::notFound(QStringLiteral("User not found."));
            }
            int released = 0;
            for (const FakeDevice &device : service_->devices(userId)) {
                service_->revokeDevice(device.id);
                ++released;
            }
            return FakeProviderService::ok(QJsonObject{{QStringLiteral("releasedCount"), released}});
        });
    });
}

FakeResponse PeopleModule::createUser(const RecordedRequest &request)
{
    const QJsonObject body = request.jsonObject();
    const QString email = body.value(u"email").toString().trimmed();
    if (!email.contains(QLatin1Char('@'))) {
        return FakeProviderService::validationError(QStringLiteral("A valid e-mail address is required."));
    }
    if (service_->userByEmail(email)) {
        return FakeProviderService::failure(409, QStringLiteral("CONFLICT"), QStringLiteral("This e-mail address is already in use."));
    }
    QStringList roles;
    for (const QJsonValue &id : body.value(u"roleIds").toArray()) {
        for (const QString &name : {QStringLiteral("Administrator"), QStringLiteral("Student"), QStringLiteral("Instructor")}) {
            if (roleIdOf(name) == id.toString()) {
                roles.append(name);
            }
        }
    }
    FakeUser &user = service_->addUser(FakeUser{
        .email = email,
        .password = QStringLiteral("Temporary#") + QString::number(nextJob_ + 1000),
        .firstName = body.value(u"firstName").toString(),
        .lastName = body.value(u"lastName").toString(),
        .roles = roles,
        .mustChangePassword = true,
        .maxDevices = body.contains(u"maxDevices") ? body.value(u"maxDevices").toInt() : 2,
    });
    PeopleUserDetails extra;
    if (body.value(u"phone").isString()) {
        extra.phone = body.value(u"phone").toString();
    }
    extra.isEmailVerified = false;
    extra.createdAt = service_->clock().nowUtc();
    details_[user.id] = extra;
    return FakeProviderService::ok(userJson(user.id), 201);
}

FakeResponse PeopleModule::updateUser(const RecordedRequest &request)
{
    const QString id = request.param(QStringLiteral("id"));
    FakeUser *user = service_->user(id);
    if (!user) {
        return FakeProviderService::notFound(QStringLiteral("User not found."));
    }
    const QJsonObject body = request.jsonObject();
    if (body.contains(u"email")) {
        const QString email = body.value(u"email").toString().trimmed();
        const FakeUser *other = service_->userByEmail(email);
        if (other && other->id != id) {
            return FakeProviderService::failure(409, QStringLiteral("CONFLICT"), QStringLiteral("This e-mail address is already in use."));
        }
        user->email = email;
    }
    if (body.contains(u"firstName")) {
        user->firstName = body.value(u"firstName").toString();
    }
    if (body.contains(u"lastName")) {
        user->lastName = body.value(u"lastName").toString();
    }
    if (body.contains(u"maxDevices")) {
        user->maxDevices = body.value(u"maxDevices").toInt();
    }
    if (body.contains(u"roleIds")) {
        QStringList roles;
        for (const QJsonValue &roleId : body.value(u"roleIds").toArray()) {
            for (const QString &name : {QStringLiteral("Administrator"), QStringLiteral("Student"), QStringLiteral("Instructor")}) {
                if (roleIdOf(name) == roleId.toString()) {
                    roles.append(name);
                }
            }
        }
        if (roles.isEmpty()) {
            return FakeProviderService::validationError(QStringLiteral("A user needs at least one role."));
        }
        user->roles = roles;
    }
    PeopleUserDetails extra = details(id);
    if (body.contains(u"phone")) {
        extra.phone = body.value(u"phone").isString() ? std::optional<QString>(body.value(u"phone").toString()) : std::nullopt;
    }
    extra.updatedAt = service_->clock().nowUtc();
    details_[id] = extra;
    return FakeProviderService::ok(userJson(id));
}

FakeResponse PeopleModule::startImport(const RecordedRequest &request)
{
    const auto parts = parseMultipartForm(request.header("Content-Type"), request.body);
    const FormPart *file = nullptr;
    if (parts) {
        for (const FormPart &part : *parts) {
            if (part.name == u"file") {
                file = &part;
            }
        }
    }
    if (!file) {
        return FakeProviderService::validationError(QStringLiteral("Attach the workbook as the part \"file\"."));
    }
    if (file->body.size() > kImportLimit) {
        return FakeProviderService::failure(413, QStringLiteral("FILE_TOO_LARGE"), QStringLiteral("The file exceeds the 10 MB upload limit."));
    }
    WorkbookSheet sheet;
    try {
        sheet = readWorkbook(file->body);
    } catch (const WorkbookError &error) {
        return FakeProviderService::validationError(error.message());
    }
    if (sheet.rows.isEmpty()) {
        return FakeProviderService::validationError(QStringLiteral("The workbook has no \"email\" column."));
    }
    QHash<QString, int> columns;
    const QStringList header = sheet.rows.first().cells;
    for (int i = 0; i < header.size(); ++i) {
        columns.insert(header.at(i).trimmed(), i);
    }
    if (!columns.contains(QStringLiteral("email"))) {
        return FakeProviderService::validationError(QStringLiteral("The workbook has no \"email\" column."));
    }
    auto cell = [&](const WorkbookRow &row, const QString &name) {
        const int index = columns.value(name, -1);
        return index >= 0 && index < row.cells.size() ? row.cells.at(index).trimmed() : QString();
    };
    QJsonArray errors;
    int success = 0;
    const int total = int(sheet.rows.size()) - 1;
    for (qsizetype i = 1; i < sheet.rows.size(); ++i) {
        const WorkbookRow &row = sheet.rows.at(i);
        auto reject = [&](const QString &message) {
            errors.append(QJsonObject{{QStringLiteral("row"), row.row}, {QStringLiteral("message"), message}});
        };
        const QString email = cell(row, QStringLiteral("email"));
        const QString firstName = cell(row, QStringLiteral("firstName"));
        const QString lastName = cell(row, QStringLiteral("lastName"));
        if (email.isEmpty()) {
            reject(QStringLiteral("The e-mail address is missing."));
            continue;
        }
        if (!email.contains(QLatin1Char('@'))) {
            reject(QStringLiteral("\"%1\" is not an e-mail address.").arg(email));
            continue;
        }
        if (service_->userByEmail(email)) {
            reject(QStringLiteral("%1 is already in use.").arg(email));
            continue;
        }
        if (firstName.isEmpty() || lastName.isEmpty()) {
            reject(QStringLiteral("The first and last name are required."));
            continue;
        }
        QStringList roles;
        bool badRole = false;
        const QString roleIds = cell(row, QStringLiteral("roleIds"));
        for (const QString &id : roleIds.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool found = false;
            for (const QString &name : {QStringLiteral("Administrator"), QStringLiteral("Student"), QStringLiteral("Instructor")}) {
                if (roleIdOf(name) == id.trimmed()) {
                    roles.append(name);
                    found = true;
                }
            }
            badRole = badRole || !found;
        }
        if (badRole) {
            reject(QStringLiteral("Unknown role id in \"%1\".").arg(roleIds));
            continue;
        }
        if (roles.isEmpty()) {
            roles.append(QStringLiteral("Student"));
        }
        FakeUser &user = service_->addUser(FakeUser{.email = email,
                                                     .password = QStringLiteral("Temporary#2026"),
                                                     .firstName = firstName,
                                                     .lastName = lastName,
                                                     .roles = roles,
                                                     .mustChangePassword = true});
        PeopleUserDetails extra;
        const QString phone = cell(row, QStringLiteral("phone"));
        if (!phone.isEmpty()) {
            extra.phone = phone;
        }
        extra.isEmailVerified = false;
        extra.createdAt = service_->clock().nowUtc();
        details_[user.id] = extra;
        ++success;
    }
    Job job{.id = QStringLiteral("import-%1").arg(nextJob_++), .isImport = true};
    job.result = QJsonObject{{QStringLiteral("totalRows"), total},
                             {QStringLiteral("successCount"), success},
                             {QStringLiteral("failureCount"), int(errors.size())},
                             {QStringLiteral("errors"), errors}};
    jobs_.insert(job.id, job);
    return FakeProviderService::ok(QJsonObject{{QStringLiteral("jobId"), job.id}}, 202);
}

FakeResponse PeopleModule::servedWorkbook(const QTemporaryDir &folder, const RecordedRequest &request,
                                          const QByteArray &downloadName)
{
    const QString name = request.param(QStringLiteral("file"));
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
        return FakeResponse::empty(404);
    }
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return FakeResponse::empty(404);
    }
    return FakeResponse::text(200, file.readAll(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
        .withHeader("Content-Disposition", "attachment; filename=\"" + downloadName + "\"");
}

FakeResponse PeopleModule::startExport(const RecordedRequest &request)
{
    const QJsonObject body = request.jsonObject();
    RecordedRequest query;
    if (body.contains(u"search")) {
        query.query.append({QStringLiteral("search"), body.value(u"search").toString()});
    }
    if (body.contains(u"status")) {
        query.query.append({QStringLiteral("status"), body.value(u"status").toString()});
    }
    const QJsonArray users = filteredUsers(query);
    Job job{.id = QStringLiteral("export-%1").arg(nextJob_++), .fails = exportFails_};
    QList<QStringList> rows;
    for (const QJsonValue &user : users) {
        QStringList roles;
        for (const QJsonValue &role : user[u"roles"].toArray()) {
            roles.append(role[u"name"].toString());
        }
        rows.append({user[u"email"].toString(), user[u"firstName"].toString(), user[u"lastName"].toString(),
                     user[u"phone"].toString(), user[u"status"].toString(), roles.join(QStringLiteral(", ")),
                     user[u"createdAt"].toString(), user[u"lastLoginAt"].toString()});
    }
    const QString fileName = job.id + QStringLiteral(".xlsx");
    const QString path = exports_->filePath(fileName);
    if (!writeWorkbook(path,
                       {QStringLiteral("email"), QStringLiteral("firstName"), QStringLiteral("lastName"),
                        QStringLiteral("phone"), QStringLiteral("status"), QStringLiteral("roles"),
                        QStringLiteral("createdAt"), QStringLiteral("lastLoginAt")},
                       rows)) {
        job.fails = true;
    }
    lastExportFile_ = path;
    job.result = QJsonObject{{QStringLiteral("rowCount"), int(rows.size())}};
    if (!exportWithoutDownload_) {
        job.result.insert(QStringLiteral("downloadUrl"),
                          service_->origin().toString() + QStringLiteral("/downloads/") + fileName);
    }
    exportWithoutDownload_ = false;
    jobs_.insert(job.id, job);
    return FakeProviderService::ok(QJsonObject{{QStringLiteral("jobId"), job.id}}, 202);
}

FakeResponse PeopleModule::readJob(const RecordedRequest &request, bool isImport)
{
    const QString id = request.param(QStringLiteral("jobId"));
    if (failPolls_ > 0) {
        --failPolls_;
        return FakeProviderService::failure(500, QStringLiteral("INTERNAL_SERVER_ERROR"), QStringLiteral("The job store is unavailable."));
    }
    auto found = jobs_.find(id);
    if (found == jobs_.end() || found->isImport != isImport) {
        return FakeProviderService::notFound(QStringLiteral("Job not found."));
    }
    Job &job = *found;
    ++job.readings;
    QJsonObject answer{{QStringLiteral("jobId"), job.id}};
    if (pollsUntilDone_ < 0 || job.readings <= pollsUntilDone_) {
        answer.insert(QStringLiteral("state"), QStringLiteral("processing"));
        answer.insert(QStringLiteral("result"), QJsonValue::Null);
    } else if (job.fails) {
        answer.insert(QStringLiteral("state"), QStringLiteral("failed"));
    } else {
        answer.insert(QStringLiteral("state"), QStringLiteral("completed"));
        answer.insert(QStringLiteral("result"), job.result);
    }
    return withDelay(FakeProviderService::ok(answer), request);
}

QJsonObject PeopleModule::adminEnrollment(const QJsonObject &stored) const
{
    QJsonObject record = stored;
    const QString userId = stored.value(u"userId").toString();
    const FakeUser *user = service_->user(userId);
    record.insert(QStringLiteral("source"), stored.contains(u"source") ? stored.value(u"source") : QJsonValue(QStringLiteral("ADMIN")));
    record.insert(QStringLiteral("user"),
                  QJsonObject{{QStringLiteral("id"), userId},
                              {QStringLiteral("firstName"), user ? user->firstName : QString()},
                              {QStringLiteral("lastName"), user ? user->lastName : QString()},
                              {QStringLiteral("email"), user ? user->email : QString()}});
    return record;
}

FakeResponse PeopleModule::listEnrollments(const RecordedRequest &request, AuthContext &context)
{
    const EnrollmentsModule *store = service_->module<EnrollmentsModule>();
    if (!context.user.isAdministrator()) {
        return FakeProviderService::paged(store ? store->answered(context.user.id) : QJsonArray{}, request);
    }
    const QString courseId = request.queryValue(QStringLiteral("courseId"));
    const QString userId = request.queryValue(QStringLiteral("userId"));
    const QString status = request.queryValue(QStringLiteral("status"));
    const QString search = request.queryValue(QStringLiteral("search")).toLower();
    QJsonArray all;
    if (store) {
        for (const FakeUser *user : service_->users()) {
            if (request.hasQuery(QStringLiteral("userId")) && user->id != userId) {
                continue;
            }
            for (const QJsonValue &value : store->answered(user->id)) {
                const QJsonObject record = adminEnrollment(value.toObject());
                if (request.hasQuery(QStringLiteral("courseId")) && record[u"courseId"].toString() != courseId) {
                    continue;
                }
                if (!status.isEmpty() && record[u"status"].toString() != status) {
                    continue;
                }
                if (!search.isEmpty()) {
                    const QJsonObject who = record[u"user"].toObject();
                    const QString haystack = (who[u"firstName"].toString() + QLatin1Char(' ') + who[u"lastName"].toString()
                                              + QLatin1Char(' ') + who[u"email"].toString() + QLatin1Char(' ')
                                              + record[u"course"][u"title"].toString())
                                                 .toLower();
                    if (!haystack.contains(search)) {
                        continue;
                    }
                }
                all.append(record);
            }
        }
    }
    return withDelay(FakeProviderService::paged(all, request), request);
}

FakeResponse PeopleModule::enroll(const RecordedRequest &request)
{
    ++enrollmentPosts_;
    if (enrollmentPosts_ == failEnrollmentAt_) {
        return FakeProviderService::failure(500, QStringLiteral("INTERNAL_SERVER_ERROR"), QStringLiteral("The enrolment could not be saved."));
    }
    auto *store = service_->module<EnrollmentsModule>();
    const QJsonObject body = request.jsonObject();
    const QString userId = body.value(u"userId").toString();
    const QString courseId = body.value(u"courseId").toString();
    if (!store || !service_->user(userId) || courseId.isEmpty()) {
        return FakeProviderService::notFound(QStringLiteral("User or course not found."));
    }
    QJsonArray mine = store->enrollments(userId);
    for (const QJsonValue &value : mine) {
        if (value[u"courseId"].toString() == courseId && value[u"status"].toString() == u"ACTIVE") {
            return FakeProviderService::failure(409, QStringLiteral("CONFLICT"), QStringLiteral("The user is already enrolled in this course."));
        }
    }
    std::optional<QDateTime> expiresAt;
    if (body.value(u"expiresAt").isString()) {
        expiresAt = QDateTime::fromString(body.value(u"expiresAt").toString(), Qt::ISODateWithMs);
        if (!expiresAt->isValid()) {
            return FakeProviderService::validationError(QStringLiteral("expiresAt must be an ISO-8601 date-time."));
        }
    }
    QString title;
    if (const CatalogModule *catalog = service_->module<CatalogModule>()) {
        title = catalog->course(courseId).value(u"title").toString();
    }
    QJsonObject record = EnrollmentsModule::record(EnrollmentSeed{
        .id = QStringLiteral("enrollment-admin-%1").arg(nextEnrollment_++),
        .userId = userId,
        .courseId = courseId,
        .enrolledAt = service_->clock().nowUtc(),
        .expiresAt = expiresAt,
        .courseTitle = title,
    });
    record.insert(QStringLiteral("source"), QStringLiteral("ADMIN"));
    mine.prepend(record);
    store->setEnrollments(userId, mine);
    return FakeProviderService::ok(adminEnrollment(record), 201);
}

std::optional<std::pair<QString, qsizetype>> PeopleModule::findEnrollment(const QString &id) const
{
    const EnrollmentsModule *store = service_->module<EnrollmentsModule>();
    if (!store) {
        return std::nullopt;
    }
    for (const FakeUser *user : service_->users()) {
        const QJsonArray mine = store->enrollments(user->id);
        for (qsizetype i = 0; i < mine.size(); ++i) {
            if (mine.at(i)[u"id"].toString() == id) {
                return std::make_pair(user->id, i);
            }
        }
    }
    return std::nullopt;
}

FakeResponse PeopleModule::changeEnrollment(const RecordedRequest &request, bool renew)
{
    auto *store = service_->module<EnrollmentsModule>();
    const auto found = findEnrollment(request.param(QStringLiteral("id")));
    if (!store || !found) {
        return FakeProviderService::notFound(QStringLiteral("Enrolment not found."));
    }
    QJsonArray mine = store->enrollments(found->first);
    QJsonObject record = mine.at(found->second).toObject();
    if (renew) {
        const QString text = request.jsonObject().value(u"newExpiresAt").toString();
        const QDateTime expiry = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!expiry.isValid()) {
            return FakeProviderService::validationError(QStringLiteral("newExpiresAt must be an ISO-8601 date-time."));
        }
        record.insert(QStringLiteral("expiresAt"), iso(expiry));
        record.insert(QStringLiteral("status"), QStringLiteral("ACTIVE"));
    } else {
        record.insert(QStringLiteral("status"), QStringLiteral("CANCELLED"));
    }
    mine.replace(found->second, record);
    store->setEnrollments(found->first, mine);
    return FakeProviderService::ok(adminEnrollment(record));
}

void PeopleModule::seedDemoData(FakeProviderService &service)
{
    static const char *const kFirst[] = {"Ada",   "Bruno", "Chiara", "Dmitri", "Elif",  "Farah", "Goran", "Hana",
                                         "Ivo",   "Jana",  "Kofi",   "Lena",   "Mateo", "Nadia", "Oskar", "Priya",
                                         "Quinn", "Rosa",  "Sami",   "Tilde",  "Umar",  "Vera",  "Wim",   "Ximena"};
    static const char *const kLast[] = {"Andersen", "Berg",   "Costa",  "Dahl",    "Eriksen", "Fischer", "García",
                                        "Holm",     "Ibsen",  "Jensen", "Kowalski", "Lund",   "Moreau",  "Nilsen",
                                        "Olsen",    "Petrov", "Quist",  "Rossi",   "Svensson"};
    static const char *const kPlatforms[] = {"ANDROID", "IOS", "WEB", "DESKTOP"};
    const QDateTime now = service.clock().nowUtc();
    QList<QString> students;
    for (int i = 1; i <= 120; ++i) {
        const QString first = QString::fromUtf8(kFirst[(i - 1) % 24]);
        const QString last = QString::fromUtf8(kLast[(i * 7) % 19]);
        QStringList roles;
        if (i % 15 == 0) {
            roles = {QStringLiteral("Student"), QStringLiteral("Administrator")};
        } else if (i % 11 == 0) {
            roles = {QStringLiteral("Administrator")};
        } else if (i % 13 == 0) {
            roles = {};
        } else if (i % 17 == 0) {
            roles = {QStringLiteral("Instructor")};
        } else {
            roles = {QStringLiteral("Student")};
        }
        FakeUser &user = service.addUser(FakeUser{
            .id = QStringLiteral("user-demo-%1").arg(i, 3, 10, QLatin1Char('0')),
            .email = QStringLiteral("%1.%2%3@learners.example").arg(first.toLower(), last.toLower()).arg(i),
            .password = QStringLiteral("Demo#2026"),
            .firstName = first,
            .lastName = last,
            .roles = roles,
            .maxDevices = 1 + i % 4,
            .disabled = i % 9 == 0,
        });
        PeopleUserDetails extra;
        extra.createdAt = now.addDays(-400 + i * 3);
        extra.isEmailVerified = i % 5 != 0;
        if (i % 4 != 0) {
            extra.phone = QStringLiteral("+46 70 %1 %2").arg(100 + i).arg(1000 + i * 7);
        }
        if (i % 8 != 0) {
            extra.lastLoginAt = now.addSecs(-3600LL * (i * 5));
        }
        details_[user.id] = extra;
        if (roles.contains(QStringLiteral("Student"))) {
            students.append(user.id);
        }
        // Devices of every platform, some unnamed.
        if (i % 3 == 0) {
            const int count = 1 + i % 3;
            for (int d = 0; d < count; ++d) {
                const IssuedSession session = service.issueSession(
                    user.id, QStringLiteral("00000000-0000-4000-8000-%1").arg(i * 10 + d, 12, 10, QLatin1Char('0')));
                if (FakeDevice *device = service.device(session.deviceId)) {
                    device->platform = QString::fromLatin1(kPlatforms[(i + d) % 4]);
                    device->deviceName = (i + d) % 5 == 0 ? QString() : QStringLiteral("%1's %2").arg(first, QString::fromLatin1(kPlatforms[(i + d) % 4]).toLower());
                    device->registeredAt = now.addDays(-90 + d * 10 - i % 30);
                    device->lastSeenAt = now.addSecs(-3600LL * (d * 30 + i));
                }
            }
        }
    }
    // The demo administrator and student: both roles' details.
    for (const QString &id : {QStringLiteral("user-admin-1"), QStringLiteral("user-student-1")}) {
        if (service.user(id)) {
            PeopleUserDetails extra;
            extra.createdAt = now.addDays(-500);
            extra.lastLoginAt = now.addDays(-1);
            extra.phone = QStringLiteral("+46 70 555 01 23");
            details_[id] = extra;
        }
    }
    auto *store = service.module<EnrollmentsModule>();
    if (!store) {
        return;
    }
    QHash<QString, QString> titles;
    if (const CatalogModule *catalog = service.module<CatalogModule>()) {
        for (const QJsonValue &course : catalog->courses()) {
            titles.insert(course[u"id"].toString(), course[u"title"].toString());
        }
    }
    static const char *const kStatuses[] = {"ACTIVE", "ACTIVE", "EXPIRED", "COMPLETED", "CANCELLED", "ACTIVE"};
    // 60 students on course-001; more enrolments spread over the next courses.
    for (int s = 0; s < students.size(); ++s) {
        const QString userId = students.at(s);
        QJsonArray mine = store->enrollments(userId);
        const int courses = s < 60 ? 3 : 1 + s % 2;
        for (int c = 0; c < courses; ++c) {
            const QString courseId = QStringLiteral("course-%1").arg(s < 60 ? 1 + c * 3 : 2 + (s + c) % 9, 3, 10, QLatin1Char('0'));
            const QString status = QString::fromLatin1(kStatuses[(s + c) % 6]);
            std::optional<QDateTime> expiresAt;
            switch ((s + c) % 4) {
            case 0:
                break; // no expiry
            case 1:
                expiresAt = now.addDays(5 + s % 10); // near
                break;
            case 2:
                expiresAt = now.addDays(-(10 + s % 20)); // past
                break;
            default:
                expiresAt = now.addDays(120 + s);
            }
            QJsonObject record = EnrollmentsModule::record(EnrollmentSeed{
                .id = QStringLiteral("enrollment-%1-%2").arg(userId, courseId),
                .userId = userId,
                .courseId = courseId,
                .status = status,
                .progressPercent = status == u"COMPLETED" ? 100 : (s * 13 + c * 7) % 100,
                .enrolledAt = now.addDays(-(30 + s)),
                .expiresAt = expiresAt,
                .courseTitle = titles.value(courseId),
            });
            record.insert(QStringLiteral("source"), (s + c) % 3 == 0 ? QStringLiteral("PURCHASE") : QStringLiteral("ADMIN"));
            mine.append(record);
        }
        store->setEnrollments(userId, mine);
    }
}

} // namespace vardek::test
