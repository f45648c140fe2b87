/*
 * Turns each operation into one ApiClient call: build the JSON body, await the answer and, where a
 * record is expected, parse it. Nothing is caught here, so failures of the call or of the parsing
 * reach the caller. The two flags of post() decide how a request is treated: login and the two
 * forgotten-password steps skip authentication, and logout skips the refresh retry.
 */
#include "features/auth/data/auth_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "core/network/json_write.h"

namespace vardek::auth {

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<AuthResult> AuthRepositoryImpl::login(DeviceInfo device, QString email, QString password)
{
    // In the order the service documents: "email", "password", "device".
    json::OrderedJsonObject body;
    // QJsonObject sorts its keys and would put "device" first; the ordered body keeps the order of
    // these calls.
    body.add(u"email", email).add(u"password", password).add(u"device", device.toJson());
    const QJsonValue data = co_await api_->post(QStringLiteral("/auth/login"), body, /*skipAuth=*/true);
    co_return AuthResult::fromJson(json::expectObject(data));
}

QCoro::Task<AuthenticatedUser> AuthRepositoryImpl::getCurrentUser()
{
    const QJsonValue data = co_await api_->get(QStringLiteral("/auth/me"));
    co_return AuthenticatedUser::fromJson(json::expectObject(data));
}

QCoro::Task<> AuthRepositoryImpl::logout(QString refreshToken)
{
    const QJsonObject body{{QStringLiteral("refreshToken"), refreshToken}};
    // The answer is not read; returning without an exception is the whole success signal, as in
    // the three password operations below.
    co_await api_->post(QStringLiteral("/auth/logout"), body, /*skipAuth=*/false, /*skipRefreshRetry=*/true);
}

QCoro::Task<> AuthRepositoryImpl::forgotPassword(QString email)
{
    const QJsonObject body{{QStringLiteral("email"), email}};
    co_await api_->post(QStringLiteral("/auth/forgot-password"), body, /*skipAuth=*/true);
}

QCoro::Task<> AuthRepositoryImpl::resetPassword(QString newPassword, QString token)
{
    // "token" first, then "newPassword", as the service documents the body.
    json::OrderedJsonObject body;
    body.add(u"token", token).add(u"newPassword", newPassword);
    co_await api_->post(QStringLiteral("/auth/reset-password"), body, /*skipAuth=*/true);
}

QCoro::Task<> AuthRepositoryImpl::changePassword(QString currentPassword, QString newPassword)
{
    const QJsonObject body{{QStringLiteral("currentPassword"), currentPassword},
                           {QStringLiteral("newPassword"), newPassword}};
    // Leaves both flags at their defaults, unlike the other password requests, because it acts on
    // the signed-in user's account.
    co_await api_->post(QStringLiteral("/auth/change-password"), body);
}

QCoro::Task<MurvexSession> AuthRepositoryImpl::exchangeMurvexSession()
{
    const QJsonValue data = co_await api_->post(QStringLiteral("/auth/murvex-session"));
    co_return MurvexSession::fromJson(json::expectObject(data));
}

} // namespace vardek::auth
