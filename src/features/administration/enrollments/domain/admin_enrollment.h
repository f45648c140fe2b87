#pragma once

// The administrators' enrolment records as "/enrollments" sends them, and the rules of access
// expiries: local calendar days that end at 23:59:59 local time, sent in UTC with milliseconds.

#include "features/enrollments/domain/enrollment.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vardek::admin_enrollments {

using enrollments::EnrollmentCourseSummary;
using enrollments::EnrollmentStatus;

struct EnrollmentUserSummary {
    QString id{};
    QString firstName{};
    QString lastName{};
    QString email{};

    static EnrollmentUserSummary fromJson(const QJsonObject &json);
    // An empty first name gives a leading space.
    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
    friend bool operator==(const EnrollmentUserSummary &, const EnrollmentUserSummary &) = default;
};

struct AdminEnrollment {
    QString id{};
    QString userId{};
    QString courseId{};
    EnrollmentStatus status = EnrollmentStatus::active;
    QString source{};
    int progressPercent = 0;
    QDateTime enrolledAt{};
    // None: access without end.
    std::optional<QDateTime> expiresAt{};
    EnrollmentUserSummary user{};
    EnrollmentCourseSummary course{};

    static AdminEnrollment fromJson(const QJsonObject &json);
    friend bool operator==(const AdminEnrollment &, const AdminEnrollment &) = default;
};

// The local date-time at 23:59:59 on that local calendar day.
QDateTime endOfDay(QDate date);
// The local date-time at 23:59:59 on the day that lies `months` calendar months after the local
// date of `now`. A day the target month lacks carries into the month after it: from 31 January,
// one month gives 3 March (2 March in a leap year).
QDateTime enrollmentExpiryFromMonths(int months, const QDateTime &now);
// The instant in UTC, ISO-8601 with milliseconds and "Z" ("2025-06-30T21:59:59.000Z").
QString expiryWireText(const QDateTime &expiry);
// "1 month", "6 months".
QString monthsLabel(int months);

} // namespace vardek::admin_enrollments
