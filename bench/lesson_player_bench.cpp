// The lesson player: a PDF lesson opened from the outline (the page for its course built, the
// document read through the PDF engine library) until the viewer reports the open document with
// its first page, and the memory (VmRSS) then, with whether the web engine is loaded (it must not
// be); then a video lesson of the same course in the same page until the web view has loaded the
// older site's embed page. Against the fake service and older site on loopback, offscreen.
//
//   ninja -C build lesson_player_bench && ./build/bench/lesson_player_bench
//
// Goals: at most 250 MB with the PDF open, and no web engine before the video lesson. Exits with
// 1 when one is missed.

#include "bench_goals.h"
#include "core/documents/document_viewer.h"
#include "core/router/app_routes.h"
#include "core/router/router_provider.h"
#include "core/webview/web_view_providers.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/course_content/presentation/widgets/document_lesson_view.h"
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"
#include "platform/host_startup.h"
#include "support/course_content_module.h"
#include "support/demo_pdfs.h"
#include "support/documents_module.h"
#include "support/legacy_site_module.h"
#include "support/test_app.h"
#include "features/auth/domain/auth_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using namespace vardek;
using namespace vardek::course_content;

namespace {

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

class InstalledPresence final : public WebEnginePresence {
public:
    bool isInstalled() const override { return true; }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    launch::prepareAllocator();
    QApplication app(argc, argv);

    test::TestApp testApp;
    auto &content = testApp.courseContent();
    auto &documents = testApp.service.addModule<test::DocumentsModule>();
    auto &legacy = testApp.service.addModule<test::LegacySiteModule>();
    Q_UNUSED(legacy);
    content.addLesson({"bench-pdf", "Handbook", "PDF"});
    content.addLesson({"bench-video", "Welcome video", "VIDEO",
                       QJsonObject{{"playerUrl", testApp.service.server().baseUrl().toString() + "/embed/bench"}}});
    content.addSection({.id = "bench-s", .title = "Bench"});
    content.linkLesson("bench-s", "bench-pdf");
    content.linkLesson("bench-s", "bench-video");
    content.linkSection("bench-course", "bench-s");
    documents.addDocument("bench-course", "bench-pdf",
                          test::makeDemoPdf(test::DemoPdfRecipe{QStringLiteral("Bench handbook"), 120, 30, 0}));
    testApp.storeSession(testApp.student());
    testApp.authState();
    testApp.container->overrideWithValue(webEnginePresenceProvider,
                                         std::shared_ptr<const WebEnginePresence>(std::make_shared<InstalledPresence>()));

    auto page = [](const RouteMatch &) { return new QWidget; };
    auto router = std::make_shared<Router>(
        QList<RouteDefinition>{{.path = "/home", .build = page},
                               {.path = "/courses/:courseId", .build = page},
                               {.path = "/courses/:courseId/lessons/:lessonId", .build = page}},
        "/home", [](const RouteLocation &) { return std::optional<QString>(); });
    router->start();
    testApp.container->overrideWithValue(routerProvider, router);

    QElapsedTimer timer;
    timer.start();
    auto screen = std::make_unique<LessonViewerScreen>(*testApp.container, "bench-course", "bench-pdf");
    screen->setSystemChromeHandler([](bool) {});
    screen->resize(1280, 800);
    screen->show();
    QString unavailable;
    const bool opened = QTest::qWaitFor(
        [&] {
            auto *pane = qobject_cast<DocumentLessonView *>(screen->currentPane());
            if (pane && !pane->unavailableReason().isEmpty()) {
                unavailable = pane->unavailableReason();
                return true;
            }
            return pane && pane->viewer() && pane->viewer()->totalPages() > 0;
        },
        60000) && unavailable.isEmpty();
    if (!unavailable.isEmpty()) {
        std::printf("The document viewer library is unavailable: %s\n", qPrintable(unavailable));
    }
    QCoreApplication::processEvents();
    const qint64 pdfMs = timer.elapsed();
    const double rss = vardek::bench::rssMegabytes();
    const bool engineBeforeVideo = webEngineMapped();
    std::printf("PDF lesson: first page %s in %lld ms; VmRSS %.1f MB; web engine loaded: %s\n",
                opened ? "shown" : "NOT shown", static_cast<long long>(pdfMs), rss, engineBeforeVideo ? "yes" : "no");

    timer.restart();
    RouteMatch match;
    match.params = {{"courseId", "bench-course"}, {"lessonId", "bench-video"}};
    screen->routeChanged(match);
    const bool playerMade = QTest::qWaitFor([&] { return screen->player() != nullptr; }, 30000);
    bool loaded = false;
    if (playerMade) {
        QSignalSpy ready(screen->player(), &EmbeddedPlayerView::pageReady);
        loaded = ready.count() > 0 || ready.wait(60000);
    }
    const qint64 videoMs = timer.elapsed();
    std::printf("Video lesson: embed page %s in %lld ms\n", loaded ? "loaded" : "NOT loaded",
                static_cast<long long>(videoMs));

    const bool memoryOk = rss > 0 && rss <= 250;
    std::printf("Goals: VmRSS with the PDF open at most 250 MB: %s; no web engine before the video: %s\n",
                memoryOk ? "pass" : "FAIL", engineBeforeVideo ? "FAIL" : "pass");
    screen.reset();
    return (opened && loaded && memoryOk && !engineBeforeVideo) ? 0 : 1;
}
