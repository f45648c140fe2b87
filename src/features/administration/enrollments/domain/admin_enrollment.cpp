/*
 * Decodes the enrolment records from JSON and computes access expiries. Expiries are built as
 * local end-of-day times, from a picked date or a count of months, and become UTC when
 * expiryWireText() writes them for a request.
 */
#include "features/administration/enrollments/domain/admin_enrollment.h"

#include "core/network/json_read.h"

namespace vardek::admin_enrollments {

EnrollmentUserSummary EnrollmentUserSummary::fromJson(const QJsonObject &json)
{
    return EnrollmentUserSummary{
        .id = json::requireString(json, u"id"),
        .firstName = json::requireString(json, u"firstName"),
        .lastName = json::requireString(json, u"lastName"),
        .email = json::requireString(json, u"email"),
    };
}

namespace {

// Maps a missing key and an explicit null to none. Any other value goes to requireDateTime(), so a
// malformed expiry is not quietly read as access without end.
std::optional<QDateTime> optionalStrictDateTime(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return json::requireDateTime(json, key);
}

} // namespace

AdminEnrollment AdminEnrollment::fromJson(const QJsonObject &json)
{
    return AdminEnrollment{
        .id = json::requireString(json, u"id"),
        .userId = json::requireString(json, u"userId"),
        .courseId = json::requireString(json, u"courseId"),
        .status = enrollments::enrollmentStatusFromWireValue(json::requireString(json, u"status")),
        .source = json::requireString(json, u"source"),
        .progressPercent = json::requireInt(json, u"progressPercent"),
        .enrolledAt = json::requireDateTime(json, u"enrolledAt"),
        .expiresAt = optionalStrictDateTime(json, u"expiresAt"),
        .user = json::readObject(json, u"user", &EnrollmentUserSummary::fromJson),
        .course = json::readObject(json, u"course", &EnrollmentCourseSummary::fromJson),
    };
}

QDateTime endOfDay(QDate date)
{
    return QDateTime(date, QTime(23, 59, 59), Qt::LocalTime);
}

QDateTime enrollmentExpiryFromMonths(int months, const QDateTime &now)
{
    // The local day counts: late in the evening or early in the morning it can differ from the UTC
    // day of `now`.
    const QDate today = now.toLocalTime().date();
    // Months counted from January of year 0 of the calendar, so that carrying works both ways.
    const int monthIndex = today.month() - 1 + months;
    // Division truncates towards zero, so the minus 11 rounds negative indexes down. January 2025
    // with -1 month has index -1: -12 / 12 gives 2024.
    const int year = today.year() + (monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
    // The added 12 keeps the remainder positive: index -1 becomes 11, so December. Forwards,
    // November 2025 with 3 months has index 13, which gives February 2026.
    const int month = ((monthIndex % 12) + 12) % 12 + 1;
    // QDate::addMonths would clamp 31 January + 1 to the end of February; the day carries instead.
    return endOfDay(QDate(year, month, 1).addDays(today.day() - 1));
}

QString expiryWireText(const QDateTime &expiry)
{
    return expiry.toUTC().toString(Qt::ISODateWithMs);
}

// Just 1 takes the singular; 0 gives "0 months".
QString monthsLabel(int months)
{
    return QString::number(months) + QStringLiteral(" month") + (months == 1 ? QString() : QStringLiteral("s"));
}

} // namespace vardek::admin_enrollments
