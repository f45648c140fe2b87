// A video lesson in the program's window on a real X server (an Xvfb of the test's own): the
// player's web page must reach the screen, not only the widget's own picture. The window is read
// back from the X server, so what is checked is what a user sees. Where Xvfb is not installed the
// test skips.

#include "core/widgets/base/motion.h"
#include "features/course_content/presentation/screens/lesson_viewer_screen.h"
#include "features/course_content/presentation/widgets/video/embedded_player_view.h"
#include "platform/host_startup.h"
#include "support/demo_app.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace vardek;
using namespace vardek::course_content;

namespace {

constexpr int waitMs = 30000;

// An Xvfb on a display it picks itself (-displayfd), stopped with the test.
class OwnXServer {
public:
    ~OwnXServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Whether Xvfb is installed (on the PATH).
    static bool installed() { return !findXvfb().isEmpty(); }

    // The display (":N"), or empty when there is no Xvfb or it did not start.
    QByteArray start()
    {
        const QByteArray program = findXvfb();
        if (program.isEmpty()) {
            return {};
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            return {};
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const QByteArray fd = QByteArray::number(fds[1]);
        const char *argv[] = {program.constData(), "-displayfd", fd.constData(), "-screen", "0", "1600x1000x24",
                              "-nolisten", "tcp", nullptr};
        const int spawned = posix_spawn(&pid_, program.constData(), &actions, nullptr, const_cast<char **>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            ::close(fds[0]);
            return {};
        }
        QByteArray number;
        pollfd wait{fds[0], POLLIN, 0};
        while (!number.endsWith('\n') && ::poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) {
                break;
            }
            number.append(c);
        }
        ::close(fds[0]);
        number = number.trimmed();
        return number.isEmpty() ? QByteArray() : ":" + number;
    }

private:
    static QByteArray findXvfb()
    {
        for (const QByteArray &dir : qgetenv("PATH").split(':')) {
            const QFileInfo candidate(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("Xvfb")));
            if (candidate.isExecutable()) {
                return candidate.absoluteFilePath().toLocal8Bit();
            }
        }
        return {};
    }

    pid_t pid_ = -1;
};

// The share of the pixels in `area` of the image that are not nearly black.
double litShare(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty()) {
        return 0;
    }
    qint64 lit = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            lit += qGray(image.pixel(x, y)) > 48 ? 1 : 0;
        }
    }
    return double(lit) / double(inside.width() * inside.height());
}

} // namespace

class VideoLessonWindowTest : public QObject {
    Q_OBJECT

public:
    VideoLessonWindowTest(bool installed, bool onX) : installed_(installed), onX_(onX) {}

private Q_SLOTS:
    void initTestCase()
    {
        if (!installed_) {
            QSKIP("Xvfb is not installed: no X server to show the window on");
        }
        QVERIFY2(onX_, "Xvfb is installed but did not start");
        setShouldReduceMotion(true);
    }

    // The demo's video lesson, framed beside the curriculum and full-window: the page (its
    // controls, the e-mail stamp, the picture) is on the X server's copy of the window.
    void theVideoPageReachesTheScreen()
    {
        test::DemoApp demo;
        demo.start({1400, 900});
        QVERIFY(demo.signIn(demo.student()));
        QWidget &window = demo.view();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        demo.router().push(QStringLiteral("/courses/course-001/lessons/lesson-001-32"));
        LessonViewerScreen *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = test::firstShown<LessonViewerScreen>(window)) && screen->player()
                                     && screen->player()->webView(),
                                 waitMs);
        EmbeddedPlayerView *player = screen->player();
        std::optional<qint64> position;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                player->positionSeconds([&position](std::optional<qint64> seconds) { position = seconds; });
                return position && *position > 0;
            }(),
            waitMs);

        const auto onScreen = [&] {
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            const QRect area(player->mapTo(&window, QPoint(0, 0)), player->size());
            return litShare(shot, area);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen() > 0.01, "the player shows only black on the screen", waitMs);

        QTest::keyClick(screen, Qt::Key_F);
        QVERIFY(screen->isImmersive());
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen() > 0.01, "the full-window player shows only black on the screen", waitMs);
    }

private:
    bool installed_;
    bool onX_;
};

int main(int argc, char *argv[])
{
    OwnXServer server;
    const QByteArray display = server.start();
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    vardek::launch::prepareAllocator();
    QApplication application(argc, argv);
    VideoLessonWindowTest test(OwnXServer::installed(), !display.isEmpty());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_video_lesson_window.moc"
