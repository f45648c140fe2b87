// The Reports tab against the fake on a manual clock: the skeleton of the first visit, "Load
// more" (appended pages, a failed page kept silent), the reload generation (a late answer of an
// older reload is dropped), a change of kind dropping the earlier report at once (loading, then
// the error panel with "Retry" when it fails), a failed refresh keeping the rows with no message,
// an answer without its report's keys failing with "Retry", tables from 900 px and cards below,
// and what each kind shows.

#include "core/errors/snack_bar.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/lists/data_table.h"
#include "features/administration/reports/application/reports_page_controller.h"
#include "features/administration/reports/presentation/administrator_reports_screen.h"
#include "features/administration/reports/presentation/report_composition.h"
#include "features/administration/reports/presentation/report_filter_chip.h"
#include "features/administration/reports/presentation/report_views.h"
#include "core/widgets/base/flow_layout.h"
#include "features/administration/reports/reports_fixture.h"
#include "support/await.h"
#include "support/fake_platform_services.h"

#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_reports;
using namespace std::chrono_literals;

// Tests open the screen, wait until its controller is idle, and then compare what the widgets show
// with what the fake was asked. Delayed answers arrive only when a test advances the clock. Qt
// Test uses one object for all tests, so the clock is not set back between them, while the fixture
// and the screen are made anew.
class ReportsScreenTest : public QObject {
    Q_OBJECT

    test::ManualClock clock_{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    // The order of the members matters: they are destroyed from the last to the first, so the
    // screen goes before the fixture whose container it was given, and the clock goes last.
    std::unique_ptr<test::FakePlatformServices> platform_;
    std::unique_ptr<test::ReportsFixture> f_;
    std::unique_ptr<AdministratorReportsScreen> screen_;

    // The default width lies above the 900 px line, so a test that names no width sees tables.
    // Creating and showing the screen starts the first load, so rows, delays and scripted answers
    // meant for that load must be set before.
    void open(int width = 1280)
    {
        screen_ = std::make_unique<AdministratorReportsScreen>(f_->container());
        screen_->resize(width, 800);
        screen_->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen_.get()));
    }

    ReportsPageController &controller() { return screen_->controller(); }

    // Runs the event loop until neither a reload nor a next page is under way. When an answer is
    // delayed, the clock has to be advanced first, or this wait runs out.
    void waitIdle()
    {
        QTRY_VERIFY(!controller().isLoading() && !controller().isLoadingMore());
    }

    // Counts the course rows in whichever form is on screen, table or cards. It gives -1 when
    // there is no composition, which differs from a composition with 0 rows. It needs the progress
    // report, as only that one is expected to have a "By course" part.
    int courseRowsShown()
    {
        ReportComposition *composition = screen_->composition();
        if (!composition) {
            return -1;
        }
        if (AppDataTable *table = composition->table("By course")) {
            return table->model()->rowCount();
        }
        return int(composition->cards("By course")->rowCount());
    }

private Q_SLOTS:
    void init()
    {
        platform_ = std::make_unique<test::FakePlatformServices>();
        // The fixture is given the address of the clock, which is a member and so outlives each
        // fixture.
        f_ = std::make_unique<test::ReportsFixture>(&clock_);
        // 45 rows make pages of 20, 20 and 5, hence the totals 20, 40 and 45 expected below.
        f_->reports.setCourseRows(test::ReportsModule::courseRows(45));
    }
    void cleanup()
    {
        // The reverse of the order in init: the screen uses the fixture's container and has to go
        // first.
        screen_.reset();
        f_.reset();
        platform_.reset();
    }

    void firstVisitShowsTheSkeletonThenProgress()
    {
        // Set before the screen opens, since opening sends the first request.
        f_->reports.setPageDelay(1s);
        open();
        QVERIFY(screen_->body()->findChild<SkeletonPage *>());
        // The request must have reached the fake before the clock moves. Advanced too early, the
        // clock would not count towards the delay, and the answer would stay held.
        QTRY_COMPARE(f_->service().count("GET", "/reports/course_progress"), 1);
        clock_.advance(1s);
        waitIdle();
        QVERIFY(!screen_->body()->findChild<SkeletonPage *>());
        QCOMPARE(courseRowsShown(), 20);
        // Without a summary the strip counts the rows shown.
        QCOMPARE(screen_->composition()->summary()->items().at(0), (SummaryItem{"Courses", "20"}));
        QCOMPARE(screen_->composition()->section("By course")->trailingText(), QString("20"));
    }

    void loadMoreAppendsUntilTheLastPage()
    {
        open();
        waitIdle();
        auto *loadMore = screen_->findChild<QWidget *>("report-load-more");
        ReportComposition *composition = screen_->composition();
        // The first page shows 20 rows; the second brings 40, and the third adds the last 5.
        for (const int rows : {40, 45}) {
            QVERIFY(loadMore->isVisible());
            test::await(controller().loadMore());
            QCOMPARE(courseRowsShown(), rows);
        }
        QCOMPARE(screen_->composition(), composition); // grown in place
        QCOMPARE(composition->section("By course")->trailingText(), QString("45"));
        // The widget was looked up once, before the pages were loaded, so the same button is shown
        // and hidden throughout.
        QVERIFY(!loadMore->isVisible());
        // The last request was for page 3, so nothing was asked beyond the last page.
        QCOMPARE(f_->service().requests("GET", "/reports/course_progress").last().queryValue("page"), QString("3"));
    }

    void aFailedLoadMoreIsSilent()
    {
        open();
        waitIdle();
        f_->reports.failPage(2);
        test::await(controller().loadMore());
        QCOMPARE(courseRowsShown(), 20);
        // The button stays, since it is the only way left to ask for the page again.
        QVERIFY(screen_->findChild<QWidget *>("report-load-more")->isVisible());
        QVERIFY(!screen_->findChild<ReportErrorPanel *>());
        QVERIFY(!SnackBarHost::of(*screen_).current());
        // Pages count from 1, so 0 stands for no page and lets page 2 succeed.
        f_->reports.failPage(0);
        test::await(controller().loadMore());
        // The failed attempt must not move the page on. Had the second attempt asked for page 3,
        // there would be 25 rows here instead of 40.
        QCOMPARE(courseRowsShown(), 40);
    }

    void aLateAnswerOfAnOlderReloadIsDropped()
    {
        open();
        waitIdle();
        // The answer is still the one the route gives, but it is held for three seconds of the
        // manual clock.
        f_->service().script("GET", "/reports/course_progress", test::FakeResponse::fromRoute().withDelay(3s));
        auto older = controller().reload();
        // The first request came from opening the screen, the second is the older reload. It has
        // to be on its way before the kind changes, or there would be no late answer to drop.
        QTRY_COMPARE(f_->service().count("GET", "/reports/course_progress"), 2);
        // Grades are read from another path, so this load is not held and finishes without the
        // clock.
        controller().selectKind(ReportType::grades);
        waitIdle();
        QVERIFY(std::holds_alternative<GradesReport>(*controller().report()));
        const int generation = controller().generation();
        clock_.advance(3s);
        // Waiting for the older reload to end makes sure that its answer has been dealt with
        // before the checks below; without it they could pass merely by being early.
        test::await(std::move(older));
        QVERIFY(std::holds_alternative<GradesReport>(*controller().report()));
        // The late answer must not start a new generation either.
        QCOMPARE(controller().generation(), generation);
        QVERIFY(!controller().error());
    }

    void aFailedChangeOfKindShowsTheErrorPanel()
    {
        open();
        waitIdle();
        // Both settings come after the first load, so they hit the grades request alone.
        f_->reports.setPageDelay(1s);
        f_->reports.failNextPages(1);
        QTest::mouseClick(screen_->findChild<AppChoiceChip *>("report-kind-grades"), Qt::LeftButton);
        // The kind changes at the click, not when the answer arrives.
        QCOMPARE(controller().kind(), ReportType::grades);
        // No progress rows under the "Grades" chip while the grades load: the page loads.
        QVERIFY(!screen_->composition());
        QVERIFY(screen_->body()->findChild<SkeletonPage *>());
        QTRY_COMPARE(f_->service().count("GET", "/reports/grades"), 1);
        clock_.advance(1s);
        waitIdle();
        // Not the progress report under the "Grades" chip: the error and "Retry".
        auto *panel = screen_->findChild<ReportErrorPanel *>();
        QVERIFY(panel);
        // A failed request shows this text; an answer that arrives but cannot be read shows the
        // general message checked further below.
        QCOMPARE(panel->message(), QString("The report could not be computed."));
        QVERIFY(!screen_->composition());
        QVERIFY(screen_->findChild<AppChoiceChip *>("report-kind-grades")->isSelected());
        QVERIFY(!screen_->findChild<QWidget *>("report-load-more")->isVisible());
        // With no delay the retry can finish without another step of the clock.
        f_->reports.setPageDelay(0ms);
        f_->reports.setQuizRows(test::ReportsModule::quizRows(2));
        f_->reports.setAssignmentRows(QJsonArray());
        panel->retryButton()->click();
        waitIdle();
        QVERIFY(!screen_->findChild<ReportErrorPanel *>());
        // Quizzes only: the strip still counts 0 assignments, and only the quiz section shows.
        QCOMPARE(screen_->composition()->summary()->items(),
                 (QList<SummaryItem>{{"Quizzes", "2"}, {"Assignments", "0"}}));
        QCOMPARE(screen_->composition()->sections().size(), 1);
        QCOMPARE(screen_->composition()->sections().at(0)->title(), QString("Quizzes"));
    }

    void aFailedFilterChangeShowsTheErrorPanelToo()
    {
        open();
        waitIdle();
        f_->reports.failNextPages(1);
        // Changing a filter reloads by itself, and this reload meets the failure set above.
        controller().setStartDate(QDate(2026, 1, 1));
        waitIdle();
        QVERIFY(screen_->findChild<ReportErrorPanel *>());
        // The chip keeps the chosen date although its report failed, so the user can see which
        // filter is set and still clear it.
        QVERIFY(screen_->findChild<FilterChipButton *>("report-filter-start")->label().startsWith("From 1"));
        QVERIFY(screen_->findChild<FilterChipButton *>("report-filter-start")->isMarked());
        QVERIFY(screen_->findChild<QWidget *>("report-filter-clear")->isVisible());
    }

    void aFailedRefreshKeepsTheRowsSilently()
    {
        open();
        waitIdle();
        f_->reports.failNextPages(1);
        // A refresh asks for the same kind and filters, so the rows on screen still belong to them
        // and may stay. After a change of kind or filter they would not.
        test::await(screen_->refresh());
        QCOMPARE(courseRowsShown(), 20);
        QVERIFY(!screen_->findChild<ReportErrorPanel *>());
        QVERIFY(!SnackBarHost::of(*screen_).current());
    }

    void anAnswerWithoutItsKeysIsAnError_data()
    {
        QTest::addColumn<QString>("path");
        // The kind is stored as a plain number in the table and cast back to ReportType in the
        // test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("progress, empty") << "/reports/course_progress" << int(ReportType::courseProgress) << QJsonObject{};
        QTest::newRow("progress, another kind's page")
            << "/reports/course_progress" << int(ReportType::courseProgress) << QJsonObject{{"quizzes", QJsonArray()}};
        // The keys are there but hold null, which must count the same as missing.
        QTest::newRow("grades, nulls") << "/reports/grades" << int(ReportType::grades)
                                       << QJsonObject{{"quizzes", QJsonValue::Null}, {"assignments", QJsonValue::Null}};
        // One missing part is enough to fail, even when the other is well formed.
        QTest::newRow("enrolment, no totals") << "/reports/enrollment" << int(ReportType::enrollment)
                                              << QJsonObject{{"monthlyTrend", QJsonArray()}};
    }
    void anAnswerWithoutItsKeysIsAnError()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QJsonObject, answer);
        // The answer has to be scripted before the load that takes it.
        f_->service().script("GET", path, test::FakeProviderService::ok(answer));
        // Progress is the kind the screen opens with, so opening alone meets the scripted answer.
        // For the other kinds progress loads normally first, and only the switch meets it.
        if (ReportType(kind) == ReportType::courseProgress) {
            open();
        } else {
            open();
            waitIdle();
            controller().selectKind(ReportType(kind));
        }
        waitIdle();
        auto *panel = screen_->findChild<ReportErrorPanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->message(), QString("Something went wrong. Please try again."));
        QVERIFY(!screen_->composition());
        // An answer that cannot be read must not look like a report without data.
        QVERIFY(!screen_->findChild<QWidget *>("report-empty"));
        panel->retryButton()->click();
        waitIdle();
        QVERIFY(!screen_->findChild<ReportErrorPanel *>());
        // The retry gets the route's own answer. Whether that holds rows depends on the fake's
        // data for the kind, so the empty view is accepted as well.
        QVERIFY(screen_->composition() || screen_->findChild<QWidget *>("report-empty"));
    }

    // Cards keep their heights at every width a layout asks about, also after pages were
    // appended at other widths: a long title takes two lines only where it does not fit.
    void cardHeightsFollowTheWidth()
    {
        // Rows whose number divides by 3 get the long title: 0, 3, 6 and 9 out of twelve. The
        // numbers run on from the start given, so rows 0 to 5 and then 6 to 11 equal one list of 0
        // to 11.
        const auto rows = [](int from, int count) {
            QList<ReportCardRow> list;
            for (int i = from; i < from + count; ++i) {
                list.append(CourseProgressRow{.courseId = QString::number(i),
                                              .courseTitle = i % 3 ? QString("Course %1").arg(i)
                                                                   : QString("A long course title, number %1, that wraps").arg(i)});
            }
            return list;
        };
        ReportCardList grown;
        grown.setRows(rows(0, 6));
        // Heights are asked for before the second half is appended, so a height worked out for six
        // rows must not be given again for twelve.
        for (const int width : {900, 260, 500}) {
            (void)grown.heightForWidth(width);
        }
        grown.appendRows(rows(6, 6));
        ReportCardList whole;
        whole.setRows(rows(0, 12));
        // The width 1200 was not asked about before the append, and 260 comes twice to see that
        // the widths in between leave it unchanged.
        for (const int width : {260, 500, 900, 1200, 260}) {
            QCOMPARE(grown.heightForWidth(width), whole.heightForWidth(width));
        }
        // Shows that the long titles do wrap at 260; if no title wrapped, the equal heights above
        // would prove little.
        QVERIFY(whole.heightForWidth(260) > whole.heightForWidth(900));
    }

    void tablesFrom900Pixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("tables");
        // The two rows stand on either side of the line: 900 itself already belongs to the tables.
        QTest::newRow("899") << 899 << false;
        QTest::newRow("900") << 900 << true;
    }

    void tablesFrom900Pixels()
    {
        QFETCH(int, width);
        QFETCH(bool, tables);
        open(width);
        waitIdle();
        QCOMPARE(screen_->showsTables(), tables);
        // Exactly one of the two forms may exist at a time, so both are looked up.
        QCOMPARE(screen_->composition()->table("By course") != nullptr, tables);
        QCOMPARE(screen_->composition()->cards("By course") != nullptr, !tables);
        QCOMPARE(courseRowsShown(), 20);
        // Crossing the line composes the other way.
        screen_->resize(tables ? 899 : 900, 800);
        QTRY_COMPARE(screen_->showsTables(), !tables);
        QCOMPARE(screen_->composition()->table("By course") != nullptr, !tables);
        // The new form has to take over the rows already loaded.
        QCOMPARE(courseRowsShown(), 20);
    }

    void anEmptyProgressReportShowsTheEmptyViewEvenWithLessons()
    {
        // Replaces the 45 rows from init. The course rows alone decide whether the report is
        // empty; the three lessons below do not count.
        f_->reports.setCourseRows(QJsonArray());
        f_->reports.setLessonRows(test::ReportsModule::lessonRows(3));
        open();
        waitIdle();
        QVERIFY(screen_->findChild<QWidget *>("report-empty"));
        QVERIFY(!screen_->composition());
    }

    void anAllZeroEnrolmentReport()
    {
        f_->reports.setTotals(QJsonObject{{"active", 0}, {"expired", 0}, {"cancelled", 0}, {"completed", 0}});
        f_->reports.setTrend(QJsonArray());
        open();
        waitIdle();
        controller().selectKind(ReportType::enrollment);
        waitIdle();
        ReportComposition *composition = screen_->composition();
        QVERIFY(composition);
        // Each status keeps its place in the strip, even at 0.
        QCOMPARE(composition->summary()->items().size(), 4);
        QCOMPARE(composition->section("Status mix")->trailingText(), QString("0 total"));
        // An empty trend leaves out its section altogether, unlike the status mix, which stays.
        QVERIFY(!composition->section("Monthly trend"));
        // With a total of 0 the shares cannot be worked out by division, so each has to read 0%.
        QCOMPARE(composition->statusMix()->legendTexts(),
                 (QStringList{"Active 0%", "Completed 0%", "Expired 0%", "Cancelled 0%"}));
        // No status has a share to draw, so one neutral segment stands in for the four.
        QCOMPARE(composition->statusMix()->segments().size(), 1);
        QCOMPARE(composition->statusMix()->segments().at(0).part, StatusMixPart::neutral);
    }

    // From 640 px of toolbar the export button stands at the right of the filters; narrower, it
    // follows them at the left, and the filters wrap rather than run out of the toolbar.
    void toolbarFollowsItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<int>("filterRows");
        QTest::newRow("wide") << 1280 << true << 1;
        QTest::newRow("narrow") << 560 << false << 1;
        QTest::newRow("narrowest window") << 400 << false << 2;
    }
    void toolbarFollowsItsWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        QFETCH(int, filterRows);
        open(width);
        waitIdle();
        // Both dates are set so that their chips carry labels with dates and the clear button
        // shows, which is the fullest state of the filters.
        controller().setStartDate(QDate(2026, 12, 31));
        controller().setEndDate(QDate(2026, 12, 31));
        waitIdle();
        // The toolbar lays itself out again through the event loop, so the value is waited for.
        QTRY_COMPARE(screen_->exportBesideFilters(), beside);
        QWidget *group = screen_->filterGroup();
        auto *exportButton = screen_->findChild<QWidget *>("report-export-button");
        // The number of rows is asked for at the group's real width. The cast holds only while the
        // group is laid out by a FlowLayout.
        QTRY_COMPARE(static_cast<FlowLayout *>(group->layout())->rowsAt(group->width()), filterRows);
        if (beside) {
            QVERIFY(exportButton->x() > group->geometry().right());
        } else {
            QVERIFY(exportButton->y() > group->geometry().bottom());
            QCOMPARE(exportButton->x(), group->x());
        }
        for (const char *name : {"report-filter-start", "report-filter-end", "report-filter-clear"}) {
            // A child's geometry is given in its parent's coordinates, so it is compared with the
            // group's rect, which starts at 0, and not with the group's geometry.
            QVERIFY2(group->rect().contains(group->findChild<QWidget *>(name)->geometry()), name);
        }
    }

    void anUnlistedCourseReadsAllCourses()
    {
        open();
        waitIdle();
        controller().setCourse(QString("course-not-listed"));
        waitIdle();
        auto *chip = screen_->findChild<FilterChipButton *>("report-filter-course");
        QCOMPARE(chip->label(), QString("All courses"));
        // The label falls back to "All courses" when the id has no known title, so the mark is
        // what tells the user that a filter is set. The id still goes out with the request, as
        // checked next.
        QVERIFY(chip->isMarked());
        QCOMPARE(f_->service().requests("GET", "/reports/course_progress").last().queryValue("courseId"),
                 QString("course-not-listed"));
        controller().clearFilters();
        waitIdle();
        QVERIFY(!chip->isMarked());
        QVERIFY(!screen_->findChild<QWidget *>("report-filter-clear")->isVisible());
    }
};

// The tests show real widgets, so they need the full application object and not the one without a
// GUI.
QTEST_MAIN(ReportsScreenTest)
#include "tst_reports_screen.moc"
