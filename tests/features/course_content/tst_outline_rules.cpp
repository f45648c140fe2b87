// The rules every course screen walks an outline by: reading order, the modules as shown (flat
// courses, "Other content", hidden empty "General" sections), the lesson to continue, neighbours,
// percentages (halves up) and the outline scoped to one module.

#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/outline_page_rules.h"
#include "outline_fixture.h"

#include <QTest>

using namespace vardek::course_content;
using namespace vardek::course_content::fixture;

// The data tables store an outline in a test row and read it back with QFETCH, which goes through
// Qt's meta-type system, so the type is registered before the class that uses it.
Q_DECLARE_METATYPE(vardek::course_content::CourseOutline)

class OutlineRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayModules_data()
    {
        // Rows stream their values in this column order. The ordered column holds section ids in
        // reading order, which keeps hidden sections, while modules holds just what is shown.
        QTest::addColumn<CourseOutline>("outline");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QList<qint64>>("positions");
        QTest::addColumn<QStringList>("ordered");

        // The hidden section leaves no gap in the positions: b is third in the list but gets
        // position 1. It still appears in reading order as g.
        QTest::newRow("flat: each visible section a card, empty General hidden")
            << CourseOutline{.sections = {section("a", "d"), emptyGeneral("g"), section("b", "n")}}
            << QStringList{"a", "b"} << QList<qint64>{0, 1} << QStringList{"a", "g", "b"};
        QTest::newRow("flat: General with a lesson is shown")
            << CourseOutline{.sections = {section("g", "n", "General")}} << QStringList{"g"} << QList<qint64>{0}
            << QStringList{"g"};
        // The title match is case-sensitive. This section is as empty as the hidden one, yet
        // "general" does not count as "General".
        QTest::newRow("flat: general in lower case is shown")
            << CourseOutline{.sections = {OutlineSection{.id = "g", .title = "general"}}} << QStringList{"g"}
            << QList<qint64>{0} << QStringList{"g"};
        // A and B both report position 0, so real modules are not renumbered by their place in the
        // list. Other content gets 2, the number of modules ahead of it. Section y has no lessons
        // but stays, as it is not a General.
        QTest::newRow("modular with loose sections: Other content last")
            << CourseOutline{.modules = {module("A", {section("a1", "d")}), module("B", {section("b1", "n")})},
                             .looseSections = {section("x", "n"), section("y", "")}}
            << QStringList{"A", "B", "other"} << QList<qint64>{0, 0, 2} << QStringList{"a1", "b1", "x", "y"};
        // Once its one section is hidden, the extra module would have nothing to show, so it is
        // not made. Reading order still ends with g.
        QTest::newRow("modular with only a hidden loose General: no Other content")
            << CourseOutline{.modules = {module("A", {section("a1", "d")}), module("B", {section("b1", "n")})},
                             .looseSections = {emptyGeneral("g")}}
            << QStringList{"A", "B"} << QList<qint64>{0, 0} << QStringList{"a1", "b1", "g"};
        // One module is enough to make the course modular, and then both the shown modules and the
        // reading order pass over the plain sections.
        QTest::newRow("modular: the sections list is not used")
            << CourseOutline{.sections = {section("ignored", "n")}, .modules = {module("A", {section("a1", "d")})}}
            << QStringList{"A"} << QList<qint64>{0} << QStringList{"a1"};
        QTest::newRow("empty flat course") << CourseOutline{} << QStringList{} << QList<qint64>{} << QStringList{};
    }

    void displayModules()
    {
        QFETCH(CourseOutline, outline);
        QFETCH(QStringList, modules);
        QFETCH(QList<qint64>, positions);
        QFETCH(QStringList, ordered);
        const QList<OutlineModule> shown = outline.displayModules();
        QCOMPARE(ids(shown), modules);
        QList<qint64> shownPositions;
        for (const auto &m : shown) {
            shownPositions << m.position;
        }
        QCOMPARE(shownPositions, positions);
        QCOMPARE(ids(outline.orderedSections()), ordered);
    }

    // The extra module is not stored in the outline's modules, yet moduleById() must find it under
    // the id "other". When the loose sections are all hidden, the same lookup must give nothing.
    void otherContentModuleCarriesItsTitle()
    {
        const CourseOutline outline{.modules = {module("A", {section("a1", "d")})}, .looseSections = {section("x", "n")}};
        const OutlineModule other = outline.displayModules().last();
        QCOMPARE(other.title, QString("Other content"));
        QVERIFY(!other.backgroundColorKey);
        QCOMPARE(outline.moduleById("other")->sections.first().id, QString("x"));
        const CourseOutline hidden{.modules = {module("A", {section("a1", "d")})}, .looseSections = {emptyGeneral("g")}};
        QVERIFY(!hidden.moduleById("other"));
    }

    // Hiding the empty General does not hide a real module around it. The module stays with no
    // sections, and its percentage must be 0 although there are no lessons to divide by.
    void moduleOfOnlyAnEmptyGeneralIsShownEmpty()
    {
        const CourseOutline outline{.modules = {module("A", {emptyGeneral("g")})}};
        const OutlineModule shown = outline.displayModules().first();
        QVERIFY(shown.sections.isEmpty());
        QCOMPARE(shown.lessonCount(), 0);
        QCOMPARE(shown.progressPercent(), 0);
    }

    // Each character of statuses makes one lesson, and lesson ids count from 1, so "dnp" gives s-1
    // to s-3. Here d is done, p in progress, n not started and - a lesson without progress.
    void continueLesson_data()
    {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("expected"); // empty: none
        // s-2 comes first in reading order, but a started lesson takes precedence, so s-3 is
        // chosen.
        QTest::newRow("in progress later wins over not started earlier") << "dnp" << "s-3";
        QTest::newRow("first not started") << "dd-n" << "s-3";
        QTest::newRow("no progress counts as not started") << "d-" << "s-2";
        QTest::newRow("all done") << "dd" << "";
        QTest::newRow("no lessons") << "" << "";
    }

    void continueLesson()
    {
        QFETCH(QString, statuses);
        QFETCH(QString, expected);
        const CourseOutline outline{.sections = {section("s", statuses)}};
        const auto lesson = outline.continueLesson();
        // A missing lesson becomes a null QString, which compares equal to the empty string used
        // in the table.
        QCOMPARE(lesson ? lesson->id : QString(), expected);
    }

    // The halves are the critical rows: 1 of 8 is 12.5 and gives 13, and 1 of 200 is 0.5 and gives
    // 1. With 0 of 0 there is no division to make, and the answer is 0.
    void percentRoundsHalvesUp_data()
    {
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("1 of 8") << 1 << 8 << 13;
        QTest::newRow("1 of 3") << 1 << 3 << 33;
        QTest::newRow("2 of 3") << 2 << 3 << 67;
        QTest::newRow("1 of 200") << 1 << 200 << 1;
        QTest::newRow("0 of 0") << 0 << 0 << 0;
        QTest::newRow("all") << 5 << 5 << 100;
    }

    void percentRoundsHalvesUp()
    {
        QFETCH(int, completed);
        QFETCH(int, total);
        QFETCH(int, percent);
        QCOMPARE(roundedPercent(completed, total), percent);
        // Builds the same fraction as lessons, so 1 of 8 becomes one d and seven dashes. The
        // course and module percentages must then round exactly as the bare function does.
        const CourseOutline outline{.sections = {section("s", QString(completed, 'd') + QString(total - completed, '-'))}};
        QCOMPARE(outline.overallProgressPercent(), percent);
        QCOMPARE(outline.displayModules().value(0).progressPercent(), percent);
    }

    // Reading order here is a-1, a-2, x-1, so neighbours cross from a module into the loose
    // sections. Both ends, and an id that is not in the outline, give no lesson.
    void neighbours()
    {
        const CourseOutline outline{.modules = {module("A", {section("a", "dd")})}, .looseSections = {section("x", "n")}};
        QCOMPARE(outline.nextLesson("a-2")->id, QString("x-1"));
        QCOMPARE(outline.previousLesson("x-1")->id, QString("a-2"));
        QVERIFY(!outline.nextLesson("x-1"));
        QVERIFY(!outline.nextLesson("unknown"));
        QVERIFY(!outline.previousLesson("a-1"));
        QCOMPARE(outline.sectionForLesson("x-1")->id, QString("x"));
        QCOMPARE(outline.totalLessonCount(), 3);
        QCOMPARE(outline.completedLessonCount(), 2);
    }

    // The scope is picked by a lesson id, not a module id. Unlike the full outline, the scoped one
    // drops the empty General from its reading order, and a-2 has no next lesson although b-1
    // follows it in the full course.
    void scopedToModule()
    {
        const CourseOutline outline{.modules = {module("A", {section("a", "dd"), emptyGeneral("g")}), module("B", {section("b", "n")})},
                                    .looseSections = {section("x", "n")}};
        const CourseOutline scoped = outline.scopedToModule("a-2");
        QCOMPARE(ids(scoped.modules), QStringList{"A"});
        QCOMPARE(ids(scoped.orderedSections()), QStringList{"a"});
        QVERIFY(!scoped.nextLesson("a-2"));
        QCOMPARE(scoped.totalLessonCount(), 2);
        // A lesson from a loose section scopes to the Other content module.
        QCOMPARE(ids(outline.scopedToModule("x-1").modules), QStringList{"other"});
        // An unknown lesson id gives the whole outline back unchanged rather than an empty one.
        QCOMPARE(outline.scopedToModule("nowhere"), outline);
    }

    void outlineTotalsCountDisplayModules()
    {
        const CourseOutline outline{.modules = {module("A", {section("a", "dd"), emptyGeneral("g")}), module("B", {section("b", "pn")})},
                                    .looseSections = {section("x", "n")}};
        const OutlineTotals totals = outlineTotals(outline);
        // Modules are A, B and other. Sections are a, b and x, as the hidden g is not counted.
        // Lessons are 2 + 2 + 1 = 5 with 2 done, hence 40 percent. The outer parentheses keep the
        // commas in the braces from splitting the macro's arguments.
        QCOMPARE(totals, (OutlineTotals{.modules = 3, .sections = 3, .lessons = 5, .completed = 2, .percent = 40}));
        // The lesson in progress, b-1, is returned together with the module and section that hold
        // it.
        const auto target = continueTarget(outline);
        QCOMPARE(target->lesson.id, QString("b-1"));
        QCOMPARE(target->module.id, QString("B"));
        QCOMPARE(target->section->id, QString("b"));
        QCOMPARE(outlineTotals(CourseOutline{}).percent, 0);
    }
};

QTEST_GUILESS_MAIN(OutlineRulesTest)
#include "tst_outline_rules.moc"
