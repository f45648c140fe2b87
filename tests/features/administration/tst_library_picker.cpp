// The attach-from-library pickers against the fake service: the first page asked, search 300 ms
// after the last key on the manual clock, the selection's order and "Add 2", Cancel giving none,
// a stale next page dropped, an error then typing; and, end to end, the course outline's "Reuse
// from library" attaching two sections chosen in the picker.

#include "core/async/clock_provider.h"
#include "core/router/router_provider.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/menus/sheet_menu.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/library_picker.h"
#include "features/auth/domain/auth_state.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "support/await.h"
#include "support/course_content_module.h"
#include "support/manual_clock.h"
#include "support/test_app.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_courses;
using namespace std::chrono_literals;

namespace {

// Looks through the top-level windows afresh on each call, so it can stand inside QTRY_VERIFY and
// be asked again until the dialog is up. A route that is hidden or already closing is passed over.
// Gives null when no picker is open, so wait for it before using the result.
LibraryPicker *openPicker()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(widget);
        if (route && route->isVisible() && !route->isClosing()) {
            if (auto *picker = route->findChild<LibraryPicker *>()) {
                return picker;
            }
        }
    }
    return nullptr;
}

// The same search as openPicker(), for the sheet that offers the ways to add a section. Skipping
// closing routes keeps a sheet on its way out from being taken for an open one.
AppSheetMenu *sheetMenu()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(widget);
        if (route && route->isVisible() && !route->isClosing()) {
            if (auto *menu = route->findChild<AppSheetMenu *>()) {
                return menu;
            }
        }
    }
    return nullptr;
}

QStringList titles(const LibraryPicker *picker)
{
    QStringList out;
    for (const LibraryRow &row : picker->rows()) {
        out.append(row.title);
    }
    return out;
}

} // namespace

class LibraryPickerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // Holds a raw pointer to clock_, so it stands after clock_ in the class and is destroyed
    // before it.
    std::unique_ptr<test::TestApp> app_;
    std::unique_ptr<QWidget> window_;
    state::Container &container() { return *app_->container; }
    test::CourseContentModule &content() { return app_->courseContent(); }

private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }

    void init()
    {
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        // Replaces the clock in the container before any test opens a picker, so the search delay
        // runs on the manual clock. The cast hands the pointer over as the base type Clock *.
        container().overrideWithValue(clockProvider, static_cast<Clock *>(clock_.get()));
        // Ids are padded to two digits and titles are not: i = 4 gives "lib-04" and "Library 4".
        // With pages of 20, the 45 sections leave more to load after the first page.
        for (int i = 1; i <= 45; ++i) {
            content().addSection({.id = QString("lib-%1").arg(i, 2, 10, QChar('0')), .title = QString("Library %1").arg(i)});
        }
        content().addLesson({"q1", "Bones quiz", "QUIZ"});
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    // The window goes first because the dialogs opened over it were given the container by
    // reference. The clock goes last because the app still points to it.
    void cleanup()
    {
        window_.reset();
        app_.reset();
        clock_.reset();
    }

    void choosesInOrderAndSearchesAfterThreeHundredMilliseconds()
    {
        // The task runs up to the open dialog without being awaited. It is kept and awaited only
        // after a button is pressed, since nothing would end the dialog during an earlier wait.
        auto chosen = showAttachSectionDialog(window_.get(), container());
        QTRY_VERIFY(openPicker() && openPicker()->rows().size() == 20);
        LibraryPicker *picker = openPicker();
        const auto first = app_->service.last("GET", "/sections");
        QCOMPARE(first->queryValue("page"), QString("1"));
        QCOMPARE(first->queryValue("limit"), QString("20"));
        QVERIFY(!first->hasQuery("search"));
        QVERIFY(!picker->addButton()->hasAction());

        // One chosen row gives a plain "Add". Adding lib-02 and lib-03 makes three, and the second
        // toggle of lib-01 takes it out again, which leaves "Add 2".
        picker->toggle("lib-01");
        QCOMPARE(picker->addButton()->label(), QString("Add"));
        picker->toggle("lib-02");
        picker->toggle("lib-03");
        picker->toggle("lib-01");
        QCOMPARE(picker->addButton()->label(), QString("Add 2"));

        const int reads = app_->service.count("GET", "/sections");
        // Two edits with no clock time between them: the second must replace the first. At 299 ms
        // the count of reads is unchanged, and the 300th millisecond sends one search, with the
        // outer spaces trimmed.
        picker->searchField()->setText(" Library 4");
        picker->searchField()->setText(" Library 44 ");
        clock_->advance(299ms);
        QCOMPARE(app_->service.count("GET", "/sections"), reads);
        clock_->advance(1ms);
        QTRY_COMPARE(titles(picker), QStringList{"Library 44"});
        QCOMPARE(app_->service.last("GET", "/sections")->queryValue("search"), QString("Library 44"));
        // The selection outlives the search.
        picker->toggle("lib-44");
        picker->addButton()->click();
        const auto sections = test::await(std::move(chosen));
        QVERIFY(sections);
        QStringList ids;
        for (const AdminSection &section : *sections) {
            ids.append(section.id);
        }
        // Order of choosing, not of the visible rows: lib-02 and lib-03 were no longer listed when
        // Add was pressed.
        QCOMPARE(ids, (QStringList{"lib-02", "lib-03", "lib-44"}));
    }

    // While a first page loads the picker shows the kit's ring, and a next page on its way is a
    // ring in the last row: no text stands for either.
    void loadingShowsRings()
    {
        // Scripted before the dialog opens, because opening sends the first read. The route's
        // normal answer is held until the manual clock has moved 2 s, so the loading state lasts
        // as long as the test needs.
        app_->service.script("GET", "/sections", test::FakeResponse::fromRoute().withDelay(2s));
        auto chosen = showAttachSectionDialog(window_.get(), container());
        QTRY_VERIFY(openPicker() && openPicker()->isLoading());
        LibraryPicker *picker = openPicker();
        auto *waiting = picker->findChild<AppLoadingIndicator *>("library-picker-loading");
        QTRY_VERIFY(waiting && waiting->isVisible());
        QVERIFY(!picker->message()->isVisible());
        // The read has reached the service (the clock then holds only its answer back).
        QTRY_COMPARE(app_->service.count("GET", "/sections"), 1);
        clock_->advance(2s);
        QTRY_COMPARE(picker->rows().size(), 20);

        app_->service.script("GET", "/sections", test::FakeResponse::fromRoute().withDelay(2s));
        picker->loadMore();
        QTRY_VERIFY(picker->findChild<AppLoadingIndicator *>("library-picker-more") &&
                    picker->findChild<AppLoadingIndicator *>("library-picker-more")->isVisible());
        const QAbstractItemModel *rows = picker->list()->model();
        // The list's model has one row more than the loaded sections: 20 titles at 0 to 19, and
        // the ring's row at 20.
        QCOMPARE(rows->rowCount(), 21);
        QVERIFY(rows->index(20, 0).data(Qt::DisplayRole).toString().isEmpty());
        // The clock may move only once the request has arrived, or the 2 s would pass before the
        // delay had begun.
        QTRY_COMPARE(app_->service.count("GET", "/sections"), 2);
        clock_->advance(2s);
        QTRY_VERIFY(picker->rows().size() > 20);
        QTRY_VERIFY(!picker->findChild<AppLoadingIndicator *>("library-picker-more"));
        picker->cancelButton()->click();
        QVERIFY(!test::await(std::move(chosen)));
    }

    void cancelGivesNothing()
    {
        auto chosen = showAttachLessonDialog(window_.get(), container());
        QTRY_VERIFY(openPicker() && !openPicker()->rows().isEmpty());
        QCOMPARE(openPicker()->rows().first().subtitle, QString("Quiz · Used in 1 section"));
        // A row is chosen first, so the empty result comes from Cancel and not from an empty
        // selection.
        openPicker()->toggle("q1");
        openPicker()->cancelButton()->click();
        QVERIFY(!test::await(std::move(chosen)));
    }

    void aStalePageIsDroppedAndAnErrorGivesWayToTyping()
    {
        auto chosen = showAttachSectionDialog(window_.get(), container());
        QTRY_VERIFY(openPicker() && openPicker()->rows().size() == 20);
        LibraryPicker *picker = openPicker();
        // The delayed answer is taken by the next page. The search that follows is answered by the
        // route at once, so it overtakes the page.
        app_->service.script("GET", "/sections", test::FakeResponse::fromRoute().withDelay(5s));
        picker->loadMore();
        QVERIFY(picker->isLoadingMore());
        picker->searchField()->setText("Library 1");
        clock_->advance(300ms);
        // "Library 1" matches 1 and 10 to 19, which is 11 rows and fits in one page.
        QTRY_COMPARE(picker->rows().size(), 11);
        clock_->advance(5s);
        // Releases the late page and then gives it real time to arrive. No condition can be waited
        // for when nothing should happen; a page wrongly appended would push the count above 11.
        test::processEventsFor(std::chrono::milliseconds(100));
        QCOMPARE(picker->rows().size(), 11);
        QCOMPARE(titles(picker).first(), QString("Library 1"));

        app_->service.script("GET", "/sections", test::FakeResponse::json(500, QJsonObject{{"message", "Library down."}}));
        picker->searchField()->setText("Library 2");
        clock_->advance(300ms);
        QTRY_VERIFY(picker->error());
        // A new search after the failure must clear the error as well as bring rows, so both are
        // checked.
        picker->searchField()->setText("Library 3");
        clock_->advance(300ms);
        QTRY_VERIFY(!picker->isLoading() && !picker->error() && !picker->rows().isEmpty());
        QCOMPARE(titles(picker).first(), QString("Library 3"));
        openPicker()->cancelButton()->click();
        QVERIFY(!test::await(std::move(chosen)));
    }

    // The outline's "Reuse from library" with the real picker: two sections attached in order.
    void reuseFromLibraryAttachesTwoSections()
    {
        content().addSection({.id = "own", .title = "Own section"});
        content().linkSection("course-1", "own");
        auto adding = course_content::addSection(window_.get(), container(), "course-1");
        QTRY_VERIFY(sheetMenu());
        for (AppSheetMenuRow *row : sheetMenu()->rows()) {
            if (row->item().title == "Reuse from library") {
                row->item().onTap();
                break;
            }
        }
        QTRY_VERIFY(openPicker() && openPicker()->rows().size() == 20);
        // Chosen against the library's order, so the links below can only match if the order of
        // choosing is kept. They start at index 1 because "own" was linked before.
        openPicker()->toggle("lib-05");
        openPicker()->toggle("lib-03");
        openPicker()->addButton()->click();
        test::await(std::move(adding));
        QTRY_COMPARE(content().courseSectionsJson("course-1").size(), 3);
        const QJsonArray links = content().courseSectionsJson("course-1");
        QCOMPARE(links.at(1).toObject().value("sectionId").toString(), QString("lib-05"));
        QCOMPARE(links.at(2).toObject().value("sectionId").toString(), QString("lib-03"));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here for
// Q_OBJECT to link.
QTEST_MAIN(LibraryPickerTest)
#include "tst_library_picker.moc"
