#include "support/demo_chat_media.h"

#include "support/demo_pdfs.h"
#include "support/fake_chat_service.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>

namespace vardek::demo {

namespace {

const QString kStaff = QStringLiteral("murvex-staff");
const QString kClassmate = QStringLiteral("murvex-classmate");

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
    QPolygonF hills{{0, h * 0.62}, {w * 0.2, h * 0.45}, {w * 0.45, h * 0.6}, {w * 0.7, h * 0.42}, {double(w), h * 0.58},
                    {double(w), double(h)}, {0, double(h)}};
    p.drawPolygon(hills);
    p.setBrush(QColor(0x4F, 0x8F, 0xC9));
    p.drawRect(QRectF(0, h * 0.78, w, h * 0.22));
    return image;
}

QJsonObject attachment(const QString &key, const QString &mime, const QString &kind, const QString &name)
{
    return QJsonObject{{QStringLiteral("storageKey"), key},
                       {QStringLiteral("mimeType"), mime},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("name"), name}};
}

QJsonObject message(const QString &sender, const QString &name, const QString &content, const QDateTime &at, QJsonArray files)
{
    return QJsonObject{{QStringLiteral("content"), content},
                       {QStringLiteral("senderUserId"), sender},
                       {QStringLiteral("senderName"), name},
                       {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("role"), QStringLiteral("user")},
                       {QStringLiteral("attachments"), files}};
}

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/support/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void seedDemoChatMedia(test::FakeChatService &chat, const QString &groupId, const QDateTime &at)
{
    auto &stored = chat.stored();
    const QString prefix = QStringLiteral("demo-media/") + groupId + QLatin1Char('/');

    stored.insert(prefix + QStringLiteral("lake-tiny.png"), encode(landscape(48, 32), "PNG"));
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
    video.insert(QStringLiteral("posterKey"), prefix + QStringLiteral("experiment-poster.png"));
    video.insert(QStringLiteral("durationSec"), 30);
    chat.addMessage(groupId, message(kStaff, QStringLiteral("Dr Maren Vale"), QStringLiteral("The experiment, recorded"),
                                     at.addSecs(600), QJsonArray{video}));

    stored.insert(prefix + QStringLiteral("voice.wav"), resource(QStringLiteral("tone.wav")));
    QJsonObject note = attachment(prefix + QStringLiteral("voice.wav"), QStringLiteral("audio/wav"), QStringLiteral("audio"),
                                  QStringLiteral("voice-note.wav"));
    note.insert(QStringLiteral("durationSec"), 1);
    chat.addMessage(groupId, message(kClassmate, QStringLiteral("Bo Lind"), QString(), at.addSecs(900), QJsonArray{note}));

    stored.insert(prefix + QStringLiteral("syllabus.pdf"), test::makeShortTextPdf({QStringLiteral("Syllabus"), QStringLiteral("Week 1: Introduction")}));
    stored.insert(prefix + QStringLiteral("notes.docx"), QByteArray("PK\x03\x04 demo document", 20));
    stored.insert(prefix + QStringLiteral("sources.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    stored.insert(prefix + QStringLiteral("setup.sh"), QByteArray("#!/bin/sh\necho \"Hello from the course\"\n"));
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
