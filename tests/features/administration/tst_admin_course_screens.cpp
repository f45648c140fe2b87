// The guarded form dialog, the course form and the Courses tab against the fake service: the
// barrier and Cancel follow the dirty flag, the form's bodies and dirty rule, the search's 400 ms
// wait on the manual clock, the status segments, both empty states, selection and the bulk
// messages, and the rows' covers (the uploaded one, the generated one without it or when it
// fails to load).

#include "core/async/clock_provider.h"
#include "core/images/cached_network_image.h"
#include "core/images/image_cache.h"
#include "core/errors/snack_bar.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/fields/select_field.h"
#include "core/widgets/lists/keyboard_list_view.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/presentation/admin_course_form.h"
#include "features/administration/courses/presentation/admin_course_list_model.h"
#include "features/administration/courses/presentation/administrator_courses_screen.h"
#include "features/administration/shared/presentation/admin_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/domain/auth_state.h"
#include "features/catalog/presentation/course_thumbnail.h"
#include "support/admin_courses_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/fake_images.h"
#include "support/manual_clock.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_courses;
using namespace std::chrono_literals;

namespace {

// Clicks the first button in the dialog with this label. QVERIFY and QFAIL return from this helper
// only: the failure is recorded, but the calling test carries on with its next line.
void pressIn(AppModalRoute *route, const QString &label)
{
    QVERIFY(route);
    for (AppButton *button : route->findChildren<AppButton *>()) {
        if (button->label() == label) {
            button->click();
            return;
        }
    }
    QFAIL("no such button");
}

// Reads the display text through the model's own indexes, so the titles come in the order the rows
// are shown, after sorting.
QStringList titlesOf(const AdminCourseListModel *model)
{
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row) {
        titles.append(model->index(row).data().toString());
    }
    return titles;
}

} // namespace

// init builds a new clock, application, router and window before each test and cleanup takes them
// down, so nothing stored in the fake service reaches the next test. Tests drive the widgets or
// the clock and then look at the requests the service recorded, the model or the snack bar. Work
// that finishes later is waited for with QTRY macros or test::await.
class AdminCourseScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ManualClock> clock_;
    // Holds a raw pointer to clock_, given in init, so the clock has to outlive it.
    std::unique_ptr<test::TestApp> app_;
    std::unique_ptr<QWidget> window_;
    std::shared_ptr<Router> router_;

    state::Container &container() { return *app_->container; }
    test::CatalogModule &catalog() { return *app_->service.module<test::CatalogModule>(); }
    test::AdminCoursesModule &adminCourses() { return *app_->service.module<test::AdminCoursesModule>(); }
    QString snackBarText() const
    {
        // Without a bar the result is an empty string, so a QTRY_COMPARE can keep polling until
        // the expected text appears.
        const AppSnackBar *bar = SnackBarHost::of(*window_).current();
        return bar ? bar->text() : QString();
    }
    // A running total since init. Tests take it just before an action and compare the difference,
    // because opening the tab already reads the list.
    int listReads() { return app_->service.count("GET", "/courses"); }

    AdministratorCoursesScreen *openTab()
    {
        // The window is the parent and deletes the screen in cleanup. The screen is sized by hand
        // because the window has no layout to do it.
        auto *screen = new AdministratorCoursesScreen(container(), window_.get());
        screen->resize(window_->size());
        screen->show();
        return screen;
    }
    void waitForList(AdministratorCoursesScreen *screen)
    {
        // Both conditions are needed because a list can hold data while another read is running.
        // Waiting for both keeps a late first read from being counted as the effect of a later
        // action.
        QTRY_VERIFY(container().read(adminCourseListControllerProvider).isData()
                    && !container().read(adminCourseListControllerProvider).isLoading());
        Q_UNUSED(screen);
    }

private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }

    void init()
    {
        // The clock comes first because the application takes its raw pointer in the options. The
        // provider is then overridden with the same clock, so code reading time through the
        // container and the fake application move together.
        clock_ = std::make_unique<test::ManualClock>();
        app_ = std::make_unique<test::TestApp>(test::TestApp::Options{.clock = clock_.get()});
        container().overrideWithValue(clockProvider, static_cast<Clock *>(clock_.get()));
        auto page = [](const RouteMatch &) { return new QWidget; };
        // The pages are blank widgets, since the tests only look at the current path. The last
        // argument returns no location, so no navigation is redirected.
        router_ = std::make_shared<Router>(
            QList<RouteDefinition>{{.path = "/home", .build = page}, {.path = "/courses/:courseId", .build = page}}, "/home",
            [](const RouteLocation &) { return std::optional<QString>(); });
        router_->start();
        container().overrideWithValue(routerProvider, router_);
        // The row counts in the tests below rest on this number: 5 without a filter, 4 once one
        // course is a draft and only published ones are shown.
        catalog().addCourses(5);
        // The admin session is stored before authState() is called, so the state is first asked
        // for when there is a session to find.
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    void cleanup()
    {
        // The order matters. The screens inside the window use the container and go first, then
        // the application that owns it, and the clock goes last because the application holds its
        // raw pointer.
        window_.reset();
        app_.reset();
        router_.reset();
        clock_.reset();
    }

    // --- the guarded form dialog

    void guardedDialogFollowsTheDirtyFlag()
    {
        // The same flag goes to the guard and to showAdminFormDialog, so one setValue changes both
        // what Cancel does and whether the barrier may close the dialog.
        auto *dirty = new admin_shared::DirtyFlag;
        QPointer<admin_shared::DirtyFormGuard> guard;
        // The guard exists only once the builder has run, so it is handed out through a QPointer,
        // which turns null if the dialog deletes it. The reference to that local stays valid
        // because the test awaits the closing before it returns.
        const AppModalBuilder builder = [dirty, &guard](AppModalRoute &) -> QWidget * {
            auto *frame = new AppDialogFrame(QStringLiteral("Form"), new QLineEdit);
            guard = new admin_shared::DirtyFormGuard(frame, dirty);
            return guard;
        };
        auto closed = admin_shared::showAdminFormDialog<bool>(window_.get(), builder, dirty);
        QTRY_VERIFY(test::openDialogRoute("Form"));
        AppModalRoute *route = test::openDialogRoute("Form");
        QVERIFY(route->isBarrierDismissible());

        dirty->setValue(true);
        QVERIFY(!route->isBarrierDismissible());
        route->reject(); // Escape and the barrier
        QVERIFY(!route->isClosing());
        // A refused reject() does nothing, whereas requestClose() on a dirty form asks first.
        // Answering "Cancel" dismisses the question and keeps the form open.
        guard->requestClose();
        QTRY_VERIFY(test::openDialogRoute("Discard changes?"));
        pressIn(test::openDialogRoute("Discard changes?"), "Cancel");
        QTRY_VERIFY(!test::openDialogRoute("Discard changes?"));
        QVERIFY(!route->isClosing());

        // Clean again: the barrier closes it once more.
        dirty->setValue(false);
        QVERIFY(route->isBarrierDismissible());
        dirty->setValue(true);
        guard->requestClose();
        QTRY_VERIFY(test::openDialogRoute("Discard changes?"));
        // Discarding closes the form without a result, so the awaited value is an empty optional
        // and not false.
        pressIn(test::openDialogRoute("Discard changes?"), "Discard");
        QCOMPARE(test::await(std::move(closed)), std::optional<bool>());
    }

    void cleanGuardClosesAtOnce()
    {
        auto *dirty = new admin_shared::DirtyFlag;
        QPointer<admin_shared::DirtyFormGuard> guard;
        const AppModalBuilder builder = [dirty, &guard](AppModalRoute &) -> QWidget * {
            guard = new admin_shared::DirtyFormGuard(new AppDialogFrame(QStringLiteral("Form"), new QLineEdit), dirty);
            return guard;
        };
        auto closed = admin_shared::showAdminFormDialog<bool>(window_.get(), builder, dirty);
        // The wait is for the guard itself, which the builder sets and the next line uses.
        QTRY_VERIFY(guard);
        // With a clean flag the same call closes straight away, again with an empty result, and no
        // question is opened.
        guard->requestClose();
        QCOMPARE(test::await(std::move(closed)), std::optional<bool>());
        QVERIFY(!test::openDialogRoute("Discard changes?"));
    }

    // --- the course form

    void createSendsTrimmedTitleOnly()
    {
        auto done = showAdminCourseFormDialog(window_.get(), container());
        QTRY_VERIFY(test::openDialogRoute("Create course"));
        auto *form = test::openDialogRoute("Create course")->findChild<AdminCourseFormScreen *>();
        QVERIFY(form);
        // Spaces are trimmed before the check, so this title counts as empty. The error is there
        // as soon as submit() returns and no request goes out.
        form->titleField()->setText("   ");
        form->submit();
        QCOMPARE(form->titleField()->error(), std::optional<QString>("Title is required"));
        QCOMPARE(app_->service.count("POST", "/courses"), 0);

        form->titleField()->setText("  Ethics  ");
        // Taken after the failed attempt and before the good one, so the difference of one below
        // is the list being read again because of the save.
        const int reads = listReads();
        form->submit();
        test::await(std::move(done));
        // The body holds the trimmed title alone; fields left untouched are not sent on create.
        QCOMPARE(app_->service.last("POST", "/courses")->body, QByteArray(R"({"title":"Ethics"})"));
        QCOMPARE(listReads(), reads + 1);
        QTRY_COMPARE(snackBarText(), QString("Course created."));
    }

    void editSendsClearsAndDirtyFollowsTheText()
    {
        // The level and language in the expected body come from this base course, as the test
        // never sets them. They show that fields the user left alone are sent back with an edit.
        QJsonObject json = test::CatalogModule::courseJson("course-001", "Anatomy");
        json.insert("categoryId", "cat-x");
        json.insert("murvexGroupId", "g1");
        json.insert("murvexBotId", "bot-1");
        const AdminCourse course = AdminCourse::fromJson(json);
        auto done = showAdminCourseFormDialog(window_.get(), container(), course);
        QTRY_VERIFY(test::openDialogRoute("Edit course"));
        AppModalRoute *route = test::openDialogRoute("Edit course");
        auto *form = route->findChild<AdminCourseFormScreen *>();
        QVERIFY(form->botField()->isReadOnly());
        QCOMPARE(form->botField()->helperLabel()->text(), QString("Bound for this course’s lifetime"));

        // The text goes straight into the line edit, as typing would. Dirty compares the raw text,
        // so one trailing space is enough to lock the barrier although a title is trimmed when it
        // is sent.
        form->titleField()->lineEdit()->setText("Anatomy ");
        QVERIFY(!route->isBarrierDismissible());
        // Going back to the stored text makes the form clean again: the flag follows a comparison
        // with the start values and is not a "touched" mark.
        form->titleField()->lineEdit()->setText("Anatomy");
        QVERIFY(route->isBarrierDismissible());
        // "None" on a course with a category.
        emit form->categoryField()->changed(QVariant());
        QVERIFY(!route->isBarrierDismissible());

        form->descriptionField()->textEdit()->setPlainText("");
        form->submit();
        test::await(std::move(done));
        // The cleared description and category are sent as null so that the service removes them.
        // The bot id is sent as well, although its field is read only.
        QCOMPARE(app_->service.last("PATCH", "/courses/:id")->body,
                 QByteArray(R"({"title":"Anatomy","description":null,"categoryId":null,"level":"BEGINNER","language":"en","murvexBotId":"bot-1"})"));
        QTRY_COMPARE(snackBarText(), QString("Course updated."));
    }

    void aStoredLongTitleIsShownAndRefused()
    {
        // At 205 characters the title is five over the limit of 200. It is shown uncut, so nothing
        // stored is lost by opening the form, and the limit is enforced on submit.
        const QString longTitle(205, QLatin1Char('a'));
        const AdminCourse course = AdminCourse::fromJson(test::CatalogModule::courseJson("course-001", longTitle));
        auto done = showAdminCourseFormDialog(window_.get(), container(), course);
        QTRY_VERIFY(test::openDialogRoute("Edit course"));
        auto *form = test::openDialogRoute("Edit course")->findChild<AdminCourseFormScreen *>();
        QCOMPARE(form->titleField()->text(), longTitle);
        form->submit();
        QCOMPARE(form->titleField()->error(), std::optional<QString>("Must be at most 200 characters"));
        // The form was not edited, so it is clean and reject() can close it without a question.
        test::openDialogRoute("Edit course")->reject();
        test::await(std::move(done));
    }

    void aFailedSaveKeepsTheInput()
    {
        app_->service.script("POST", "/courses", test::FakeResponse::json(500, QJsonObject{{"message", "down"}}));
        auto done = showAdminCourseFormDialog(window_.get(), container());
        QTRY_VERIFY(test::openDialogRoute("Create course"));
        AppModalRoute *route = test::openDialogRoute("Create course");
        auto *form = route->findChild<AdminCourseFormScreen *>();
        form->titleField()->setText("Ethics");
        form->submit();
        // Saving begins within submit(), before the answer arrives. Save and Cancel both lose
        // their action meanwhile, so the form can be neither sent twice nor cancelled halfway
        // through them.
        QVERIFY(form->isSaving());
        QVERIFY(!form->saveButton()->hasAction());
        QVERIFY(!form->cancelButton()->hasAction());
        QTRY_VERIFY(!form->isSaving());
        QVERIFY(!route->isClosing());
        QCOMPARE(form->titleField()->text(), QString("Ethics"));
        QVERIFY(form->saveButton()->hasAction());
        // The form still holds an unsaved title and is dirty, so reject() would be refused.
        // closeWith() ends the dialog without asking.
        route->closeWith();
        test::await(std::move(done));
    }

    // --- the Courses tab

    void searchWaitsFourHundredMilliseconds()
    {
        auto *screen = openTab();
        waitForList(screen);
        const int reads = listReads();
        // Two changes with no time between them lead to one request, and it carries the last text.
        screen->searchField()->setText("Cour");
        screen->searchField()->setText("Course 3");
        // One millisecond short of the wait nothing has been sent; the next millisecond completes
        // 400 and sends the request.
        clock_->advance(399ms);
        QCOMPARE(listReads(), reads);
        clock_->advance(1ms);
        QTRY_COMPARE(listReads(), reads + 1);
        QCOMPARE(app_->service.last("GET", "/courses")->queryValue("search"), QString("Course 3"));
        QTRY_COMPARE(screen->model()->rowCount(), 1);

        // A search of spaces only means no search: the list is read again, but the search
        // parameter is left out instead of being sent blank.
        screen->searchField()->setText("   ");
        clock_->advance(400ms);
        QTRY_COMPARE(listReads(), reads + 2);
        QVERIFY(!app_->service.last("GET", "/courses")->hasQuery("search"));
    }

    void liveTwiceShowsEveryStatus()
    {
        adminCourses().setStatus("course-002", "DRAFT");
        auto *screen = openTab();
        waitForList(screen);
        screen->statusSegment(CourseStatus::published)->click();
        QTRY_COMPARE(screen->model()->rowCount(), 4);
        QCOMPARE(app_->service.last("GET", "/courses")->queryValue("status"), QString("PUBLISHED"));
        QVERIFY(screen->clearButton()->isVisible());
        // Clicking the active segment again removes the filter. The request then has no status
        // parameter at all, and the draft course is back among the five rows.
        screen->statusSegment(CourseStatus::published)->click();
        QTRY_COMPARE(screen->model()->rowCount(), 5);
        QVERIFY(!app_->service.last("GET", "/courses")->hasQuery("status"));
    }

    void bothEmptyStates()
    {
        auto *screen = openTab();
        waitForList(screen);
        screen->searchField()->setText("nothing like this");
        clock_->advance(400ms);
        QTRY_COMPARE(screen->emptyView()->title(), QString("No courses found"));
        QVERIFY(screen->emptyView()->isVisible());
        // After the filters are cleared all five courses return, so the next empty list can only
        // come from the service having none. That is what switches the title from "No courses
        // found" to "No courses yet".
        test::await(screen->clearFilters());
        QTRY_COMPARE(screen->model()->rowCount(), 5);

        catalog().setCourses({});
        test::await(state::notifierOf(container(), adminCourseListControllerProvider).reload());
        QTRY_COMPARE(screen->emptyView()->title(), QString("No courses yet"));
        QCOMPARE(screen->emptyView()->message(), QString("Create a course to start the catalog."));
    }

    void f5ReadsTheFirstPageAgain()
    {
        auto *screen = openTab();
        waitForList(screen);
        const int reads = listReads();
        // The window is made active first, because key handling that depends on focus needs an
        // active window.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(listReads(), reads + 1);
        QCOMPARE(app_->service.last("GET", "/courses")->queryValue("page"), QString("1"));
    }

    void selectionTapsToggleAndBulkPublishReports()
    {
        // Both courses start as drafts, so a published status at the end can only come from the
        // bulk action.
        for (const char *id : {"course-001", "course-002"}) {
            adminCourses().setStatus(id, "DRAFT");
        }
        adminCourses().failPublish("course-002");
        auto *screen = openTab();
        waitForList(screen);
        screen->toggleSelecting();
        QVERIFY(screen->isSelecting());
        QVERIFY(!screen->publishButton()->hasAction());
        const QModelIndex first = screen->model()->index(0);
        const QString firstId = first.data(AdminCourseListModel::courseIdRole).toString();
        // While selecting, choosing a row toggles it and does not open it: the second emit takes
        // the course out again and the router stays at /home.
        emit screen->list()->itemChosen(first);
        QCOMPARE(screen->selectedIds(), QStringList{firstId});
        emit screen->list()->itemChosen(first);
        QVERIFY(screen->selectedIds().isEmpty());
        QCOMPARE(router_->currentLocation().path, QString("/home"));

        // Selected ids keep the order in which they were picked, here 002 before 001, and not the
        // order of the list.
        screen->toggleSelected("course-002", true);
        screen->toggleSelected("course-001", true);
        QCOMPARE(screen->selectedIds(), (QStringList{"course-002", "course-001"}));
        // bulkPublish() stops at a confirmation, so its result is held while the button is pressed
        // and awaited only afterwards. Awaiting it first would wait for a click that never comes.
        auto bulk = screen->bulkPublish();
        QTRY_VERIFY(test::openDialogRoute("Publish selected courses?"));
        pressIn(test::openDialogRoute("Publish selected courses?"), "Publish");
        test::await(std::move(bulk));
        // Selecting ends even though one of the two courses failed.
        QVERIFY(!screen->isSelecting());
        // Which course failed and why, on a bar that is no success.
        QTRY_COMPARE(snackBarText(), QString("Published 1, 1 failed: \u201cCourse 2\u201d: Add at least one section before "
                                             "publishing."));
        QCOMPARE(SnackBarHost::of(*window_).current()->content().tone, std::optional<FeedbackTone>());
        // The statuses are read from the service's own store and not from the screen, so this
        // checks what was really saved: the failure of one course does not undo the other.
        QStringList published;
        for (const QJsonValue &course : catalog().courses()) {
            if (course.toObject().value("status").toString() == "PUBLISHED") {
                published.append(course.toObject().value("id").toString());
            }
        }
        QVERIFY(published.contains("course-001"));
        QVERIFY(!published.contains("course-002"));
    }

    void aRowOpensTheOutlineAndTitleSortIgnoresCase()
    {
        catalog().setCourses({});
        catalog().addCourse(test::CatalogModule::courseJson("b", "beta"));
        catalog().addCourse(test::CatalogModule::courseJson("a", "Alpha"));
        catalog().addCourse(test::CatalogModule::courseJson("c", "Beta two"));
        auto *screen = openTab();
        waitForList(screen);
        // The sort applies to the list already loaded, so the titles can be compared at once, with
        // no wait.
        screen->setSort(CourseSort::title);
        QCOMPARE(titlesOf(screen->model()), (QStringList{"Alpha", "beta", "Beta two"}));
        // Outside selection mode the same signal opens the course. Row 0 is "Alpha" after sorting,
        // so the path has to end in a, although b was added first.
        emit screen->list()->itemChosen(screen->model()->index(0));
        QTRY_COMPARE(router_->currentLocation().path, QString("/courses/a"));
    }

    void rowsShowTheUploadedCoverOrTheGeneratedOne()
    {
        // "a" gets its cover through the upload; "b" names a cover the service does not have.
        QUrl missing = app_->service.origin();
        missing.setPath("/media/covers/b-missing.png");
        QJsonObject broken = test::CatalogModule::courseJson("b", "B broken");
        broken.insert("coverImageUrl", missing.toString());
        catalog().setCourses({});
        catalog().addCourse(test::CatalogModule::courseJson("a", "A uploaded"));
        catalog().addCourse(broken);
        catalog().addCourse(test::CatalogModule::courseJson("c", "C none"));
        QTemporaryDir folder;
        const QString picture = folder.filePath("cover.png");
        QImage red(300, 200, QImage::Format_RGB32);
        red.fill(QColor(220, 20, 20));
        QVERIFY(red.save(picture));
        // The upload runs through the same repository the application uses, and the course it
        // returns carries a full address on the fake service's origin.
        const AdminCourse uploaded = test::await(container().read(adminCoursesRepositoryProvider)->uploadCoverImage("a", picture));
        QVERIFY(uploaded.coverImageUrl && uploaded.coverImageUrl->startsWith(app_->service.origin().toString()));
        // Set on the window before the screen is created inside it. The new folder starts without
        // images, so the first drawing has to ask the service.
        setImageCacheFor(window_.get(), std::make_shared<ImageCache>(ImageCacheConfig{.directory = folder.filePath("images")}));
        // The uploaded cover is held back until the clock moves, so its row is first drawn without it.
        const QString coverPath = QUrl(*uploaded.coverImageUrl).path();
        app_->service.server().script("GET", coverPath, test::FakeResponse::fromRoute().withDelay(1s));

        auto *screen = openTab();
        waitForList(screen);
        // Sorting by title fixes the rows the checks below rely on: 0 is the upload, 1 the missing
        // cover and 2 the course without one.
        screen->setSort(CourseSort::title);
        QCOMPARE(titlesOf(screen->model()), (QStringList{"A uploaded", "B broken", "C none"}));
        QListView *list = screen->list();
        // A point inside a row's cover box (72 x 48, 14 px in from the card's edge), and one on
        // the card before the box.
        const auto inBox = [list](int row) { return list->visualRect(list->model()->index(row, 0)).topLeft() + QPoint(22, 28); };
        const auto onCard = [list](int row) { return list->visualRect(list->model()->index(row, 0)).topLeft() + QPoint(8, 28); };
        // Each call draws the viewport afresh, so a QTRY macro polling it sees a cover as soon as
        // the row can paint it.
        const auto shown = [list](QPoint at) { return list->viewport()->grab().toImage().pixelColor(at); };
        // The generated cover at the same point of the box.
        const auto generated = [](const QString &seed) {
            QImage cover(72, 48, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&cover);
            // The course id is the seed, and the size equals the box in the list, so the same
            // pixel can be compared directly.
            paintEditorialCover(painter, QRectF(0, 0, 72, 48), seed);
            painter.end();
            return cover.pixelColor(8, 8);
        };
        // Allows 6 steps per channel for rounding when a picture is scaled and painted: a red of
        // 220 matches from 214 to 226.
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
        };

        // While the upload's cover loads its box is empty; the others show the generated cover.
        QTRY_COMPARE(app_->service.server().count("GET", coverPath), 1);
        QCOMPARE(shown(inBox(0)), shown(onCard(0)));
        QTRY_VERIFY(near(shown(inBox(2)), generated("c")));
        clock_->advance(1s);
        // Then it shows (the row drawn again); the cover that fails leaves the generated one.
        QTRY_VERIFY(near(shown(inBox(0)), QColor(220, 20, 20)));
        QTRY_VERIFY(near(shown(inBox(1)), generated("b")));
        // The two seeds must give clearly different colours here; otherwise the checks on rows 1
        // and 2 could not tell one generated cover from the other.
        QVERIFY(!near(generated("b"), generated("c")));
        // A row whose cover arrived is copied from its picture again when it scrolls back.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        list->verticalScrollBar()->setValue(0);
        // Checked without waiting: after the scroll the cover has to be there in the very next
        // drawing.
        QVERIFY(near(shown(inBox(0)), QColor(220, 20, 20)));
    }
};

// These tests create widgets, so they need the main function that starts a full QApplication.
QTEST_MAIN(AdminCourseScreensTest)
#include "tst_admin_course_screens.moc"
