// The curriculum panel offscreen: the queue with the current lesson marked (none when it is not
// listed), a tap on a row, the collapsed panel (its header alone, pressable only with a toggle),
// and the list's scroll offset kept per course, also when a shorter queue cannot reach it.

#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/widgets/course_curriculum_panel.h"
#include "outline_fixture.h"
#include "support/test_app.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace vardek;
using namespace vardek::course_content;
namespace fx = vardek::course_content::fixture;

namespace {

// One module of `lessons` text lessons "a-1" … in one section.
CourseOutline outlineOf(int lessons)
{
    // The lesson count travels as a string length: outlineOf(5) passes "-----", one character per
    // lesson, and the tests rely on the ids then running from a-1 to a-5.
    return CourseOutline{.modules = {fx::module("m", {fx::section("a", QString(lessons, QLatin1Char('-')), "Basics")})}};
}

// Collects the ids of the marked rows by asking the list's own model, so it sees what the view is
// given. It returns a list rather than one id, so that no mark and a duplicate mark both show up
// in a comparison.
QStringList currentRows(const CourseCurriculumPanel &panel)
{
    QStringList ids;
    const QAbstractItemModel *model = panel.list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // A row that gives no value for this role reads as false and counts as unmarked.
        if (index.data(CurriculumQueueModel::CurrentRole).toBool()) {
            ids << index.data(CurriculumQueueModel::LessonIdRole).toString();
        }
    }
    return ids;
}

// Scrolls as a user would, through a wheel event on the viewport, so the panel's own scroll
// handling runs. One notch is 120 units and a negative y scrolls down: 6 notches send -720. The
// event is delivered before sendEvent returns, which lets callers read the scroll bar straight
// away.
void wheelDown(QListView *list, int notches)
{
    QWidget *viewport = list->viewport();
    const QPointF at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}

} // namespace

// Qt Test runs all slots on one instance, so app_ and the session state in its container outlive
// each panel and carry over from slot to slot. A test that depends on a particular starting offset
// should use a course id of its own, as "course-c" does below.
class CurriculumPanelTest : public QObject {
    Q_OBJECT

    test::TestApp app_;

    // Builds and shows a panel that the caller owns. Processing events once delivers what is
    // already pending, such as the first layout. Anything that settles later has to be waited for
    // with the QTRY macros.
    std::unique_ptr<CourseCurriculumPanel> make(CourseCurriculumPanel::Params params, int height = 400)
    {
        auto panel = std::make_unique<CourseCurriculumPanel>(*app_.container, std::move(params));
        panel->resize(402, height);
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    // Fills in the common fields only. Callbacks, the footer and the collapsed flag must be set on
    // the result before it is moved into make().
    static CourseCurriculumPanel::Params params(const QString &courseId, CourseOutline outline, const QString &current)
    {
        CourseCurriculumPanel::Params p;
        p.courseId = courseId;
        p.outline = std::move(outline);
        p.currentLessonId = current;
        p.contextTitle = QStringLiteral("Basics");
        return p;
    }

private Q_SLOTS:
    void theCurrentLessonIsMarkedAndATapSelects_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("listed") << "a-3" << QStringList{"a-3"};
        QTest::newRow("not listed") << "zz" << QStringList{};
    }
    void theCurrentLessonIsMarkedAndATapSelects()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, marked);
        QStringList selected;
        auto p = params("course-a", outlineOf(5), current);
        // The callback holds a reference to `selected`, which is declared before the panel and
        // therefore outlives it.
        p.onSelect = [&selected](const QString &id) { selected << id; };
        const auto panel = make(std::move(p));
        QCOMPARE(currentRows(*panel), marked);
        QListView *list = panel->list();
        // Rows count from zero, so row 1 is a-2. It is not the current lesson in either data row,
        // so the tap has to report the row that was hit, not the marked one. visualRect() is in
        // viewport coordinates, hence the click on the viewport.
        const QModelIndex second = list->model()->index(1, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
        QCOMPARE(selected, QStringList{"a-2"});
    }

    // The header's second line is one line, cut at the panel's width.
    void aLongContextIsCutToOneLine()
    {
        auto p = params("course-a", outlineOf(5), "a-2");
        p.contextTitle = QStringLiteral("Medication safety on a busy ward at night, with agency staff and new starters");
        const auto panel = make(std::move(p));
        auto *line = panel->findChild<QLabel *>("curriculum-context");
        QVERIFY(line);
        // 0x2026 is the ellipsis character. The tooltip check below makes sure the full text stays
        // available while the line is cut.
        QVERIFY(line->text().endsWith(QChar(0x2026)));
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        QCOMPARE(line->toolTip(), panel->headerLine());
        // Widening the panel must bring back the whole line, which works only if the cut is made
        // again from the full text and not from the text already shortened.
        panel->resize(1000, 400);
        QCoreApplication::processEvents();
        QCOMPARE(line->text(), panel->headerLine());
    }

    // As the player places it: made inside the shown page, then given its place and shown, or
    // laid out beside the page's content. A line that fits is not cut.
    void aShortContextIsShownWhole_data()
    {
        QTest::addColumn<bool>("inALayout");
        QTest::newRow("placed, then shown") << false;
        QTest::newRow("laid out beside the content") << true;
    }
    void aShortContextIsShownWhole()
    {
        QFETCH(bool, inALayout);
        QWidget page;
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto p = params("course-a", outlineOf(5), "a-2");
        p.contextTitle = QStringLiteral("Getting started");
        p.onToggle = [] {};
        // The page owns the panel through its parent pointer. A child added to a page that is
        // already visible stays hidden until it is shown: explicitly in one branch, by the layout
        // in the other, which needs the event processing below.
        auto *panel = new CourseCurriculumPanel(*app_.container, std::move(p), &page);
        if (inALayout) {
            auto *row = new QHBoxLayout(&page);
            // The stretch of 1 gives this filler all the spare width, leaving the panel at its
            // fixed 402.
            row->addWidget(new QWidget(&page), 1);
            panel->setFixedWidth(402);
            row->addWidget(panel);
        } else {
            panel->setGeometry(790, 0, 402, 700);
            panel->show();
        }
        QCoreApplication::processEvents();
        auto *line = panel->findChild<QLabel *>("curriculum-context");
        // a-2 is the second of five lessons, hence "2 / 5" after the context title.
        QCOMPARE(line->text(), QString("Getting started · 2 / 5"));
        QCOMPARE(line->text(), panel->headerLine());
    }

    void aCollapsedPanelIsItsHeaderAlone_data()
    {
        QTest::addColumn<bool>("withToggle");
        QTest::newRow("with a toggle") << true;
        QTest::newRow("without a toggle") << false;
    }
    void aCollapsedPanelIsItsHeaderAlone()
    {
        QFETCH(bool, withToggle);
        int toggles = 0;
        auto p = params("course-a", outlineOf(5), "a-1");
        p.collapsed = true;
        if (withToggle) {
            p.onToggle = [&toggles] { ++toggles; };
        }
        p.footer = new QLabel(QStringLiteral("footer"));
        // The guarded pointer is taken before the parameters are moved away and turns null when
        // the label is deleted. A collapsed panel has no place for the footer but must still
        // dispose of it; the retry below also accepts a deferred deletion.
        QPointer<QWidget> footer = p.footer;
        const auto panel = make(std::move(p));
        QVERIFY(!panel->list());
        QTRY_VERIFY(!footer);
        QCOMPARE(panel->toggleButton() != nullptr, withToggle);
        if (withToggle) {
            QCOMPARE(panel->toggleButton()->toolTip(), QStringLiteral("Open sidebar"));
        }
        // The hint must be small even though make() has resized the panel to a height of 400.
        QVERIFY(panel->sizeHint().height() < 120);
        // The click goes to the panel itself rather than to the button, so the header as a whole
        // has to react, and exactly once.
        QTest::mouseClick(panel.get(), Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(toggles, withToggle ? 1 : 0);
    }

    // The side panel and the sheet of a course share its offset for the run; another course
    // starts at the top.
    void theOffsetIsKeptPerCourse()
    {
        {
            // The inner scope destroys this panel before the offset is read, so the value can only
            // come from the session state and not from a live list.
            const auto first = make(params("course-a", outlineOf(30), "a-1"));
            wheelDown(first->list(), 6);
            // Without this check a wheel event that moved nothing would leave zero everywhere, and
            // the comparison of offsets would prove nothing.
            QVERIFY(first->list()->verticalScrollBar()->value() > 0);
        }
        const double stored = app_.container->read(outlineViewSessionProvider("course-a"))->curriculumScrollOffset;
        QVERIFY(stored > 0);
        const auto again = make(params("course-a", outlineOf(30), "a-2"));
        // Restoring may have to wait until the list has its scroll range, so the value is polled.
        QTRY_COMPARE(double(again->list()->verticalScrollBar()->value()), stored);
        const auto other = make(params("course-b", outlineOf(30), "a-1"));
        QCOMPARE(other->list()->verticalScrollBar()->value(), 0);
    }

    // A queue too short to reach the stored offset still stores the user's scrolls.
    void aShorterQueueStillStoresItsScrolls()
    {
        // Seeded before the panel exists, so that the panel starts with an offset it cannot reach.
        app_.container->read(outlineViewSessionProvider("course-c"))->curriculumScrollOffset = 5000;
        const auto panel = make(params("course-c", outlineOf(12), "a-1"));
        QScrollBar *bar = panel->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Confirms the premise: the range of twelve lessons ends short of 5000.
        QVERIFY(bar->maximum() < 5000);
        wheelDown(panel->list(), 2);
        QVERIFY(bar->value() > 0);
        // The user's scroll must replace the seeded 5000 with the bar's real position, even though
        // the restore never reached its target.
        QCOMPARE(app_.container->read(outlineViewSessionProvider("course-c"))->curriculumScrollOffset, double(bar->value()));
    }
};

// Widgets need a QApplication, which this macro creates. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CurriculumPanelTest)
#include "tst_curriculum_panel.moc"
