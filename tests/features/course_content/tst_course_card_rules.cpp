// The words, colours and marks of the course cards, the module-list search, the module page's
// first open section and swipe thresholds, the assessments list, and reordering of links.

#include "core/theme/app_colors.h"
#include "features/administration/courses/domain/course_structure.h"
#include "features/course_content/domain/assessment_rules.h"
#include "features/course_content/domain/course_card_rules.h"
#include "features/course_content/domain/module_page_rules.h"
#include "features/course_content/domain/outline_page_rules.h"
#include "features/course_content/presentation/widgets/course_cards_style.h"
#include "outline_fixture.h"

#include <QPalette>
#include <QTest>
#include <QWidget>

using namespace vardek;
using namespace vardek::course_content;
using namespace vardek::course_content::fixture;

// Checks the rules behind the course cards and the module page as plain function calls, without a
// service or a container. Most tests build a small outline with the fixture helpers, where one
// letter per lesson gives its status, and compare the text, mark or list that comes out. Rules
// with several boundary cases are split into a _data slot with the rows and a slot of the same
// name that checks one row. The enums and the optional string used as column types need their meta
// type declarations ahead of those slots.
Q_DECLARE_METATYPE(vardek::course_content::CourseMarkState)
Q_DECLARE_METATYPE(vardek::course_content::ModuleSwipeAction)
Q_DECLARE_METATYPE(std::optional<QString>)

class CourseCardRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A known key is kept whatever the index is. An absent, empty, unknown or differently cased
    // key falls back to a colour chosen by index, and a negative index gives the same result as 0,
    // "blue".
    void moduleColorKey_data()
    {
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known key kept") << std::optional<QString>("indigo") << 5 << "indigo";
        QTest::newRow("absent key cycles") << std::optional<QString>() << 9 << "sand";
        QTest::newRow("unknown key at 0") << std::optional<QString>("mauve") << 0 << "blue";
        QTest::newRow("wrong case cycles") << std::optional<QString>("Blue") << 2 << "sage";
        QTest::newRow("negative index") << std::optional<QString>() << -3 << "blue";
        QTest::newRow("beige is a wash key") << std::optional<QString>("beige") << 1 << "beige";
        QTest::newRow("empty key cycles") << std::optional<QString>("") << 7 << "clay";
    }

    void moduleColorKey()
    {
        QFETCH(std::optional<QString>, key);
        QFETCH(int, index);
        QFETCH(QString, expected);
        // The slot has the same name as the function under test, so the call must be qualified;
        // otherwise the name would resolve to this member.
        QCOMPARE(course_content::moduleColorKey(key, index), expected);
    }

    void washesAndBadges()
    {
        // A null widget gives the light theme's colours. "beige" is known as a wash but has no
        // badge colour, so the two lookups accept different sets of keys.
        QCOMPARE(CourseCardsStyle::moduleBackground(nullptr, std::optional<QString>("beige")), argbColor(0xFFF7F3EC));
        QVERIFY(!CourseCardsStyle::badgeColor(std::optional<QString>("beige")));
        QCOMPARE(*CourseCardsStyle::badgeColor(std::optional<QString>("teal")), argbColor(0xFF7AADA0));
        QCOMPARE(*CourseCardsStyle::sectionBackground(nullptr, std::optional<QString>("blue")), argbColor(0xFFD9E5F2));
        // A section without a known key gets no background, unlike a module, which falls back to
        // the cycle.
        QVERIFY(!CourseCardsStyle::sectionBackground(nullptr, std::optional<QString>("mauve")));
        QVERIFY(!CourseCardsStyle::sectionBackground(nullptr, std::nullopt));
        // An absent key still gives a module wash: the cycle's.
        QCOMPARE(CourseCardsStyle::moduleBackground(nullptr, std::nullopt, 1), argbColor(0xFFF6E6D4));
    }

    void darkThemeBlendsWashesOnly()
    {
        QWidget dark;
        QPalette palette = dark.palette();
        // The theme is read from the widget's palette, so a dark Window colour is enough to switch
        // it.
        palette.setColor(QPalette::Window, QColor(0x17, 0x17, 0x18));
        dark.setPalette(palette);
        QVERIFY(CourseCardsStyle::isDark(&dark));
        const QColor wash = CourseCardsStyle::moduleBackground(&dark, std::optional<QString>("blue"));
        // The expected colour is computed with the same lerp the style class offers, so this pins
        // down the two end colours and the weight 0.34, not the mixing itself.
        QCOMPARE(wash, CourseCardsStyle::lerp(argbColor(0xFF1E1E20), argbColor(0xFFD6E6F6), 0.34));
        QCOMPARE(CourseCardsStyle::ink(&dark), argbColor(0xFFF5F5F5));
        // Badge colours take no widget and so stay the same in both themes.
        QCOMPARE(*CourseCardsStyle::badgeColor(std::optional<QString>("blue")), argbColor(0xFF8AA8C8));
        QCOMPARE(CourseCardsStyle::sectionPaper(&dark), CourseCardsStyle::lerp(argbColor(0xFF1E1E20), argbColor(0xFFF7F3EC), 0.18));
    }

    // Zero takes the plural and only 1 the singular; the header applies this to each of its counts
    // separately.
    void plurals()
    {
        QCOMPARE(courseCardsPlural(0, "lesson"), QString("0 lessons"));
        QCOMPARE(courseCardsPlural(1, "lesson"), QString("1 lesson"));
        QCOMPARE(courseCardsPlural(2, "lesson"), QString("2 lessons"));
        QCOMPARE(courseHeaderMeta(4, 9, 31, 26), QString("4 modules · 9 sections · 31 lessons · 26% complete"));
        QCOMPARE(courseHeaderMeta(1, 1, 0, 0), QString("1 module · 1 section · 0 lessons · 0% complete"));
        QCOMPARE(moreSectionsLabel(1), QString("+ 1 more section"));
        QCOMPARE(moreSectionsLabel(3), QString("+ 3 more sections"));
    }

    void moduleSublines()
    {
        // Two and three lessons make five. With nothing begun, the card leaves the percentage out
        // while the module page still shows 0%.
        const OutlineModule untouched = module("m", {section("a", "nn"), section("b", "---")});
        QCOMPARE(moduleCardSubline(untouched), QString("2 sections · 5 lessons"));
        QCOMPARE(modulePageMeta(untouched), QString("2 sections · 5 lessons · 0% complete"));
        // Two of five lessons done gives 40, and now the card shows the percentage as well.
        const OutlineModule begun = module("m", {section("a", "dd"), section("b", "---")});
        QCOMPARE(moduleCardSubline(begun), QString("2 sections · 5 lessons · 40%"));
        // Without lessons there is nothing to take a percentage of, so even the page leaves that
        // part out.
        QCOMPARE(modulePageMeta(module("m", {})), QString("0 sections · 0 lessons"));
    }

    // An empty section gets no mark, although none of its lessons is unfinished. One lesson in
    // progress is enough for partial, even when nothing is completed.
    void sectionMarks_data()
    {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<CourseMarkState>("mark");
        QTest::newRow("empty") << "" << CourseMarkState::none;
        QTest::newRow("3 of 3") << "ddd" << CourseMarkState::done;
        QTest::newRow("none begun") << "nn-" << CourseMarkState::none;
        QTest::newRow("one in progress") << "np-" << CourseMarkState::partial;
        QTest::newRow("1 of 3") << "dn-" << CourseMarkState::partial;
    }

    void sectionMarks()
    {
        QFETCH(QString, statuses);
        QFETCH(CourseMarkState, mark);
        QCOMPARE(markForSection(section("s", statuses)), mark);
    }

    // A progress record that says not started gives the same mark as having no record.
    void lessonMarks()
    {
        QCOMPARE(markForLesson(lesson("a", 'd')), CourseMarkState::done);
        QCOMPARE(markForLesson(lesson("a", 'p')), CourseMarkState::partial);
        QCOMPARE(markForLesson(lesson("a", 'n')), CourseMarkState::none);
        QCOMPARE(markForLesson(lesson("a", '-')), CourseMarkState::none);
    }

    void searchBringsInWholeModulesAndSections()
    {
        // "Anatomy" matches as a module title and brings in its three lessons. In the second
        // module, s3 matches by its section title and brings in s3-1, while in s4 only the renamed
        // second lesson matches.
        CourseOutline outline{.modules = {
                                  module("m1", {section("s1", "nn", "Bones"), section("s2", "n", "Muscles")}, "Anatomy"),
                                  module("m2", {section("s3", "n", "Anatomy of the hand"), section("s4", "nn", "Nerves")}, "Physiology"),
                              }};
        outline.modules[1].sections[1].lessons[1].title = "Cranial ANATOMY";
        QList<QString> found;
        // The query carries spaces and lower case on purpose: it is trimmed, and case is ignored.
        // Hits come back in outline order, one per lesson.
        for (const OutlineSearchHit &hit : outlineSearchHits(outline, "  anat ")) {
            found << hit.module.id + "/" + hit.section.id + "/" + hit.lesson.id;
        }
        QCOMPARE(found, (QList<QString>{"m1/s1/s1-1", "m1/s1/s1-2", "m1/s2/s2-1", "m2/s3/s3-1", "m2/s4/s4-2"}));
        // A query of blanks is empty once trimmed and finds nothing, rather than matching
        // everything.
        QVERIFY(outlineSearchHits(outline, "   ").isEmpty());
        QVERIFY(outlineSearchHits(outline, "zzz").isEmpty());
        QCOMPARE(noLessonMatchText("zzz"), QString("No lessons match \u201Czzz\u201D."));
    }

    void searchFindsSectionsHiddenOnTheirCard()
    {
        QList<OutlineSection> sections;
        // Eight sections are more than a card lists, yet the search has to walk them all. "part 8"
        // matches the title of s8 alone, whose single lesson gives the one hit.
        for (int i = 1; i <= 8; ++i) {
            sections << section(QString("s%1").arg(i), "n", QString("Part %1").arg(i));
        }
        const CourseOutline outline{.modules = {module("m", sections)}};
        const auto hits = outlineSearchHits(outline, "part 8");
        QCOMPARE(hits.size(), 1);
        QCOMPARE(hits.first().section.id, QString("s8"));
    }

    // The menu belongs to real modules. It is refused for the "other" group and for a card whose
    // id equals that of the section it holds.
    void cardMenuAllowed()
    {
        QVERIFY(moduleCardAllowsMenu(module("m", {section("s", "n")})));
        QVERIFY(!moduleCardAllowsMenu(OutlineModule{.id = "other", .title = "Other content"}));
        // A flat course's section shown as a card of its own.
        QVERIFY(!moduleCardAllowsMenu(OutlineModule{.id = "s", .title = "S", .sections = {section("s", "n")}}));
    }

    // A requested section wins if the module contains it. An unknown or absent request falls back
    // to the first section in progress, here b at index 1, because a is already complete.
    void initialOpenSection_data()
    {
        QTest::addColumn<std::optional<QString>>("requested");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("requested section of the module") << std::optional<QString>("c") << 2;
        QTest::newRow("requested elsewhere: first in progress") << std::optional<QString>("zz") << 1;
        QTest::newRow("none requested: first in progress") << std::optional<QString>() << 1;
    }

    void initialOpenSection()
    {
        QFETCH(std::optional<QString>, requested);
        QFETCH(int, expected);
        const OutlineModule m = module("m", {section("a", "dd"), section("b", "dp"), section("c", "n")});
        // -1 stands in for an empty result, so one int column can hold both outcomes.
        QCOMPARE(initialIndex(m, requested).value_or(-1), expected);
        // With no section in progress the first one opens, even though it is done. A module
        // without sections opens none, whatever was requested.
        QCOMPARE(initialIndex(module("m", {section("a", "d"), section("b", "n")}), std::nullopt), 0);
        QVERIFY(!initialIndex(module("m", {}), std::optional<QString>("a")));
    }

    // The speed must exceed 700 in either direction; 700 itself does nothing. Positive is a swipe
    // to the right, towards the previous module, or back to the course when there is none. A swipe
    // to the left on the last module has no such fallback.
    void moduleFling_data()
    {
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<ModuleSwipeAction>("action");
        QTest::newRow("exactly 700 right") << 700.0 << true << true << ModuleSwipeAction::none;
        QTest::newRow("just above 700 right") << 700.5 << true << true << ModuleSwipeAction::previousModule;
        QTest::newRow("right on the first module") << 900.0 << false << true << ModuleSwipeAction::backToCourse;
        QTest::newRow("exactly 700 left") << -700.0 << true << true << ModuleSwipeAction::none;
        QTest::newRow("left") << -701.0 << true << true << ModuleSwipeAction::nextModule;
        QTest::newRow("left on the last module") << -1500.0 << true << false << ModuleSwipeAction::none;
        QTest::newRow("slow") << 300.0 << true << true << ModuleSwipeAction::none;
    }

    void moduleFling()
    {
        QFETCH(double, velocity);
        QFETCH(bool, hasPrevious);
        QFETCH(bool, hasNext);
        QFETCH(ModuleSwipeAction, action);
        QCOMPARE(moduleSwipeAction(velocity, hasPrevious, hasNext), action);
    }

    // The limit is exclusive here too, but lower, at 250, and just the rightward direction counts,
    // however fast the other one is.
    void edgeSwipe()
    {
        QVERIFY(!edgeSwipeGoesBack(250));
        QVERIFY(edgeSwipeGoesBack(250.5));
        QVERIFY(!edgeSwipeGoesBack(-900));
    }

    // Toggling a completed lesson resets it to not started at 0. A lesson in progress or without a
    // record goes straight to completed at 100, so partial progress is not restored by toggling
    // back.
    void completionToggle()
    {
        const LessonProgressUpdate undo = completionToggleUpdate(lesson("a", 'd'));
        QCOMPARE(undo, (LessonProgressUpdate{LessonProgressStatus::notStarted, 0}));
        QCOMPARE(completionToggleUpdate(lesson("a", 'p')), (LessonProgressUpdate{LessonProgressStatus::completed, 100}));
        QCOMPARE(completionToggleUpdate(lesson("a", '-')), (LessonProgressUpdate{LessonProgressStatus::completed, 100}));
        QVERIFY(offersCompletionToggle(false, LessonType::video));
        QVERIFY(offersCompletionToggle(false, LessonType::pdf));
        // Quizzes and assignments do not offer the toggle, and a true first argument withholds it
        // even for a text lesson.
        QVERIFY(!offersCompletionToggle(false, LessonType::quiz));
        QVERIFY(!offersCompletionToggle(false, LessonType::assignment));
        QVERIFY(!offersCompletionToggle(true, LessonType::text));
    }

    void assessments()
    {
        // The sections are created without lessons and then given their own, because the status
        // letters of the helper can only produce text lessons.
        OutlineSection a = section("a", "", "Week 1");
        a.lessons = {lesson("q1", '-', LessonType::quiz), lesson("v", '-', LessonType::video)};
        OutlineSection b = section("b", "", "Week 1");
        b.lessons = {lesson("q2", '-', LessonType::quiz)};
        OutlineSection c = section("c", "", "Week 2");
        c.lessons = {lesson("as", '-', LessonType::assignment)};
        OutlineSection d = section("d", "", "Week 1");
        d.lessons = {lesson("q3", '-', LessonType::quiz)};
        // Only the top-level sections are listed; modules are not walked.
        const CourseOutline outline{.sections = {a, b, c, d}, .modules = {module("m", {section("x", "n")})}};
        const QList<AssessmentItem> items = assessmentItems(outline);
        // q1, q2, as and q3 are listed in section order; the video is left out.
        QCOMPARE(items.size(), 4);
        QCOMPARE(assessmentSummary(items), QString("3 quizzes · 1 assignment"));
        // A group starts where the section title differs from that of the item before it. Sections
        // a and b are separate but share "Week 1", so they form one group.
        QVERIFY(startsAssessmentGroup(items, 0));
        QVERIFY(!startsAssessmentGroup(items, 1)); // same title as before
        QVERIFY(startsAssessmentGroup(items, 2));
        QVERIFY(startsAssessmentGroup(items, 3)); // "Week 1" again after "Week 2"
        QCOMPARE(visibleAssessments(items, AssessmentFilter::assignments).size(), 1);
        QCOMPARE(visibleAssessments(items, AssessmentFilter::quizzes).size(), 3);
        const QList<AssessmentItem> onlyQuiz = visibleAssessments(items, AssessmentFilter::quizzes).mid(0, 1);
        // A count of zero is still written out, in the plural.
        QCOMPARE(assessmentSummary(onlyQuiz), QString("1 quiz · 0 assignments"));
        QVERIFY(visibleAssessments(onlyQuiz, AssessmentFilter::assignments).isEmpty());
    }

    // Moving index 2 by -1 swaps link-3 with link-2, and the entries then number the whole list
    // from 0, including the links that kept their place.
    void movingTheThirdOfFiveUp()
    {
        QList<admin_courses::CourseSection> links;
        for (int i = 1; i <= 5; ++i) {
            links << admin_courses::CourseSection{.id = QString("link-%1").arg(i)};
        }
        const auto moved = admin_courses::movedList(links, 2, -1);
        const auto entries = admin_courses::sectionReorderEntries(*moved);
        QCOMPARE(entries, (QList<admin_courses::SectionReorderEntry>{
                              {"link-1", 0}, {"link-3", 1}, {"link-2", 2}, {"link-4", 3}, {"link-5", 4}}));
        // A move past either end gives an empty result instead of an unchanged list, so the result
        // must be checked before it is dereferenced. A list of one has no valid move.
        QVERIFY(!admin_courses::movedList(links, 0, -1));
        QVERIFY(!admin_courses::movedList(links, 4, +1));
        QVERIFY(!admin_courses::movedList(links.mid(0, 1), 0, +1));
    }
};

// The main function made here sets up the application object that the QWidget in
// darkThemeBlendsWashesOnly() needs.
QTEST_MAIN(CourseCardRulesTest)
#include "tst_course_card_rules.moc"
