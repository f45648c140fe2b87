// The transcript's media views: sizes while loading, failed and shown (bad pictures included),
// one fetch for two bubbles, the column's order and side, the transcript drawing them and sending
// presses, the photo viewer's zoom and closing, and stored-file reads of the fake chat service
// (ranges and failures) through the chat client.

#include "features/murvex/application/chat_image_decoding.h"
#include "features/murvex/application/chat_video_viewer_state.h"
#include "features/murvex/application/chat_voice_playback.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/media/chat_attachment_views.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"
#include "features/murvex/presentation/chat/media/chat_media_viewers.h"
#include "features/murvex/presentation/chat/media/chat_media_wiring.h"

#include "support/chat_test_app.h"
#include "support/fake_media_player.h"

#include <QBuffer>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QMouseEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// Draws a picture of one flat colour and encodes it in memory, through a QBuffer that writes into
// the returned bytes. RGB32 has no transparency, which suits JPEG as well as PNG.
QByteArray encoded(int w, int h, const char *format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. It starts with all bits
// set and is inverted at the end.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        // The cast to quint8 matters where char is signed: a byte such as 0xFF would otherwise
        // widen to 0xFFFFFFFF and disturb the upper bits too.
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) {
            // 0 - (crc & 1) is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in for set bits without a branch.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// A PNG whose header claims 30000 × 30000 (with a valid checksum) and almost no data.
QByteArray hugeClaimPng()
{
    QByteArray png = encoded(4, 4, "PNG");
    // IHDR's width and height follow the 8-byte signature, the chunk length and "IHDR".
    const char side[4] = {0, 0, char(0x75), char(0x30)};
    // 0x7530 is 30000, written high byte first as PNG requires. The explicit length of 4 is needed
    // because the bytes start with zeros, where a plain C string would end.
    png.replace(16, 4, QByteArray(side, 4));
    png.replace(20, 4, QByteArray(side, 4));
    // The checksum covers the chunk's type and its data, 4 + 13 = 17 bytes from offset 12. It is
    // stored right behind them, at 29. With a stale checksum a decoder could refuse the file for
    // that reason, and the claimed size would go untested.
    const quint32 crc = crc32(png.mid(12, 17));
    const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.replace(29, 4, QByteArray(sum, 4));
    return png;
}

// A photo attachment under the given key. The mime type says JPEG even where a test stores PNG or
// broken bytes under that key.
MurvexAttachment photo(QString key)
{
    MurvexAttachment a;
    a.storageKey = std::move(key);
    a.kind = QStringLiteral("image");
    a.mimeType = QStringLiteral("image/jpeg");
    a.name = QStringLiteral("p.jpg");
    return a;
}

// A voice note that states a length of 5 s. The scrubbing test takes its expected positions from
// this number.
MurvexAttachment voice(QString key)
{
    MurvexAttachment a;
    a.storageKey = std::move(key);
    a.kind = QStringLiteral("audio");
    a.mimeType = QStringLiteral("audio/mp4");
    a.name = QStringLiteral("voice.m4a");
    a.durationSec = 5;
    return a;
}

MurvexAttachment pdf(QString key)
{
    MurvexAttachment a;
    a.storageKey = std::move(key);
    a.kind = QStringLiteral("file");
    a.mimeType = QStringLiteral("application/pdf");
    a.name = QStringLiteral("Syllabus.pdf");
    return a;
}

// A media library on fake services. Tests put bytes into files under a key, read the number of
// fetches from calls, and add a key to held to keep it loading. The library holds pointers to the
// cache and the clock, so it is declared after them and destroyed before them.
struct Library {
    QHash<QString, QByteArray> files;
    QHash<QString, int> calls;
    QSet<QString> held;
    // Nothing fulfils this promise, so a fetch that waits on it stays pending for the whole test.
    SharedPromise<QByteArray> hold;
    ChatMediaCache cache;
    FakePlayers players;
    ManualClock clock;
    std::unique_ptr<ChatMediaLibrary> library;
    QTemporaryDir folder;
    Library()
    {
        ChatMediaLibrary::Services services;
        // The key is taken by value, so the coroutine owns it and can still use it after it has
        // been suspended.
        services.fetch = [this](QString key) -> QCoro::Task<QByteArray> {
            // Counted before anything else, so fetches that are held or that fail are included in
            // the number.
            ++calls[key];
            if (held.contains(key)) {
                const SharedFuture<QByteArray> never = hold.future();
                co_return co_await never;
            }
            if (!files.contains(key)) {
                // A key without stored bytes fails, and the exception reaches whoever awaits the
                // task.
                throw std::runtime_error("404");
            }
            co_return files.value(key);
        };
        services.cache = &cache;
        services.clock = &clock;
        services.players = players.factory();
        services.folder = folder.path();
        library = std::make_unique<ChatMediaLibrary>(services);
    }
};

} // namespace

class TestChatMediaViews : public QObject {
    Q_OBJECT
private slots:
    void photoSizes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSizeF>("size");
        // The width is capped at 330, which scales 6000x4000 by 0.055 and gives a height of 220.
        QTest::newRow("6000x4000 jpeg") << encoded(6000, 4000, "JPEG") << QSizeF(330, 220);
        QTest::newRow("tiny png") << encoded(4, 2, "PNG") << QSizeF(48, 24);
        // No bytes at all count as a failed photo. The rows with the size 220x132 expect the
        // failed box, not an empty view.
        QTest::newRow("empty") << QByteArray() << QSizeF(220, 132);
        QTest::newRow("truncated jpeg") << encoded(600, 400, "JPEG").left(300) << QSizeF(220, 132);
        QTest::newRow("not a picture") << QByteArray("%PDF-1.4 hello") << QSizeF(220, 132);
        // Decoded at four bytes a pixel, 30000 × 30000 would need 3.6 GB. The expected result is
        // the failed box.
        QTest::newRow("png claiming 30000x30000") << hugeClaimPng() << QSizeF(220, 132);
    }
    void photoSizes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSizeF, size);
        Library lib;
        lib.files.insert(QStringLiteral("p"), bytes);
        ChatAttachments views(lib.library.get());
        QSignalSpy resized(lib.library.get(), &ChatMediaLibrary::resized);
        // While loading.
        lib.held.insert(QStringLiteral("missing-yet"));
        // The fetch for this key is held, so the view stays in its loading box, 148 high against
        // 132 for a failed one.
        QCOMPARE(views.viewSize(photo(QStringLiteral("missing-yet")), 1440).height(), 148.0);
        // The first call starts the fetch, and the repeated checks run the event loop until the
        // photo is either ready or failed. The sizes below are not settled before that.
        QTRY_VERIFY(lib.library->photo(QStringLiteral("p")).status != ChatMediaLibrary::PhotoStatus::loading);
        const QSizeF got = views.viewSize(photo(QStringLiteral("p")), 1440);
        QVERIFY2(qAbs(got.width() - size.width()) < 0.01 && qAbs(got.height() - size.height()) < 0.01,
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
        // The library has to announce the change from the loading box to the final size, or a
        // transcript would keep the old row height.
        QVERIFY(resized.count() >= 1);
        const ChatMediaLibrary::Photo shown = lib.library->photo(QStringLiteral("p"));
        if (shown.status == ChatMediaLibrary::PhotoStatus::ready) {
            // The picture kept for a bubble is decoded at a limited width, so the 6000 px JPEG is
            // not held at full size.
            QVERIFY(shown.picture.width() <= kChatBubbleDecodeWidth);
        }
    }

    void twoBubblesFetchOnceAndTheColumnKeepsItsOrder()
    {
        Library lib;
        lib.files.insert(QStringLiteral("p"), encoded(100, 50, "PNG"));
        ChatAttachments views(lib.library.get());
        // Two bubbles ask for the same photo one after the other, with no event loop in between.
        // The second request must join the first, so the fetch count stays at 1.
        lib.library->photo(QStringLiteral("p"));
        lib.library->photo(QStringLiteral("p"));
        QCOMPARE(lib.calls.value(QStringLiteral("p")), 1);

        const QList<MurvexAttachment> three{photo(QStringLiteral("p")), voice(QStringLiteral("v")), pdf(QStringLiteral("f"))};
        const double w = 1440;
        const QSizeF column = views.columnSize(three, w);
        QCOMPARE(column.width(), 360.0); // the file card is the widest
        const QList<QRectF> rects = views.viewRects(three, w, QPointF(0, 0), column.width(), true);
        QCOMPARE(rects.size(), 3);
        // The views are stacked in the order of the attachments with a gap of 4 px between them.
        QCOMPARE(rects[1].top(), rects[0].bottom() + 4);
        QCOMPARE(rects[2].top(), rects[1].bottom() + 4);
        for (const QRectF &r : rects) {
            QCOMPARE(r.right(), column.width()); // own message: right-aligned
        }
        // With the last argument false the message is someone else's, and the column starts at the
        // left edge.
        QCOMPARE(views.viewRects(three, w, QPointF(0, 0), column.width(), false)[0].left(), 0.0);
        // A press on the voice note's button and on its waveform.
        const auto button = views.hitAt(rects[1].topLeft() + QPointF(20, 20), three, w, QPointF(0, 0), column.width(), true);
        // hitAt names the attachment by its place in the list, so the voice note, second of three,
        // is 1.
        QCOMPARE(button->index, 1);
        QCOMPARE(button->part, ChatAttachments::Part::playButton);
        const auto wave = views.hitAt(rects[1].topLeft() + QPointF(120, 12), three, w, QPointF(0, 0), column.width(), true);
        QCOMPARE(wave->part, ChatAttachments::Part::waveform);
        // A hit on the waveform also tells how far along it the press was, from 0 to 1. This point
        // lies inside, so both ends are excluded.
        QVERIFY(wave->fraction > 0 && wave->fraction < 1);
        QVERIFY(views.columnSize({}, w).isEmpty());
    }

    void transcriptDrawsMediaAndSendsPresses()
    {
        Library lib;
        lib.files.insert(QStringLiteral("p"), encoded(300, 200, "JPEG"));
        lib.files.insert(QStringLiteral("v"), QByteArray("RIFF"));
        ChatTranscriptList view;
        view.resize(900, 700);
        // The services are copied from the helper's library so that a warm-up counter can be
        // added. The transcript gets a media library built on that copy, which still uses the
        // helper's files, cache and players.
        ChatMediaLibrary::Services services = lib.library->services();
        int warmUps = 0;
        services.warmUpPlayers = [&warmUps] { ++warmUps; };
        ChatMediaLibrary *media = attachChatMedia(&view, services);
        MurvexMessage m;
        m.id = QStringLiteral("m1");
        m.senderName = QStringLiteral("Amara");
        m.createdAt = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
        m.attachments = {photo(QStringLiteral("p")), voice(QStringLiteral("v"))};
        const ChatEntry entry = ChatBubble{m, true, true};
        view.setEntries({entry});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Wait for the photo before measuring: its loading box is 148 high and the finished
        // picture 220, so a row measured earlier would have the parts in other places.
        QTRY_VERIFY(media->photo(QStringLiteral("p")).status == ChatMediaLibrary::PhotoStatus::ready);
        const QRect row = view.visualRect(view.transcriptModel()->index(0));
        // The 300x200 photo is shown at 330x220. A row above 266 px has room for the voice note
        // under it as well.
        QTRY_VERIFY(row.height() > 220 + 46);
        // The voice note's play button sits under the photo.
        const QRectF bubble = view.entryDelegate()->bubbleRect(entry, row);
        QSignalSpy pressed(&view, &ChatTranscriptList::attachmentActivated);
        int index = -1, part = -1;
        double fraction = 0;
        bool found = false;
        // A press on the photo plays nothing: the media engine is not opened for it.
        const QPointF photoCentre = view.entryDelegate()->attachmentViewRect(entry, row, 0).center();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, photoCentre.toPoint());
        // The release lands away from the photo, so the press does not become a click that would
        // open the viewer.
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(warmUps, 0);
        // The test does not know where the button is drawn, so it probes the bubble in steps of 4
        // px until the delegate reports the play button of attachment 1, the voice note.
        for (int y = int(bubble.top()); y < bubble.bottom() && !found; y += 4) {
            for (int x = int(bubble.left()); x < bubble.right() && !found; x += 4) {
                if (view.entryDelegate()->attachmentAt(entry, row, QPointF(x, y), &index, &part, &fraction) && index == 1
                    && part == int(ChatAttachments::Part::playButton)) {
                    // The press opens the media engine, ahead of the click that plays.
                    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(x, y));
                    QCOMPARE(warmUps, 1);
                    // Pressing alone activates nothing. The signal is sent on release, when the
                    // press has become a click.
                    QCOMPARE(pressed.count(), 0);
                    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(x, y));
                    found = true;
                }
            }
        }
        QVERIFY(found);
        // A count of one also shows that the earlier press on the photo, released elsewhere, sent
        // no signal.
        QCOMPARE(pressed.count(), 1);
        // The voice bytes are fetched before a player is made, so both the playback object and the
        // player are waited for.
        QTRY_VERIFY(media->voice(voice(QStringLiteral("v")), false) && lib.players.last());
        QCOMPARE(lib.players.last()->log.first(), QStringLiteral("open+play"));
    }

    // A drag along a voice note's waveform scrubs it as the pointer moves; the release plays
    // nothing.
    void draggingTheWaveformScrubs()
    {
        Library lib;
        lib.files.insert(QStringLiteral("v"), QByteArray("RIFF"));
        ChatTranscriptList view;
        view.resize(900, 700);
        ChatMediaLibrary *media = attachChatMedia(&view, lib.library->services());
        MurvexMessage m;
        m.id = QStringLiteral("m1");
        m.senderName = QStringLiteral("Amara");
        m.createdAt = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
        m.attachments = {voice(QStringLiteral("v"))};
        const ChatEntry entry = ChatBubble{m, true, true};
        view.setEntries({entry});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRect row = view.visualRect(view.transcriptModel()->index(0));
        // The waveform's ends along its middle line.
        const QRectF bubble = view.entryDelegate()->bubbleRect(entry, row);
        QList<QPoint> wave;
        // The scan ends after the first row of pixels that touches the waveform, so the points in
        // wave share one y and run from left to right.
        for (int y = int(bubble.top()); y < bubble.bottom() && wave.isEmpty(); ++y) {
            for (int x = int(bubble.left()); x < bubble.right(); ++x) {
                int index = -1, part = -1;
                double fraction = 0;
                if (view.entryDelegate()->attachmentAt(entry, row, QPointF(x, y), &index, &part, &fraction)
                    && part == int(ChatAttachments::Part::waveform)) {
                    wave << QPoint(x, y);
                }
            }
        }
        QVERIFY(wave.size() > 40);
        // The drag runs from 20 % to 70 % of the waveform, clear of both ends.
        const QPoint from = wave.at(wave.size() / 5);
        const QPoint to = wave.at(wave.size() * 7 / 10);
        const auto frame = [&view] {
            QImage image(view.viewport()->size(), QImage::Format_RGB32);
            QPainter painter(&image);
            view.viewport()->render(&painter);
            return image;
        };
        // The points form a line one pixel high. It is widened by 8 px upwards and downwards to
        // take in the bars.
        const QRect waveBox = QRect(wave.first(), wave.last()).adjusted(0, -8, 0, 8);
        // This picture has to be taken before the press, because it is the state the played bars
        // are compared with.
        const QImage before = frame().copy(waveBox);
        QSignalSpy pressed(&view, &ChatTranscriptList::attachmentActivated);
        // The events are sent straight to the viewport with the held buttons stated, so the moves
        // arrive as a drag and are handled before the call returns.
        const auto send = [&view](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(view.viewport(), &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        ChatVoicePlayback *note = media->voice(voice(QStringLiteral("v")), false);
        QVERIFY(note);
        // The note is 5 s long: the shown position follows the pointer to about 70 %.
        QVERIFY(note->shownPosition() > std::chrono::milliseconds(3200));
        QVERIFY(note->shownPosition() < std::chrono::milliseconds(3800));
        // The waveform shows it: its played bars reach the pointer.
        QTRY_VERIFY(frame().copy(waveBox) != before);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        // The release ends a drag, not a click, so no activation is sent that would start the
        // note.
        QCOMPARE(pressed.count(), 0);
        QVERIFY(!note->playing());
    }

    // The viewer opened from a video tile knows the tile's length before the player does.
    void videoViewerOpensWithTheTilesLength()
    {
        // Declared before the window, so the fake services outlive the transcript that the window
        // owns and that uses them.
        Library lib;
        lib.files.insert(QStringLiteral("clip"), QByteArray("webm bytes"));
        QWidget window;
        window.resize(900, 700);
        auto *view = new ChatTranscriptList(&window);
        view->resize(900, 700);
        attachChatMedia(view, lib.library->services());
        MurvexMessage m;
        m.id = QStringLiteral("m1");
        m.senderName = QStringLiteral("Amara");
        m.createdAt = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
        MurvexAttachment clip;
        clip.storageKey = QStringLiteral("clip");
        clip.kind = QStringLiteral("video");
        clip.mimeType = QStringLiteral("video/webm");
        clip.name = QStringLiteral("clip.webm");
        clip.durationSec = 42;
        m.attachments = {clip};
        view->setEntries({ChatBubble{m, true, true}});
        window.show();
        // The signal is emitted by hand in place of a click on the tile: message "m1", attachment
        // 0, the view itself.
        emit view->attachmentActivated(QStringLiteral("m1"), 0, int(ChatAttachments::Part::view), 0);
        ChatVideoViewer *viewer = nullptr;
        // The viewer is looked up among the window's children, because it opens over the whole
        // window and not inside the transcript.
        QTRY_VERIFY((viewer = window.findChild<ChatVideoViewer *>()) != nullptr);
        QTRY_VERIFY(viewer->state()->ready());
        // The stated 42 s become the label. The stored bytes are no real video that a length could
        // be read from.
        QCOMPARE(viewer->state()->lengthLabel(), QStringLiteral("0:42"));
    }

    // A double click anywhere in the photo viewer zooms, beside the picture too; a single click
    // beside it closes the viewer.
    void photoViewerBorderDoubleClickZooms()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        ChatMediaStage *stage = openChatPhotoViewer(&window, encoded(60, 40, "PNG"), QSize(60, 40));
        // The QPointer turns null when the stage is deleted, which is how the test tells that the
        // viewer has closed.
        QPointer<ChatMediaStage> alive(stage);
        auto *zoom = stage->findChild<ChatPhotoZoom *>();
        QVERIFY(zoom);
        QVERIFY(QTest::qWaitForWindowExposed(stage));
        const QPoint border(5, zoom->height() / 2);
        // Makes sure that the point really lies beside the picture. On the picture a click does
        // not close, and the test would prove nothing.
        QVERIFY(!zoom->pictureRect().contains(border));
        // What a double click delivers: press, release, the second press as a double click, release.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                        QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, border, zoom->mapToGlobal(border), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(zoom, &event);
        }
        // Carries out any deletion that is already queued. If the first click of the pair had
        // closed the viewer, the stage would be gone here, and the check below would notice it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive);
        // Waits for the zoom to be reached, which need not happen at once. The stage is checked
        // again afterwards, since a late close could have run in the meantime.
        QTRY_VERIFY(chatZoomIsZoomed(zoom->transformation()));
        QVERIFY(alive);
        zoom->onDoubleTap(border);
        QTRY_VERIFY(zoom->transformation().isIdentity());
        QTest::mouseClick(zoom, Qt::LeftButton, {}, border);
        QTRY_VERIFY(!alive);
    }

    void zoomRules()
    {
        // Half a percent of enlargement still counts as not zoomed, while two percent counts as
        // zoomed. Rounding left over from a gesture therefore does not block closing by a tap.
        QVERIFY(!chatZoomIsZoomed(QTransform::fromScale(1.005, 1.005)));
        QVERIFY(chatZoomIsZoomed(QTransform::fromScale(1.02, 1.02)));
        const QTransform zoomed = zoomAt(QPointF(100, 50));
        QCOMPARE(zoomed.map(QPointF(100, 50)), QPointF(100, 50)); // the point stays put
        QCOMPARE(zoomed.m11(), 2.5);
        QTransform t;
        // The scale stops at 5. Steps of 1.5 pass that at the fourth one (1.5 to the power of 4 is
        // about 5.06), and the remaining steps must not change it.
        for (int i = 0; i < 40; ++i) {
            t = chatZoomBy(t, 1.5, QPointF(10, 10));
        }
        QCOMPARE(t.m11(), 5.0);
        for (int i = 0; i < 40; ++i) {
            t = chatZoomBy(t, 0.5, QPointF(10, 10));
        }
        // Going back down, 5 is halved to 2.5, 1.25 and then held at 1. The result has to be the
        // exact identity, so no shift from the zoom point may remain.
        QVERIFY(t.isIdentity());
    }

    void photoViewerZoomsAndCloses()
    {
        QWidget window;
        window.resize(1280, 800);
        window.show();
        ChatMediaStage *stage = openChatPhotoViewer(&window, encoded(600, 400, "JPEG"), QSize(600, 400));
        QPointer<ChatMediaStage> alive(stage);
        stage->resize(1280, 800);
        auto *zoom = stage->findChild<ChatPhotoZoom *>();
        QVERIFY(zoom);
        QTRY_COMPARE(zoom->size(), QSize(1280, 800));
        const QRectF picture = zoom->pictureRect();
        // The viewer enlarges a picture smaller than the window, so the 600 px photo is shown
        // wider than that.
        QVERIFY(picture.width() > 600);
        // A tap on the picture does nothing; a double tap zooms about the point and back.
        zoom->tapAt(picture.center());
        QVERIFY(alive);
        // At 1.005 the photo counts as not zoomed, so the double tap must zoom in to 2.5 and not
        // reset the tiny scale.
        zoom->setTransformation(QTransform::fromScale(1.005, 1.005));
        zoom->onDoubleTap(picture.center());
        QTRY_COMPARE(zoom->transformation().m11(), 2.5);
        zoom->tapAt(QPointF(5, 5)); // zoomed: no tap closes
        QVERIFY(alive);
        zoom->onDoubleTap(picture.center());
        QTRY_VERIFY(zoom->transformation().isIdentity());
        // Shift+Escape does not close; Escape alone does; so does a tap beside the picture.
        QKeyEvent shiftEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
        QCoreApplication::sendEvent(stage, &shiftEscape);
        QVERIFY(stage->isVisible());
        zoom->tapAt(QPointF(5, 5));
        QTRY_VERIFY(!alive);
        // The tap has closed the first viewer, so Escape is tried on a second one.
        ChatMediaStage *second = openChatPhotoViewer(&window, encoded(60, 40, "PNG"), QSize(60, 40));
        QPointer<ChatMediaStage> secondAlive(second);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(second, &escape);
        QTRY_VERIFY(!secondAlive);
    }

    void storedFilesThroughTheChatClient()
    {
        ChatTestApp t;
        t.signInStudent();
        t.chat.stored().insert(QStringLiteral("doc"), QByteArray("0123456789"));
        const auto repository = t.c().read(murvexRepositoryProvider);
        QCOMPARE(await(repository->fetchStorage(QStringLiteral("doc"))), QByteArray("0123456789"));

        // Ranges, as the video viewer's stream reads them.
        const auto client = t.c().read(murvexClientProvider);
        // Both ends of the range are included, so 0 to 0 is one byte, and the request header reads
        // "bytes=0-0".
        const auto range = await(client->getStorageRange(QStringLiteral("doc"), 0, 0));
        QCOMPARE(range.bytes, QByteArray("0"));
        const auto ranged = t.chat.server().last("GET", QStringLiteral("/api/storage/image"));
        QCOMPARE(ranged->header("Range"), QByteArray("bytes=0-0"));

        // Failures reach the caller; the cache forgets them so that the next read tries again.
        ChatMediaCache cache;
        // The cache takes the fetch as a function and calls it when it has no bytes for a key. The
        // read above went straight to the repository, so the cache starts without "doc".
        ChatMediaCache::Fetch fetch = [repository](QString key) { return repository->fetchStorage(std::move(key)); };
        for (const int status : {404, 500}) {
            // Resetting the knobs first keeps one failure from carrying over into the next case.
            t.chat.storageKnobs = {};
            t.chat.storageKnobs.failStatus = status;
            QVERIFY_THROWS_EXCEPTION(std::exception, awaitFuture(cache.cachedChatBytes(fetch, QStringLiteral("doc"))));
        }
        t.chat.storageKnobs = {};
        t.chat.storageKnobs.truncateBody = true;
        // A body that is cut short has to arrive as an error. Passing the partial bytes on would
        // put a broken file into the cache.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitFuture(cache.cachedChatBytes(fetch, QStringLiteral("doc"))));
        t.chat.storageKnobs = {};
        t.chat.storageKnobs.dropConnection = true;
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitFuture(cache.cachedChatBytes(fetch, QStringLiteral("doc"))));
        t.chat.storageKnobs = {};
        // The key is the same as in the failed reads, so getting the full bytes shows that no
        // failure was kept for it.
        QCOMPARE(awaitFuture(cache.cachedChatBytes(fetch, QStringLiteral("doc"))), QByteArray("0123456789"));
    }
};

// These tests create widgets, so they need the application object that QTEST_MAIN sets up.
QTEST_MAIN(TestChatMediaViews)
#include "tst_chat_media_views.moc"
