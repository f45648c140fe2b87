// The JSON reading helpers (core/network/json_read.h) and every record reader, on any answer
// body: the body is decoded and unwrapped as ApiClient does, then every reader is given what came
// out, as a record, a list and a page. A reader may refuse (JsonReadError) but never fail otherwise.

#include "core/device/device_info.h"
#include "core/network/json_read.h"
#include "core/network/pagination.h"
#include "core/network/service_answer.h"
#include "features/auth/domain/auth_records.h"
#include "features/auth/domain/authenticated_user.h"
#include "features/auth/domain/sign_in_rules.h"
#include "features/catalog/domain/course.h"
#include "features/dashboard/domain/dashboard_summary.h"
#include "features/enrollments/domain/enrollment.h"
#include "features/notifications/domain/app_notification.h"
#include "features/profile/domain/registered_device.h"
#include "features/search/domain/search_result.h"
#include "features/update_gate/domain/update_gate_rules.h"
#include "targets/fuzz_input.h"

using namespace vardek;

namespace {

// Takes any callable and drops its result. Only JsonReadError counts as a refusal; another
// exception type passes through and ends the run.
template <typename Fn>
void refusedOrRead(Fn &&read)
{
    try {
        (void)read();
    } catch (const JsonReadError &error) {
        // A refusal has to say what was wrong, so an empty problem text stops the run as well.
        VARDEK_FUZZ_CHECK(!error.problem().isEmpty());
    }
}

// One record reader on the value as a record, as a list of records and as a page of them.
template <typename Reader>
void readAs(const QJsonValue &value, Reader reader)
{
    // Three separate calls, so that a refusal of one shape does not skip the next. A list, for
    // instance, is handed on to objectList even when expectObject has refused it.
    refusedOrRead([&] { return reader(json::expectObject(value)); });
    refusedOrRead([&] { return json::objectList(value, reader); });
    // The page's item type is taken from what the reader returns, without reference or const. The
    // reader call inside decltype is never run; it only names the type.
    refusedOrRead([&] { return PaginatedResult<std::decay_t<decltype(reader(QJsonObject()))>>::fromJson(json::expectObject(value), reader); });
}

// Every helper on every key of an object.
void helpersOn(const QJsonObject &object)
{
    // Each key meets every helper, whatever its value's type, so {"a": 1} also asks for "a" as a
    // string, a list and a date. The require helpers may refuse and are wrapped; the optional ones
    // and describe are called bare, so an exception from them ends the run. Keys come from the
    // object itself, so an absent key is not tried here.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        refusedOrRead([&] { return json::requireObject(object, key); });
        refusedOrRead([&] { return json::requireArray(object, key); });
        refusedOrRead([&] { return json::requireString(object, key); });
        refusedOrRead([&] { return json::requireInt(object, key); });
        refusedOrRead([&] { return json::requireInt64(object, key); });
        refusedOrRead([&] { return json::requireDouble(object, key); });
        refusedOrRead([&] { return json::requireBool(object, key); });
        refusedOrRead([&] { return json::requireDateTime(object, key); });
        refusedOrRead([&] { return json::requireStringList(object, key); });
        (void)json::optionalObject(object, key);
        (void)json::optionalArray(object, key);
        (void)json::optionalString(object, key);
        (void)json::optionalInt(object, key);
        (void)json::optionalInt64(object, key);
        (void)json::optionalDouble(object, key);
        (void)json::optionalBool(object, key);
        (void)json::optionalDateTime(object, key);
        (void)json::describe(it.value());
    }
}

} // namespace

// The body is decoded once, and its unwrapped value is shared by all the readers below. Decoding
// and unwrapping stand outside refusedOrRead, so neither may throw, even for bytes that are not
// JSON.
int fuzzJsonRecords(const uint8_t *data, size_t size)
{
    const QJsonValue body = service_answer::decodeSuccessBody(fuzz::bytes(data, size));
    const QJsonValue value = service_answer::unwrapEnvelope(body);

    // A record type is covered by passing its static fromJson; readAs then tries it in all three
    // shapes. A new record type needs one more line here.
    readAs(value, &auth::AuthenticatedUser::fromJson);
    readAs(value, &auth::AuthResult::fromJson);
    readAs(value, &auth::MurvexSession::fromJson);
    readAs(value, &catalog::Course::fromJson);
    readAs(value, &catalog::CourseInstructor::fromJson);
    readAs(value, &catalog::Category::fromJson);
    readAs(value, &enrollments::Enrollment::fromJson);
    readAs(value, &enrollments::EnrollmentCourseSummary::fromJson);
    readAs(value, &notifications::AppNotification::fromJson);
    readAs(value, &profile::RegisteredDevice::fromJson);
    readAs(value, &search::SearchResultItem::fromJson);
    readAs(value, &dashboard::DashboardSummary::fromJson);
    readAs(value, &dashboard::StudentDashboard::fromJson);
    readAs(value, &dashboard::AdministratorDashboard::fromJson);
    readAs(value, &dashboard::UpcomingAssignment::fromJson);
    readAs(value, &dashboard::RoleUserCount::fromJson);
    readAs(value, &dashboard::RecentActivityEntry::fromJson);
    // These two are not record readers, so each is tried once, directly on the value.
    refusedOrRead([&] { return PaginationMeta::fromJson(json::expectObject(value)); });
    refusedOrRead([&] { return json::expectArray(value); });

    // These calls need a QJsonObject, so other values skip them. The two that follow helpersOn are
    // not wrapped: they have to cope with any object without throwing.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        helpersOn(object);
        (void)AppUpdateConfig::fromJson(object);
        (void)updateLinkForPlatform(object);
    }
    (void)readBuildNumber(value);
    (void)auth::retryAfterSeconds(value);
    // Reached when the unwrapped value is itself a string, which stands for a wire value. The
    // conversions are called bare, so an unknown word must not make them throw.
    if (value.isString()) {
        const QString text = value.toString();
        (void)catalog::CourseStatus::fromWireValue(text);
        (void)enrollments::enrollmentStatusFromWireValue(text);
        (void)notifications::NotificationType::fromWireValue(text);
        (void)dashboard::dashboardRoleFromWireValue(text);
        (void)DevicePlatform::fromWireValue(text);
    }
    return 0;
}
