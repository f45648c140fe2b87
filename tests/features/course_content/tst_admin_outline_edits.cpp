// The administrators' edit controls against the fake service, with the authoring dialogs
// scripted: the attach loops (one request at a time, stopping at the first failure, refreshing
// and naming what was and was not attached), reordering with positions from 0, creating without
// an empty description, removing only after confirmation, the menus' entries and placeholders,
// and the edit-mode switch.

#include "core/errors/snack_bar.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/navigation/side_rail_window_width.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/presentation/course_authoring_dialogs.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/presentation/widgets/admin_outline_edit_chrome.h"
#include "course_content_fixture.h"
#include "support/await.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::course_content;
using namespace vardek::admin_courses;

namespace {

// Drives the administrators' outline edit functions and menus end to end: a real container and
// window, a fake service that records requests, and dialogs that answer from fields instead of
// showing themselves. A test first fills those fields or queues service replies, then starts an
// action and picks a row or button in the route it opens. The action runs on asynchronously, so
// results are awaited through the snack bar text and the recorded requests. Reloads are proved by
// counting requests against a number taken before the action, which works because init() builds a
// fresh service for each run.
class ScriptedDialogs final : public CourseAuthoringDialogs {
public:
    // Left unset, the dialog answers std::nullopt. The value is read when the dialog finishes, so
    // it has to be set before that point, not necessarily before the dialog opens.
    std::optional<SectionFormResult> sectionForm;
    std::optional<QList<AdminSection>> sections;
    std::optional<QList<AdminLesson>> lessons;
    // Counts openings, because the editor returns nothing a test could look at.
    int lessonEditors = 0;
    // Set: the section dialog restores a revision at once and answers when the gate opens.
    std::optional<SharedPromise<void>> restoreThenWait;

    QCoro::Task<std::optional<SectionFormResult>> showSectionFormDialog(QWidget *, std::optional<CourseSection>,
                                                                       std::function<void()> onRestored) override
    {
        // The callback runs synchronously, before the first suspension, so the reload it causes is
        // already under way while the dialog still counts as open. Without a gate the dialog
        // answers at once and the callback is not called.
        if (restoreThenWait) {
            onRestored();
            co_await restoreThenWait->future();
        }
        co_return sectionForm;
    }
    QCoro::Task<> showLessonEditorDialog(QWidget *, QString, QString, std::optional<SectionLesson>) override
    {
        // Ending without a result leaves the caller unable to tell whether something was saved,
        // which is the situation creatingALessonRefreshesWhateverTheEditorDid() relies on.
        ++lessonEditors;
        co_return;
    }
    QCoro::Task<std::optional<QList<AdminSection>>> showAttachSectionDialog(QWidget *) override { co_return sections; }
    QCoro::Task<std::optional<QList<AdminLesson>>> showAttachLessonDialog(QWidget *) override { co_return lessons; }
    QCoro::Task<> showEditModuleCardDialog(QWidget *, ModuleCardEdit) override { co_return; }
};

// Finds an open modal route by scanning the top-level widgets, or gives null. A route that is
// still visible but already closing is skipped, so waiting for !openRoute() means that the dialog
// was dismissed, not that its widget is gone.
AppModalRoute *openRoute()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *route = qobject_cast<AppModalRoute *>(widget); route && route->isVisible() && !route->isClosing()) {
            return route;
        }
    }
    return nullptr;
}

// Chooses the row of the open sheet whose title is given.
void chooseSheetRow(const QString &title)
{
    // The sheet opens after the call that asks for it returns, so this polls. The Qt Test macros
    // return from the function they stand in: a failure here is recorded, but the calling test
    // goes on with its next line.
    QTRY_VERIFY(openRoute() && openRoute()->findChild<AppSheetMenu *>());
    for (AppSheetMenuRow *row : openRoute()->findChild<AppSheetMenu *>()->rows()) {
        if (row->item().title == title) {
            // Calls the row's handler directly instead of sending a mouse event, so neither layout
            // nor scroll position matters. The title must match exactly.
            row->item().onTap();
            return;
        }
    }
    QFAIL("no such sheet row");
}

// Presses the button of the open dialog whose label is given.
void pressDialogButton(const QString &label)
{
    // Waits for the route, so a test may call this straight after starting an action. The label
    // must match exactly, and the first match in the route is clicked.
    QTRY_VERIFY(openRoute());
    for (AppButton *button : openRoute()->findChildren<AppButton *>()) {
        if (button->label() == label) {
            button->click();
            return;
        }
    }
    QFAIL("no such button");
}

// Builds the value a picker would hand back. For an attach to reach real content, the id must also
// exist in the fake service, where init() adds lib-a, lib-b and lib-c.
AdminSection librarySection(const QString &id, const QString &title)
{
    return AdminSection{.id = id, .title = title};
}

} // namespace

class AdminOutlineEditsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CourseContentFixture> f_;
    // Shared with the container, which holds it under its base type; this handle keeps the
    // concrete type so that tests can go on scripting after the override is in place.
    std::shared_ptr<ScriptedDialogs> dialogs_;
    std::unique_ptr<QWidget> window_;

    state::Container &container() { return f_->container(); }
    test::FakeProviderService &service() { return f_->service(); }

    // An empty string stands for no snack bar, so the polling macros can call this before a bar
    // has appeared.
    QString snackBarText() const
    {
        const AppSnackBar *bar = SnackBarHost::of(*window_).current();
        return bar ? bar->text() : QString();
    }

    // The path is the route pattern, such as "/courses/:id/sections", not a concrete address. The
    // result of last() is dereferenced directly, so call this after a matching request is known to
    // have been made.
    QJsonObject lastBody(const QByteArray &method, const QString &path)
    {
        return QJsonDocument::fromJson(service().last(method, path)->body).object();
    }

    // Keeps the outline and the course's section links read, so their reloads can be counted.
    std::vector<state::Subscription> watchCourse()
    {
        // The caller has to keep the returned vector in a local for the length of the test, since
        // these subscriptions are what keeps both providers listened to; the callbacks themselves
        // do nothing.
        std::vector<state::Subscription> subscriptions;
        subscriptions.push_back(container().listen(courseOutlineProvider("course-1"), [](const auto *, const auto &) {}));
        subscriptions.push_back(container().listen(courseSectionsProvider("course-1"), [](const auto *, const auto &) {}));
        return subscriptions;
    }

private Q_SLOTS:
    void initTestCase() { setShouldReduceMotion(true); }

    // Qt Test runs this before each test function, and once per row for the data-driven ones, so
    // request counts start afresh and can be compared with exact numbers.
    void init()
    {
        f_ = std::make_unique<test::CourseContentFixture>();
        dialogs_ = std::make_shared<ScriptedDialogs>();
        container().overrideWithValue(courseAuthoringDialogsProvider, std::shared_ptr<CourseAuthoringDialogs>(dialogs_));
        container().overrideWithValue(routerProvider, test::CourseContentFixture::recordingRouter());
        f_->signIn(f_->app->admin());
        window_ = std::make_unique<QWidget>();
        window_->resize(900, 700);
        window_->show();
        // These sections are put in the library without being linked, so "course-1" still starts
        // with its four seeded links.
        for (const auto &[id, title] : QList<std::pair<QString, QString>>{{"lib-a", "Alpha"}, {"lib-b", "Beta"}, {"lib-c", "Gamma"}}) {
            f_->content().addSection({.id = id, .title = title});
        }
    }

    void cleanup()
    {
        // The window goes first, because its widgets may still use the container that the fixture
        // owns.
        window_.reset();
        f_.reset();
        dialogs_.reset();
    }

    // Three sections are picked and the second is refused. That must give two requests, one new
    // link, and a message that lists Gamma as not attached although it was never sent.
    void attachingStopsAtTheFirstFailureAndSaysWhatStands()
    {
        auto watched = watchCourse();
        QTRY_VERIFY(container().read(courseSectionsProvider("course-1")).isData());
        // Baseline for the refresh check further down, taken before the action starts.
        const int outlineReads = service().count("GET", "/courses/:id/outline");
        dialogs_->sections = QList<AdminSection>{librarySection("lib-a", "Alpha"), librarySection("lib-b", "Beta"),
                                                 librarySection("lib-c", "Gamma")};
        // Scripted replies are used up in order: the first POST is handled by the normal route and
        // really links Alpha, the second gets the 409.
        service().script("POST", "/courses/:id/sections", test::FakeResponse::fromRoute());
        service().script("POST", "/courses/:id/sections",
                         test::FakeProviderService::failure(409, "CONFLICT", "Already linked."));

        addSection(window_.get(), container(), "course-1");
        chooseSheetRow("Reuse from library");

        QTRY_COMPARE(service().count("POST", "/courses/:id/sections"), 2);
        QTRY_VERIFY(snackBarText().contains("Not attached"));
        QVERIFY(snackBarText().contains("Attached: \u201CAlpha\u201D."));
        QVERIFY(snackBarText().contains("Not attached: \u201CBeta\u201D, \u201CGamma\u201D."));
        // The last body carries lib-b, which shows that the loop did not go on to lib-c.
        QCOMPARE(lastBody("POST", "/courses/:id/sections"), (QJsonObject{{"sectionId", "lib-b"}}));
        // The links attached before the failure stand, so the course is read again.
        QTRY_VERIFY(service().count("GET", "/courses/:id/outline") > outlineReads);
        // Four seeded links plus Alpha make five.
        QCOMPARE(f_->content().courseSectionsJson("course-1").size(), 5);
        // An absence cannot be polled for, so the event loop gets some time in which a third POST
        // would show up before the count is checked again.
        test::processEventsFor(std::chrono::milliseconds(50));
        QCOMPARE(service().count("POST", "/courses/:id/sections"), 2);
    }

    // One attached section is named by its title, while several are only counted.
    void attachingShowsTitlesOrCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << "Attached \u201CAlpha\u201D.";
        QTest::newRow("several") << 3 << "Attached 3 sections.";
    }

    void attachingShowsTitlesOrCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, message);
        const QList<AdminSection> all{librarySection("lib-a", "Alpha"), librarySection("lib-b", "Beta"),
                                      librarySection("lib-c", "Gamma")};
        // Takes the first rows of the list: a count of 1 picks Alpha alone, 3 picks the whole
        // list. The request count at the end must equal this number, one POST per section.
        dialogs_->sections = all.mid(0, count);
        addSection(window_.get(), container(), "course-1");
        chooseSheetRow("Reuse from library");
        QTRY_COMPARE(snackBarText(), message);
        QCOMPARE(service().count("POST", "/courses/:id/sections"), count);
    }

    void attachingOneLessonNamesIt()
    {
        // The lesson has to exist in the service first, since the attach request sends just its
        // id.
        f_->content().addLesson({"lib-l", "Library lesson", "TEXT"});
        dialogs_->lessons = QList<AdminLesson>{AdminLesson{.id = "lib-l", .title = "Library lesson"}};
        addLesson(window_.get(), container(), "course-1", "s1");
        chooseSheetRow("Reuse from library");
        QTRY_COMPARE(snackBarText(), QString("Attached \u201CLibrary lesson\u201D."));
        QCOMPARE(lastBody("POST", "/sections/:id/lessons"), (QJsonObject{{"lessonId", "lib-l"}}));
    }

    void creatingALessonRefreshesWhateverTheEditorDid()
    {
        auto watched = watchCourse();
        // watchCourse() covers the course level only, so the lessons of s1 need a listener of
        // their own for their reload to be seen.
        auto lessons = container().listen(sectionLessonsProvider("s1"), [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(sectionLessonsProvider("s1")).isData());
        // Taken once the first load has delivered data, so that load cannot pass for the refresh.
        const int reads = service().count("GET", "/sections/:id/lessons");
        addLesson(window_.get(), container(), "course-1", "s1");
        chooseSheetRow("Create new lesson");
        QTRY_COMPARE(dialogs_->lessonEditors, 1);
        QTRY_VERIFY(service().count("GET", "/sections/:id/lessons") > reads);
    }

    void creatingASectionLeavesAnEmptyDescriptionOut()
    {
        dialogs_->sectionForm = SectionFormResult{.title = "Revision", .description = QString(), .badgeColorKey = "teal"};
        addSection(window_.get(), container(), "course-1");
        chooseSheetRow("Create new section");
        QTRY_COMPARE(snackBarText(), QString("Section added."));
        // The whole object is compared, so a "description" key would fail the test even with an
        // empty value.
        QCOMPARE(lastBody("POST", "/courses/:id/sections"), (QJsonObject{{"title", "Revision"}, {"badgeColorKey", "teal"}}));
    }

    // Dismissing the sheet ends the action without a choice. The pause after the route has closed
    // leaves time for a stray request to appear.
    void dismissingTheSheetSendsNothing()
    {
        addSection(window_.get(), container(), "course-1");
        QTRY_VERIFY(openRoute());
        openRoute()->dismiss();
        QTRY_VERIFY(!openRoute());
        test::processEventsFor(std::chrono::milliseconds(50));
        QCOMPARE(service().count("POST", "/courses/:id/sections"), 0);
    }

    void movingTheThirdOfFiveUpSendsEveryLink()
    {
        // A fifth link makes the third one a true middle element, with neighbours on both sides
        // that must keep their places.
        f_->content().linkSection("course-1", "lib-a");
        auto watched = watchCourse();
        QTRY_VERIFY(container().read(courseSectionsProvider("course-1")).isData());
        const QList<CourseSection> links = *container().read(courseSectionsProvider("course-1")).valueOrNull();
        QCOMPARE(links.size(), 5);
        // Index 2 moves by -1. The index refers to the list passed in, so the list must be the
        // course's full set of links in order.
        test::await(moveSection(window_.get(), container(), "course-1", links, 2, -1));
        QJsonArray positions = lastBody("PATCH", "/courses/:id/sections/reorder").value("positions").toArray();
        QCOMPARE(positions.size(), 5);
        // The moved link at position 1, every link of the course numbered from 0.
        const QList<QString> order{links[0].id, links[2].id, links[1].id, links[3].id, links[4].id};
        for (int i = 0; i < positions.size(); ++i) {
            QCOMPARE(positions[i].toObject(), (QJsonObject{{"courseSectionId", order[i]}, {"position", i}}));
        }
    }

    void movingPastTheEndSendsNothing()
    {
        // With a single link, index 0 is both first and last, so +1 and -1 both leave the list and
        // the move must end before a request is made.
        const QList<SectionLesson> one{SectionLesson{.id = "x", .lessonId = "l1"}};
        test::await(moveLesson(window_.get(), container(), "course-1", "s1", one, 0, +1));
        test::await(moveLesson(window_.get(), container(), "course-1", "s1", one, 0, -1));
        QCOMPARE(service().count("PATCH", "/sections/:id/lessons/reorder"), 0);
    }

    void aFailedMoveShowsTheErrorAndRefreshesNothing()
    {
        auto watched = watchCourse();
        QTRY_VERIFY(container().read(courseSectionsProvider("course-1")).isData());
        const QList<CourseSection> links = *container().read(courseSectionsProvider("course-1")).valueOrNull();
        // The count has to stay exactly here: a failed reorder changed nothing on the server, so
        // nothing is read again.
        const int reads = service().count("GET", "/courses/:id/sections");
        service().script("PATCH", "/courses/:id/sections/reorder", test::FakeProviderService::validationError("Invalid positions."));
        test::await(moveSection(window_.get(), container(), "course-1", links, 1, -1));
        QTRY_VERIFY(!snackBarText().isEmpty());
        test::processEventsFor(std::chrono::milliseconds(50));
        QCOMPARE(service().count("GET", "/courses/:id/sections"), reads);
    }

    void removingNeedsConfirmation()
    {
        auto watched = watchCourse();
        QTRY_VERIFY(container().read(courseSectionsProvider("course-1")).isData());
        // Copied out of the provider's value, because the same link is used for both attempts
        // below. It is the link to s1, "Bones".
        const CourseSection link = container().read(courseSectionsProvider("course-1")).valueOrNull()->first();

        detachSection(window_.get(), container(), "course-1", link);
        QTRY_VERIFY(openRoute());
        const QStringList texts = [] {
            QStringList all;
            // The wording may be spread over several labels, so their texts are gathered and
            // searched as one string.
            for (QLabel *label : openRoute()->findChildren<QLabel *>()) {
                all << label->text();
            }
            return all;
        }();
        QVERIFY(texts.join('\n').contains("Remove section?"));
        QVERIFY(texts.join('\n').contains("Bones"));
        QVERIFY(texts.join('\n').contains("from this course. The section itself is not deleted"));
        pressDialogButton("Cancel");
        QTRY_VERIFY(!openRoute());
        test::processEventsFor(std::chrono::milliseconds(50));
        QCOMPARE(service().count("DELETE", "/courses/:id/sections/:linkId"), 0);

        // The same link is tried again, this time confirmed: one DELETE goes out and the four
        // seeded links become three.
        detachSection(window_.get(), container(), "course-1", link);
        pressDialogButton("Remove");
        QTRY_COMPARE(snackBarText(), QString("Section removed."));
        QCOMPARE(service().count("DELETE", "/courses/:id/sections/:linkId"), 1);
        QCOMPARE(f_->content().courseSectionsJson("course-1").size(), 3);
    }

    // Move up is missing at position 0 and move down at position count - 1, so a lone entry keeps
    // just edit and detach. The order of the list matters too.
    void menuEntries_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("actions");
        const int edit = int(OutlineEditAction::edit), up = int(OutlineEditAction::moveUp),
                  down = int(OutlineEditAction::moveDown), detach = int(OutlineEditAction::detach);
        QTest::newRow("first") << 0 << 3 << QList<int>{edit, down, detach};
        QTest::newRow("middle") << 1 << 3 << QList<int>{edit, up, down, detach};
        QTest::newRow("last") << 2 << 3 << QList<int>{edit, up, detach};
        QTest::newRow("only") << 0 << 1 << QList<int>{edit, detach};
    }

    void menuEntries()
    {
        QFETCH(int, position);
        QFETCH(int, count);
        QFETCH(QList<int>, actions);
        QList<int> shown;
        for (OutlineEditAction action : outlineEditActions(position, count)) {
            shown << int(action);
        }
        QCOMPARE(shown, actions);
    }

    // Restoring a revision inside the dialog reloads the outline and the course's links, which
    // rebuilds the menu that opened the dialog; Save still sends the change and says so.
    void savingAfterARestoreInsideTheDialogStillSaves()
    {
        auto watched = watchCourse();
        OutlineSectionEditMenu menu(container(), "course-1", OutlineSection{.id = "s2", .title = "Joints"}, window_.get());
        menu.show();
        QTRY_VERIFY(menu.overflow());
        // A QPointer turns null when its widget is deleted, which is how the test sees that the
        // reload really replaced the button while its edit action was still waiting on the dialog.
        const QPointer<AdminSectionOverflow> opener = menu.overflow();
        dialogs_->restoreThenWait = SharedPromise<void>();
        dialogs_->sectionForm = SectionFormResult{.title = "Joints, revised"};
        opener->run(OutlineEditAction::edit);
        QTRY_VERIFY(!opener); // the restore's reload replaced the menu's button
        QTRY_VERIFY(menu.overflow());
        // Opens the gate only after the replacement button exists, so the saving part of the
        // action runs when the widget that started it is already gone.
        dialogs_->restoreThenWait->trySetValue();
        QTRY_COMPARE(service().count("PATCH", "/courses/:id/sections/:linkId"), 1);
        QCOMPARE(lastBody("PATCH", "/courses/:id/sections/:linkId").value("title").toString(), QString("Joints, revised"));
        QTRY_COMPARE(snackBarText(), QString("Section updated."));
    }

    void sectionMenuWaitsForTheCoursesLinks()
    {
        // The delay holds the links back long enough for the waiting state to be checked before
        // the data arrives.
        service().script("GET", "/courses/:id/sections", test::FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(200)));
        const OutlineSection linked{.id = "s2", .title = "Joints"};
        const OutlineSection stranger{.id = "elsewhere", .title = "Not linked"};
        OutlineSectionEditMenu menu(container(), "course-1", linked, window_.get());
        OutlineSectionEditMenu other(container(), "course-1", stranger, window_.get());
        QVERIFY(!menu.overflow());
        // While the links are loading, the menu keeps a 32 by 32 place without a button.
        QCOMPARE(menu.size(), QSize(32, 32));
        QTRY_VERIFY(menu.overflow());
        // s2 is the second of four links, so it can move both ways and the full set of actions is
        // offered.
        QCOMPARE(menu.overflow()->actions(),
                 (QList<OutlineEditAction>{OutlineEditAction::edit, OutlineEditAction::moveUp, OutlineEditAction::moveDown,
                                           OutlineEditAction::detach}));
        // Checked after the first menu has its button, when the course's links have arrived: this
        // section is missing from them, so its menu stays without one.
        QVERIFY(!other.overflow());
    }

    void editModeSwitch()
    {
        AdminEditModeSwitch modeSwitch(container(), window_.get());
        modeSwitch.show();
        QTRY_VERIFY(modeSwitch.isVisible());
        QCOMPARE(modeSwitch.toggle()->objectName(), QString("admin-edit-mode-switch"));
        QCOMPARE(modeSwitch.toggle()->toolTip(), QString("Edit mode"));
        modeSwitch.toggle()->click();
        QVERIFY(container().read(adminContentEditModeProvider));
        QCOMPARE(modeSwitch.toggle()->toolTip(), QString("Exit edit mode"));
        QVERIFY(container().read(adminEditModeShownProvider));
        QVERIFY(modeSwitch.label()->isVisible());
        // At a width of 390 the label is hidden. The override changes the width the widgets are
        // told, without resizing the window.
        setWindowWidthOverride(window_.get(), 390);
        QVERIFY(!modeSwitch.label()->isVisible());
    }

    void studentsSeeNoSwitchAndNoEditMode()
    {
        // The window is dropped before its fixture is replaced, the same order as in cleanup().
        // The new fixture's container has none of the overrides from init(), which this test does
        // not need.
        window_.reset();
        f_ = std::make_unique<test::CourseContentFixture>();
        f_->signIn(f_->app->student());
        window_ = std::make_unique<QWidget>();
        AdminEditModeSwitch modeSwitch(container(), window_.get());
        // Sets the flag directly, since a student has no switch to press. The shown state must
        // stay false all the same, so it depends on more than this flag.
        state::setState(container(), adminContentEditModeProvider, true);
        QCOMPARE(modeSwitch.size(), QSize(0, 0));
        QVERIFY(!container().read(adminEditModeShownProvider));
    }
};

// The test class is declared in a .cpp file, so the generated moc code has to be included here,
// after the class.
QTEST_MAIN(AdminOutlineEditsTest)
#include "tst_admin_outline_edits.moc"
