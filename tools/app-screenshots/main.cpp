// app-screenshots: starts the fake provider service with the demo data inside this process, runs
// the app against it offscreen (an in-memory keychain, temporary application data), signs in as
// the demo student and the demo administrator, and saves pictures of the window at 1280 × 800 and
// 700 × 900 (the sign-in page, the student's tabs, the bell's panel, the search page, the
// administrator's shell, the quiz and assignment panes, a course's outline (modular and flat), a
// module page, the assessments tab, the administrator's outline in edit mode, and the course
// authoring: Courses tab, forms, pickers, history, card dialog, builder, lesson editor, cover and
// content previews, e-mail templates), as
// <name>-<width>x<height>.png.
//
//   app-screenshots --out docs/screenshots

#include "app/vardek_app.h"
#include "scene_session.h"
#include "platform/host_startup.h"
#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/router/router.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_theme.h"
#include "core/widgets/feedback/state_views_async.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/audit/presentation/administrator_audit_screen.h"
#include "features/administration/audit/presentation/audit_rows.h"
#include "features/administration/categories/presentation/administrator_categories_screen.h"
#include "features/administration/categories/presentation/category_form_dialog.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/courses/presentation/admin_course_detail_screen.h"
#include "features/administration/courses/presentation/admin_course_form.h"
#include "features/administration/courses/presentation/admin_course_list_model.h"
#include "features/administration/courses/presentation/administrator_courses_screen.h"
#include "features/administration/courses/presentation/library_picker.h"
#include "features/administration/courses/presentation/revision_history_dialog.h"
#include "features/administration/courses/presentation/edit_module_card_dialog.h"
#include "features/administration/courses/presentation/lesson_editor_dialog.h"
#include "features/administration/courses/presentation/lesson_previews.h"
#include "features/administration/courses/presentation/section_form_dialog.h"
#include "features/assignments/presentation/assignment_lesson_view.h"
#include "features/auth/application/auth_controller.h"
#include "features/course_content/application/course_content_providers.h"
#include "features/course_content/application/embed_document_cache.h"
#include "features/course_content/application/plain_http_get.h"
#include "features/course_content/presentation/screens/course_outline_screen.h"
#include "features/notifications/presentation/notification_bell_button.h"
#include "support/await.h"
#include "support/course_content_module.h"
#include "support/demo_chat.h"
#include "support/demo_data.h"
#include "support/fake_device_info_source.h"
#include "support/fake_file_picker.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"
#include "dialog_grab.h"
#include "chat_composer_scenes.h"
#include "grading_scenes.h"
#include "people_scenes.h"
#include "chat_media_scenes.h"
#include "chat_page_scenes.h"
#include "chat_screen_scenes.h"
#include "report_scenes.h"
#include "quiz_scenes.h"

#include "core/system/platform_services.h"
#include "features/shell/application/shell_tab_providers.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace vardek;
using namespace std::chrono_literals;
using screenshots::sceneContainer;
using screenshots::signInForScene;

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

struct Scene {
    QString name;
    // The demo account to sign in with; none stays on the sign-in page.
    std::optional<test::FakeUser> account;
    // After signing in: the student shell's tab to select, or a location to push over the shell.
    shell::StudentTab studentTab = shell::StudentTab::home;
    QString push = {};
    // Presses the app bar's bell, so that its panel is open over the tab.
    bool openBellPanel = false;
    // Turns the administrators' edit mode on before the pushed page opens.
    bool editMode = false;
    // The outline page's administrator tab to select (0: Content).
    int outlineTab = 0;
    // The administrator shell's tab to select, and what to open on top once it shows.
    std::optional<shell::AdminTab> adminTab = std::nullopt;
    std::function<void(QWidget &view, state::Container &container)> prepare = {};
    // Presses the lesson player's "Curriculum" button after each resize (the sheet in a narrow
    // window).
    bool openCurriculum = false;
};

const QList<QSize> kSizes{QSize(1280, 800), QSize(700, 900)};

// The older site of the demo run (set once the service listens).
course_content::LegacySite &legacySite()
{
    static course_content::LegacySite site = course_content::LegacySite::configured();
    return site;
}

// Runs the event loop until `done` holds, for at most `limit`.
template <typename F>
bool waitFor(F done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Presses the visible bell and waits for its panel to list the notifications.
bool openBellPanel(QWidget &view)
{
    notifications::NotificationBellButton *bell = nullptr;
    const auto findBell = [&] {
        for (auto *candidate : view.findChildren<notifications::NotificationBellButton *>()) {
            if (candidate->isVisible()) {
                bell = candidate;
                return true;
            }
        }
        return false;
    };
    if (!waitFor(findBell, 10s)) {
        err() << "app-screenshots: no bell is shown\n";
        return false;
    }
    bell->click();
    const auto listed = [bell] {
        const auto *host = bell->openPanel();
        return host && host->panel()->model()->rowCount() > 0;
    };
    if (!waitFor(listed, 10s)) {
        err() << "app-screenshots: the bell's panel shows no notifications\n";
        return false;
    }
    // The demo's newest five are unread: scrolled a little, the panel shows unread and read ones.
    auto *panel = bell->openPanel()->panel();
    const int firstShown = std::min(3, panel->model()->rowCount() - 1);
    panel->listView()->scrollTo(panel->model()->index(firstShown), QAbstractItemView::PositionAtTop);
    return true;
}

// Waits for the course outline page and selects its administrator tab.
bool selectOutlineTab(QWidget &view, int tab)
{
    course_content::CourseOutlineScreen *outline = nullptr;
    const auto loaded = [&] {
        for (auto *candidate : view.findChildren<course_content::CourseOutlineScreen *>()) {
            if (candidate->isVisible() && candidate->body()->shownState() == AsyncViewState::data) {
                outline = candidate;
                return true;
            }
        }
        return false;
    };
    if (!waitFor(loaded, 10s)) {
        err() << "app-screenshots: the course outline did not load\n";
        return false;
    }
    outline->outlineBody()->selectTab(tab);
    return true;
}

// One run of the app: a container of its own over the shared service, with a fresh keychain.
bool shoot(test::FakeProviderService &service, const Scene &scene, const QString &appData, const QDir &out)
{
    auto container = sceneContainer(service, appData);
    container->overrideWithValue(course_content::legacySiteProvider, legacySite());

    auto view = std::make_unique<app::VardekApp>(*container);
    view->resize(kSizes.first());
    view->show();
    const auto at = [&view](const QString &path) { return view->router().currentLocation().path == path; };

    if (!waitFor([&] { return at(QStringLiteral("/login")); }, 10s)) {
        err() << "app-screenshots: the sign-in page did not open\n";
        return false;
    }
    if (scene.account) {
        if (!signInForScene(*container, scene.account->email, scene.account->password)) {
            return false;
        }
        if (!waitFor([&] { return at(QStringLiteral("/home")); }, 10s)) {
            err() << "app-screenshots: the home page did not open\n";
            return false;
        }
        state::setState(*container, shell::studentShellTabProvider, scene.studentTab);
        if (scene.adminTab) {
            state::setState(*container, shell::adminShellTabProvider, *scene.adminTab);
        }
        state::setState(*container, admin_courses::adminContentEditModeProvider, scene.editMode);
        if (!scene.push.isEmpty()) {
            view->router().push(scene.push);
        }
        if (scene.outlineTab > 0 && !selectOutlineTab(*view, scene.outlineTab)) {
            return false;
        }
        if (scene.openBellPanel && !openBellPanel(*view)) {
            return false;
        }
        if (scene.prepare) {
            test::processEventsFor(1500ms);
            scene.prepare(*view, *container);
        }
    }

    bool saved = true;
    for (const QSize &size : kSizes) {
        view->resize(size);
        // Let page transitions, the rail's animation and the first loads of demo data finish.
        test::processEventsFor(1500ms);
        if (scene.openCurriculum && size.width() < 1200) {
            if (auto *button = view->findChild<QToolButton *>(QStringLiteral("curriculum-button"))) {
                button->click();
                test::processEventsFor(500ms);
            }
        }
        const QString file = out.filePath(
            QStringLiteral("%1-%2x%3.png").arg(scene.name).arg(size.width()).arg(size.height()));
        if (!screenshots::grabWithDialogs(*view).save(file)) {
            err() << "app-screenshots: cannot write " << file << '\n';
            saved = false;
        }
    }
    view.reset();
    container.reset();
    test::processEventsFor(50ms);
    return saved;
}

// Whether `--only PREFIX` can want a picture of a group whose names start with one of `names`.
bool groupWanted(const QString &only, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&only](const char *name) { return screenshots::pictureWanted(only, QLatin1String(name)); });
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Application data of the run stays in a throwaway folder.
    QTemporaryDir home;
    if (!home.isValid()) {
        err() << "app-screenshots: cannot create a temporary folder\n";
        return 1;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));

    // The lesson player's video pictures show the web engine, which needs this before the
    // application object.
    vardek::launch::prepareAllocator();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("app-screenshots"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pictures of Halvora Vardek with the demo data"));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                       QStringLiteral("DIR"), QStringLiteral("docs/screenshots"));
    parser.addOption(outOption);
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Render only the pictures whose names start with PREFIX."),
                                        QStringLiteral("PREFIX"));
    parser.addOption(onlyOption);
    parser.process(application);
    const QString only = parser.value(onlyOption);
    AppTheme::install(application);

    const QDir out(parser.value(outOption));
    if (!QDir().mkpath(out.path())) {
        err() << "app-screenshots: cannot create " << out.path() << '\n';
        return 1;
    }

    // The older site is this server under the loopback names, so the video lessons play.
    test::FakeProviderService service;
    if (!service.listen()) {
        err() << "app-screenshots: the demo service could not listen on 127.0.0.1\n";
        return 1;
    }
    const test::LegacySiteHosts legacyHosts = test::LegacySiteHosts::loopback(service.server().baseUrl());
    demo::installDemoData(service, demo::DemoOptions{.legacySite = legacyHosts});
    test::FakeChatService chat(service);
    demo::installDemoChat(service, chat);
    QUrl legacyRoot = legacyHosts.origin;
    legacyRoot.setPath(QStringLiteral("/"));
    legacySite() = course_content::LegacySite{.root = legacyRoot, .videoHost = legacyHosts.videoHost,
                                              .pdfHost = legacyHosts.pdfHost};
    course_content::setHotlinkedEmbedDocumentCache(std::make_shared<course_content::EmbedDocumentCache>(
        Clock::system(), std::make_shared<course_content::NetworkPlainHttpGet>(Clock::system(), legacySite()),
        legacySite()));

    const QList<demo::DemoAccount> accounts = demo::demoAccounts();
    const auto account = [&accounts](bool administrator) -> std::optional<test::FakeUser> {
        for (const auto &demoAccount : accounts) {
            if (demoAccount.user.isAdministrator() == administrator) {
                return demoAccount.user;
            }
        }
        return std::nullopt;
    };
    // A cover picture the administrator uploads: the Courses tab shows it, the cover preview
    // picks it.
    const QString coverFile = home.filePath(QStringLiteral("harbour-cover.png"));
    {
        QImage cover(900, 600, QImage::Format_RGB32);
        QPainter painter(&cover);
        QLinearGradient sky(0, 0, 0, 600);
        sky.setColorAt(0, QColor(0x2f, 0x6f, 0xb0));
        sky.setColorAt(1, QColor(0xa8, 0xd1, 0xe8));
        painter.fillRect(cover.rect(), sky);
        painter.fillRect(QRect(0, 430, 900, 170), QColor(0x1d, 0x4e, 0x6b));
        painter.setBrush(QColor(0xf2, 0xc1, 0x4e));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(690, 170), 70, 70);
        painter.end();
        cover.save(coverFile);
    }
    // The Courses tab after covers were uploaded to two courses: their rows show them, the others
    // their generated covers (the demo courses' own cover addresses lead nowhere).
    const auto uploadCovers = [coverFile](QWidget &, state::Container &container) {
        const auto repository = container.read(admin_courses::adminCoursesRepositoryProvider);
        for (const QString &course : {QStringLiteral("course-002"), QStringLiteral("course-004")}) {
            try {
                (void)test::await(repository->uploadCoverImage(course, coverFile));
            } catch (const std::exception &error) {
                err() << "app-screenshots: uploading a cover to " << course << " failed: " << error.what() << '\n';
            }
        }
        test::await(state::notifierOf(container, admin_courses::adminCourseListControllerProvider).reload());
    };
    // The first lesson of a type in the first demo course, for the lesson player's pictures.
    const auto firstLesson = [&service](const QString &type) {
        if (const auto *content = service.module<test::CourseContentModule>()) {
            for (const QString &id : content->lessonIdsOf(QStringLiteral("course-001"))) {
                if (const auto lesson = content->lesson(id); lesson && lesson->type == type) {
                    return QStringLiteral("/courses/course-001/lessons/") + id;
                }
            }
        }
        return QStringLiteral("/courses/course-001");
    };
    QList<Scene> scenes{
        {QStringLiteral("sign-in"), std::nullopt},
        {QStringLiteral("student-shell"), account(false)},
        {QStringLiteral("student-explore"), account(false), shell::StudentTab::explore},
        {QStringLiteral("student-my-learning"), account(false), shell::StudentTab::learning},
        {QStringLiteral("student-alerts"), account(false), shell::StudentTab::alerts},
        {QStringLiteral("student-alerts-panel"), account(false), shell::StudentTab::home, {}, true},
        {QStringLiteral("student-account"), account(false), shell::StudentTab::account},
        {QStringLiteral("student-search"), account(false), shell::StudentTab::home, QStringLiteral("/search")},
        {QStringLiteral("admin-shell"), account(true)},
        {QStringLiteral("course-outline"), account(false), shell::StudentTab::home, QStringLiteral("/courses/course-001")},
        {QStringLiteral("course-outline-flat"), account(false), shell::StudentTab::home, QStringLiteral("/courses/course-003")},
        {QStringLiteral("course-module"), account(false), shell::StudentTab::home, QStringLiteral("/courses/course-001/modules/course-001-m2")},
        {QStringLiteral("course-assessments"), account(true), shell::StudentTab::home, QStringLiteral("/courses/course-003"), false, false, 2},
        {QStringLiteral("admin-course-edit-mode"), account(true), shell::StudentTab::home, QStringLiteral("/courses/course-001"), false, true},
        {QStringLiteral("admin-courses"), account(true), shell::StudentTab::home, {}, false, false, 0, shell::AdminTab::courses,
         uploadCovers},
        {QStringLiteral("admin-courses-selection"), account(true), shell::StudentTab::home, {}, false, false, 0,
         shell::AdminTab::courses,
         [uploadCovers](QWidget &view, state::Container &container) {
             uploadCovers(view, container);
             if (auto *tab = view.findChild<admin_courses::AdministratorCoursesScreen *>()) {
                 tab->toggleSelecting();
                 for (int row = 0; row < std::min(2, tab->model()->rowCount()); ++row) {
                     tab->toggleSelected(tab->model()->index(row).data(admin_courses::AdminCourseListModel::courseIdRole).toString(), true);
                 }
             }
         }},
        {QStringLiteral("admin-course-form"), account(true), shell::StudentTab::home, {}, false, false, 0,
         shell::AdminTab::courses,
         [](QWidget &view, state::Container &container) {
             if (auto *tab = view.findChild<admin_courses::AdministratorCoursesScreen *>()) {
                 admin_courses::showAdminCourseFormDialog(tab, container);
             }
         }},
        {QStringLiteral("admin-section-form"), account(true), shell::StudentTab::home, QStringLiteral("/courses/course-001"), false, true, 0,
         std::nullopt,
         [](QWidget &view, state::Container &container) {
             const admin_courses::CourseSection shared{
                 .id = QStringLiteral("demo-link"),
                 .section = admin_courses::AdminSection{.id = QStringLiteral("demo-section"),
                                                        .title = QStringLiteral("Medication rounds"),
                                                        .description = QStringLiteral("Checks before every round."),
                                                        .usageCount = 3,
                                                        .backgroundColorKey = QStringLiteral("sky"),
                                                        .badgeColorKey = QStringLiteral("teal")}};
             admin_courses::showSectionFormDialog(&view, container, shared);
         }},
        {QStringLiteral("admin-card-dialog"), account(true), shell::StudentTab::home, QStringLiteral("/courses/course-001"), false, true, 0,
         std::nullopt,
         [](QWidget &view, state::Container &container) {
             admin_courses::showEditModuleCardDialog(&view, container,
                                                     {.backgroundColorKey = QStringLiteral("teal"),
                                                      .courseId = QStringLiteral("course-001"),
                                                      .index = 1,
                                                      .moduleId = QStringLiteral("demo-module"),
                                                      .title = QStringLiteral("Foundations of care")});
         }},
        {QStringLiteral("admin-library-picker"), account(true), shell::StudentTab::home, QStringLiteral("/courses/course-001"), false, true, 0,
         std::nullopt,
         [](QWidget &view, state::Container &container) {
             admin_courses::showAttachSectionDialog(&view, container);
             test::processEventsFor(1000ms);
             for (QWidget *widget : QApplication::topLevelWidgets()) {
                 if (auto *picker = widget->findChild<admin_courses::LibraryPicker *>(); picker && picker->rows().size() >= 3) {
                     picker->toggle(picker->rows().at(0).id);
                     picker->toggle(picker->rows().at(2).id);
                 }
             }
         }},
        {QStringLiteral("admin-revision-history"), account(true), shell::StudentTab::home, QStringLiteral("/courses/course-001"), false, true, 0,
         std::nullopt,
         [](QWidget &view, state::Container &) {
             QList<admin_courses::ContentRevision> revisions;
             const QDateTime now = QDateTime::currentDateTimeUtc();
             for (int version = 3; version >= 1; --version) {
                 revisions.append({QStringLiteral("rev-%1").arg(version), version,
                                   version == 1 ? QStringLiteral("Medication rounds (draft)") : QStringLiteral("Medication rounds"),
                                   now.addDays(-7 * (4 - version))});
             }
             SharedPromise<QList<admin_courses::ContentRevision>> promise;
             promise.trySetValue(revisions);
             admin_courses::showRevisionHistoryDialog(&view, promise.future());
         }},
    };
    // The course builder, the lesson editor of four kinds, the cover preview, the text and PDF
    // previews and the e-mail templates.
    scenes.append({QStringLiteral("admin-course-builder"), account(true), shell::StudentTab::home,
                   QStringLiteral("/admin/courses/course-001")});
    // The lesson editor for a lesson of the authoring demo course.
    const auto lessonEditor = [](QString sectionId, QString lessonId) {
        return [sectionId, lessonId](QWidget &view, state::Container &container) {
            auto repository = container.read(admin_courses::adminCourseStructureRepositoryProvider);
            try {
                for (const admin_courses::SectionLesson &link : test::await(repository->listSectionLessons(sectionId))) {
                    if (link.lessonId == lessonId) {
                        admin_courses::showLessonEditorDialog(&view, container, QStringLiteral("course-050"), sectionId, link);
                    }
                }
            } catch (const std::exception &error) {
                err() << "app-screenshots: the lessons of " << sectionId << " could not be read: " << error.what() << '\n';
            }
        };
    };
    const QList<std::pair<QString, std::pair<QString, QString>>> editors{
        {QStringLiteral("video"), {QStringLiteral("section-050-a"), QStringLiteral("lesson-050-video")}},
        {QStringLiteral("pdf"), {QStringLiteral("section-050-a"), QStringLiteral("lesson-050-pdf")}},
        {QStringLiteral("quiz"), {QStringLiteral("section-050-b"), QStringLiteral("lesson-050-quiz")}},
        {QStringLiteral("assignment"), {QStringLiteral("section-050-b"), QStringLiteral("lesson-050-assignment")}},
    };
    for (const auto &[kind, lesson] : editors) {
        scenes.append({QStringLiteral("admin-lesson-editor-") + kind, account(true), shell::StudentTab::home,
                       QStringLiteral("/admin/courses/course-050"), false, false, 0, std::nullopt,
                       lessonEditor(lesson.first, lesson.second)});
    }
    // The cover preview: a picture chosen through a picker that answers with it.
    std::unique_ptr<ScopedPlatformServices> coverPicker;
    PlatformServices coverServices;
    auto filePicker = std::make_shared<test::FakeFilePicker>();
    coverServices.add<ServiceRole::filePicker>(filePicker);
    scenes.append({QStringLiteral("admin-cover-preview"), account(true), shell::StudentTab::home,
                   QStringLiteral("/admin/courses/course-050"), false, false, 0, std::nullopt,
                   [&coverPicker, &coverServices, filePicker, coverFile](QWidget &view, state::Container &) {
                       coverPicker = std::make_unique<ScopedPlatformServices>(coverServices);
                       filePicker->answerFiles({coverFile});
                       if (auto *screen = view.findChild<admin_courses::AdminCourseDetailScreen *>(); screen && screen->body()) {
                           screen->body()->uploadCover();
                       }
                   }});
    scenes.append({QStringLiteral("admin-text-preview"), account(true), shell::StudentTab::home,
                   QStringLiteral("/admin/courses/course-050"), false, false, 0, std::nullopt,
                   [](QWidget &view, state::Container &container) {
                       admin_courses::openHtmlPreview(
                           &view, container,
                           QStringLiteral("<h2>Why budgets matter</h2><p>A budget is a plan for the team's year: what "
                                          "comes in, what goes out, and what you keep back for surprises.</p>"
                                          "<ul><li>Agree the plan with your team.</li><li>Check it every month.</li>"
                                          "<li>Explain any change early.</li></ul>"),
                           QStringLiteral("Why budgets matter"));
                   }});
    scenes.append({QStringLiteral("admin-pdf-preview"), account(true), shell::StudentTab::home,
                   QStringLiteral("/admin/courses/course-050"), false, false, 0, std::nullopt,
                   [](QWidget &view, state::Container &container) {
                       admin_courses::openPdfPreview(&view, container, QStringLiteral("course-050"),
                                                     QStringLiteral("lesson-050-pdf"), QStringLiteral("Team budget handbook"));
                       test::processEventsFor(3000ms);
                   }});
    scenes.append({QStringLiteral("admin-email-templates"), account(true), shell::StudentTab::home,
                   QStringLiteral("/admin/email-templates?courseId=course-001")});
    // The overview, the audit log with its sheets, and the category tree with its form.
    scenes.append({QStringLiteral("admin-overview"), account(true), shell::StudentTab::home, {}, false, false, 0,
                   shell::AdminTab::overview});
    scenes.append({QStringLiteral("admin-audit-log"), account(true), shell::StudentTab::home, {}, false, false, 0,
                   shell::AdminTab::auditLog});
    scenes.append({QStringLiteral("admin-audit-filter"), account(true), shell::StudentTab::home, {}, false, false, 0,
                   shell::AdminTab::auditLog, [](QWidget &view, state::Container &) {
                       if (auto *tab = view.findChild<admin_audit::AdministratorAuditScreen *>()) {
                           (void)tab->openFilters();
                       }
                   }});
    scenes.append({QStringLiteral("admin-audit-detail"), account(true), shell::StudentTab::home, {}, false, false, 0,
                   shell::AdminTab::auditLog, [](QWidget &view, state::Container &) {
                       if (auto *tab = view.findChild<admin_audit::AdministratorAuditScreen *>()) {
                           // The first entry that carries metadata.
                           for (int row = 0; row < tab->model()->rowCount(); ++row) {
                               if (tab->model()->entry(row).metadata) {
                                   tab->openEntry(row);
                                   return;
                               }
                           }
                       }
                   }});
    scenes.append({QStringLiteral("admin-categories"), account(true), shell::StudentTab::home, {}, false, false, 0,
                   shell::AdminTab::categories, [](QWidget &view, state::Container &) {
                       if (auto *tab = view.findChild<admin_categories::AdministratorCategoriesScreen *>()) {
                           const auto roots = tab->rootTiles();
                           if (!roots.isEmpty()) {
                               roots.first()->toggle();
                               if (const auto children = roots.first()->childTiles(); !children.isEmpty()) {
                                   children.first()->toggle();
                               }
                           }
                       }
                   }});
    scenes.append({QStringLiteral("admin-category-form"), account(true), shell::StudentTab::home, {}, false, false, 0,
                   shell::AdminTab::categories, [](QWidget &view, state::Container &) {
                       if (auto *tab = view.findChild<admin_categories::AdministratorCategoriesScreen *>();
                           tab && !tab->rootTiles().isEmpty()) {
                           (void)admin_categories::showCategoryFormDialog(tab, tab->rootTiles().first()->node(), std::nullopt);
                       }
                   }});
    scenes.append({QStringLiteral("lesson-player-pdf"), account(false), shell::StudentTab::home,
                   QStringLiteral("/courses/course-001/lessons/lesson-001-01")});
    scenes.append({QStringLiteral("lesson-player-video"), account(false), shell::StudentTab::home, firstLesson("VIDEO")});
    scenes.append({QStringLiteral("lesson-player-text"), account(false), shell::StudentTab::home, firstLesson("TEXT")});
    scenes.append({QStringLiteral("lesson-player-curriculum-sheet"), account(false), shell::StudentTab::home,
                   firstLesson("TEXT"), false, false, 0, std::nullopt, {}, true});
    // The quiz intro and the assignment pane in the player: the quiz whose attempts are used up,
    // and the assignment whose resubmission was requested (late submissions allowed), with a draft.
    scenes.append({QStringLiteral("quiz-intro"), account(false), shell::StudentTab::home,
                   QStringLiteral("/courses/course-001/lessons/lesson-001-02")});
    scenes.append({QStringLiteral("assignment-pane"), account(false), shell::StudentTab::home,
                   QStringLiteral("/courses/course-004/lessons/lesson-004-03"), false, false, 0, std::nullopt,
                   [](QWidget &view, state::Container &) {
                       auto *pane = view.findChild<assignments::AssignmentLessonView *>();
                       if (!pane) {
                           err() << "app-screenshots: the assignment pane is not shown\n";
                           return;
                       }
                       pane->textField()->setPlainText(QStringLiteral(
                           "Third-party data: we ask the other party before we share anything, and note their "
                           "answer in the log."));
                       waitFor([pane] { return !pane->historyEntries().isEmpty(); }, 10s);
                   }});
    int failures = 0;
    for (const Scene &scene : scenes) {
        if (!only.isEmpty() && !scene.name.startsWith(only)) {
            continue;
        }
        // One application-data folder per account, so that its scenes share one device identity.
        const QString owner = scene.account ? scene.account->email : scene.name;
        const QString appData = home.filePath(QStringLiteral("app-") + owner);
        QDir().mkpath(appData);
        if (!shoot(service, scene, appData, out)) {
            ++failures;
        }
        coverPicker.reset();
    }
    // The quiz attempt page over the player's quiz intro. The student's application data: the same
    // device identity as the student's scenes.
    const QString quizData = home.filePath(QStringLiteral("app-") + account(false)->email);
    QDir().mkpath(quizData);
    if (groupWanted(only, {"quiz-attempt", "quiz-matching", "quiz-time-up", "quiz-result"})) {
        failures += screenshots::shootQuizScenes(service, quizData, out);
    }
    // The grading pages, signed in as the administrator.
    const QString adminData = home.filePath(QStringLiteral("app-") + account(true)->email);
    QDir().mkpath(adminData);
    if (groupWanted(only, {"question-", "grading-", "quiz-questions"})) {
        failures += screenshots::shootGradingScenes(service, *account(true), adminData, out);
    }
    // The people pages, signed in as the administrator.
    if (groupWanted(only, {"admin-user"})) {
        failures += screenshots::shootPeopleScenes(service, *account(true), adminData, out);
    }
    // The chat's photo viewer, zoomed in.
    if (groupWanted(only, {"chat-photo-zoomed"})) {
        failures += screenshots::shootChatMediaScenes(out);
    }
    // The Reports tab, signed in as the administrator.
    if (groupWanted(only, {"admin-report"})) {
        failures += screenshots::shootReportScenes(service, *account(true), adminData, out);
    }
    // The chat page as the student (with the emoji popover and search hits) and the administrator
    // (the Tutor's draft), and an archived course's hidden chat.
    if (groupWanted(only, {"chat-"})) {
        // The same computer as the other scenes of the account (the account's device limit).
        failures += screenshots::shootChatScreenScenes(service, *account(true), adminData, only, out);
    }
    // The chat composer with files on their way and while recording, as the student.
    if (groupWanted(only, {"chat-composer"})) {
        failures += screenshots::shootChatComposerScenes(service, chat, quizData, out);
    }
    // The chat page: the student's chat, the mention menu, the emoji popover, the search and the
    // delete dialog.
    if (groupWanted(only, {"chat-"})) {
        const QString chatStudent = home.filePath(QStringLiteral("chat-page-student"));
        QDir().mkpath(chatStudent);
        failures += screenshots::shootChatPageScenes(service, chat, chatStudent, only, out);
    }
    service.server().close();
    return failures == 0 ? 0 : 1;
}
