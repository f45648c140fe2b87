/*
 * Converts enrolments and their course summaries between the service's JSON and typed records.
 * Both directions of the enrolment status go through one table, and the nested course is read and
 * written by its own fromJson and toJson. Reading is strict about required keys but lenient about
 * unknown status text; writing puts out every key, with null for an optional that is not set.
 */
#include "features/enrollments/domain/enrollment.h"

#include "core/network/json_read.h"

#include <QJsonValue>

#include <array>
#include <utility>

namespace vardek::enrollments {

namespace {

// A new status needs a row here and a larger array size; without the row it would be written as
// "ACTIVE" and its own text would read as active.
constexpr std::array<std::pair<EnrollmentStatus, const char *>, 4> kStatusWireValues{{
    {EnrollmentStatus::active, "ACTIVE"},
    {EnrollmentStatus::expired, "EXPIRED"},
    {EnrollmentStatus::cancelled, "CANCELLED"},
    {EnrollmentStatus::completed, "COMPLETED"},
}};

// Gives JSON null instead of leaving the key out, so the written object has the same keys whether
// or not the text is set.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Converts to UTC before formatting, so 10:00 at +02:00 is written with the time 08:00:00.000Z.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Absent or null: no expiry; anything else must be a timestamp.
std::optional<QDateTime> readExpiresAt(const QJsonObject &json)
{
    const QJsonValue value = json.value(QStringLiteral("expiresAt"));
    // QJsonObject::value returns Undefined for a missing key, which is distinct from Null, so both
    // are tested.
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return json::requireDateTime(json, u"expiresAt");
}

} // namespace

QString wireValue(EnrollmentStatus status)
{
    for (const auto &[member, text] : kStatusWireValues) {
        if (member == status) {
            return QString::fromLatin1(text);
        }
    }
    // Reached only by a value that has no row in the table.
    return QStringLiteral("ACTIVE");
}

EnrollmentStatus enrollmentStatusFromWireValue(const QString &text)
{
    for (const auto &[member, wire] : kStatusWireValues) {
        if (text == QLatin1String(wire)) {
            return member;
        }
    }
    return EnrollmentStatus::active;
}

EnrollmentCourseSummary EnrollmentCourseSummary::fromJson(const QJsonObject &json)
{
    return EnrollmentCourseSummary{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .slug = json::requireString(json, u"slug"),
        .status = catalog::CourseStatus::fromWireValue(json::requireString(json, u"status")),
        .instructorId = json::requireString(json, u"instructorId"),
        .coverImageUrl = json::optionalString(json, u"coverImageUrl"),
        .murvexGroupId = json::optionalString(json, u"murvexGroupId"),
        .murvexConversationId = json::optionalString(json, u"murvexConversationId"),
    };
}

QJsonObject EnrollmentCourseSummary::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("status"), status.wireValue()},
        {QStringLiteral("instructorId"), instructorId},
        {QStringLiteral("coverImageUrl"), optionalText(coverImageUrl)},
        {QStringLiteral("murvexGroupId"), optionalText(murvexGroupId)},
        {QStringLiteral("murvexConversationId"), optionalText(murvexConversationId)},
    };
}

Enrollment Enrollment::fromJson(const QJsonObject &json)
{
    // The first bad key throws, so no partly filled record comes back. progressPercent gets no
    // range check here, which is why learningStateOf copes with values below 0 and above 100.
    return Enrollment{
        .id = json::requireString(json, u"id"),
        .userId = json::requireString(json, u"userId"),
        .courseId = json::requireString(json, u"courseId"),
        .status = enrollmentStatusFromWireValue(json::requireString(json, u"status")),
        .progressPercent = json::requireInt(json, u"progressPercent"),
        .enrolledAt = json::requireDateTime(json, u"enrolledAt"),
        .expiresAt = readExpiresAt(json),
        .course = json::readObject(json, u"course", &EnrollmentCourseSummary::fromJson),
    };
}

QJsonObject Enrollment::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("courseId"), courseId},
        {QStringLiteral("status"), wireValue(status)},
        {QStringLiteral("progressPercent"), progressPercent},
        {QStringLiteral("enrolledAt"), isoUtc(enrolledAt)},
        {QStringLiteral("expiresAt"), expiresAt ? QJsonValue(isoUtc(*expiresAt)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("course"), course.toJson()},
    };
}

} // namespace vardek::enrollments
