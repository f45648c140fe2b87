// The course builder against the fake service: its texts and menus per course status, the
// section card's number, sublines and move controls at 399 and 400 px, the header buttons (Chat
// only with an open chat), the 839/840 px arrangement, publish (busy, header from the answer, the
// course record read again), a failed publish, delete, the cover flow, section moves and detach
// by link id, and library attaches that stop at the first failure.

#include "core/errors/snack_bar.h"
#include "core/router/router.h"
#include "core/router/router_provider.h"
#include "core/widgets/menus/sheet_menu.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/feedback/progress_ring.h"
#include "core/widgets/menus/menu_button.h"
#include "core/widgets/panels/panel_illustration.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/domain/course_builder_rules.h"
#include "features/administration/courses/presentation/admin_course_detail_screen.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/administration/courses/presentation/admin_section_card.h"
#include "features/administration/courses/presentation/lesson_preview_pages.h"
#include "features/administration/courses/presentation/section_form_dialog.h"
#include "features/administration/shared/presentation/admin_text_field.h"
#include "features/auth/domain/auth_state.h"
#include "features/course_content/application/course_content_providers.h"
#include "support/admin_courses_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/fake_file_picker.h"
#include "support/fake_platform_services.h"
#include "support/test_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_courses;
using namespace std::chrono_literals;

namespace {

// Waits for the dialog's button and presses it.
void pressInDialog(const QString &label)
{
    // The dialog opens some time after the call that asks for it, so the button is polled for. The
    // tests therefore start publish() or remove() without awaiting it: awaiting first would block
    // before anyone could press the button.
    AppButton *button = nullptr;
    QTRY_VERIFY((button = test::dialogButton(label)));
    button->click();
}

// Records which page a lesson row opened, with what.
class RecordingPages final : public LessonPreviewPages, public grading::GradingPages {
public:
    // One entry for each opened page, its kind first and the arguments after it, joined by "|". An
    // empty list means that nothing was opened, which some rows expect.
    QStringList opened;
    void openDocumentPreview(QWidget *, const QString &courseId, const QString &lessonId, const QString &title) override
    {
        // The document preview also receives the course id; the other pages get by with the lesson
        // id or the content itself.
        opened.append(QStringList{"document", courseId, lessonId, title}.join('|'));
    }
    void openVideoPreview(QWidget *, const QString &playerUrl, const QString &title) override
    {
        opened.append(QStringList{"video", playerUrl, title}.join('|'));
    }
    void openHtmlPreview(QWidget *, const QString &html, const QString &title) override
    {
        opened.append(QStringList{"text", html, title}.join('|'));
    }
    void openQuizQuestions(QWidget *, const QString &lessonId, const QString &title) override
    {
        opened.append(QStringList{"questions", lessonId, title}.join('|'));
    }
    void openQuizAttempts(QWidget *, const QString &lessonId, const QString &title) override
    {
        opened.append(QStringList{"attempts", lessonId, title}.join('|'));
    }
    void openAssignmentSubmissions(QWidget *, const QString &lessonId, const QString &title) override
    {
        opened.append(QStringList{"submissions", lessonId, title}.join('|'));
    }
};

} // namespace

// Puts real widgets on a shown window, with the fake service, a real router and fake platform
// services beneath them. Most tests seed a course, open the builder, trigger an action and compare
// three things: the request sent, the snack bar and the state of the widgets.
class CourseBuilderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakePlatformServices> platform_;
    std::unique_ptr<test::TestApp> app_;
    std::unique_ptr<QWidget> window_;
    // Shared because the container receives the same router as an override, while the tests look
    // at its page stack.
    std::shared_ptr<Router> router_;

    state::Container &container() { return *app_->container; }
    test::CatalogModule &catalog() { return *app_->service.module<test::CatalogModule>(); }
    test::AdminCoursesModule &adminCourses() { return *app_->service.module<test::AdminCoursesModule>(); }
    test::CourseContentModule &content() { return app_->courseContent(); }
    // Reads the snack bar of the test window. Without one it gives an empty string, so a row that
    // expects no notice simply compares with "".
    QString snackBarText() const
    {
        const AppSnackBar *bar = SnackBarHost::of(*window_).current();
        return bar ? bar->text() : QString();
    }

    // "course-1" with sections A, B, C; lessons in A.
    void seedCourse(const QString &status = "DRAFT", const QJsonValue &chatGroup = QJsonValue::Null)
    {
        // Starts from the catalogue's standard course and overwrites just the status and the chat
        // group. By default the group is JSON null, which means a course without a chat.
        QJsonObject course = test::CatalogModule::courseJson("course-1", "Wound care");
        course.insert("status", status);
        course.insert("murvexGroupId", chatGroup);
        catalog().addCourse(course);
        for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            content().addSection({.id = id, .title = "Section " + id});
            content().linkSection("course-1", id);
        }
        for (const QString &id : {QStringLiteral("l1"), QStringLiteral("l2"), QStringLiteral("l3")}) {
            content().addLesson({.id = id, .title = "Lesson " + id});
        }
        // Of the three lessons only "l1" is linked. "l2" and "l3" stay in the library, free to be
        // attached by a test.
        content().linkLesson("A", "l1");
    }

    AdminCourseDetailBody *openBuilder(int width = 1280)
    {
        // The window is the parent and so owns the screen; resetting the window in cleanup()
        // deletes it.
        auto *screen = new AdminCourseDetailScreen(container(), "course-1", window_.get());
        screen->resize(width, 800);
        screen->show();
        (void)QTest::qWaitFor([screen] { return screen->body() && screen->body()->sectionCards().size() == 3; }, 5000);
        // The wait above ends when the three cards of seedCourse() are there, or after five
        // seconds. Its result is not used, so the body may be null here and callers check it. A
        // course with another number of sections needs a wait of its own.
        return screen->body();
    }

    // The labels in the order of the header, so a comparison covers both which buttons there are
    // and how they are arranged.
    QStringList buttonLabels(const AdminCourseDetailBody *body) const
    {
        QStringList labels;
        for (AppButton *button : body->headerButtons()) {
            labels.append(button->label());
        }
        return labels;
    }

private Q_SLOTS:
    // Without motion, widgets reach their final state at once and can be checked directly. The one
    // test that needs an animation switches it on and must switch it off again, because this runs
    // once for the whole class.
    void initTestCase() { setShouldReduceMotion(true); }
    void init()
    {
        // The platform fakes come first and are released last, so they are in place for as long as
        // the app and the widgets exist.
        platform_ = std::make_unique<test::FakePlatformServices>();
        app_ = std::make_unique<test::TestApp>();
        // Empty widgets will do as pages: the tests count the router's pages and show the builder
        // in their own window.
        auto page = [](const RouteMatch &) { return new QWidget; };
        router_ = std::make_shared<Router>(QList<RouteDefinition>{{.path = "/home", .build = page},
                                                                  {.path = "/admin/courses/:courseId", .build = page},
                                                                  {.path = "/courses/:courseId/chat", .build = page}},
                                           "/home", [](const RouteLocation &) { return std::optional<QString>(); });
        router_->start();
        // Pushed on top of "/home", so the stack holds two pages and a closed course page can be
        // seen as a drop to one.
        router_->push("/admin/courses/course-1");
        // Overridden before a screen is built, so the builder finds this router when it reads the
        // provider.
        container().overrideWithValue(routerProvider, router_);
        app_->storeSession(app_->admin());
        app_->authState();
        window_ = std::make_unique<QWidget>();
        window_->resize(1280, 800);
        window_->show();
    }
    void cleanup()
    {
        // The window goes first because its widgets hold a reference to the app's container. The
        // app follows, then the router that its container was given, and the platform fakes last.
        window_.reset();
        app_.reset();
        router_.reset();
        platform_.reset();
    }

    // --- texts and menus

    void sectionTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("usage");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("subline");
        // The index counts from 0 and the label from 1, with at least two digits: 0 gives "01", 11
        // gives "12", and 99 gives "100" without being cut.
        QTest::newRow("first, alone, no description") << 0 << qint64(1) << "" << "SECTION 01" << "";
        QTest::newRow("twelfth, blank description") << 11 << qint64(1) << "   " << "SECTION 12" << "";
        QTest::newRow("hundredth, described") << 99 << qint64(1) << "Basics" << "SECTION 100" << "Basics";
        QTest::newRow("shared by three") << 2 << qint64(3) << "" << "SECTION 03" << "Shared across 3 courses";
        // The description is checked for blanks but shown untrimmed. Joining "Shared across 3
        // courses" and " Basics" with " · " therefore leaves two blanks after the dot.
        QTest::newRow("shared and described") << 2 << qint64(3) << " Basics" << "SECTION 03"
                                              << "Shared across 3 courses ·  Basics";
    }
    void sectionTexts()
    {
        QFETCH(int, index);
        QFETCH(qint64, usage);
        QFETCH(QString, description);
        QFETCH(QString, number);
        QFETCH(QString, subline);
        AdminSection section{.id = "s", .title = "S", .usageCount = usage};
        // An empty text in the row leaves the description unset, while the row of three blanks
        // sets it. Both the missing and the blank description must give no subline.
        if (!description.isEmpty()) {
            section.description = description;
        }
        QCOMPARE(sectionNumberLabel(index), number);
        QCOMPARE(sectionSubline(section), subline);
    }

    void menusFollowTheStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<bool>("publishButton");
        // The status travels as an int and is cast back in the test. A draft offers both changes
        // of status; a published course has no "Publish" and an archived one no "Archive". The
        // separate publish button has to agree with the menu.
        QTest::newRow("draft") << int(CourseStatus::draft)
                               << QStringList{"Edit details", "Publish", "Archive", "Delete course"} << true;
        QTest::newRow("published") << int(CourseStatus::published) << QStringList{"Edit details", "Archive", "Delete course"}
                                   << false;
        QTest::newRow("archived") << int(CourseStatus::archived) << QStringList{"Edit details", "Publish", "Delete course"}
                                  << true;
    }
    void menusFollowTheStatus()
    {
        QFETCH(int, status);
        QFETCH(QStringList, menu);
        QFETCH(bool, publishButton);
        QStringList labels;
        for (CourseAction action : courseMenuActions(CourseStatus::Value(status))) {
            labels.append(courseActionLabel(action));
        }
        QCOMPARE(labels, menu);
        QCOMPARE(showsPublishButton(CourseStatus::Value(status)), publishButton);
    }

    void metaLine_data()
    {
        QTest::addColumn<int>("count"); // -1: none
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("meta");
        QTest::newRow("one") << 1 << "" << "1 section";
        QTest::newRow("none yet") << 0 << "" << "0 sections";
        // The level and language are joined to the count by dots. In the other rows neither is
        // set, and no dot may be left hanging after the count.
        QTest::newRow("twelve, with level") << 12 << "Beginner" << "12 sections · Beginner · English";
        // A count that is not known yet must not look like 0, so it is passed as nullopt and shown
        // as an ellipsis with the plural.
        QTest::newRow("while loading") << -1 << "" << "… sections";
    }
    void metaLine()
    {
        QFETCH(int, count);
        QFETCH(QString, level);
        QFETCH(QString, meta);
        AdminCourse course;
        if (!level.isEmpty()) {
            course.level = level;
            course.language = QStringLiteral("English");
        }
        // The address is present but null. Such a course must count as having no cover, so testing
        // the optional alone would not be enough.
        course.coverImageUrl = QString();
        QCOMPARE(courseMetaLine(count < 0 ? std::nullopt : std::optional<qsizetype>(count), course), meta);
        QVERIFY(!courseHasCover(course));
        QCOMPARE(coverCaption(false), QStringLiteral("3:2 cover · tap to upload"));
    }

    void lessonMenus_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QStringList>("labels");
        // With room for arrow buttons on the row, the moves are missing from the menu; the narrow
        // row has them there. Questions belong to quizzes, grading to quizzes and assignments, and
        // a video has neither.
        QTest::newRow("quiz, wide") << int(LessonType::quiz) << true << QStringList{"Edit", "Questions", "Grading", "Remove"};
        QTest::newRow("assignment, narrow") << int(LessonType::assignment) << false
                                            << QStringList{"Edit", "Move up", "Move down", "Grading", "Remove"};
        QTest::newRow("video, wide") << int(LessonType::video) << true << QStringList{"Edit", "Remove"};
    }
    void lessonMenus()
    {
        QFETCH(int, type);
        QFETCH(bool, wide);
        QFETCH(QStringList, labels);
        QStringList shown;
        // The last two arguments mark the lesson as first and last at once. In a narrow menu the
        // moves are still listed then, but disabled, so the menu keeps its shape.
        for (const RowMenuEntry &entry : lessonMenuEntries(LessonType::Value(type), wide, true, true)) {
            shown.append(entry.label);
            if (entry.action == RowAction::moveUp || entry.action == RowAction::moveDown) {
                QVERIFY(!entry.enabled); // the only lesson: both ends
            }
        }
        QCOMPARE(shown, labels);
    }

    // --- the section card

    void sectionCardMovesInTheMenuUnder400_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("399") << 399 << QStringList{"Edit section", "Move up", "Move down", "Remove section"};
        QTest::newRow("400") << 400 << QStringList{"Edit section", "Remove section"};
    }
    void sectionCardMovesInTheMenuUnder400()
    {
        QFETCH(int, width);
        QFETCH(QStringList, menu);
        seedCourse();
        // The link's id "k1" differs from the section's id "A" on purpose, as the two are not
        // interchangeable. The card stands first but not last, so it may go down and not up.
        auto *card = new AdminSectionCard(container(), "course-1", {.id = "k1", .section = {.id = "A", .title = "Section A"}}, 0,
                                          true, false, window_.get());
        card->setFixedWidth(width);
        card->show();
        // The count turns to "1" once the lessons have been read; the menu and the buttons are
        // examined after that.
        QTRY_COMPARE(card->lessonCountText(), QStringLiteral("1"));
        QStringList labels;
        for (const RowMenuEntry &entry : card->sectionMenu()) {
            labels.append(entry.label);
            if (entry.action == RowAction::moveUp) {
                QVERIFY(!entry.enabled);
            }
        }
        QCOMPARE(labels, menu);
        // The arrow buttons show exactly where the menu has no moves, so at either width there is
        // one way to move a section. At 399 px the menu has four entries, at 400 px two.
        QCOMPARE(card->moveUpButton()->isVisible(), width >= 400);
        // The first card keeps its up button but without an action, whether the button is visible
        // or not.
        QVERIFY(!card->moveUpButton()->hasAction());
        QVERIFY(card->moveDownButton()->hasAction());
    }

    void collapsingPlaysThenHidesTheBody()
    {
        seedCourse();
        auto *card = new AdminSectionCard(container(), "course-1", {.id = "k", .section = {.id = "A", .title = "Section A"}},
                                          0, true, true, window_.get());
        card->show();
        QTRY_COMPARE(card->lessonCountText(), QStringLiteral("1"));
        auto *body = card->findChild<QWidget *>("section-body");
        QVERIFY(body);
        // Motion is switched on here to observe the animation. It is switched off again further
        // down, for the check without motion and for the tests that follow.
        setShouldReduceMotion(false);
        card->setExpanded(false);
        QVERIFY(body->isVisible()); // on its way out
        QTRY_VERIFY(!body->isVisible());
        card->setExpanded(true);
        QVERIFY(body->isVisible());
        // During the animation the height is limited. Afterwards the limit must be lifted
        // completely, or lessons added later would be cut off at the old height.
        QTRY_COMPARE(body->maximumHeight(), QWIDGETSIZE_MAX);
        // No effect may stay on the body once it has fully appeared.
        QVERIFY(!body->graphicsEffect());
        // Without motion the body goes at once.
        setShouldReduceMotion(true);
        card->setExpanded(false);
        QVERIFY(!body->isVisible());
    }

    void attachingLessonsStopsAtTheFirstFailure()
    {
        seedCourse();
        // The card reads the lessons of its library section, not of the link.
        auto *card = new AdminSectionCard(container(), "course-1", {.id = "k", .section = {.id = "A", .title = "Section A"}},
                                          0, true, true, window_.get());
        QTRY_COMPARE(card->lessonCountText(), QStringLiteral("1"));
        // Two answers queued for the same address: the first request goes through to the real
        // route, so "l2" is truly linked, and the second one fails.
        app_->service.script("POST", "/sections/A/lessons", test::FakeResponse::fromRoute());
        app_->service.script("POST", "/sections/A/lessons", test::FakeProviderService::failure(500, "INTERNAL", "Boom"));
        // "l2" succeeds, "l3" fails and "l1" is not asked for any more, which makes two requests
        // out of three lessons.
        test::await(card->attachLessons({{.id = "l2", .title = "Lesson l2"},
                                         {.id = "l3", .title = "Lesson l3"},
                                         {.id = "l1", .title = "Lesson l1"}}));
        QCOMPARE(app_->service.requests("POST", "/sections/A/lessons").size(), 2);
        QCOMPARE(snackBarText(), QStringLiteral("Boom"));
        // What was attached before the failure has to show: the list is read again and holds the
        // seeded "l1" and the new "l2", although the batch ended with an error.
        QTRY_COMPARE(card->lessonCountText(), QStringLiteral("2"));
        QCOMPARE(card->lessons()->at(1).lessonId, QStringLiteral("l2"));
    }

    void rowsOpenByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("content");
        QTest::addColumn<QString>("typeWhenOpened"); // the lesson's kind by the time the row is opened
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("notice");
        const QJsonObject none;
        QTest::newRow("pdf: the stored document") << "PDF" << none << "PDF" << "document|course-1|l1|Lesson l1" << "";
        QTest::newRow("powerpoint: the same preview") << "POWERPOINT" << none << "POWERPOINT"
                                                      << "document|course-1|l1|Lesson l1" << "";
        QTest::newRow("quiz: its questions") << "QUIZ" << none << "QUIZ" << "questions|l1|Lesson l1" << "";
        QTest::newRow("assignment: its submissions") << "ASSIGNMENT" << none << "ASSIGNMENT" << "submissions|l1|Lesson l1"
                                                     << "";
        // The blanks around the address are removed before the page opens, and an address of
        // nothing but blanks counts as missing in the next row.
        QTest::newRow("video: the trimmed player address")
            << "VIDEO" << QJsonObject{{"playerUrl", " https://player.halvora.example/v/1 "}} << "VIDEO"
            << "video|https://player.halvora.example/v/1|Lesson l1" << "";
        QTest::newRow("video of blanks: a notice") << "VIDEO" << QJsonObject{{"playerUrl", "   "}} << "VIDEO" << ""
                                                   << "This video has no player URL yet.";
        // The body is handed over with its blanks, unlike the video address. Trimming is used just
        // to find out whether there is any text, as the following row shows.
        QTest::newRow("text: the untrimmed body") << "TEXT" << QJsonObject{{"bodyHtml", " <p>Hi</p> "}} << "TEXT"
                                                  << "text| <p>Hi</p> |Lesson l1" << "";
        QTest::newRow("empty text: a notice") << "TEXT" << QJsonObject{{"bodyHtml", " "}} << "TEXT" << ""
                                              << "This text lesson is empty.";
        // The lesson changed its kind after the list was read. Opening it then neither shows a
        // page for the old kind nor a notice.
        QTest::newRow("text row, now a PDF: nothing") << "TEXT" << QJsonObject{{"bodyHtml", "<p>Hi</p>"}} << "PDF" << ""
                                                      << "";
        // A number where a text belongs makes reading the content fail. The user sees the general
        // error text, and no page opens.
        QTest::newRow("a player address of another type: the error")
            << "VIDEO" << QJsonObject{{"playerUrl", 5}} << "VIDEO" << "" << "Something went wrong. Please try again.";
    }
    void rowsOpenByType()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, content);
        QFETCH(QString, typeWhenOpened);
        QFETCH(QString, opened);
        QFETCH(QString, notice);
        seedCourse();
        // One object stands behind both providers, so its list shows whichever page a row chose.
        // It is converted to each interface's own pointer type for the two overrides.
        auto pages = std::make_shared<RecordingPages>();
        container().overrideWithValue(lessonPreviewPagesProvider, std::shared_ptr<LessonPreviewPages>(pages));
        container().overrideWithValue(grading::gradingPagesProvider, std::shared_ptr<grading::GradingPages>(pages));
        // Puts the row's type and content under the id of the lesson already linked to A. The
        // "this->" is needed because the fetched variable "content" hides the method of that name.
        this->content().addLesson({.id = "l1", .title = "Lesson l1", .type = type, .content = content});
        auto *card = new AdminSectionCard(container(), "course-1", {.id = "k", .section = {.id = "A", .title = "Section A"}},
                                          0, true, true, window_.get());
        QTRY_COMPARE(card->lessonCountText(), QStringLiteral("1"));
        // Done after the card has listed its lessons and before the row is opened, so the card
        // still holds the old type while the service answers with the new one.
        if (typeWhenOpened != type) {
            this->content().addLesson({.id = "l1", .title = "Lesson l1", .type = typeWhenOpened});
        }
        // Waits until opening has finished, so the pages and the snack bar can be compared at
        // once, including where nothing is expected.
        test::await(card->openLesson(0));
        // Joined with ";" so that a page opened twice, or a second page, would also break the
        // comparison.
        QCOMPARE(pages->opened.join(';'), opened);
        QCOMPARE(snackBarText(), notice);
    }

    // --- the builder

    void headerButtonsFollowTheCourse_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonValue>("chatGroup");
        QTest::addColumn<QStringList>("buttons");
        // The chat button needs both an open course and a group: it shows for drafts and published
        // courses with "g-1", and is missing once the course is archived.
        QTest::newRow("draft with a chat") << "DRAFT" << QJsonValue("g-1")
                                           << QStringList{"Publish", "Enrollments", "Chat", "Edit details"};
        QTest::newRow("published with a chat") << "PUBLISHED" << QJsonValue("g-1")
                                               << QStringList{"Enrollments", "Chat", "Edit details"};
        QTest::newRow("archived with a chat") << "ARCHIVED" << QJsonValue("g-1")
                                              << QStringList{"Publish", "Enrollments", "Edit details"};
        // An empty group id counts as no group, so a button that would lead to no chat is left
        // out.
        QTest::newRow("empty chat group") << "PUBLISHED" << QJsonValue("") << QStringList{"Enrollments", "Edit details"};
    }
    void headerButtonsFollowTheCourse()
    {
        QFETCH(QString, status);
        QFETCH(QJsonValue, chatGroup);
        QFETCH(QStringList, buttons);
        seedCourse(status, chatGroup);
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        QCOMPARE(buttonLabels(body), buttons);
        // The level and language appear as the service stores them, "BEGINNER" and "en"; they are
        // not turned into display names in this line.
        QCOMPARE(body->metaLine(), QStringLiteral("3 sections · BEGINNER · en"));
    }

    void layoutSplitsAt840_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoColumns");
        // The two widths lie on either side of the limit, so 840 itself already belongs to the
        // two-column arrangement.
        QTest::newRow("839") << 839 << false;
        QTest::newRow("840") << 840 << true;
    }
    void layoutSplitsAt840()
    {
        QFETCH(int, width);
        QFETCH(bool, twoColumns);
        seedCourse();
        AdminCourseDetailBody *body = openBuilder(width);
        QVERIFY(body);
        QTRY_COMPARE(body->isTwoColumn(), twoColumns);
        auto *title = body->findChild<QLabel *>("builder-title");
        // The builder's own title is shown just in two columns, so its visibility has to follow
        // the arrangement.
        QCOMPARE(title->isVisible(), twoColumns);
    }

    // The facts block follows its own width as the page is resized: the cover above the facts
    // under 600 px, beside them from 600 px, and large (280 px) from 840 px.
    void theHeaderFollowsItsWidth()
    {
        seedCourse();
        AdminCourseDetailBody *body = openBuilder(700);
        QVERIFY(body);
        // The resizing is done on the body's parent, and the body takes its new width from there.
        auto *screen = body->parentWidget();
        const auto arrangement = [body] {
            const QWidget *cover = body->findChild<QWidget *>("builder-cover");
            const QWidget *status = body->findChild<QWidget *>("builder-status");
            // Both positions are converted to the body's coordinates, because the two widgets may
            // have different parents and their own positions could not be compared.
            const QRect coverRect(cover->mapTo(body, QPoint(0, 0)), cover->size());
            const QPoint statusAt = status->mapTo(body, QPoint(0, 0));
            if (statusAt.x() > coverRect.right() && statusAt.y() < coverRect.bottom()) {
                return QStringLiteral("beside");
            }
            if (statusAt.y() > coverRect.bottom()) {
                return QStringLiteral("above");
            }
            // Names the states between two layouts, so the retrying comparisons go on until one of
            // the two real arrangements is reached.
            return QStringLiteral("overlapping");
        };
        QTRY_COMPARE(arrangement(), QStringLiteral("beside"));
        // At 560 px the facts fall under the limit of 600, so the status moves below the cover,
        // which keeps a width of 200.
        screen->resize(560, 800);
        QTRY_COMPARE(arrangement(), QStringLiteral("above"));
        QCOMPARE(body->findChild<QWidget *>("builder-cover")->width(), 200);
        // Widening again shows that the change works in both directions and not just on the way
        // down.
        screen->resize(760, 800);
        QTRY_COMPARE(arrangement(), QStringLiteral("beside"));
        // Two columns whose right one gives the facts 840 px or more: the large cover.
        screen->resize(2200, 800);
        QTRY_VERIFY(body->isTwoColumn());
        // The large cover keeps the ratio of 3:2 in whole pixels: 280 × 2 / 3 is 186.67, cut to
        // 186.
        QTRY_COMPARE(body->findChild<QWidget *>("builder-cover")->size(), QSize(280, 186));
        QTRY_COMPARE(arrangement(), QStringLiteral("beside"));
    }

    // The cover: without one the "Add cover" outline; with one a camera badge; while a course
    // call runs a veil with the kit's ring over it, and no badge.
    void theCoverShowsItsState()
    {
        seedCourse();
        // JSON arrays and objects are values, so the changed course has to be put back into the
        // array and the array back into the catalogue. This happens before the builder opens, so
        // its first read already finds a cover address.
        QJsonArray courses = catalog().courses();
        QJsonObject course = courses.at(0).toObject();
        course.insert("coverImageUrl", app_->service.origin().toString() + "/media/covers/none.png");
        courses[0] = course;
        catalog().setCourses(courses);
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        // What the overlay paints alone, over nothing.
        const auto overlayImage = [body] {
            QWidget *overlay = body->findChild<QWidget *>("builder-cover-overlay");
            QImage image(overlay ? overlay->size() : QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            if (overlay) {
                // Empty render flags leave out the background and the child widgets. The image
                // then holds just what the overlay paints itself, and the ring, a widget of its
                // own, does not disturb the measured pixels.
                overlay->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            }
            return image;
        };
        QTRY_VERIFY(body->findChild<QWidget *>("builder-cover-overlay"));
        QVERIFY(!body->findChild<AppProgressRing *>("builder-cover-busy"));
        QImage rest = overlayImage();
        // The badge: dark, 55 % opaque, at the bottom right 8 px in; nothing over the rest.
        QColor badge = rest.pixelColor(rest.width() - 8 - 3, rest.height() - 8 - 3);
        // The sampled pixel lies 3 px inside a badge that starts 8 px from the edges. An opacity
        // of 55 % is an alpha of about 140 out of 255, so the range from 121 to 159 leaves room
        // for blending.
        QVERIFY2(badge.alpha() > 120 && badge.alpha() < 160 && badge.lightness() < 60, qPrintable(badge.name(QColor::HexArgb)));
        QCOMPARE(rest.pixelColor(4, 4).alpha(), 0);

        test::FakeResponse slow = test::FakeResponse::fromRoute();
        // Holds the answer back for 300 ms, so the busy state lasts long enough to be seen and
        // painted.
        slow.delay = 300ms;
        app_->service.script("POST", "/courses/course-1/publish", slow);
        body->publish();
        pressInDialog("Publish");
        QTRY_VERIFY(body->isBusy());
        QTRY_VERIFY(body->findChild<AppProgressRing *>("builder-cover-busy") &&
                    body->findChild<AppProgressRing *>("builder-cover-busy")->isVisible());
        // Busy: a 35 % black veil over all of it, the ring white in the middle, no badge.
        const QImage busy = overlayImage();
        // 35 % of 255 is about 89, with 2 steps allowed for rounding. The same pixel was fully
        // transparent at rest, so the veil must reach the corner.
        QVERIFY(std::abs(busy.pixelColor(4, 4).alpha() - 89) <= 2);
        QCOMPARE(body->findChild<AppProgressRing *>("builder-cover-busy")->color(), QColor(Qt::white));
        QTRY_VERIFY(!body->isBusy());
        // The ring has to be removed and not just hidden; the overlay then goes back to leaving
        // the corner clear.
        QTRY_VERIFY(!body->findChild<AppProgressRing *>("builder-cover-busy"));
        rest = overlayImage();
        QCOMPARE(rest.pixelColor(4, 4).alpha(), 0);
    }

    // An empty course: the illustration, the centred title and hint (no promise of dragging), and
    // "Add first section" with its plus icon.
    void anEmptyCourseShowsItsCard()
    {
        // Seeded by hand because seedCourse() adds sections, and opened by hand because
        // openBuilder() waits for three cards that will not come.
        QJsonObject course = test::CatalogModule::courseJson("course-1", "Wound care");
        course.insert("status", "DRAFT");
        catalog().addCourse(course);
        auto *screen = new AdminCourseDetailScreen(container(), "course-1", window_.get());
        screen->resize(1280, 800);
        screen->show();
        // The add button marks the moment when the empty list of sections has been read and its
        // card built.
        QTRY_VERIFY(screen->body() && screen->body()->addSectionButton());
        AdminCourseDetailBody *body = screen->body();
        QWidget *card = body->findChild<QWidget *>("builder-empty");
        QVERIFY(card);
        QVERIFY(card->findChild<SvgIllustration *>());
        QCOMPARE(card->findChild<SvgIllustration *>()->size(), QSize(160, 120));
        auto *title = card->findChild<QLabel *>("builder-empty-title");
        auto *hint = card->findChild<QLabel *>("builder-empty-hint");
        QVERIFY(title && hint);
        QCOMPARE(styledTextOf(title), QStringLiteral("Build your course outline"));
        // The label holds rich text, so the alignment is looked for in its markup, while
        // styledTextOf() gives the words for the comparisons of text.
        QVERIFY(title->text().contains("text-align:center"));
        QVERIFY(hint->text().contains("text-align:center"));
        QVERIFY(!styledTextOf(hint).contains("drop"));
        QCOMPARE(body->addSectionButton()->label(), QStringLiteral("Add first section"));
        QVERIFY(!body->addSectionButton()->icon().isNull());

        // It offers its two ways in a sheet, each with its icon (plus, library).
        body->addSectionButton()->click();
        AppSheetMenu *sheet = nullptr;
        // Looked up under the test window, where the sheet opens as a child; the click itself does
        // not wait for it.
        QTRY_VERIFY((sheet = window_->findChild<AppSheetMenu *>()));
        QCOMPARE(sheet->rows().size(), 2);
        QCOMPARE(sheet->rows().at(0)->item().title, QStringLiteral("Create new section"));
        QCOMPARE(sheet->rows().at(1)->item().title, QStringLiteral("Reuse from library"));
        for (const AppSheetMenuRow *row : sheet->rows()) {
            QVERIFY2(!row->item().icon.isNull(), qPrintable(row->item().title));
        }
        // Closed without a result, so neither way is taken. The wait after it makes sure the sheet
        // has left the window before the test ends.
        AppModalRoute::of(sheet)->closeWith();
        QTRY_VERIFY(!window_->findChild<AppSheetMenu *>());
    }

    void publishIsBusyThenTakesTheAnswer()
    {
        seedCourse("DRAFT", "g-1");
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        test::FakeResponse slow = test::FakeResponse::fromRoute();
        slow.delay = 300ms;
        app_->service.script("POST", "/courses/course-1/publish", slow);
        // Counted after the builder has loaded, so a later increase can only come from a read
        // after this point.
        const int reads = app_->service.count("GET", "/courses/course-1");
        body->publish();
        pressInDialog("Publish");
        QTRY_VERIFY(body->isBusy());
        for (AppButton *button : body->headerButtons()) {
            // A second call must not start while one runs. The header buttons, the menu and the
            // add button all lose their action until the delayed answer arrives.
            QVERIFY(!button->hasAction());
        }
        QVERIFY(!body->moreActions()->isMenuEnabled());
        QVERIFY(!body->addSectionButton()->hasAction());
        QTRY_VERIFY(!body->isBusy());
        // The status comes from the answer to the publish call, so the header is right as soon as
        // the busy state ends, and "Publish" is gone from it.
        QCOMPARE(body->course().status, CourseStatus(CourseStatus::published));
        QCOMPARE(buttonLabels(body), (QStringList{"Enrollments", "Chat", "Edit details"}));
        QCOMPARE(snackBarText(), QStringLiteral("Course published."));
        // The course record is read again for the next reader.
        QTRY_VERIFY(app_->service.count("GET", "/courses/course-1") > reads);
    }

    void failedPublishKeepsTheCourse()
    {
        seedCourse("DRAFT");
        // Makes the service refuse this course, so the error takes the real path from the answer
        // to the snack bar, with the service's own text.
        adminCourses().failPublish("course-1");
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        body->publish();
        pressInDialog("Publish");
        QTRY_COMPARE(snackBarText(), QString::fromUtf8(test::AdminCoursesModule::publishFailure));
        QTRY_VERIFY(!body->isBusy());
        QCOMPARE(body->course().status, CourseStatus(CourseStatus::draft));
        // The button must work again after a failure, or the user could not try once more without
        // reopening the page.
        QVERIFY(body->headerButton("Publish")->hasAction());
    }

    void deleteClosesThePageOrStays_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("deleted") << false;
        QTest::newRow("failed") << true;
    }
    void deleteClosesThePageOrStays()
    {
        QFETCH(bool, fails);
        seedCourse();
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        if (fails) {
            app_->service.script("DELETE", "/courses/course-1", test::FakeProviderService::failure(500, "INTERNAL", "Boom"));
        }
        // Home and the course page, as init() pushed them; the check makes the later counts
        // meaningful.
        QCOMPARE(router_->pages().size(), 2);
        body->remove();
        pressInDialog("Delete");
        QTRY_COMPARE(snackBarText(), fails ? QStringLiteral("Boom") : QStringLiteral("Course deleted."));
        // A successful delete takes away just the course page and leaves home; a failed one leaves
        // the stack as it was.
        QCOMPARE(router_->pages().size(), fails ? 2 : 1);
        // After a successful delete the body stays busy, which keeps its actions off for a course
        // that no longer exists. After a failure it is released, so the user can go on.
        QCOMPARE(body->isBusy(), !fails);
    }

    void coverFlowSendsTheChosenFile_data()
    {
        QTest::addColumn<bool>("corrupt");
        QTest::newRow("a picture") << false;
        QTest::newRow("a corrupt picture: empty frame") << true;
    }
    void coverFlowSendsTheChosenFile()
    {
        QFETCH(bool, corrupt);
        seedCourse();
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        QCOMPARE(body->coverCaptionText(), QStringLiteral("3:2 cover · tap to upload"));
        const QString path = app_->appData.filePath("cover.png");
        // 30 by 20 pixels, the 3:2 ratio that the caption asks for.
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));
        if (corrupt) {
            QFile file(path);
            // WriteOnly empties the file first, so nothing of the valid picture remains. The text
            // is on disk when the block ends, because the QFile closes itself there.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG not really");
        }
        platform_->filePicker->answerFiles({path});
        body->uploadCover();
        QLabel *frame = nullptr;
        // The preview is looked for under every top-level widget, so it does not matter which
        // window the dialog belongs to. A null result lets the polling go on.
        QTRY_VERIFY((frame = [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *found = widget->findChild<QLabel *>("cover-preview-image")) {
                    return found;
                }
            }
            return static_cast<QLabel *>(nullptr);
        }()));
        // A picture that cannot be decoded gives an empty frame but does not stop the upload,
        // which goes on below in both rows.
        QCOMPARE(frame->pixmap().isNull(), corrupt);
        pressInDialog("Upload cover");
        QTRY_COMPARE(snackBarText(), QStringLiteral("Cover image updated."));
        QFile sent(path);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        // The service must receive the file byte for byte: the picture is shown for the preview
        // but not encoded again, and the corrupt file arrives just as it is.
        QCOMPARE(adminCourses().lastCoverBytes(), sent.readAll());
        // The caption changes with the course returned by the upload, which now has a cover.
        QCOMPARE(body->coverCaptionText(), QStringLiteral("3:2 cover · tap to replace"));
    }

    void aCardKeepsItsStateWhenTheOrderChanges()
    {
        seedCourse();
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        // Kept as a pointer to recognise the same widget after the move; collapsing it gives it a
        // state that a newly built card would not have.
        AdminSectionCard *b = body->sectionCards().at(1);
        b->setExpanded(false);
        test::await(body->moveSection(1, -1));
        QTRY_COMPARE(body->sectionCards().first()->courseSection().section.id, QStringLiteral("B"));
        // The card is moved and not rebuilt. A new one would be expanded again and would have to
        // read its lessons anew.
        QCOMPARE(body->sectionCards().first(), b);
        QVERIFY(!b->isExpanded());
        QCOMPARE(b->numberText(), QStringLiteral("SECTION 01"));
        QVERIFY(!b->moveUpButton()->hasAction());
        // A has become second and can now go up, so the actions of the cards that were passed over
        // need updating too.
        QVERIFY(body->sectionCards().at(1)->moveUpButton()->hasAction());
        // Its buttons act on its new place: B down again.
        Q_EMIT b->moveDownRequested();
        QTRY_COMPARE(body->sectionCards().at(1), b);
        QCOMPARE(b->numberText(), QStringLiteral("SECTION 02"));
    }

    void movingBUpSendsEveryLink()
    {
        seedCourse();
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        // Copies of the links are taken before the move, since the cards change their order and
        // could not tell the old one afterwards.
        const QList<CourseSection> before = [&] {
            QList<CourseSection> list;
            for (AdminSectionCard *card : body->sectionCards()) {
                list.append(card->courseSection());
            }
            return list;
        }();
        // A move beyond either end returns without a request, so the service does not get an order
        // that changes nothing.
        test::await(body->moveSection(0, -1)); // the first cannot go up
        test::await(body->moveSection(2, 1));  // nor the last down
        QVERIFY(app_->service.requests("PATCH", "/courses/course-1/sections/reorder").isEmpty());
        test::await(body->moveSection(1, -1));
        const auto sent = app_->service.requests("PATCH", "/courses/course-1/sections/reorder");
        QCOMPARE(sent.size(), 1);
        const QJsonArray positions = QJsonDocument::fromJson(sent.first().body)["positions"].toArray();
        QCOMPARE(positions.size(), 3);
        // With A, B, C at the start, moving index 1 up by one gives B, A, C. The request names the
        // ids of the links, not of the sections, and lists the unmoved C as well, with positions
        // from 0 to 2 without gaps.
        const QStringList order{before[1].id, before[0].id, before[2].id};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(positions[i]["courseSectionId"].toString(), order[i]);
            QCOMPARE(positions[i]["position"].toInt(), i);
        }
        QTRY_COMPARE(body->sectionCards().first()->courseSection().section.id, QStringLiteral("B"));
    }

    void detachSendsTheLinkId()
    {
        seedCourse();
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        // A copy, because the card it comes from is gone once the section has been removed.
        const CourseSection second = body->sectionCards().at(1)->courseSection();
        // Makes sure the two ids differ. If they were equal, the address checked below could not
        // show which of them was sent.
        QVERIFY(second.id != second.section.id);
        body->detachSection(second);
        pressInDialog("Remove");
        QTRY_COMPARE(snackBarText(), QStringLiteral("Section removed."));
        QCOMPARE(app_->service.requests("DELETE", "/courses/course-1/sections/" + second.id).size(), 1);
        QTRY_COMPARE(body->sectionCards().size(), 2);
    }

    // The course's outline (what the outline page and the students see) is read again after a
    // change in the builder, so going back to the outline shows the change without F5.
    void theOutlineIsReadAgainAfterAChange()
    {
        seedCourse();
        const auto outline = course_content::courseOutlineProvider("course-1");
        // The subscription keeps the outline in use beside the builder, as an open outline page
        // would, and lasts to the end of the function.
        const auto keep = container().listen(outline, [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(outline).hasValue());
        QCOMPARE(container().read(outline).valueOrNull()->orderedSections().size(), 3);
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        body->detachSection(body->sectionCards().at(1)->courseSection());
        pressInDialog("Remove");
        QTRY_COMPARE(snackBarText(), QStringLiteral("Section removed."));
        // The value is tested for presence first: while the outline is being read again there may
        // be none to take the sections from.
        QTRY_VERIFY(container().read(outline).hasValue()
                    && container().read(outline).valueOrNull()->orderedSections().size() == 2);
    }

    void f5ReadsTheSectionsAgain()
    {
        seedCourse();
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        // Taken after loading, so the single further read at the end is the one caused by the key.
        const int reads = app_->service.count("GET", "/courses/course-1/sections");
        // Added at the service behind the builder's back; the new section can appear only through
        // another read.
        content().addSection({.id = "D", .title = "Section D"});
        content().linkSection("course-1", "D");
        window_->activateWindow();
        // Key presses meant as shortcuts need an active window, so the key is sent only after
        // activation has been confirmed.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(body, Qt::Key_F5);
        QTRY_COMPARE(body->sectionCards().size(), 4);
        // Exactly one more read: the key must not ask for the same list twice.
        QCOMPARE(app_->service.count("GET", "/courses/course-1/sections"), reads + 1);
    }

    void emptyingADescriptionClearsItOnTheService()
    {
        seedCourse();
        content().addSection({.id = "D", .title = "Section D", .description = QString("Bring gloves")});
        content().linkSection("course-1", "D");
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        // This course has four sections, not the three that openBuilder() waits for, so the fourth
        // card is awaited here before it is used.
        QTRY_COMPARE(body->sectionCards().size(), 4);
        const CourseSection link = body->sectionCards().at(3)->courseSection();
        QCOMPARE(link.section.description, std::optional<QString>("Bring gloves"));

        // The edit is started but not awaited, because it ends only when the dialog closes. The
        // dialog is filled in and saved in between, and the result is awaited after that.
        auto editing = body->editSection(link);
        AppModalRoute *route = nullptr;
        QTRY_VERIFY((route = test::openDialogRoute("Edit section")));
        auto *form = route->findChild<SectionFormDialog *>();
        QVERIFY(form);
        // Blanks count as an emptied field, so they must reach the service as an empty text and
        // not as three blanks.
        form->descriptionField()->setText("   ");
        pressInDialog("Save");
        test::await(std::move(editing));
        QCOMPARE(snackBarText(), QStringLiteral("Section updated."));

        const auto sent = app_->service.last("PATCH", "/courses/course-1/sections/" + link.id);
        QVERIFY(sent);
        const QJsonObject patch = QJsonDocument::fromJson(sent->body).object();
        // The key has to be present with an empty text. Leaving it out would mean "unchanged" to
        // the service, and the old description would stay.
        QCOMPARE(patch.value("description"), QJsonValue(QString()));
        const QJsonObject stored = content().courseSectionsJson("course-1").at(3).toObject()["section"].toObject();
        // toString() returns its default when the value is missing or not a text, so "(kept)"
        // would reveal a description that is not stored as an empty string.
        QCOMPARE(stored.value("description").toString(QStringLiteral("(kept)")), QString());
        // The card may hold either no description or an empty one after the new read; both are
        // accepted as cleared.
        QTRY_COMPARE(body->sectionCards().at(3)->courseSection().section.description.value_or(QString()), QString());
    }

    void attachingSectionsStopsAtTheFirstFailure()
    {
        seedCourse();
        content().addSection({.id = "D", .title = "Section D"});
        content().addSection({.id = "E", .title = "Section E"});
        content().addSection({.id = "F", .title = "Section F"});
        AdminCourseDetailBody *body = openBuilder();
        QVERIFY(body);
        // The same pattern as for lessons: the first request reaches the real route and the second
        // fails. D is attached, E fails and F is not sent.
        app_->service.script("POST", "/courses/course-1/sections", test::FakeResponse::fromRoute());
        app_->service.script("POST", "/courses/course-1/sections", test::FakeProviderService::failure(500, "INTERNAL", "Boom"));
        test::await(body->attachSections({{.id = "D", .title = "Section D"},
                                          {.id = "E", .title = "Section E"},
                                          {.id = "F", .title = "Section F"}}));
        QCOMPARE(app_->service.requests("POST", "/courses/course-1/sections").size(), 2);
        QCOMPARE(snackBarText(), QStringLiteral("Boom"));
        // The three seeded sections and D: the list is read again after the failure too, so the
        // builder shows what the service really holds.
        QTRY_COMPARE(body->sectionCards().size(), 4);
        // A single attached item is named by its title in quotation marks; several are given as a
        // count with the noun that was passed in.
        QCOMPARE(attachedMessage({"Section D"}, "sections"), QStringLiteral("Attached “Section D”."));
        QCOMPARE(attachedMessage({"a", "b", "c"}, "sections"), QStringLiteral("Attached 3 sections."));
    }
};

// Widgets, pixmaps and key events need the full application object that this macro creates.
QTEST_MAIN(CourseBuilderTest)
#include "tst_course_builder.moc"
