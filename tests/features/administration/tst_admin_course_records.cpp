// The administrators' course and structure records read strictly (one bad key fails the whole
// read, never a partial list), their bodies key by key, the category tree at any depth, and ids
// placed into paths as one segment.

#include "core/network/json_read.h"
#include "features/administration/categories/domain/category_node.h"
#include "features/administration/courses/data/path_segment.h"
#include "features/administration/courses/domain/admin_course.h"
#include "features/administration/courses/domain/course_structure.h"
#include "features/administration/courses/domain/courses_tab_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

using namespace vardek;
using namespace vardek::admin_courses;

namespace {

// The refusal rows of courseAcceptsOrRefuses change a single key of this object, so it has to read
// by itself; otherwise those rows would pass for a reason other than the key they name. Optional
// keys such as description, categoryId and instructor are absent from it.
QJsonObject courseJson()
{
    return QJsonObject{
        {"id", "c1"},
        {"title", "Anatomy"},
        {"slug", "anatomy"},
        {"instructorId", "u1"},
        {"status", "PUBLISHED"},
        {"createdAt", "2026-01-10T09:00:00Z"},
        {"updatedAt", "2026-01-11T09:00:00Z"},
    };
}

// Takes the object by value, so the caller's copy stays as it was. insert overwrites, so a version
// or createdAt passed in would be replaced by the values here.
QJsonObject libraryKeys(QJsonObject json)
{
    json.insert("version", 3);
    json.insert("originId", QJsonValue::Null);
    // This stays false even in the usageCountAndSharing row that expects isShared() to be true,
    // which shows that the answer comes from usageCount and not from this key.
    json.insert("isShared", false);
    json.insert("createdById", "u1");
    json.insert("createdAt", "2026-01-10T09:00:00Z");
    json.insert("updatedAt", "2026-01-10T09:00:00Z");
    return json;
}

QJsonObject sectionJson(const QString &id)
{
    return libraryKeys(QJsonObject{{"id", id}, {"title", "Bones"}});
}

// The type goes in as raw wire text, so a test can pass a spelling the enum does not know, such as
// "video".
QJsonObject lessonJson(const QString &id, const QString &type = "VIDEO")
{
    return libraryKeys(QJsonObject{{"id", id}, {"title", "Welcome"}, {"type", type}});
}

// sectionId is copied from the embedded section, so the two cannot disagree. Position is 0 on
// every link made here, so lists built from it say nothing about order.
QJsonObject courseSectionJson(const QString &id, const QJsonObject &section)
{
    return QJsonObject{{"id", id}, {"courseId", "c1"}, {"sectionId", section.value("id")}, {"position", 0}, {"section", section}};
}

// Bodies are compared as bytes, so the order of the keys counts as well as their values: a body
// with description before title would fail.
QByteArray text(const json::OrderedJsonObject &body)
{
    return body.toJson();
}

using Edit = std::function<void(QJsonObject &)>;

// A category as the service sends it, with the keys given replacing its own.
QJsonObject cat(const QString &id, const QString &name, const QJsonObject &keys = {})
{
    QJsonObject json{{"id", id}, {"name", name}, {"slug", id}, {"createdAt", "2026-01-02T08:00:00.000Z"},
                     {"updatedAt", "2026-01-02T08:00:00.000Z"}};
    // insert adds a key or replaces one, so the same loop can rename a category or hang children
    // under it. A null value stays in the object as an explicit null, which is a different input
    // from a key left out.
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        json.insert(it.key(), it.value());
    }
    return json;
}

} // namespace

// QTest pairs a slot ending in _data with the slot of the same name without the suffix and runs
// that one once per row of the table. The class has no fields and each test builds its own JSON,
// so the tests do not depend on their order.
class TestAdminCourseRecords : public QObject {
    Q_OBJECT

private slots:
    void courseReadsEveryField()
    {
        QJsonObject json = courseJson();
        json.insert("description", "About bones");
        json.insert("categoryId", "cat-1");
        json.insert("murvexGroupId", "g1");
        json.insert("instructor", QJsonObject{{"id", "u1"}, {"firstName", "Ada"}, {"lastName", "Lane"}, {"email", "a@x"}});
        json.insert("publishedAt", "2026-01-12T09:00:00Z");
        const AdminCourse course = AdminCourse::fromJson(json);
        QCOMPARE(course.id, "c1");
        QCOMPARE(course.status, CourseStatus::published);
        QCOMPARE(course.description, std::optional<QString>("About bones"));
        QCOMPARE(course.categoryId, std::optional<QString>("cat-1"));
        QCOMPARE(course.murvexGroupId, std::optional<QString>("g1"));
        // murvexBotId was never put in the JSON. An absent optional key reads as an empty
        // optional, not as an empty string.
        QCOMPARE(course.murvexBotId, std::optional<QString>());
        QCOMPARE(course.createdAt, QDateTime(QDate(2026, 1, 10), QTime(9, 0), Qt::UTC));
    }

    void courseStatusFallsBackToDraft_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("status");
        // The status travels as an int, a type QTest can store and print without further
        // registration; the test casts the parsed status the same way before comparing.
        QTest::newRow("draft") << "DRAFT" << int(CourseStatus::draft);
        QTest::newRow("published") << "PUBLISHED" << int(CourseStatus::published);
        QTest::newRow("archived") << "ARCHIVED" << int(CourseStatus::archived);
        // Matching is case sensitive, and a status that matches nothing becomes draft instead of
        // failing the read. This is the lenient exception among the otherwise strict keys.
        QTest::newRow("lower case") << "published" << int(CourseStatus::draft);
        QTest::newRow("unknown") << "RETIRED" << int(CourseStatus::draft);
    }
    void courseStatusFallsBackToDraft()
    {
        QFETCH(QString, wire);
        QFETCH(int, status);
        QJsonObject json = courseJson();
        json.insert("status", wire);
        QCOMPARE(int(AdminCourse::fromJson(json).status), status);
    }

    void courseAcceptsOrRefuses_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("reads");
        // The lambda is wrapped in Edit because a row value must have exactly the type its column
        // was declared with, and a lambda has a type of its own.
        QTest::newRow("instructor null") << Edit([](QJsonObject &j) { j.insert("instructor", QJsonValue::Null); }) << true;
        QTest::newRow("publishedAt null") << Edit([](QJsonObject &j) { j.insert("publishedAt", QJsonValue::Null); }) << true;
        QTest::newRow("conversation null") << Edit([](QJsonObject &j) { j.insert("murvexConversationId", QJsonValue::Null); }) << true;
        QTest::newRow("no slug") << Edit([](QJsonObject &j) { j.remove("slug"); }) << false;
        QTest::newRow("no instructorId") << Edit([](QJsonObject &j) { j.remove("instructorId"); }) << false;
        // Null is accepted for the instructor, but an object that is there must be complete: one
        // missing key inside it refuses the whole course.
        QTest::newRow("instructor without email")
            << Edit([](QJsonObject &j) { j.insert("instructor", QJsonObject{{"id", "u1"}, {"firstName", "A"}, {"lastName", "B"}}); })
            << false;
        QTest::newRow("instructor not an object") << Edit([](QJsonObject &j) { j.insert("instructor", "Ada"); }) << false;
        // An optional date may be null, yet text that does not parse is refused. It is not quietly
        // treated as "not published".
        QTest::newRow("publishedAt unparsable") << Edit([](QJsonObject &j) { j.insert("publishedAt", "soon"); }) << false;
        QTest::newRow("createdAt unparsable") << Edit([](QJsonObject &j) { j.insert("createdAt", "yesterday"); }) << false;
        QTest::newRow("description a number") << Edit([](QJsonObject &j) { j.insert("description", 4); }) << false;
        QTest::newRow("conversation a number") << Edit([](QJsonObject &j) { j.insert("murvexConversationId", 4); }) << false;
    }
    void courseAcceptsOrRefuses()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, reads);
        QJsonObject json = courseJson();
        edit(json);
        // One flag lets accepting and refusing rows share this body. Only JsonReadError counts as
        // a refusal; an exception of another type leaves the slot and fails the test.
        bool read = true;
        try {
            (void)AdminCourse::fromJson(json);
        } catch (const JsonReadError &) {
            read = false;
        }
        QCOMPARE(read, reads);
    }

    void courseInputBodies_data()
    {
        QTest::addColumn<CourseInput>("input");
        QTest::addColumn<QByteArray>("create");
        QTest::addColumn<QByteArray>("update");
        // The two bodies treat unset fields differently. Create leaves them out, while update
        // sends null for description, categoryId and murvexBotId so that an old value is cleared;
        // level and language are left out of both.
        QTest::newRow("title only") << CourseInput{.title = "A"} << QByteArray(R"({"title":"A"})")
                                    << QByteArray(R"({"title":"A","description":null,"categoryId":null,"murvexBotId":null})");
        // Empty texts count as unset, so this row expects exactly the bodies of the row above and
        // no "" reaches the service.
        QTest::newRow("empty texts")
            << CourseInput{.title = "A", .description = "", .level = "", .language = "", .murvexBotId = ""}
            << QByteArray(R"({"title":"A"})")
            << QByteArray(R"({"title":"A","description":null,"categoryId":null,"murvexBotId":null})");
        QTest::newRow("everything")
            << CourseInput{.title = "A", .description = "D", .categoryId = "k", .level = "B1", .language = "en", .murvexBotId = "b"}
            << QByteArray(R"({"title":"A","description":"D","categoryId":"k","level":"B1","language":"en","murvexBotId":"b"})")
            << QByteArray(R"({"title":"A","description":"D","categoryId":"k","level":"B1","language":"en","murvexBotId":"b"})");
    }
    void courseInputBodies()
    {
        QFETCH(CourseInput, input);
        QFETCH(QByteArray, create);
        QFETCH(QByteArray, update);
        QCOMPARE(text(input.toCreateJson()), create);
        QCOMPARE(text(input.toUpdateJson()), update);
    }

    void usageCountAndSharing_data()
    {
        QTest::addColumn<QJsonValue>("usage");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("shared");
        // Undefined marks the row in which the key is left out altogether, which the test checks
        // before inserting. Absent and null both count as one use.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(1) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(1) << false;
        QTest::newRow("one") << QJsonValue(1) << qint64(1) << false;
        // Two uses are where sharing starts: a count of 1 gives isShared() false, a count of 2
        // gives true.
        QTest::newRow("two") << QJsonValue(2) << qint64(2) << true;
    }
    void usageCountAndSharing()
    {
        QFETCH(QJsonValue, usage);
        QFETCH(qint64, count);
        QFETCH(bool, shared);
        QJsonObject section = sectionJson("s1");
        QJsonObject lesson = lessonJson("l1");
        if (!usage.isUndefined()) {
            section.insert("usageCount", usage);
            lesson.insert("usageCount", usage);
        }
        QCOMPARE(AdminSection::fromJson(section).usageCount, count);
        QCOMPARE(AdminSection::fromJson(section).isShared(), shared);
        QCOMPARE(AdminLesson::fromJson(lesson).isShared(), shared);
    }

    void lessonTypeAndContent()
    {
        // An unknown type becomes text instead of failing the read, and case matters here too:
        // "video" is not "VIDEO".
        QCOMPARE(AdminLesson::fromJson(lessonJson("l1", "video")).type, LessonType::text);
        QCOMPARE(AdminLesson::fromJson(lessonJson("l1", "POWERPOINT")).type, LessonType::powerPoint);
        QCOMPARE(AdminLesson::fromJson(lessonJson("l1")).content, std::optional<QJsonObject>());
        QCOMPARE(LessonType(LessonType::powerPoint).label(), "PowerPoint");
    }

    // A bad value anywhere fails the whole list of links.
    void badInputFailsTheWholeList_data()
    {
        QTest::addColumn<Edit>("edit");
        // A number written as text is not converted: "2" is refused where 2 would read.
        QTest::newRow("usageCount as text") << Edit([](QJsonObject &s) { s.insert("usageCount", "2"); });
        QTest::newRow("no createdById") << Edit([](QJsonObject &s) { s.remove("createdById"); });
        QTest::newRow("unparsable date") << Edit([](QJsonObject &s) { s.insert("updatedAt", "later"); });
        // The base section has no description and reads, so this row shows that an optional key is
        // still checked for its type when it is present.
        QTest::newRow("description a number") << Edit([](QJsonObject &s) { s.insert("description", 1); });
    }
    void badInputFailsTheWholeList()
    {
        QFETCH(Edit, edit);
        QJsonObject bad = sectionJson("s2");
        edit(bad);
        // The first link is good and the second bad. A reader that skipped bad entries would
        // return a list of one, and the test would fail because nothing was thrown.
        const QJsonArray links{courseSectionJson("cs1", sectionJson("s1")), courseSectionJson("cs2", bad)};
        QVERIFY_THROWS_EXCEPTION(JsonReadError, json::objectList(QJsonValue(links), &CourseSection::fromJson));
    }

    void lessonDraftBodies()
    {
        // The payload is placed under a key that follows from the lesson type: a quiz draft puts
        // it under "quiz", beside the type "QUIZ".
        const LessonDraft draft{.type = LessonType::quiz, .title = "Bones quiz", .payload = QJsonObject{{"quizId", "q1"}}};
        QCOMPARE(draft.toCreateJson().toJson(), QByteArray(R"({"title":"Bones quiz","type":"QUIZ","quiz":{"quizId":"q1"}})"));
        // The content body has the same title and payload but no type, so it cannot change the
        // type of a stored lesson.
        QCOMPARE(draft.toContentJson().toJson(), QByteArray(R"({"title":"Bones quiz","quiz":{"quizId":"q1"}})"));
    }

    void revisionReads()
    {
        const QJsonObject json{{"id", "r1"}, {"version", 2}, {"title", "Bones"}, {"description", QJsonValue::Null},
                               {"snapshotAt", "2026-02-01T10:30:00Z"}};
        const ContentRevision revision = ContentRevision::fromJson(json);
        QCOMPARE(revision.version, 2);
        QCOMPARE(revision.snapshotAt, QDateTime(QDate(2026, 2, 1), QTime(10, 30), Qt::UTC));
        // A revision must carry the description key even when its value is null, as the first read
        // above does. A course, in contrast, reads without that key.
        QJsonObject withoutDescription = json;
        withoutDescription.remove("description");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, ContentRevision::fromJson(withoutDescription));
    }

    void reorderPositionsRunFromZero()
    {
        QList<CourseSection> links;
        for (const char *id : {"a", "b", "c"}) {
            links.append(CourseSection{.id = id});
        }
        // Moving index 0 by one turns a, b, c into b, a, c. The entries are then numbered by place
        // in the new list, which gives b 0, a 1 and c 2.
        const auto moved = movedList(links, 0, +1);
        QVERIFY(moved);
        QCOMPARE(sectionReorderEntries(*moved),
                 (QList<SectionReorderEntry>{{"b", 0}, {"a", 1}, {"c", 2}}));
        // A step over either end returns an empty optional. It neither wraps around nor hands back
        // the unchanged list.
        QVERIFY(!movedList(links, 0, -1));
        QVERIFY(!movedList(links, 2, +1));
    }

    void categoryTreeFlattensDepthFirst()
    {
        // Three forms of "no children" are covered: the key absent on a, null on b and an empty
        // array on s. Parents come before their children and roots have depth 0, so the rows run r
        // 0, a 1, b 1, s 0.
        const QJsonArray roots{cat("r", "Root", {{"description", QJsonValue::Null},
                                                 {"children", QJsonArray{cat("a", "A"), cat("b", "B", {{"children", QJsonValue::Null}})}}}),
                               cat("s", "Second", {{"children", QJsonArray{}}})};
        const auto tree = admin_categories::CategoryNode::treeFromJson(roots);
        QCOMPARE(admin_categories::flattenCategoryTree(tree),
                 (QList<admin_categories::FlatCategory>{{"r", "Root", 0}, {"a", "A", 1}, {"b", "B", 1}, {"s", "Second", 0}}));
        QJsonObject nameless = cat("a", "A");
        nameless.remove("name");
        // The root is valid and the fault sits one level down, so the exception has to come up
        // from the child and take the whole tree with it.
        const QJsonArray badChild{cat("r", "Root", {{"children", QJsonArray{nameless}}})};
        QVERIFY_THROWS_EXCEPTION(JsonReadError, admin_categories::CategoryNode::treeFromJson(badChild));
    }

    // Ten thousand levels: reading, flattening, comparing and destroying use no recursion.
    void deepCategoryTree()
    {
        constexpr int depth = 10000;
        // JSON objects are values, so the chain is built from the leaf outwards: a parent takes in
        // a finished child. Each id equals its depth, from "0" at the root to "9999" at the leaf,
        // which lets the last row be checked by both.
        QJsonObject node = cat(QString::number(depth - 1), "leaf");
        for (int level = depth - 2; level >= 0; --level) {
            node = cat(QString::number(level), "n", {{"children", QJsonArray{node}}});
        }
        const auto tree = admin_categories::CategoryNode::treeFromJson(QJsonArray{node});
        const auto rows = admin_categories::flattenCategoryTree(tree);
        QCOMPARE(rows.size(), depth);
        QCOMPARE(rows.last().depth, depth - 1);
        QCOMPARE(rows.last().id, QString::number(depth - 1));
        // A second tree read from the same JSON makes the comparison walk all levels of two
        // separate trees, and both are destroyed when the slot returns.
        QVERIFY(tree == admin_categories::CategoryNode::treeFromJson(QJsonArray{node}));
    }

    void bulkMessages_data()
    {
        QTest::addColumn<bool>("publish");
        QTest::addColumn<int>("succeeded");
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << true << 1 << 0 << "Published 1 course.";
        QTest::newRow("two") << true << 2 << 0 << "Published 2 courses.";
        // The noun appears only when nothing failed. With failures both numbers stand alone, so no
        // singular or plural is needed.
        QTest::newRow("one failed") << true << 1 << 1 << "Published 1, 1 failed.";
        QTest::newRow("archive") << false << 3 << 0 << "Archived 3 courses.";
        QTest::newRow("archive failed") << false << 0 << 2 << "Archived 0, 2 failed.";
    }
    void bulkMessages()
    {
        QFETCH(bool, publish);
        QFETCH(int, succeeded);
        QFETCH(int, failed);
        QFETCH(QString, message);
        QCOMPARE(bulkResultMessage(publish, succeeded, failed), message);
    }

    void bulkMessagesNameTheFailures()
    {
        // The overload taking a list of failures gives the same sentence as the counting one when
        // the list is empty.
        QCOMPARE(bulkResultMessage(true, 2, QList<BulkFailure>{}), QString("Published 2 courses."));
        QCOMPARE(bulkResultMessage(true, 2, {BulkFailure{"Wound care", "Add at least one section before publishing."}}),
                 QString("Published 2, 1 failed: \u201cWound care\u201d: Add at least one section before publishing."));
        // A reason's own full stop is dropped, reasons are joined by semicolons and one stop ends
        // the message. So "Not found." loses its stop in the middle, and "No connection" gains one
        // at the end.
        QCOMPARE(bulkResultMessage(false, 0, {BulkFailure{"A", "Not found."}, BulkFailure{"B", "No connection"}}),
                 QString("Archived 0, 2 failed: \u201cA\u201d: Not found; \u201cB\u201d: No connection."));
    }

    void sortsAndSubtitles()
    {
        // Noon UTC falls on the same calendar day in zones less than twelve hours from UTC, so the
        // day in the expected subtitles would survive a conversion to such a local time.
        auto course = [](const char *id, const char *title, int day) {
            return AdminCourse{.id = id, .title = title, .createdAt = QDateTime(QDate(2026, 1, day), QTime(12, 0), Qt::UTC),
                               .updatedAt = QDateTime(QDate(2026, 1, day), QTime(12, 0), Qt::UTC)};
        };
        // The input is in neither title nor date order. A case-sensitive sort would put "Beta two"
        // before "beta" and give a, c, b; the expected a, b, c needs case to be ignored.
        const QList<AdminCourse> courses{course("b", "beta", 2), course("a", "Alpha", 1), course("c", "Beta two", 3)};
        auto ids = [](const QList<AdminCourse> &list) {
            QStringList out;
            for (const AdminCourse &c : list) {
                out.append(c.id);
            }
            return out;
        };
        QCOMPARE(ids(sortedCourses(courses, CourseSort::title)), (QStringList{"a", "b", "c"}));
        QCOMPARE(ids(sortedCourses(courses, CourseSort::newest)), (QStringList{"c", "b", "a"}));
        QCOMPARE(ids(sortedCourses(courses, CourseSort::oldest)), (QStringList{"a", "b", "c"}));
        QCOMPARE(courseTileSubtitle(courses.first(), std::nullopt), QString("Updated 2 Jan 2026"));
        // A second argument of spaces only counts as missing, so no lone separator is left before
        // the date.
        QCOMPARE(courseTileSubtitle(courses.first(), QString("  ")), QString("Updated 2 Jan 2026"));
        QCOMPARE(courseTileSubtitle(courses.first(), QString("Leadership")), QString("Leadership · Updated 2 Jan 2026"));
    }

    void idsStayOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment");
        QTest::newRow("slash") << "a/b" << "a%2Fb";
        QTest::newRow("question mark") << "a?b=1" << "a%3Fb%3D1";
        QTest::newRow("hash") << "a#b" << "a%23b";
        // The percent sign is encoded too, so an id that already looks like an escape is not
        // decoded into something else.
        QTest::newRow("percent") << "50%" << "50%25";
        // Dots within a longer id are left alone. Once the slash is encoded, "..%2Fx" is one
        // segment and no longer a step upwards.
        QTest::newRow("dots inside") << "../x" << "..%2Fx";
    }
    void idsStayOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        QCOMPARE(pathSegment(id), segment);
    }

    // Encoded or not, "." and ".." would be folded into the path around them.
    void dotSegmentsAreRefused()
    {
        // Only the exact ids "." and ".." are refused; "../x" passes in the table above. The
        // refusal is an exception, so the caller gets no string to build a path from.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pathSegment(".."));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pathSegment("."));
    }
};

// The guiless main starts a core application without a display, which is enough because these
// tests touch values and no widgets.
QTEST_GUILESS_MAIN(TestAdminCourseRecords)
#include "tst_admin_course_records.moc"
