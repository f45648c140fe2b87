/*
 * Parses a course's sections, lessons and revisions, and builds the bodies for reordering and for
 * saving lessons. A CourseSection or SectionLesson is a link with its own id that wraps the
 * library record it places, so one record can stand in several places. Parsing goes from link to
 * nested record, and each library record passes through the same shared key checks. Lesson types
 * are translated by one table near the end, used both for parsing and for the payload key of a
 * draft.
 */
#include "features/administration/courses/domain/course_structure.h"

#include "features/administration/courses/domain/nullable_json.h"

namespace vardek::admin_courses {

namespace {

// Keys the service sends with every library record, checked and not kept.
void checkLibraryKeys(const QJsonObject &json)
{
    (void)json::requireInt64(json, u"version");
    // An explicit null is accepted, but a missing key goes to requireString just as a value of
    // another type does.
    if (!json.contains(u"originId") || !json.value(u"originId").isNull()) {
        (void)json::requireString(json, u"originId");
    }
    (void)json::requireBool(json, u"isShared");
    (void)json::requireString(json, u"createdById");
    (void)json::requireDateTime(json, u"createdAt");
    (void)json::requireDateTime(json, u"updatedAt");
}

// A record without a count is taken as used once; a count that is sent, even 0, is kept as it is.
qint64 usageCountOf(const QJsonObject &json)
{
    return nullable::int64(json, u"usageCount").value_or(1);
}

} // namespace

AdminSection AdminSection::fromJson(const QJsonObject &json)
{
    AdminSection section{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .description = nullable::string(json, u"description"),
        .usageCount = usageCountOf(json),
        .backgroundColorKey = nullable::string(json, u"backgroundColorKey"),
        .badgeColorKey = nullable::string(json, u"badgeColorKey"),
    };
    // The discarded keys are checked after the kept ones, but before the record is returned, so a
    // caller receives it only once both groups have been read.
    checkLibraryKeys(json);
    return section;
}

AdminLesson AdminLesson::fromJson(const QJsonObject &json)
{
    // An unknown type becomes text instead of failing, because LessonType::fromWireValue has a
    // fallback.
    AdminLesson lesson{
        .id = json::requireString(json, u"id"),
        .title = json::requireString(json, u"title"),
        .type = LessonType::fromWireValue(json::requireString(json, u"type")),
        .usageCount = usageCountOf(json),
        .content = nullable::object(json, u"content"),
    };
    checkLibraryKeys(json);
    return lesson;
}

// The outer id names the link and the nested section has its own. The position is checked but
// dropped, so afterwards the order lives in the list holding the links.
CourseSection CourseSection::fromJson(const QJsonObject &json)
{
    CourseSection link{
        .id = json::requireString(json, u"id"),
        .section = json::readObject(json, u"section", &AdminSection::fromJson),
    };
    (void)json::requireString(json, u"courseId");
    (void)json::requireString(json, u"sectionId");
    (void)json::requireInt64(json, u"position");
    return link;
}

// Keeps lessonId next to the link's own id; the two must not be swapped, since reordering goes by
// the link id.
SectionLesson SectionLesson::fromJson(const QJsonObject &json)
{
    SectionLesson link{
        .id = json::requireString(json, u"id"),
        .lessonId = json::requireString(json, u"lessonId"),
        .lesson = json::readObject(json, u"lesson", &AdminLesson::fromJson),
    };
    (void)json::requireString(json, u"sectionId");
    (void)json::requireInt64(json, u"position");
    return link;
}

// Takes the list already in its new order and numbers it from 0 by link id, not section id: links
// b, a, c give b 0, a 1, c 2. An empty list gives no entries.
QList<SectionReorderEntry> sectionReorderEntries(const QList<CourseSection> &order)
{
    QList<SectionReorderEntry> entries;
    for (int i = 0; i < order.size(); ++i) {
        entries.append({order.at(i).id, i});
    }
    return entries;
}

// Same numbering for lessons, using the id of the SectionLesson and not its lessonId.
QList<LessonReorderEntry> lessonReorderEntries(const QList<SectionLesson> &order)
{
    QList<LessonReorderEntry> entries;
    for (int i = 0; i < order.size(); ++i) {
        entries.append({order.at(i).id, i});
    }
    return entries;
}

ContentRevision ContentRevision::fromJson(const QJsonObject &json)
{
    ContentRevision revision{
        .id = json::requireString(json, u"id"),
        .version = json::requireInt(json, u"version"),
        .title = json::requireString(json, u"title"),
        .snapshotAt = json::requireDateTime(json, u"snapshotAt"),
    };
    // The description must be present, though it may be null; its text is not kept.
    if (!json.contains(u"description") || !json.value(u"description").isNull()) {
        (void)json::requireString(json, u"description");
    }
    return revision;
}

// The payload goes under a key named after the type, so a quiz gives "title", "type" with "QUIZ",
// then "quiz".
json::OrderedJsonObject LessonDraft::toCreateJson() const
{
    json::OrderedJsonObject body;
    body.add(u"title", title).add(u"type", type.wireValue());
    // The ordered payload wins when both are set. QJsonObject sorts its keys, so a payload whose
    // key order matters has to come this way.
    if (orderedPayload) {
        body.add(type.payloadKey(), *orderedPayload);
    } else {
        body.add(type.payloadKey(), QJsonValue(payload));
    }
    return body;
}

// Like the create body but without "type"; the type still decides the payload's key.
json::OrderedJsonObject LessonDraft::toContentJson() const
{
    json::OrderedJsonObject body;
    body.add(u"title", title);
    if (orderedPayload) {
        body.add(type.payloadKey(), *orderedPayload);
    } else {
        body.add(type.payloadKey(), QJsonValue(payload));
    }
    return body;
}

namespace {

struct LessonTypeNames {
    LessonType::Value value;
    const char16_t *wire;
    const char16_t *payloadKey;
    const char16_t *label;
};

// Rows are found by position in namesOf, so each must sit at the index equal to its value. The
// payload key is not just the wire value in lower case: "POWERPOINT" pairs with "powerPoint".
constexpr std::array<LessonTypeNames, 6> lessonTypeNames{{
    {LessonType::video, u"VIDEO", u"video", u"Video"},
    {LessonType::pdf, u"PDF", u"pdf", u"PDF"},
    {LessonType::powerPoint, u"POWERPOINT", u"powerPoint", u"PowerPoint"},
    {LessonType::quiz, u"QUIZ", u"quiz", u"Quiz"},
    {LessonType::assignment, u"ASSIGNMENT", u"assignment", u"Assignment"},
    {LessonType::text, u"TEXT", u"text", u"Text"},
}};

const LessonTypeNames &namesOf(LessonType::Value value)
{
    // The bounds-checked at() throws std::out_of_range for a value beyond the table instead of
    // reading past it.
    return lessonTypeNames.at(std::size_t(value));
}

} // namespace

QString LessonType::wireValue() const
{
    return QString::fromUtf16(namesOf(value_).wire);
}

QString LessonType::payloadKey() const
{
    return QString::fromUtf16(namesOf(value_).payloadKey);
}

QString LessonType::label() const
{
    return QString::fromUtf16(namesOf(value_).label);
}

// Matches exactly and returns the value stored in the row; "quiz" in lower case matches nothing
// and ends as text.
LessonType LessonType::fromWireValue(const QString &text)
{
    for (const LessonTypeNames &names : lessonTypeNames) {
        if (text == QStringView(names.wire)) {
            return names.value;
        }
    }
    return LessonType::text;
}

} // namespace vardek::admin_courses
