// The chat transcript on 10,000 mixed messages (text, mentions, emoji, links, replies, voice
// notes, the Tutor's Markdown, day changes): the page's first frame, a full scroll frame by frame (p50, p99, worst),
// buildChatEntries on 20,000 messages against 10,000, and voice-note pictures of 1, 5 and 25 MiB
// files, and a 6000 x 4000 JPEG photo decoded for a bubble against a full decode. Exits with 1 when
// a goal is missed.

#include "bench_goals.h"
#include "features/murvex/application/chat_image_decoding.h"
#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/domain/voice_shape.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QtEndian>

#include <algorithm>
#include <cstdio>

using namespace vardek::murvex;

namespace {

// Makes up chat data, runs the view, the entry builder and the decoders on it, and holds the times
// against a fixed limit or against another run. In main the order counts: the first frame needs a
// fresh view, and the memory read after it is the baseline for the scroll, which goes on with the
// same view and image. Each stage prints its figures before it updates the shared flag, so a
// missed goal does not hide later ones.
QList<MurvexMessage> mixedMessages(int count)
{
    QList<MurvexMessage> messages;
    messages.reserve(count);
    QDateTime at = QDateTime::currentDateTime().addSecs(-qint64(count) * 90);
    const QStringList texts{
        QStringLiteral("Could someone explain question 4? I keep getting a different answer."),
        QStringLiteral("@[Bo Lind](vardek:murvex-bo) have a look at https://halvora.example/notes/algebra, it helps 👍🏽"),
        QStringLiteral("Thanks! 🎉🎉"),
        QStringLiteral("The trick is to factor first, then cancel the common terms. @all the quiz opens tomorrow."),
        QStringLiteral("ok"),
    };
    for (int i = 0; i < count; ++i) {
        MurvexMessage m;
        m.id = QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0'));
        // Senders change every three messages: 0 to 2 are from "me", 3 to 5 from u1, and 12 starts
        // with "me" again. Main gives the view the same "me" as its viewer, so the transcript
        // holds own messages as well as others'.
        const int who = (i / 3) % 4;
        m.senderUserId = who == 0 ? QStringLiteral("me") : QStringLiteral("u%1").arg(who);
        m.senderName = QStringLiteral("Member %1").arg(who);
        m.role = QStringLiteral("user");
        m.content = texts.at(i % texts.size());
        if (i % 17 == 0) {
            // The Tutor's answers are Markdown.
            m.role = QStringLiteral("assistant");
            m.senderUserId = QStringLiteral("tutor");
            m.content = QStringLiteral("**Factor first.**\nThen cancel:\n- the common terms\n- the signs\n\nSee `x^2 - 1`.");
        }
        // One message in 50 jumps 30,000 s and the others 60 s, so a block of 50 spans 32,940 s, a
        // little over nine hours, and a new day comes about every 131 messages.
        at = at.addSecs(i % 50 == 0 ? 30000 : 60); // day changes now and then
        m.createdAt = at;
        // A reply quotes the message before it, which is already in the list; index 0 has none,
        // hence the second test.
        if (i % 7 == 0 && i > 0) {
            MurvexReply reply;
            reply.id = messages.at(i - 1).id;
            reply.senderName = messages.at(i - 1).senderName;
            reply.snippet = messages.at(i - 1).content.left(60);
            m.replyTo = reply;
        }
        if (i % 11 == 0) {
            m.attachments.append(MurvexAttachment{QStringLiteral("k%1").arg(i), QStringLiteral("audio/mp4"), QStringLiteral("audio"),
                                                  QStringLiteral("voice-1700000000000.m4a"), 12, std::nullopt, std::nullopt});
        }
        if (i % 13 == 0) {
            m.attachments.append(MurvexAttachment{QStringLiteral("p%1").arg(i), QStringLiteral("image/jpeg"), QStringLiteral("image"),
                                                  QStringLiteral("photo.jpg"), std::nullopt, std::nullopt, std::nullopt});
        }
        messages.append(m);
    }
    return messages;
}

double medianMs(QList<double> values)
{
    // The list is a copy, so the caller's order stays. It must not be empty; seven runs give index
    // 3.
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double buildMs(const QList<MurvexMessage> &messages)
{
    QList<double> runs;
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer timer;
        timer.start();
        const auto entries = buildChatEntries(messages, QDateTime::currentDateTime());
        // The time is taken before the check and before the entries are freed. An empty result
        // aborts, since a build that did nothing would pass as fast.
        runs.append(timer.nsecsElapsed() / 1e6);
        if (entries.isEmpty()) {
            std::abort();
        }
    }
    return medianMs(runs);
}

QByteArray wavOf(qint64 bytes)
{
    // The header takes 44 bytes and each mono 16-bit sample two, so bytes must be at least 44 and
    // an odd remainder is dropped. For 1 MiB this gives 524,266 samples and a file of exactly
    // 1,048,576 bytes.
    const qint64 samples = (bytes - 44) / 2;
    QByteArray out(44 + samples * 2, Qt::Uninitialized);
    char *d = out.data();
    memcpy(d, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(out.size() - 8), d + 4);
    memcpy(d + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, d + 16);
    qToLittleEndian<quint16>(1, d + 20);
    qToLittleEndian<quint16>(1, d + 22);
    qToLittleEndian<quint32>(44100, d + 24);
    qToLittleEndian<quint32>(88200, d + 28);
    qToLittleEndian<quint16>(2, d + 32);
    qToLittleEndian<quint16>(16, d + 34);
    memcpy(d + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(samples * 2), d + 40);
    for (qint64 i = 0; i < samples; ++i) {
        // A sawtooth between -15,000 and 14,999, within qint16, that starts over about every 811
        // samples, so no long stretch of the file is silent.
        qToLittleEndian<qint16>(qint16((i * 37) % 30000 - 15000), d + 44 + i * 2);
    }
    return out;
}

double shapeMs(const QByteArray &bytes)
{
    QList<double> runs;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer timer;
        timer.start();
        const auto shape = voiceShapeFromBytes(bytes);
        runs.append(timer.nsecsElapsed() / 1e6);
        if (!shape) {
            std::abort();
        }
    }
    return medianMs(runs);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, which picks its platform plugin then. A value already in
    // the environment stays.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    bool ok = true;

    const QList<MurvexMessage> ten = mixedMessages(10'000);
    const QList<MurvexMessage> twenty = mixedMessages(20'000);

    // The first frame: rows built, laid out at the newest end and painted.
    QElapsedTimer first;
    // Started ahead of the view, so building the view and the entries counts as part of the first
    // frame.
    first.start();
    ChatTranscriptList view;
    view.paintContext().viewerId = QStringLiteral("me");
    view.resize(1280, 800);
    view.show(); // the viewport takes its size
    view.setEntries(chatEntriesWithUnread(buildChatEntries(ten, QDateTime::currentDateTime()), QStringLiteral("m009900"),
                                          QStringLiteral("me")));
    view.setOffset(0);
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
    const double firstMs = first.nsecsElapsed() / 1e6;
    std::printf("first frame (10,000 messages): %.1f ms (goal <= 200), %lld of %d rows laid out\n", firstMs,
                static_cast<long long>(view.measuredRowCount()), view.transcriptModel()->rowCount());
    ok = ok && firstMs <= 200;
    const double openedRss = vardek::bench::rssMegabytes();

    // A full scroll, half a viewport per frame.
    QList<double> frames;
    const double step = view.viewport()->height() / 2.0;
    // The offset grows from the newest end towards the oldest. maxExtent is asked again for each
    // frame, so the loop follows it if it changes as rows are laid out.
    for (double offset = 0; offset <= view.maxExtent(); offset += step) {
        QElapsedTimer timer;
        timer.start();
        view.setOffset(offset);
        QPainter painter(&frame);
        view.viewport()->render(&painter);
        frames.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    const double p50 = frames.at(frames.size() / 2);
    // With 500 frames this is index 495, so the four slowest do not count against the goal.
    const double p99 = frames.at(std::min<qsizetype>(frames.size() - 1, frames.size() * 99 / 100));
    const double worst = frames.last();
    std::printf("scroll: %lld frames, p50 %.2f ms, p99 %.2f ms, worst %.2f ms (goal: p99 <= 8)\n",
                static_cast<long long>(frames.size()), p50, p99, worst);
    ok = ok && p99 <= 8;
    const double scrolledRss = vardek::bench::rssMegabytes();
    std::printf("memory: VmRSS %.1f MB with the page open, %.1f MB after scrolling end to end, %.1f MB above (goal <= 150)\n",
                openedRss, scrolledRss, scrolledRss - openedRss);
    // rssMegabytes gives -1 when it cannot read the value. Without the first test two failed reads
    // would differ by 0 and meet the goal.
    ok = ok && openedRss >= 0 && scrolledRss - openedRss <= 150;

    const double build10 = buildMs(ten);
    const double build20 = buildMs(twenty);
    std::printf("buildChatEntries: 10,000 %.2f ms, 20,000 %.2f ms, ratio %.2f (goal <= 2.4)\n", build10, build20,
                build20 / build10);
    // Linear work doubles, and 2.4 leaves 20 percent on top: 5 ms for 10,000 allows 12 ms for
    // 20,000, while quadratic work would need about 20.
    ok = ok && build20 <= 2.4 * build10;

    const double one = shapeMs(wavOf(1 << 20));
    const double five = shapeMs(wavOf(5 << 20));
    const double twentyFive = shapeMs(wavOf(25 << 20));
    // The limits scale with the size: 0.5 ms for 1 MiB allows 3 ms for 5 MiB and 15 ms for 25 MiB.
    std::printf("voice picture: 1 MiB %.3f ms, 5 MiB %.3f ms (%.2fx), 25 MiB %.3f ms (%.2fx) (goal: N times larger <= N x 1.2)\n",
                one, five, five / one, twentyFive, twentyFive / one);
    // Times under 1 ms count as met: the reader looks at 20 spans of the samples, not at every one.
    ok = ok && (five <= std::max(1.0, one * 5 * 1.2)) && (twentyFive <= std::max(1.0, one * 25 * 1.2));

    // A 6000 x 4000 JPEG photo: decoded for a bubble (720 px wide) against a full decode.
    const QByteArray jpeg = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, QColor(0x2E, 0x6F, 0xB8));
        gradient.setColorAt(1, QColor(0xF6, 0xC7, 0x8B));
        painter.fillRect(image.rect(), gradient);
        // Painting has to end before the image is saved, while the painter is still in scope.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        return bytes;
    }();
    auto decodeMs = [&jpeg](bool bubble) {
        // The best of three runs counts, as other work on the machine tends to add time; the start
        // value is far above a real one.
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            QImage image;
            if (bubble) {
                image = vardek::murvex::decodeChatImage(jpeg, vardek::murvex::kChatBubbleDecodeWidth);
            } else {
                image = QImage::fromData(jpeg, "JPEG");
            }
            best = std::min(best, timer.nsecsElapsed() / 1e6);
            // A failed bubble decode must not look fast: 1e9 is above a third of whatever the full
            // decode returns, so the goal is missed.
            if (image.isNull()) {
                return 1e9;
            }
        }
        return best;
    };
    const double bubbleDecode = decodeMs(true);
    const double fullDecode = decodeMs(false);
    std::printf("6000x4000 JPEG: bubble decode (720 px) %.1f ms, full decode %.1f ms, ratio %.2f (goal <= 0.33)\n",
                bubbleDecode, fullDecode, bubbleDecode / fullDecode);
    ok = ok && bubbleDecode <= fullDecode / 3;

    std::printf(ok ? "all goals met\n" : "a goal was missed\n");
    return ok ? 0 : 1;
}
