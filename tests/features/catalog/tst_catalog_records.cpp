// The catalog's records as the service sends them: which keys a course and a category need,
// how a status reads, and that a record survives its own JSON form.

#include "core/network/json_read.h"
#include "features/catalog/domain/course.h"
#include "support/catalog_module.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace vardek;
using namespace vardek::catalog;

using Edit = std::function<void(QJsonObject &)>;
// Lets test data columns hold these types; addColumn() and QFETCH need the declaration, and it
// must stand outside any namespace and before their first use.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(CourseStatus::Value)

namespace {

// The smallest category used here, with the id doubling as the slug. Parent and children are left
// out, and the tests add them where they matter.
QJsonObject categoryJson(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"slug", id}};
}

} // namespace

// Checks how course and category records are read from the service's JSON and written back. Status
// texts are mapped leniently, while a missing or malformed required key makes the whole record
// fail with JsonReadError. The tests start from a valid object, change a key or two and read it,
// and a record that reads must equal itself after a trip through toJson() and fromJson().
class CatalogRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Only the exact upper-case words are recognised. Other text reads as draft rather than
    // failing, so a status that is not known here is not taken for published.
    void statusFromWireValue_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<CourseStatus::Value>("expected");
        QTest::newRow("draft") << "DRAFT" << CourseStatus::draft;
        QTest::newRow("published") << "PUBLISHED" << CourseStatus::published;
        QTest::newRow("archived") << "ARCHIVED" << CourseStatus::archived;
        QTest::newRow("lower case reads as draft") << "published" << CourseStatus::draft;
        QTest::newRow("blank around reads as draft") << " ARCHIVED" << CourseStatus::draft;
        QTest::newRow("unknown reads as draft") << "IN_REVIEW" << CourseStatus::draft;
        QTest::newRow("empty reads as draft") << "" << CourseStatus::draft;
    }

    void statusFromWireValue()
    {
        QFETCH(QString, wire);
        QFETCH(CourseStatus::Value, expected);
        // Both sides are brought to the plain Value type, the one the column was declared with.
        QCOMPARE(CourseStatus::Value(CourseStatus::fromWireValue(wire)), expected);
    }

    // Each row edits the service's course and says whether it still reads.
    void courseKeys_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("reads");
        QTest::newRow("as sent") << Edit([](QJsonObject &) {}) << true;
        QTest::newRow("no slug") << Edit([](QJsonObject &c) { c.remove("slug"); }) << false;
        // For a required key null is as bad as absent.
        QTest::newRow("slug null") << Edit([](QJsonObject &c) { c["slug"] = QJsonValue::Null; }) << false;
        QTest::newRow("no instructorId") << Edit([](QJsonObject &c) { c.remove("instructorId"); }) << false;
        QTest::newRow("status a number") << Edit([](QJsonObject &c) { c["status"] = 1; }) << false;
        QTest::newRow("no createdAt") << Edit([](QJsonObject &c) { c.remove("createdAt"); }) << false;
        QTest::newRow("updatedAt no date") << Edit([](QJsonObject &c) { c["updatedAt"] = "yesterday"; }) << false;
        // publishedAt may be null, as the next row shows, but a value that is there has to be a
        // date.
        QTest::newRow("publishedAt no date") << Edit([](QJsonObject &c) { c["publishedAt"] = "soon"; }) << false;
        QTest::newRow("publishedAt null") << Edit([](QJsonObject &c) { c["publishedAt"] = QJsonValue::Null; }) << true;
        QTest::newRow("no instructor") << Edit([](QJsonObject &c) { c.remove("instructor"); }) << true;
        QTest::newRow("instructor null") << Edit([](QJsonObject &c) { c["instructor"] = QJsonValue::Null; }) << true;
        // toObject() returns a copy, so the changed instructor has to be stored back in the
        // course. The instructor as a whole is optional, but one that is sent must be complete.
        QTest::newRow("instructor without email") << Edit([](QJsonObject &c) {
            QJsonObject instructor = c["instructor"].toObject();
            instructor.remove("email");
            c["instructor"] = instructor;
        }) << false;
        // All of these keys are removed together, so a single one being required would make the
        // row fail.
        QTest::newRow("optional texts absent") << Edit([](QJsonObject &c) {
            for (const char *key : {"description", "coverImageUrl", "categoryId", "level", "language", "murvexBotId",
                                    "murvexGroupId", "murvexConversationId"}) {
                c.remove(key);
            }
        }) << true;
    }

    // Edits a fresh valid course for each row, so a failure comes from that row's edit alone.
    void courseKeys()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, reads);
        QJsonObject json = test::CatalogModule::courseJson("course-007", "Infection control");
        edit(json);
        bool didRead = true;
        // Only JsonReadError counts as not readable; any other exception gets past this and fails
        // the test.
        try {
            Course::fromJson(json);
        } catch (const JsonReadError &) {
            didRead = false;
        }
        QCOMPARE(didRead, reads);
    }

    void courseFields()
    {
        QJsonObject json = test::CatalogModule::courseJson("course-007", "Infection control");
        json["status"] = "ARCHIVED";
        json["murvexGroupId"] = "group-7";
        // 10:30 at an offset of +01:00 is 9:30 UTC, the time expected below.
        json["updatedAt"] = "2026-01-10T10:30:00+01:00";
        json.remove("instructor");
        const Course course = Course::fromJson(json);
        QCOMPARE(course.id, "course-007");
        QCOMPARE(course.status, CourseStatus::archived);
        QCOMPARE(course.murvexGroupId, std::optional<QString>("group-7"));
        QVERIFY(!course.coverImageUrl);
        QVERIFY(!course.instructor);
        QCOMPARE(course.updatedAt, QDateTime(QDate(2026, 1, 10), QTime(9, 30), Qt::UTC));
        // The round trip runs without an instructor here and with one further down, so both forms
        // of the optional part are covered.
        QCOMPARE(Course::fromJson(course.toJson()), course);

        const Course withInstructor = Course::fromJson(test::CatalogModule::courseJson("c", "T"));
        QCOMPARE(withInstructor.instructor->fullName(), "Priya Raman");
        QCOMPARE(Course::fromJson(withInstructor.toJson()), withInstructor);
    }

    void categoryTree()
    {
        // QJsonArray{child} stores a copy, so the child has to be complete before it goes into the
        // root.
        QJsonObject child = categoryJson("cat-safety", "Patient safety");
        child["parentId"] = "cat-clinical";
        QJsonObject root = categoryJson("cat-clinical", "Clinical practice");
        root["children"] = QJsonArray{child};
        // A null parent reads the same as none and marks a top-level category.
        root["parentId"] = QJsonValue::Null;

        const Category category = Category::fromJson(root);
        QVERIFY(!category.parentId);
        QCOMPARE(category.children.size(), 1);
        QCOMPARE(category.children.first().name, "Patient safety");
        QCOMPARE(category.children.first().parentId, std::optional<QString>("cat-clinical"));
        QVERIFY(category.children.first().children.isEmpty());
        QCOMPARE(Category::fromJson(category.toJson()), category);

        // Null children give an empty list, just like a missing key, so the tree can be walked
        // without a special case.
        QJsonObject nullChildren = categoryJson("cat-data", "Data");
        nullChildren["children"] = QJsonValue::Null;
        QVERIFY(Category::fromJson(nullChildren).children.isEmpty());

        // A child that does not read fails the whole tree.
        child.remove("name");
        // The array still holds the earlier copy with its name, so the shortened child has to be
        // put in again.
        root["children"] = QJsonArray{child};
        // The error comes out of the nested read; the bad child is not dropped to save the rest.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, Category::fromJson(root));
    }
};

// Reading JSON needs no window system, so the QCoreApplication of this macro is enough.
QTEST_GUILESS_MAIN(CatalogRecordsTest)
#include "tst_catalog_records.moc"
