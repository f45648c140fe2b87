// The course authoring as a new user meets it: the whole app against the demo service, signed in
// as the demo administrator, and afterwards as the demo student.
// - The Courses tab searched, filtered, sorted and paged; two drafts published (one refused); a
//   course created and its (empty) outline opened from its row. Then, on the outline of a course
//   the student follows, in edit mode: two shared sections reused from the library, one edited as
//   a copy, an earlier version of the other restored, a section moved and a card recoloured; the
//   student sees the new outline.
// - The course builder opened with "Manage course": a cover uploaded, a PDF lesson added by
//   upload, a text lesson from an HTML file, a quiz and an assignment due on a picked day, their
//   previews, lessons and sections reordered, a lesson version restored, a draft published and a
//   course with a chat archived (its Chat button goes), and a course's enrolment e-mail edited,
//   saved and reset; the Courses tab shows the uploaded cover; the student sees the new lessons.

#include "app/vardek_app.h"
#include "core/device/device_providers.h"
#include "core/errors/snack_bar.h"
#include "core/network/network_providers.h"
#include "core/router/router.h"
#include "core/storage/storage_providers.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/fields/search_field.h"
#include "core/widgets/lists/keyboard_list_view.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/web_engine_test_main.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/presentation/admin_course_detail_screen.h"
#include "features/administration/courses/presentation/admin_course_form.h"
#include "features/administration/courses/presentation/admin_course_list_model.h"
#include "features/administration/courses/presentation/admin_section_card.h"
#include "features/administration/courses/presentation/administrator_courses_screen.h"
#include "features/administration/courses/presentation/content_color_picker.h"
#include "features/administration/courses/presentation/course_email_templates_screen.h"
#include "features/administration/courses/presentation/edit_module_card_dialog.h"
#include "features/administration/courses/presentation/lesson_editor_dialog.h"
#include "features/administration/courses/presentation/lesson_previews.h"
#include "features/administration/courses/presentation/library_picker.h"
#include "features/administration/courses/presentation/section_form_dialog.h"
#include "features/administration/courses/presentation/strategy_picker.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/application/auth_controller.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/screens/course_outline_screen.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "features/course_content/presentation/widgets/course_module_list.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/demo_client.h"
#include "support/admin_courses_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/demo_chat.h"
#include "support/demo_data.h"
#include "support/demo_pdfs.h"
#include "support/documents_module.h"
#include "support/fake_chat_service.h"
#include "support/fake_device_info_source.h"
#include "support/fake_file_picker.h"
#include "support/fake_platform_services.h"
#include "support/memory_keychain.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_courses;
using namespace std::chrono_literals;

namespace {

// Upper limit in milliseconds for a single wait, not a delay: each wait ends as soon as its
// condition holds, so a passing run does not spend this time. Only a condition that never comes
// true costs the full 20 seconds.
constexpr int kWait = 20000;

// Presses the button of that label in the open dialog titled `title`, once both show.
bool pressIn(const QString &title, const QString &label)
{
    AppButton *found = nullptr;
    // The wait keeps the event loop running, so a dialog that asynchronous code is still about to
    // open can appear meanwhile. The route is looked up again on each poll. On a timeout nothing
    // is pressed and false comes back, which callers turn into a failure with QVERIFY.
    const bool shown = QTest::qWaitFor(
        [&] {
            AppModalRoute *route = test::openDialogRoute(title);
            if (!route) {
                return false;
            }
            for (AppButton *button : route->findChildren<AppButton *>()) {
                // findChildren also descends into whatever is nested below the route, so a button
                // counts only if its own route is this one. That matters where two open dialogs
                // both have a button labelled "Restore". A disabled button is passed over until it
                // becomes enabled.
                if (AppModalRoute::of(button) == route && button->label() == label && button->isEnabled() &&
                    button->isVisibleTo(route)) {
                    found = button;
                    return true;
                }
            }
            return false;
        },
        kWait);
    if (shown) {
        // Clicked after the wait rather than inside its condition, so a handler that opens a
        // further dialog does not run within the poll. The pointer is still good, because the wait
        // returns right after the poll that found the button.
        found->click();
    }
    return shown;
}

// Waits until the dialog titled `title` is open and contains a T, and returns the first one. A
// dialog that is up before its content exists is polled further. The result is null after a
// timeout, so callers check it before use.
template <typename T>
T *openIn(const QString &title)
{
    T *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            AppModalRoute *route = test::openDialogRoute(title);
            found = route ? route->findChild<T *>() : nullptr;
            return found != nullptr;
        },
        kWait);
    return found;
}

// Taps a row of the open sheet menu.
bool tapSheetRow(const QString &title)
{
    // The sheet is recognised by the menu inside it, not by a title. The row's action is called
    // directly, without a mouse event, and from inside the wait condition; returning true straight
    // afterwards ends the wait, so the action runs once.
    return QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *route = qobject_cast<AppModalRoute *>(widget);
                // A sheet that is on its way out can still be a top-level widget. Skipping it
                // keeps a tap from going to the previous menu when a new one is about to open.
                if (!route || !route->isVisible() || route->isClosing()) {
                    continue;
                }
                if (auto *menu = route->findChild<AppSheetMenu *>()) {
                    for (AppSheetMenuRow *row : menu->rows()) {
                        if (row->item().title == title) {
                            row->item().onTap();
                            return true;
                        }
                    }
                }
            }
            return false;
        },
        kWait);
}

// Counterpart of openIn for pages of the main window: waits until a T is shown below `view` and
// returns it, or null after a timeout. When a page of the same type may already be on screen,
// callers must also check which course it shows.
template <typename T>
T *shown(QWidget &view)
{
    T *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            found = vardek::test::firstShown<T>(view);
            return found != nullptr;
        },
        kWait);
    return found;
}

} // namespace

// Both test functions get a newly built service, container and app from init(), so neither depends
// on what the other changed in the demo data. Within one function the steps build on each other
// and cannot be reordered freely. Expectations are read from three places: the widgets, the snack
// bar and the state held by the service.
class CourseAuthoringWalkthrough : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakePlatformServices> platform_;
    std::unique_ptr<test::FakeProviderService> service_;
    // Built on *service_, so it has to go before the service does.
    std::unique_ptr<test::FakeChatService> chat_;
    std::unique_ptr<state::Container> container_;
    // Built on *container_, so cleanup() destroys the view first.
    std::unique_ptr<app::VardekApp> view_;
    // The two directories belong to the test object and not to a single test function, so they
    // outlive the app and the service that init() creates anew.
    QTemporaryDir files_;
    QTemporaryDir appData_;

    // Direct access to what the service holds, bypassing the app. A check through content() or
    // catalog() therefore proves that a change reached the service, not merely that the screen
    // shows it. The module pointer is dereferenced unchecked, so the module must have been
    // installed.
    test::CourseContentModule &content() { return *service_->module<test::CourseContentModule>(); }
    test::CatalogModule &catalog() { return *service_->module<test::CatalogModule>(); }
    QString location() const { return view_->router().currentLocation().path; }
    QString snackBarText() const
    {
        // The bar of an open dialog first: it is the one in front.
        QList<QWidget *> windows;
        // Reads the bar that is up at this moment and does not wait. Callers therefore await the
        // operation first, or poll this function with QTRY_COMPARE. Visible modal routes are
        // gathered before the main window is appended, and the first window with a current bar
        // wins.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppModalRoute *>(widget) && widget->isVisible()) {
                windows.append(widget);
            }
        }
        windows.append(view_.get());
        for (QWidget *window : windows) {
            if (const AppSnackBar *bar = SnackBarHost::of(*window).current()) {
                return bar->text();
            }
        }
        // An empty text instead of a null access lets a comparison fail with a readable message
        // when no bar is up.
        return QString();
    }
    QString courseStatus(const QString &courseId) { return catalog().course(courseId).value(u"status").toString(); }
    // The ids keep the order in which the service lists the links, so comparing two of these lists
    // checks positions as well as membership.
    QStringList sectionIdsOf(const QString &courseId)
    {
        QStringList ids;
        for (const QJsonValue &link : content().courseSectionsJson(courseId)) {
            ids.append(link[u"sectionId"].toString());
        }
        return ids;
    }
    // Goes through the app's own repository, unlike sectionIdsOf. It yields the CourseSection
    // values that editSection and moveSection take, as a snapshot: after each change the list has
    // to be fetched again.
    QList<CourseSection> linksOf(const QString &courseId)
    {
        auto repository = container_->read(adminCourseStructureRepositoryProvider);
        return test::await(repository->listCourseSections(courseId));
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        // The file object is destroyed on return, which flushes and closes it, so the bytes are on
        // disk before the caller hands the path to the app.
        return path;
    }

    // Picks the account by its administrator flag, so the tests carry no login details of their
    // own. The login being finished does not mean the router has moved on yet, hence the wait for
    // the location afterwards.
    void signIn(bool administrator)
    {
        for (const demo::DemoAccount &account : demo::demoAccounts()) {
            if (account.user.isAdministrator() == administrator) {
                auto &auth = state::notifierOf(*container_, auth::authControllerProvider);
                test::await(auth.login(account.user.email, account.user.password));
            }
        }
        // Home, or the location the last session left open.
        QTRY_VERIFY_WITH_TIMEOUT(location() != QStringLiteral("/login") && location() != QStringLiteral("/splash"), kWait);
    }
    // Waiting for /login matters for a following signIn: its wait ends once the location is no
    // longer /login, which would already hold if the old page were still open.
    void signOut()
    {
        auto &auth = state::notifierOf(*container_, auth::authControllerProvider);
        test::await(auth.logout());
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/login"), kWait);
    }
    // The outline of the course once it has loaded.
    course_content::CourseOutlineScreen *openOutline(const QString &courseId)
    {
        // Pushed on top of the current page, which stays below it and can be returned to with a
        // pop.
        view_->router().push(QStringLiteral("/courses/") + courseId);
        return shownOutline(courseId);
    }
    // Only waits, for cases where something else did the navigation, such as a click on a row.
    // Because it returns a value it cannot use the QTRY macros, which leave a function with a
    // plain return, so a timeout is reported as null. Several outline screens can exist at once,
    // hence the test for visibility and course id.
    course_content::CourseOutlineScreen *shownOutline(const QString &courseId)
    {
        course_content::CourseOutlineScreen *outline = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (auto *candidate : view_->findChildren<course_content::CourseOutlineScreen *>()) {
                    // Shown, and read in this session (not an earlier value while it reloads).
                    if (candidate->isVisible() && candidate->courseId() == courseId &&
                        candidate->body()->shownState() == AsyncViewState::data &&
                        !container_->read(course_content::courseOutlineProvider(courseId)).isLoading()) {
                        outline = candidate;
                        return true;
                    }
                }
                return false;
            },
            kWait);
        return outline;
    }
    // Reads the outline held by the screen, in its display order, so it shows what the user sees
    // rather than what the service stores. The screen must be loaded, as shownOutline guarantees
    // for a non-null result.
    QStringList outlineSectionTitles(course_content::CourseOutlineScreen *outline)
    {
        QStringList titles;
        for (const course_content::OutlineSection &section : outline->outlineBody()->outline().orderedSections()) {
            titles.append(section.title);
        }
        return titles;
    }
    // Flattens the lessons of all sections into one list, section after section. It is enough to
    // tell that a lesson is there, not which section it belongs to.
    QStringList outlineLessonTitles(course_content::CourseOutlineScreen *outline)
    {
        QStringList titles;
        for (const course_content::OutlineSection &section : outline->outlineBody()->outline().orderedSections()) {
            for (const course_content::OutlineLesson &lesson : section.lessons) {
                titles.append(lesson.title);
            }
        }
        return titles;
    }

private Q_SLOTS:
    // Runs once, before the first init() builds any window, so the setting already applies to
    // every page and dialog the tests open.
    void initTestCase() { setShouldReduceMotion(true); }

    // The order counts: the demo data and the chat are installed before the service listens, and
    // the service listens before the app is built, so the first request already meets complete
    // data. A failed QVERIFY here makes Qt Test skip the test function.
    void init()
    {
        QVERIFY(files_.isValid() && appData_.isValid());
        platform_ = std::make_unique<test::FakePlatformServices>();
        service_ = std::make_unique<test::FakeProviderService>();
        demo::installDemoData(*service_);
        chat_ = std::make_unique<test::FakeChatService>(*service_);
        demo::installDemoChat(*service_, *chat_);
        QVERIFY(service_->listen());

        container_ = std::make_unique<state::Container>();
        // The overrides must be in the container before the app is constructed from it. The
        // keychain backend is a new, empty one each time, so no login is carried over from the
        // previous test function and the app settles on /login, which the last line waits for.
        test::overrideDemoClient(*container_, *service_, std::make_shared<test::MemoryKeychainBackend>(), appData_.path());
        view_ = std::make_unique<app::VardekApp>(*container_);
        view_->resize(1280, 800);
        view_->show();
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/login"), kWait);
    }

    // Qt Test also calls this after a failed test function, which may have stopped with dialogs
    // open. Those are top-level widgets, so they are closed explicitly while the view and the
    // container still exist. The rest is torn down in reverse order of creation, users before what
    // they use.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *route = qobject_cast<AppModalRoute *>(widget)) {
                route->closeWith();
            }
        }
        view_.reset();
        container_.reset();
        chat_.reset();
        service_.reset();
        platform_.reset();
    }

    void coursesTabAndTheOutlineInEditMode()
    {
        signIn(true);

        // --- the Courses tab: search, filter, sort, pages
        state::setState(*container_, shell::adminShellTabProvider, shell::AdminTab::courses);
        auto *tab = shown<AdministratorCoursesScreen>(*view_);
        QVERIFY(tab);
        // The first page holds 20 courses. Scrolling to the end further down has to load a second
        // one, which is why at least 40 are expected there.
        QTRY_COMPARE_WITH_TIMEOUT(tab->model()->rowCount(), 20, kWait);
        tab->searchField()->setFocus();
        QTest::keyClicks(tab->searchField(), QStringLiteral("Medication"));
        // The row count is checked too because all_of is true for an empty list, so a list that is
        // momentarily empty between two results would pass. The draft filter below guards against
        // the same case.
        QTRY_VERIFY_WITH_TIMEOUT(tab->model()->rowCount() > 0 &&
                                     std::all_of(tab->model()->courses().cbegin(), tab->model()->courses().cend(),
                                                 [](const AdminCourse &c) { return c.title.contains("Medication"); }),
                                 kWait);
        test::await(tab->clearFilters());
        tab->statusSegment(CourseStatus::draft)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!tab->model()->courses().isEmpty() &&
                                     std::all_of(tab->model()->courses().cbegin(), tab->model()->courses().cend(),
                                                 [](const AdminCourse &c) { return c.status == CourseStatus::draft; }),
                                 kWait);
        tab->setSort(CourseSort::title);
        QStringList titles;
        for (const AdminCourse &course : tab->model()->courses()) {
            // Lower-cased because a plain string comparison puts all capitals before small
            // letters: "Zoning" would come before "audit", although a title order that ignores
            // case has them the other way round.
            titles.append(course.title.toLower());
        }
        QVERIFY(std::is_sorted(titles.cbegin(), titles.cend()));
        test::await(tab->clearFilters());
        QTRY_COMPARE_WITH_TIMEOUT(tab->model()->rowCount(), 20, kWait);
        // Reaching the end of the list is what asks for the next page.
        tab->list()->verticalScrollBar()->setValue(tab->list()->verticalScrollBar()->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(tab->model()->courses().size() >= 40, kWait);

        // --- two drafts published, one of which the service refuses
        QCOMPARE(courseStatus("course-049"), QStringLiteral("DRAFT"));
        QCOMPARE(courseStatus("course-051"), QStringLiteral("DRAFT"));
        tab->toggleSelecting();
        tab->toggleSelected("course-049", true);
        tab->toggleSelected("course-051", true);
        // The operation stops at its confirmation dialog, so its future is kept, the dialog is
        // answered and only then is the future awaited. Awaiting it first would block on an answer
        // that no one gives. The same three steps recur below for each action that opens a dialog.
        auto publishing = tab->bulkPublish();
        QVERIFY(pressIn("Publish selected courses?", "Publish"));
        test::await(std::move(publishing));
        // The course that failed is named with the service's reason, also when the list has not
        // loaded it.
        QCOMPARE(snackBarText(), QStringLiteral("Published 1, 1 failed: \u201cWound care basics\u201d: Add at least one "
                                                "section before publishing."));
        // One refusal does not hold up the other course: 049 stays a draft while 051 is published.
        // Selection mode ends even though part of the batch failed.
        QCOMPARE(courseStatus("course-049"), QStringLiteral("DRAFT"));
        QCOMPARE(courseStatus("course-051"), QStringLiteral("PUBLISHED"));
        QVERIFY(!tab->isSelecting());

        // --- a new course
        tab->newCourseButton()->click();
        auto *form = openIn<AdminCourseFormScreen>("Create course");
        QVERIFY(form);
        // The surrounding spaces are deliberate: the course is looked for below as "Ward
        // handover", so the title has to be trimmed on its way to the service.
        form->titleField()->setText(QStringLiteral("  Ward handover  "));
        form->submit();
        QTRY_COMPARE_WITH_TIMEOUT(snackBarText(), QStringLiteral("Course created."), kWait);
        // The dialog has to be gone before typing goes on in the search field behind it.
        QTRY_VERIFY_WITH_TIMEOUT(!test::openDialogRoute("Create course"), kWait);
        tab->searchField()->setFocus();
        QTest::keyClicks(tab->searchField(), QStringLiteral("handover"));
        QTRY_VERIFY_WITH_TIMEOUT(tab->model()->courses().size() == 1 &&
                                     tab->model()->courses().first().title == QStringLiteral("Ward handover") &&
                                     tab->model()->courses().first().status == CourseStatus::draft,
                                 kWait);
        // Its row opens its outline: empty, not "Course not found.".
        const QString createdId = tab->model()->courses().first().id;
        // An item view takes mouse input on its viewport, and visualRect is in viewport
        // coordinates. Row 0 is the new course, because the search has just narrowed the list to
        // that one entry.
        QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {},
                          tab->list()->visualRect(tab->model()->index(0, 0)).center());
        course_content::CourseOutlineScreen *createdOutline = shownOutline(createdId);
        QVERIFY(createdOutline);
        QVERIFY(outlineSectionTitles(createdOutline).isEmpty());
        view_->router().pop();
        QTRY_VERIFY_WITH_TIMEOUT(tab->isVisible(), kWait);

        // --- the outline of the student's first course, in edit mode
        state::setState(*container_, adminContentEditModeProvider, true);
        course_content::CourseOutlineScreen *outline = openOutline("course-001");
        QVERIFY(outline);
        // Baseline for the comparison after the library sections are added: they must follow the
        // existing sections, whose order must not change.
        const QStringList before = sectionIdsOf("course-001");

        // Two shared sections reused from the library, found by a search.
        auto adding = course_content::addSection(outline, *container_, "course-001");
        QVERIFY(tapSheetRow("Reuse from library"));
        auto *picker = openIn<LibraryPicker>("Reuse section from library");
        QVERIFY(picker);
        picker->searchField()->setFocus();
        QTest::keyClicks(picker->searchField(), QStringLiteral("Workplace essentials"));
        // The search has to settle on three matches before any is toggled. Only two of them are
        // picked, so the button must count the selection, not the matches.
        QTRY_COMPARE_WITH_TIMEOUT(picker->rows().size(), 3, kWait);
        picker->toggle("section-shared-fire");
        picker->toggle("section-shared-incidents");
        QCOMPARE(picker->addButton()->label(), QStringLiteral("Add 2"));
        picker->addButton()->click();
        test::await(std::move(adding));
        QCOMPARE(snackBarText(), QStringLiteral("Attached 2 sections."));
        QCOMPARE(sectionIdsOf("course-001"), before + QStringList({"section-shared-fire", "section-shared-incidents"}));

        // The fire section edited as a copy for this course only.
        QList<CourseSection> links = linksOf("course-001");
        // Captures `links` by reference, so it searches whatever list was fetched last; `links`
        // must be reassigned after a change before this can show it. It returns a copy, which
        // stays usable after that. The section must be in the list, as the result of find_if is
        // dereferenced unchecked.
        const auto linkTo = [&links](const QString &sectionId) {
            return *std::find_if(links.cbegin(), links.cend(), [&](const CourseSection &l) { return l.section.id == sectionId; });
        };
        const CourseSection fire = linkTo("section-shared-fire");
        // Precondition for the next step: the strategy picker, with its choice to edit a copy, is
        // expected in the form of this shared section.
        QVERIFY(fire.section.isShared());
        auto editing = course_content::editSection(outline, *container_, "course-001", fire);
        auto *sectionForm = openIn<SectionFormDialog>("Edit section");
        QVERIFY(sectionForm && sectionForm->strategyPicker() && sectionForm->strategyPicker()->isVisibleTo(sectionForm));
        sectionForm->titleField()->setText(QStringLiteral("Fire safety on our wards"));
        sectionForm->strategyPicker()->copyButton()->click();
        sectionForm->saveButton()->click();
        test::await(std::move(editing));
        QCOMPARE(snackBarText(), QStringLiteral("Section updated."));
        // The link is looked up by its own id and not by the section's: saving as a copy gives the
        // link a different section, while the link itself stays the same.
        links = linksOf("course-001");
        const CourseSection copied =
            *std::find_if(links.cbegin(), links.cend(), [&](const CourseSection &l) { return l.id == fire.id; });
        QVERIFY(copied.section.id != "section-shared-fire");
        QCOMPARE(copied.section.title, QStringLiteral("Fire safety on our wards"));
        // Where the second course uses the shared section, its title must be the old one, since
        // only a copy was edited.
        for (const CourseSection &other : linksOf("course-002")) {
            if (other.section.id == "section-shared-fire") {
                QCOMPARE(other.section.title, QStringLiteral("Workplace essentials: fire safety"));
            }
        }

        // An earlier version of the incident section restored, then saved for every course.
        const CourseSection incidents = linkTo("section-shared-incidents");
        editing = course_content::editSection(outline, *container_, "course-001", incidents);
        sectionForm = openIn<SectionFormDialog>("Edit section");
        QVERIFY(sectionForm);
        // History opens above the section form, and its "Restore" leads to a confirmation that
        // also has a "Restore" button. pressIn tells them apart by dialog title. Once the future
        // ends, the form shows the restored title, and the form is then saved as usual.
        auto history = sectionForm->openHistory();
        QVERIFY(pressIn("History", "Restore"));
        QVERIFY(pressIn("Restore this version?", "Restore"));
        test::await(std::move(history));
        QCOMPARE(sectionForm->titleField()->text(), QStringLiteral("Reporting incidents"));
        sectionForm->saveButton()->click();
        test::await(std::move(editing));
        QCOMPARE(linkTo("section-shared-incidents").id, incidents.id);
        // Fetched again so that the next linkTo call sees the saved title instead of the earlier
        // snapshot.
        links = linksOf("course-001");
        QCOMPARE(linkTo("section-shared-incidents").section.title, QStringLiteral("Reporting incidents"));

        // The last section moved up one place.
        const int last = int(links.size()) - 1;
        test::await(course_content::moveSection(outline, *container_, "course-001", links, last, -1));
        QCOMPARE(sectionIdsOf("course-001").at(last - 1), QStringLiteral("section-shared-incidents"));

        // The first card recoloured from its menu on the outline.
        QTRY_VERIFY_WITH_TIMEOUT(!outline->outlineBody()->outline().modules.isEmpty(), kWait);
        // Taken by value, because saving the card can replace the outline this reference would
        // point into.
        const course_content::OutlineModule card = outline->outlineBody()->outline().modules.first();
        // The new colour has to differ from the present one, or the check would pass without a
        // save: a gold card becomes teal, any other becomes gold.
        const QString newColour = card.backgroundColorKey == QStringLiteral("gold") ? "teal" : "gold";
        // The list's signal is emitted directly, which stands for the choice in the card's menu.
        Q_EMIT outline->outlineBody()->moduleList()->editCardRequested(card, 0);
        auto *cardDialog = openIn<EditModuleCardDialog>("Edit card");
        QVERIFY(cardDialog);
        cardDialog->backgroundPicker()->choose(newColour);
        cardDialog->saveButton()->click();
        // The save was started by a click and leaves no future to await, so the service is polled
        // until it holds the new colour.
        QTRY_COMPARE_WITH_TIMEOUT(content().module(card.id)->backgroundColorKey, std::optional<QString>(newColour), kWait);

        // --- the student's outline
        signOut();
        signIn(false);
        course_content::CourseOutlineScreen *studentOutline = openOutline("course-001");
        QVERIFY(studentOutline);
        QTRY_VERIFY_WITH_TIMEOUT(outlineSectionTitles(studentOutline).contains("Fire safety on our wards"), kWait);
        const QStringList shownTitles = outlineSectionTitles(studentOutline);
        QCOMPARE(shownTitles.mid(shownTitles.size() - 2),
                 (QStringList{"Reporting incidents", "Fire safety on our wards"}));
        QCOMPARE(studentOutline->outlineBody()->outline().modules.first().backgroundColorKey, std::optional<QString>(newColour));
    }

    void theCourseBuilderAndTheEnrolmentEmail()
    {
        const QString cover = files_.filePath("cover.png");
        {
            // One flat colour in a lossless format: however the cover is scaled or cropped, a
            // pixel inside it keeps exactly this value, which the last check on the Courses tab
            // compares.
            QImage image(600, 400, QImage::Format_RGB32);
            image.fill(QColor(0x2f, 0x6f, 0xb0));
            QVERIFY(image.save(cover));
        }
        const QString pdf = writeFile("ward-rounds.pdf", test::makeDemoPdf(test::DemoPdfRecipe{"Ward rounds", 3, 8, 0}));
        // Starts with a UTF-8 byte order mark and has a head and a body tag with an attribute.
        // None of these may reach the lesson: only the markup inside the body is expected in the
        // editor.
        const QString html = writeFile("hand-hygiene.html", "\xef\xbb\xbf<html><head><title>Hygiene</title></head>"
                                                            "<body class=\"page\"><h2>Hand hygiene</h2><p>Five moments.</p></body></html>");
        signIn(true);

        // --- "Manage course" on the outline opens the builder
        course_content::CourseOutlineScreen *outline = openOutline("course-001");
        QVERIFY(outline && outline->adminActions());
        outline->adminActions()->manageButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(location(), QStringLiteral("/admin/courses/course-001"), kWait);
        auto *screen = shown<AdminCourseDetailScreen>(*view_);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->body() && !screen->body()->sectionCards().isEmpty(), kWait);
        // This pointer, and the section card taken from it below, are used until the router goes
        // to /home. The checks therefore rely on the builder keeping these widgets when its data
        // reloads.
        AdminCourseDetailBody *body = screen->body();

        // A cover.
        platform_->filePicker->answerFiles({cover});
        auto uploading = body->uploadCover();
        QVERIFY(pressIn("Cover preview", "Upload cover"));
        test::await(std::move(uploading));
        QCOMPARE(snackBarText(), QStringLiteral("Cover image updated."));
        QVERIFY(!body->course().coverImageUrl.value_or(QString()).isEmpty());
        QCOMPARE(service_->module<test::AdminCoursesModule>()->lastCoverFileName(), QStringLiteral("cover.png"));

        // Four new lessons in the first section.
        AdminSectionCard *card = body->sectionCards().first();
        QTRY_VERIFY_WITH_TIMEOUT(card->lessons().has_value(), kWait);
        const QString sectionId = card->courseSection().section.id;
        // New lessons are appended, so this count is also the index of the first one. With four
        // lessons before, the PDF is at 4, the text at 5, the quiz at 6 and the assignment at 7.
        const qsizetype lessonsBefore = card->lessons()->size();
        // Opens the editor, picks the type first because `fill` works on the fields of that type,
        // and submits. The form's own future is awaited before the card's, which was started first
        // but spans the whole dialog. The lambda returns nothing, as QVERIFY and QCOMPARE require.
        const auto createLesson = [&](LessonType type, const QString &title, const std::function<void(LessonEditorForm *)> &fill) {
            auto creating = card->createLesson();
            LessonEditorForm *form = openIn<LessonEditorForm>("Add lesson");
            QVERIFY(form);
            form->chooseType(type);
            form->field(LessonTextField::title)->setText(title);
            fill(form);
            test::await(form->submit());
            test::await(std::move(creating));
            QCOMPARE(snackBarText(), QStringLiteral("Lesson created."));
        };
        createLesson(LessonType::pdf, "Ward rounds handbook", [&](LessonEditorForm *form) {
            platform_->filePicker->answerFiles({pdf});
            test::await(form->pickDocument());
            QCOMPARE(form->documentBox(LessonType::pdf).status->text(), QStringLiteral("ward-rounds.pdf"));
        });
        createLesson(LessonType::text, "Hand hygiene", [&](LessonEditorForm *form) {
            platform_->filePicker->answerFiles({html});
            test::await(form->pickHtmlFile());
            QCOMPARE(form->field(LessonTextField::bodyHtml)->text(), QStringLiteral("<h2>Hand hygiene</h2><p>Five moments.</p>"));
        });
        createLesson(LessonType::quiz, "Rounds check", [&](LessonEditorForm *form) {
            form->field(LessonTextField::timeLimit)->setText("600");
            form->field(LessonTextField::maxAttempts)->setText("2");
        });
        // Computed once, relative to today, so the date is never in the past and every comparison
        // uses the same day.
        const QDate due = QDate::currentDate().addDays(10);
        createLesson(LessonType::assignment, "Plan a round", [&](LessonEditorForm *form) {
            // One call asks for the date and then for the time, so both dialogs are answered
            // before it is awaited. The time is accepted as offered, and only the date is
            // compared.
            auto picking = form->pickDueDate();
            QTRY_VERIFY_WITH_TIMEOUT(test::openDialogRoute("Select date"), kWait);
            test::openDialogRoute("Select date")->findChild<QCalendarWidget *>()->setSelectedDate(due);
            QVERIFY(pressIn("Select date", "OK"));
            QVERIFY(pressIn("Select time", "OK"));
            test::await(std::move(picking));
            QCOMPARE(form->values().dueAt->date(), due);
        });
        // value_or covers a list that is not there while the card reloads; it counts as empty and
        // the wait goes on.
        QTRY_COMPARE_WITH_TIMEOUT(card->lessons().value_or(QList<SectionLesson>()).size(), lessonsBefore + 4, kWait);
        const QList<SectionLesson> added = card->lessons()->mid(lessonsBefore);
        QCOMPARE(added.at(0).lesson.type, LessonType::pdf);
        // Looks the lesson up at the service by id, so the checks below compare stored content
        // with what was entered in the form, such as the text "600" stored as the number 600.
        const auto stored = [this](const SectionLesson &link) { return content().lesson(link.lessonId)->content; };
        QCOMPARE(stored(added.at(0)).value(u"documentObjectKey").toString(),
                 service_->module<test::DocumentsModule>()->uploads().last().objectKey);
        QCOMPARE(stored(added.at(1)).value(u"bodyHtml").toString(), QStringLiteral("<h2>Hand hygiene</h2><p>Five moments.</p>"));
        QCOMPARE(stored(added.at(2)).value(u"timeLimitSeconds").toInteger(), 600);
        // Converted to local time before the date is taken, since a stored UTC time can fall on
        // another day: 00:30 on the 11th at UTC+2 is 22:30 on the 10th in UTC.
        QCOMPARE(QDateTime::fromString(stored(added.at(3)).value(u"dueAt").toString(), Qt::ISODateWithMs).toLocalTime().date(),
                 due);

        // Their previews: the text through the copy lock, the PDF from the lesson's document.
        test::await(card->openLesson(int(lessonsBefore) + 1));
        auto *textPreview = shown<AdminHtmlPreviewScreen>(*view_);
        QVERIFY(textPreview);
        QCOMPARE(textPreview->title(), QStringLiteral("Hand hygiene"));
        // Closes the preview the way its page does, then waits until the screen is really gone, so
        // the next lesson is opened from the builder itself.
        quizzes::QuizPageRoute::of(textPreview)->maybePop();
        QTRY_VERIFY_WITH_TIMEOUT(view_->findChildren<AdminHtmlPreviewScreen *>().isEmpty(), kWait);
        test::await(card->openLesson(int(lessonsBefore)));
        auto *pdfPreview = shown<AdminPdfPreviewScreen>(*view_);
        QVERIFY(pdfPreview);
        QTRY_VERIFY_WITH_TIMEOUT(pdfPreview->source().has_value(), kWait);
        QCOMPARE(pdfPreview->source()->kind, PdfPreviewSource::Kind::lessonDocument);
        quizzes::QuizPageRoute::of(pdfPreview)->maybePop();
        QTRY_VERIFY_WITH_TIMEOUT(view_->findChildren<AdminPdfPreviewScreen *>().isEmpty(), kWait);

        // The new text lesson moved up; the last section moved up.
        test::await(card->moveLesson(int(lessonsBefore) + 1, -1));
        QTRY_COMPARE_WITH_TIMEOUT(card->lessons().value_or(QList<SectionLesson>()).value(int(lessonsBefore)).lesson.title,
                                  QStringLiteral("Hand hygiene"), kWait);
        const QStringList sectionsBefore = sectionIdsOf("course-001");
        test::await(body->moveSection(int(sectionsBefore.size()) - 1, -1));
        QCOMPARE(sectionIdsOf("course-001").at(sectionsBefore.size() - 2), sectionsBefore.last());

        // A lesson saved, then its earlier version restored.
        const SectionLesson text = card->lessons()->at(int(lessonsBefore));
        auto editing = card->editLesson(int(lessonsBefore));
        LessonEditorForm *editor = openIn<LessonEditorForm>("Edit lesson");
        QVERIFY(editor);
        editor->field(LessonTextField::title)->setText("Hand hygiene, five moments");
        test::await(editor->submit());
        test::await(std::move(editing));
        QCOMPARE(content().lesson(text.lessonId)->title, QStringLiteral("Hand hygiene, five moments"));
        // Lessons are opened by index, so the reloaded list must be there before the editor is
        // opened a second time.
        QTRY_VERIFY_WITH_TIMEOUT(card->lessons().has_value(), kWait);
        editing = card->editLesson(int(lessonsBefore));
        editor = openIn<LessonEditorForm>("Edit lesson");
        QVERIFY(editor);
        auto restoring = editor->openHistory();
        QVERIFY(pressIn("History", "Restore"));
        QVERIFY(pressIn("Restore this version?", "Restore"));
        test::await(std::move(restoring));
        QCOMPARE(snackBarText(), QStringLiteral("Lesson restored."));
        // The restore is stored at once: the service already has the old title without a save, and
        // the form does not count as changed. Cancel therefore closes it with no question to
        // answer.
        QCOMPARE(editor->field(LessonTextField::title)->text(), QStringLiteral("Hand hygiene"));
        QVERIFY(!editor->isDirty());
        QCOMPARE(content().lesson(text.lessonId)->title, QStringLiteral("Hand hygiene"));
        editor->cancelButton()->click();
        test::await(std::move(editing));

        // --- a draft published, a course with a chat archived
        view_->router().go(QStringLiteral("/home"));
        view_->router().push(QStringLiteral("/admin/courses/course-050"));
        screen = shown<AdminCourseDetailScreen>(*view_);
        QTRY_VERIFY_WITH_TIMEOUT(screen && screen->body() && screen->body()->course().id == "course-050", kWait);
        auto publishing = screen->body()->publish();
        QVERIFY(pressIn("Publish course?", "Publish"));
        test::await(std::move(publishing));
        QCOMPARE(snackBarText(), QStringLiteral("Course published."));
        QCOMPARE(courseStatus("course-050"), QStringLiteral("PUBLISHED"));
        // A header button that does not apply is absent, which shows as null.
        QVERIFY(!screen->body()->headerButton("Publish"));

        // Searched for in the data rather than fixed by id: the first course that is published and
        // has a chat group serves, and the test fails clearly if there is none.
        QString chatCourse;
        for (const QJsonValue &course : catalog().courses()) {
            if (course[u"status"].toString() == "PUBLISHED" && !course[u"murvexGroupId"].toString().isEmpty()) {
                chatCourse = course[u"id"].toString();
                break;
            }
        }
        QVERIFY(!chatCourse.isEmpty());
        view_->router().push(QStringLiteral("/admin/courses/") + chatCourse);
        // This builder is pushed over another one of the same type, so the screen is looked up
        // again on every poll until the one shown has the right course id.
        QTRY_VERIFY_WITH_TIMEOUT((screen = shown<AdminCourseDetailScreen>(*view_)) && screen->body() &&
                                     screen->body()->course().id == chatCourse,
                                 kWait);
        QVERIFY(screen->body()->headerButton("Chat"));
        auto archiving = screen->body()->archive();
        QVERIFY(pressIn("Archive course?", "Archive"));
        test::await(std::move(archiving));
        QCOMPARE(snackBarText(), QStringLiteral("Course archived."));
        QCOMPARE(courseStatus(chatCourse), QStringLiteral("ARCHIVED"));
        QVERIFY(!screen->body()->headerButton("Chat"));

        // --- the enrolment e-mail of the course: edited, saved, reset
        view_->router().push(QStringLiteral("/admin/email-templates?courseId=course-001"));
        auto *templates = shown<CourseEmailTemplatesScreen>(*view_);
        QVERIFY(templates);
        QTRY_VERIFY_WITH_TIMEOUT(templates->isLoaded(), kWait);
        QCOMPARE(templates->kind(), CourseEmailKind::enrollment);
        templates->setSubjectText(QStringLiteral("Welcome to {{courseName}} "));
        test::await(templates->save());
        QCOMPARE(snackBarText(), QStringLiteral("Enrollment email saved."));
        // The reset is offered once the course has its own saved text, and that state can follow
        // the save with a delay.
        QTRY_VERIFY_WITH_TIMEOUT(templates->showsReset(), kWait);
        auto resetting = templates->reset();
        QVERIFY(pressIn("Reset to default?", "Reset"));
        test::await(std::move(resetting));
        QCOMPARE(snackBarText(), QStringLiteral("Reverted to the default enrollment email."));
        // Compared with the service's built-in subject, so the expected text is not repeated here.
        QCOMPARE(templates->subjectText(),
                 test::AdminCoursesModule::builtInEmailTemplates().value("ENROLLMENT").first);

        // --- the Courses tab shows the uploaded cover in the course's row
        view_->router().go(QStringLiteral("/home"));
        state::setState(*container_, shell::adminShellTabProvider, shell::AdminTab::courses);
        AdministratorCoursesScreen *tab = nullptr;
        // The assignment is part of the condition, so every poll looks the tab up again until it
        // is shown and has rows.
        QTRY_VERIFY_WITH_TIMEOUT((tab = shown<AdministratorCoursesScreen>(*view_)) && tab->model()->rowCount() > 0, kWait);
        // Gives -1 while the course is not among the loaded rows, which the wait below uses. It
        // captures `tab` by value, so it has to be defined after the tab was found.
        const auto rowOf = [tab](const QString &id) {
            const QList<AdminCourse> &courses = tab->model()->courses();
            const auto found = std::find_if(courses.cbegin(), courses.cend(), [&id](const AdminCourse &c) { return c.id == id; });
            return found == courses.cend() ? -1 : int(found - courses.cbegin());
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowOf("course-001") >= 0, kWait);
        const QModelIndex row = tab->model()->index(rowOf("course-001"));
        // Only what is visible ends up in the grabbed picture, so the row has to be scrolled into
        // view first.
        tab->list()->scrollTo(row);
        // Inside the cover box (72 x 48, 14 px in from the card's edge).
        const auto coverPixel = [tab, row] {
            // With the box starting 14 px in, x = 22 lies 8 px inside its left edge, clear of the
            // border. The point is in viewport coordinates, which match the pixels of the grabbed
            // image at a device pixel ratio of 1.
            const QPoint at = tab->list()->visualRect(row).topLeft() + QPoint(22, 28);
            return tab->list()->viewport()->grab().toImage().pixelColor(at);
        };
        // The macro calls coverPixel() anew on each try, so the view is grabbed again until the
        // cover has been loaded and painted.
        QTRY_COMPARE_WITH_TIMEOUT(coverPixel(), QColor(0x2f, 0x6f, 0xb0), kWait);

        // --- the student's outline shows the new lessons
        signOut();
        signIn(false);
        course_content::CourseOutlineScreen *studentOutline = openOutline("course-001");
        QVERIFY(studentOutline);
        // Can be read without another wait, because openOutline returns only once the outline is
        // loaded for this session. Only presence is checked, not order.
        const QStringList lessons = outlineLessonTitles(studentOutline);
        for (const char *title : {"Ward rounds handbook", "Hand hygiene", "Rounds check", "Plan a round"}) {
            QVERIFY2(lessons.contains(title), qPrintable(title));
        }
    }
};

// Supplies main() for the class. The include after it brings in the meta-object code that a
// Q_OBJECT class defined in a source file needs.
VARDEK_WEB_ENGINE_TEST_MAIN(CourseAuthoringWalkthrough)
#include "tst_course_authoring_walkthrough.moc"
