// first_playback_bench: how long the first voice note of a run takes to sound, from the tap on its
// play button, with the media library (libmpv) not yet opened: the case of every run's first
// playback.
//
// Each run is a child process of this program (so the library is cold in each: not mapped, its
// files in the page cache as after any earlier run) that composes the host's start-up steps
// (platform services, media engine, main window, root view) around a container whose clients talk
// to the demo service served by the child itself, signs the demo student in, opens the demo
// course's chat, waits until the newest voice note's bytes are held (the bubble's waveform reads
// them when it is shown), checks that libmpv is not mapped, and clicks the note's play button.
// "Sound" is the first report of the note's player with a position past 0: libmpv's audio output
// has taken samples. The machine has no sound device, so the players use libmpv's null audio
// output, which plays at the real rate; everything else is the program's own (the players, the
// engine, the chat page's wiring).
//
// A second figure, for comparison, is the same tap once the library has been opened by the press
// on the note (the warm-up the chat page does while a press lasts), 300 ms earlier.
//
// Usage: first_playback_bench [--runs N]   (default 10). Prints the medians and maxima and the
// goal (the first playback with the library cold within 300 ms, median); exits with 1 when it is
// missed and 2 when a run could not be measured.

#include "app/vardek_app.h"
#include "core/router/router.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/chat_composer_providers.h"
#include "features/murvex/application/chat_voice_playback.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "features/murvex/presentation/chat/media/chat_attachment_views.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"
#include "platform/first_frame_report.h"
#include "platform/host_startup.h"
#include "platform/linux_platform_services.h"
#include "platform/media_engine.h"
#include "platform/mpv_media_player.h"
#include "bench_goals.h"
#include "support/await.h"
#include "support/demo_chat.h"
#include "support/demo_client.h"
#include "support/demo_data.h"
#include "support/fake_chat_service.h"
#include "support/fake_provider_service.h"
#include "support/memory_keychain.h"
#include "support/open_dialogs.h"
#include "support/process_probe.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace vardek;
using namespace vardek::murvex;
using namespace std::chrono_literals;

namespace {

constexpr char kChildOption[] = "--child";
constexpr char kCourse[] = "course-002";
constexpr char kGroup[] = "group-course-002";
constexpr auto kLimit = 30s;

bool waitFor(const std::function<bool()> &done)
{
    return bench::waitFor(done, kLimit);
}

constexpr qint64 kGoalMs = 300;

// ---- A run ----------------------------------------------------------------------------------

int fail(const char *what)
{
    std::fprintf(stderr, "first_playback_bench (run): %s\n", what);
    return 1;
}

// The newest voice note of the transcript, or none.
std::optional<MurvexMessage> newestVoiceNote(ChatTranscriptList *transcript)
{
    const auto &entries = transcript->transcriptModel()->entries();
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const ChatEntry &entry = entries.at(i);
        if (entry.isMessage() && !entry.message.attachments.isEmpty()
            && chatAttachmentView(entry.message.attachments.first()) == ChatAttachmentView::audio) {
            return entry.message;
        }
    }
    return std::nullopt;
}

// Where the note's play button is on the transcript's viewport.
std::optional<QPoint> playButtonOf(ChatTranscriptList *transcript, const QString &messageId)
{
    const int row = transcript->transcriptModel()->rowOfMessage(messageId);
    if (row < 0) {
        return std::nullopt;
    }
    const QModelIndex index = transcript->transcriptModel()->index(row);
    const QRect rect = transcript->visualRect(index);
    const ChatEntry &entry = transcript->transcriptModel()->entryAt(row);
    for (int y = rect.top(); y < rect.bottom(); y += 2) {
        for (int x = rect.left(); x < rect.right(); x += 2) {
            int attachment = -1;
            int part = -1;
            double fraction = 0;
            if (transcript->entryDelegate()->attachmentAt(entry, rect, QPointF(x, y), &attachment, &part, &fraction)
                && attachment == 0 && part == int(ChatAttachments::Part::playButton)) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

int runChild(int argc, char *argv[], bool warm)
{
    QApplication application(argc, argv);
    launch::nameApplication(application);
    const auto services = createLinuxPlatformServices();
    const ScopedPlatformServices installed(*services);
    initializePlatform(*services);

    test::FakeProviderService service;
    demo::installDemoData(service);
    test::FakeChatService chat(service);
    demo::installDemoChat(service, chat);
    if (!service.listen()) {
        return fail("the demo service cannot listen");
    }
    QTemporaryDir appData;
    state::Container container;
    test::overrideDemoClient(container, service, std::make_shared<test::MemoryKeychainBackend>(), appData.path());
    container.overrideWithValue(murvexBaseUrlProvider, service.origin());
    // No sound device here: libmpv's null output, which plays at the real rate.
    container.overrideWithValue(chatMediaPlayersProvider, mpvPlayerFactory(MpvPlayerOptions{QStringLiteral("null")}));

    QMainWindow window;
    launch::frameMainWindow(window);
    auto *root = new app::VardekApp(container, &window);
    window.setCentralWidget(root);
    window.show();

    std::optional<demo::DemoAccount> student;
    for (const demo::DemoAccount &account : demo::demoAccounts()) {
        if (!student && account.user.roles.contains(QStringLiteral("Student"))) {
            student = account;
        }
    }
    if (!student || !waitFor([&] { return root->router().currentLocation().path == QLatin1String("/login"); })) {
        return fail("the sign-in page did not come");
    }
    try {
        test::await(state::notifierOf(container, auth::authControllerProvider).login(student->user.email, student->user.password),
                    kLimit);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "first_playback_bench (run): sign-in failed: %s\n", error.what());
        return 1;
    }
    root->router().push(QStringLiteral("/courses/%1/chat").arg(QLatin1String(kCourse)));
    ChatTranscriptList *transcript = nullptr;
    std::optional<MurvexMessage> note;
    if (!waitFor([&] {
            auto *screen = test::firstShown<CourseChatScreen>(*root);
            transcript = screen && screen->thread() ? screen->thread()->transcript() : nullptr;
            note = transcript ? newestVoiceNote(transcript) : std::nullopt;
            return note.has_value();
        })) {
        return fail("the chat showed no voice note");
    }
    const MurvexAttachment attachment = note->attachments.first();
    const int row = transcript->transcriptModel()->rowOfMessage(note->id);
    transcript->scrollToRow(row, 0.5);
    ChatMediaLibrary *media = transcript->paintContext().media;
    std::optional<QPoint> button;
    // The note's bytes are held once its waveform is drawn from them.
    if (!waitFor([&] {
            button = playButtonOf(transcript, note->id);
            return button && media->cachedChatBytes(attachment.storageKey).isReady();
        })) {
        return fail("the voice note's bytes or play button did not come");
    }
    test::processEventsFor(200ms);
    if (test::mapsFile(0, "libmpv").value_or(true)) {
        return fail("libmpv was mapped before the tap");
    }

    if (warm) {
        // The press opens the engine; the release comes once it is open.
        QTest::mousePress(transcript->viewport(), Qt::LeftButton, {}, *button);
        const auto engine = services->get<ServiceRole::mediaEngine>();
        if (!test::await(engine->whenStarted(), kLimit)) {
            return fail("the media engine did not open");
        }
        test::processEventsFor(300ms);
    }
    const qint64 tappedAt = monotonicMicroseconds();
    if (warm) {
        QTest::mouseRelease(transcript->viewport(), Qt::LeftButton, {}, *button);
    } else {
        QTest::mouseClick(transcript->viewport(), Qt::LeftButton, {}, *button);
    }
    ChatVoicePlayback *playback = nullptr;
    if (!waitFor([&] {
            playback = media->voice(attachment, false);
            return playback && playback->player() && playback->player()->position() > 0us;
        })) {
        return fail("the voice note did not play");
    }
    const qint64 soundAt = monotonicMicroseconds();
    std::printf("first-play-us %lld\n", static_cast<long long>(soundAt - tappedAt));
    std::fflush(stdout);
    return 0;
}

// ---- The benchmark --------------------------------------------------------------------------

std::optional<qint64> runOnce(bool warm, QString *failure)
{
    QProcess child;
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // No session bus: no desktop notifications, nothing of the user's reached.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    child.setProcessEnvironment(environment);
    QStringList arguments{QString::fromLatin1(kChildOption)};
    if (warm) {
        arguments << QStringLiteral("warm");
    }
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(int(std::chrono::milliseconds(kLimit * 2).count()))) {
        child.kill();
        child.waitForFinished();
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) == "first-play-us") {
            return words.value(1).toLongLong();
        }
    }
    *failure = QString::fromLocal8Bit(child.readAllStandardError().right(3000));
    return std::nullopt;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 2 && qstrcmp(argv[1], kChildOption) == 0) {
        return runChild(argc, argv, argc >= 3 && qstrcmp(argv[2], "warm") == 0);
    }
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The first voice note of a run, from the tap to its sound"));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each case (default 10)."),
                                        QStringLiteral("N"), QStringLiteral("10"));
    parser.addOption(runsOption);
    parser.process(application);
    const int runs = parser.value(runsOption).toInt();
    if (runs < 1) {
        std::fprintf(stderr, "first_playback_bench: --runs needs a positive number\n");
        return 2;
    }

    std::printf("First playback of a voice note, %d runs of each case, each in a process of its own\n", runs);
    std::fflush(stdout);
    QList<qint64> cold;
    QList<qint64> warm;
    for (int run = 0; run < runs; ++run) {
        for (const bool warmed : {false, true}) {
            QString failure;
            const std::optional<qint64> us = runOnce(warmed, &failure);
            if (!us) {
                std::fprintf(stderr, "first_playback_bench: a run failed:\n%s\n", qPrintable(failure));
                return 2;
            }
            (warmed ? warm : cold).append(*us);
        }
    }
    const auto ms = [](qint64 us) { return double(us) / 1000.0; };
    std::printf("\n  %-52s %10s %10s\n", "", "median", "max");
    std::printf("  %-52s %7.1f ms %7.1f ms\n", "tap to sound, media library cold", ms(median(cold)),
                ms(*std::max_element(cold.cbegin(), cold.cend())));
    std::printf("  %-52s %7.1f ms %7.1f ms\n", "tap to sound, library opened by the press", ms(median(warm)),
                ms(*std::max_element(warm.cbegin(), warm.cend())));
    const bool met = median(cold) <= kGoalMs * 1000;
    std::printf("\nGoals\n  %-52s %7.1f ms   %s\n", "first playback, library cold <= 300 ms (median)", ms(median(cold)),
                met ? "pass" : "FAIL");
    return met ? 0 : 1;
}
