#pragma once

// The student's enrolment records, as the provider's service sends them in "/enrollments" pages.
// The administrators' enrolment screens reuse EnrollmentCourseSummary and EnrollmentStatus.

#include "features/catalog/domain/course.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace vardek::enrollments {

enum class EnrollmentStatus { active, expired, cancelled, completed };

// "ACTIVE", "EXPIRED", "CANCELLED", "COMPLETED".
QString wireValue(EnrollmentStatus status);
// The member whose wire value equals the text exactly; any other text (lower case included)
// reads as active.
EnrollmentStatus enrollmentStatusFromWireValue(const QString &text);

// The course as an enrolment carries it.
struct EnrollmentCourseSummary {
    QString id;
    QString title;
    QString slug;
    // Unknown texts read as draft, as in the catalog.
    catalog::CourseStatus status = catalog::CourseStatus::draft;
    QString instructorId;
    std::optional<QString> coverImageUrl;
    std::optional<QString> murvexGroupId;
    std::optional<QString> murvexConversationId;

    // Throws JsonReadError when a required key is missing or of another type.
    static EnrollmentCourseSummary fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    friend bool operator==(const EnrollmentCourseSummary &, const EnrollmentCourseSummary &) = default;
};

struct Enrollment {
    QString id;
    QString userId;
    // The key every look-up matches on.
    QString courseId;
    EnrollmentStatus status = EnrollmentStatus::active;
    int progressPercent = 0;
    QDateTime enrolledAt;
    std::optional<QDateTime> expiresAt;
    EnrollmentCourseSummary course;

    // Strict: a missing required key, a fractional "progressPercent" or a missing "course" fails
    // the whole record (and so its page).
    static Enrollment fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    // The course may be opened: the enrolment is active or completed.
    bool grantsAccess() const
    {
        return status == EnrollmentStatus::active || status == EnrollmentStatus::completed;
    }

    friend bool operator==(const Enrollment &, const Enrollment &) = default;
};

} // namespace vardek::enrollments
