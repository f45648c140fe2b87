// The chat composer's pictures: a course chat of the demo student with a photo, a PDF and a voice
// note in the pending strip (the PDF still uploading), and the same chat while a voice note is
// recorded (the recording bar with its clock and live wave, from a fake recorder's levels).

#include "chat_composer_scenes.h"
#include "scene_session.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/chat_composer_providers.h"
#include "features/murvex/application/chat_upload_queue.h"
#include "features/murvex/application/chat_voice_note_flow.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "features/murvex/presentation/chat/pending_attachment_strip.h"
#include "core/widgets/buttons/app_button.h"
#include "support/await.h"
#include "support/fake_audio_recorder.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QPainter>
#include <QTextStream>

#include <cmath>

using namespace std::chrono_literals;

namespace vardek::screenshots {

namespace {

QTextStream &err()
{
    // One stream, built at the first call and shared by the messages of this file.
    static QTextStream stream(stderr);
    return stream;
}

// The first size is also the one the screen opens with.
const QList<QSize> kSizes{QSize(1280, 800), QSize(700, 900)};

// Polls while running the event loop, so the work being waited for can go on in the same thread.
// The condition is tested before the deadline, so one that already holds succeeds even with no
// time left. Each round handles events for about 20 ms at most before both are looked at again.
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

// Takes one picture per size, named like "chat-composer-uploads-1280x800.png". A failed write does
// not stop the next size, but makes the whole call answer false, so the caller counts one failure
// per scene and not per file.
bool save(QWidget &window, const QDir &out, const QString &name)
{
    bool saved = true;
    for (const QSize &size : kSizes) {
        window.resize(size);
        // The new size needs a layout pass, and running animations need time to end, before the
        // window is grabbed.
        test::processEventsFor(1200ms);
        const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        if (!window.grab().save(file)) {
            err() << "app-screenshots: cannot write " << file << '\n';
            saved = false;
        }
    }
    return saved;
}

// A photo drawn for the picture: a sky over hills.
QByteArray photo()
{
    // A new QImage holds undefined pixels; the gradient below fills the whole rectangle before the
    // shapes are drawn.
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(0x7fb2e5));
    sky.setColorAt(1, QColor(0xf6d7a7));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3b7a57));
    // The centre lies below the 480-pixel edge, so just the top of the ellipse shows as a hill:
    // 560 - 220 puts its crest at y = 340. The second hill peaks at 590 - 240 = 350.
    p.drawEllipse(QPoint(160, 560), 360, 220);
    p.setBrush(QColor(0x2f6146));
    p.drawEllipse(QPoint(520, 590), 330, 240);
    p.setBrush(QColor(0xfff3b0));
    p.drawEllipse(QPoint(500, 120), 48, 48);
    // The painter has to let go of the image before it is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Answers 2 when the sign-in or the chat fails, as both pictures are then missing, and otherwise
// the number of scenes with a failed write.
int shootChatComposerScenes(test::FakeProviderService &service, test::FakeChatService &chat, const QString &appData,
                            const QDir &out)
{
    // Declared before the container so that it is destroyed after it on every return, since the
    // container holds the factory taken from it.
    test::FakeAudioRig audio;
    auto container = sceneContainer(service, appData);
    // The overrides go in before the sign-in and the screen, so that nothing has read these
    // providers with their usual values yet.
    container->overrideWithValue(murvex::murvexBaseUrlProvider, service.origin());
    container->overrideWithValue(murvex::audioRecorderFactoryProvider, audio.factory());
    if (!signInForScene(*container, QStringLiteral("student@halvora.example"), QStringLiteral("Student#2026"))) {
        return 2;
    }
    int failures = 0;
    {
        murvex::CourseChatScreen screen(*container, QStringLiteral("course-002"));
        screen.resize(kSizes.first());
        screen.show();
        murvex::CourseChatComposer *composer = nullptr;
        // The screen builds its thread later, so the composer is looked up anew in each round and
        // left set for the code below. Both the composer and a loaded chat state are required.
        const bool ready = waitFor(
            [&] {
                composer = screen.thread() ? screen.thread()->composer() : nullptr;
                const auto value = container->read(murvex::courseChatControllerProvider(QStringLiteral("group-course-002")));
                return composer && value.valueOrNull();
            },
            15s);
        if (!ready) {
            err() << "app-screenshots: the course chat did not open\n";
            return 2;
        }
        const QString bot = QStringLiteral("bot-tutor");
        const QString organization = QStringLiteral("org-halvora");
        // A photo and a voice note finish; the handout stays on its way.
        murvex::ChatSourceFile picture{QStringLiteral("hills.png"), 0, photo(), std::nullopt};
        // The size is taken from the drawn bytes so that the two agree.
        picture.size = picture.bytes->size();
        murvex::ChatSourceFile voice{QStringLiteral("voice.m4a"), 2048, QByteArray(2048, '\1'), std::nullopt};
        const QList<murvex::ChatSourceFile> quick{picture, voice};
        // Awaited, so the photo and the voice note are done before the delay below is raised.
        test::await(composer->uploads()->upload(bot, quick, organization));
        // Far longer than the scene lasts, which keeps the handout unfinished in both sizes. From
        // here to the reset at the end there must be no early return, or the caller's fake chat
        // would keep this delay.
        chat.uploads.delay = 600s;
        murvex::ChatSourceFile handout{QStringLiteral("Week 3 handout.pdf"), 1'468'006,
                                       QByteArray(1'468'006, 'p'), std::nullopt};
        const QList<murvex::ChatSourceFile> slow{handout};
        // Not awaited, as that would wait out the long delay.
        composer->uploads()->upload(bot, slow, organization);
        // Two puts from the first batch and the handout's make three, provided the fake had
        // counted none before. A timeout is not an error; the picture is taken as things stand.
        waitFor([&] { return chat.uploads.putCalls >= 3; }, 10s);
        composer->field()->setPlainText(QStringLiteral("Here are my notes from Tuesday"));
        failures += save(screen, out, QStringLiteral("chat-composer-uploads")) ? 0 : 1;

        // Recording: the bar replaces the field, the wave follows the levels. The microphone
        // button shows once the message is empty again.
        const auto pending = composer->uploads()->pending();
        for (const auto &upload : pending) {
            composer->removeUpload(upload->attachment);
        }
        composer->field()->clear();
        composer->sendButton()->click();
        waitFor([&] { return composer->voice()->isRecording(); }, 5s);
        for (int i = 0; i < 400; ++i) {
            // The levels stay between -42 and -12 dB: the fast sine gives a bump about every 16
            // levels and the slow one scales it between 0.2 and 1. At i = 0 the level is -42, at i
            // = 8 about -18.6.
            audio.emitLevel(-42 + 30 * std::abs(std::sin(i / 5.0)) * (0.6 + 0.4 * std::sin(i / 17.0)));
        }
        // The levels above are emitted in one burst, with hardly any time passing, so the clock is
        // set by hand.
        composer->recordingBar()->setSeconds(17);
        failures += save(screen, out, QStringLiteral("chat-composer-recording")) ? 0 : 1;
        test::await(composer->voice()->cancelVoice());
        // The fake chat belongs to the caller, whose later uploads should not inherit the delay.
        chat.uploads.delay = 0s;
    }
    // The screen was built on the container and is already gone when the block above ends. The
    // short event loop run then lets work that is still queued finish while the audio rig exists.
    container.reset();
    test::processEventsFor(50ms);
    return failures;
}

} // namespace vardek::screenshots
