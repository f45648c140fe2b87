/*
 * Adds messages with images, a video, voice notes, a tone and documents to one group. The files
 * are drawn, encoded, read from resources or written as literal bytes, and put into the service's
 * store under a key. A message does not hold the bytes but an attachment that names this key, so
 * the two strings must be the same. Each file is stored before the message that refers to it is
 * added. The messages follow one another in time, from the given moment to 20 minutes after it.
 */
#include "support/demo_chat_media.h"

#include "support/demo_pdfs.h"
#include "support/fake_chat_service.h"
#include "voice/voice_m4a_encoder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace vardek::demo {

namespace {

// These must be the ids under which demo_chat.cpp adds the two people to the group.
const QString kStaff = QStringLiteral("murvex-staff");
const QString kClassmate = QStringLiteral("murvex-classmate");

// Writes into memory through a QBuffer. A format Qt cannot write gives an empty array and no
// error. A quality of -1 leaves the choice to Qt.
QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A landscape: sky, sun, hills and a lake.
QImage landscape(int w, int h)
{
    // All positions are fractions of the width and height, so one drawing serves for a thumbnail
    // and for a photo of 6000 by 4000. The new image has undefined pixels, and filling the whole
    // of it with the sky is what clears them, so that step has to come first.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(0x2E, 0x6F, 0xB8));
    sky.setColorAt(1, QColor(0xF6, 0xC7, 0x8B));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xE0, 0x8A));
    p.drawEllipse(QPointF(w * 0.72, h * 0.32), h * 0.09, h * 0.09);
    p.setBrush(QColor(0x3B, 0x6E, 0x4A));
    // The two bottom corners close the shape, so the hills fill everything below their ridge. The
    // lake is painted afterwards and covers the lowest 22 percent of them.
    QPolygonF hills{{0, h * 0.62}, {w * 0.2, h * 0.45}, {w * 0.45, h * 0.6}, {w * 0.7, h * 0.42}, {double(w), h * 0.58},
                    {double(w), double(h)}, {0, double(h)}};
    p.drawPolygon(hills);
    p.setBrush(QColor(0x4F, 0x8F, 0xC9));
    p.drawRect(QRectF(0, h * 0.78, w, h * 0.22));
    return image;
}

// The key finds the bytes in the store, while the name is separate and may differ: "lake-6000.jpg"
// is sent as "lake.jpg".
QJsonObject attachment(const QString &key, const QString &mime, const QString &kind, const QString &name)
{
    return QJsonObject{{QStringLiteral("storageKey"), key},
                       {QStringLiteral("mimeType"), mime},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("name"), name}};
}

// The role is fixed to "user", so this is not meant for the Tutor's messages. Empty content gives
// a message that consists of its attachments.
QJsonObject message(const QString &sender, const QString &name, const QString &content, const QDateTime &at, QJsonArray files)
{
    return QJsonObject{{QStringLiteral("content"), content},
                       {QStringLiteral("senderUserId"), sender},
                       {QStringLiteral("senderName"), name},
                       {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("role"), QStringLiteral("user")},
                       {QStringLiteral("attachments"), files}};
}

// A voice note as the app records it (AAC-LC, mono, 44.1 kHz, 64 kbit/s in .m4a, through the
// voice library's encoder): a voice-like hum in syllables of rising and falling loudness.
QByteArray encodedVoiceNote(double seconds, double pitch)
{
    constexpr int rate = 44100;
    // One value per sample of a single channel: 7.5 s at 44,100 Hz makes 330,750 samples.
    std::vector<std::int16_t> samples(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        // fmod restarts the curve 2.6 times a second, and the squared sine is zero at both ends of
        // each stretch, so the syllables join without a click.
        const double syllable = std::pow(std::sin(M_PI * std::fmod(t * 2.6, 1.0)), 2);
        // One slow wave over the whole note, moving the loudness between 0.1 and 1.0.
        const double phrase = 0.55 + 0.45 * std::sin(2 * M_PI * t / seconds);
        const double tone = std::sin(2 * M_PI * pitch * t) + 0.35 * std::sin(2 * M_PI * pitch * 2.01 * t);
        // The two tones add up to at most 1.35, so the peak stays below 12,150 and fits 16 bits. A
        // larger factor than 9000 must keep below 32,767 after that sum.
        samples[i] = std::int16_t(9000 * syllable * phrase * tone);
    }
    // The encoder writes to a path, so the note takes a detour through a temporary file. The
    // directory is removed when this function returns, by which time the bytes have been read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("voice.m4a"));
    try {
        voice::VoiceM4aEncoder encoder;
        encoder.open(path, rate, 1, 64000);
        encoder.write(samples.data(), samples.size());
        // The file has to be finished before it is read back below.
        encoder.finish();
    } catch (...) {
        // A failed encoding gives an empty array, which makes seedDemoChatMedia leave out this
        // note and its message.
        return QByteArray();
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads a file compiled into the program under ":/support/". An unknown name gives an empty array
// rather than an error.
QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/support/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void seedDemoChatMedia(test::FakeChatService &chat, const QString &groupId, const QDateTime &at)
{
    auto &stored = chat.stored();
    // The group id in the prefix keeps the files of different groups apart, as in
    // "demo-media/group-course-002/tone.wav".
    const QString prefix = QStringLiteral("demo-media/") + groupId + QLatin1Char('/');

    stored.insert(prefix + QStringLiteral("lake-tiny.png"), encode(landscape(48, 32), "PNG"));
    // At four bytes a pixel this image takes about 96 MB while it is drawn and encoded; afterwards
    // just the JPEG data remains.
    stored.insert(prefix + QStringLiteral("lake-6000.jpg"), encode(landscape(6000, 4000), "JPEG", 80));
    chat.addMessage(groupId, message(kStaff, QStringLiteral("Dr Maren Vale"), QStringLiteral("Field trip photos from Saturday"),
                                     at, QJsonArray{attachment(prefix + QStringLiteral("lake-6000.jpg"), QStringLiteral("image/jpeg"),
                                                               QStringLiteral("image"), QStringLiteral("lake.jpg"))}));
    chat.addMessage(groupId, message(kClassmate, QStringLiteral("Bo Lind"), QString(), at.addSecs(60),
                                     QJsonArray{attachment(prefix + QStringLiteral("lake-tiny.png"), QStringLiteral("image/png"),
                                                           QStringLiteral("image"), QStringLiteral("thumb.png"))}));

    stored.insert(prefix + QStringLiteral("experiment.webm"), resource(QStringLiteral("tiny_video.webm")));
    stored.insert(prefix + QStringLiteral("experiment-poster.png"), encode(landscape(640, 360), "PNG"));
    QJsonObject video = attachment(prefix + QStringLiteral("experiment.webm"), QStringLiteral("video/webm"), QStringLiteral("video"),
                                   QStringLiteral("experiment.webm"));
    // The poster is a stored image of its own, tied to the video by this key. The duration is
    // stated by hand and not read from the file.
    video.insert(QStringLiteral("posterKey"), prefix + QStringLiteral("experiment-poster.png"));
    video.insert(QStringLiteral("durationSec"), 30);
    chat.addMessage(groupId, message(kStaff, QStringLiteral("Dr Maren Vale"), QStringLiteral("The experiment, recorded"),
                                     at.addSecs(600), QJsonArray{video}));

    // Two voice notes recorded as the app records them, and a tone as a plain audio file.
    const struct {
        const char *key;
        double seconds;
        double pitch;
        const char *sender;
        const char *name;
        // Seconds after `at`. The values lie between the video at 600 and the tone at 1100, which
        // keeps the messages in time order.
        int after;
    } notes[] = {{"voice-note-bo.m4a", 4.2, 180, "murvex-classmate", "Bo Lind", 900},
                 {"voice-note-maren.m4a", 7.5, 220, "murvex-staff", "Dr Maren Vale", 1000}};
    for (const auto &n : notes) {
        const QByteArray bytes = encodedVoiceNote(n.seconds, n.pitch);
        if (bytes.isEmpty()) {
            continue;
        }
        const QString key = prefix + QLatin1String(n.key);
        stored.insert(key, bytes);
        QJsonObject note = attachment(key, QStringLiteral("audio/mp4"), QStringLiteral("audio"), QStringLiteral("voice.m4a"));
        // The fraction is cut off, so 4.2 s is given as 4 and 7.5 s as 7.
        note.insert(QStringLiteral("durationSec"), int(n.seconds));
        chat.addMessage(groupId, message(QLatin1String(n.sender), QLatin1String(n.name), QString(), at.addSecs(n.after),
                                         QJsonArray{note}));
    }
    stored.insert(prefix + QStringLiteral("tone.wav"), resource(QStringLiteral("tone.wav")));
    QJsonObject tone = attachment(prefix + QStringLiteral("tone.wav"), QStringLiteral("audio/wav"), QStringLiteral("audio"),
                                  QStringLiteral("tuning-tone.wav"));
    tone.insert(QStringLiteral("durationSec"), 1);
    chat.addMessage(groupId, message(kStaff, QStringLiteral("Dr Maren Vale"), QStringLiteral("The tuning tone for the lab"),
                                     at.addSecs(1100), QJsonArray{tone}));

    stored.insert(prefix + QStringLiteral("syllabus.pdf"), test::makeShortTextPdf({QStringLiteral("Syllabus"), QStringLiteral("Week 1: Introduction")}));
    stored.insert(prefix + QStringLiteral("notes.docx"), QByteArray("PK\x03\x04 demo document", 20));
    // The four signature bytes and 18 zeros form the 22-byte end record, which by itself is a
    // valid ZIP archive without entries.
    stored.insert(prefix + QStringLiteral("sources.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    stored.insert(prefix + QStringLiteral("setup.sh"), QByteArray("#!/bin/sh\necho \"Hello from the course\"\n"));
    // One message carries all four files, so this also shows several attachments together. They
    // share the kind "file" and differ in MIME type. It is the latest message here, 1200 s after
    // `at`; with the two hours that installDemoChat goes back, it still lies in the past.
    chat.addMessage(groupId,
                    message(kStaff, QStringLiteral("Dr Maren Vale"), QStringLiteral("Reading for this week"), at.addSecs(1200),
                            QJsonArray{attachment(prefix + QStringLiteral("syllabus.pdf"), QStringLiteral("application/pdf"),
                                                  QStringLiteral("file"), QStringLiteral("Syllabus.pdf")),
                                       attachment(prefix + QStringLiteral("notes.docx"),
                                                  QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
                                                  QStringLiteral("file"), QStringLiteral("Lecture notes.docx")),
                                       attachment(prefix + QStringLiteral("sources.zip"), QStringLiteral("application/zip"),
                                                  QStringLiteral("file"), QStringLiteral("Sources.zip")),
                                       attachment(prefix + QStringLiteral("setup.sh"), QStringLiteral("application/x-sh"),
                                                  QStringLiteral("file"), QStringLiteral("setup.sh"))}));
}

} // namespace vardek::demo
