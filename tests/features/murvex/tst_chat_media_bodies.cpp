// The bodies of photo and video messages in the transcript: the media first and at the bubble's
// edge, the caption block below them, a photo alone at the end of a run drawn into the bubble's
// outline with its tail, an own video's caption in the own fill, each photo's own chevron and
// menu, the retry status line of a failed message with its tooltip, and the bubble fill's fade.

#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/media/chat_media_library.h"
#include "features/murvex/presentation/chat/media/chat_media_wiring.h"

#include "support/fake_media_player.h"
#include "support/manual_clock.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// Shows messages in a real transcript view and checks the rectangles its delegate reports against
// the pixels the viewport paints and the signals it sends. Each Page loads its files through an
// in-memory fetch, so a test first builds a Page, polls until the photo is ready where it needs
// one, and then reads geometry, moves the pointer or renders a frame. Delegate rectangles, mouse
// positions and rendered frames share viewport coordinates, which is what lets a test click or
// sample exactly where the delegate says something is. The colour fade tests at the end need no
// view and pass the time in as a number. The photo is one flat colour, so a single sampled pixel
// tells it from the bubble and the background.
const QColor kPhotoColour(40, 120, 200);

// Encodes as PNG, matching the image/png type the photo tests give their attachments. PNG is
// lossless, so the decoded picture still has exactly kPhotoColour in every pixel.
QByteArray jpeg(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(kPhotoColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Leaves the remaining fields at their defaults; a test that needs a duration sets it afterwards.
MurvexAttachment attachment(const QString &key, const QString &kind, const QString &mime, const QString &name)
{
    MurvexAttachment a;
    a.storageKey = key;
    a.kind = kind;
    a.mimeType = mime;
    a.name = name;
    return a;
}

// The sender id "me" matches the viewerId set in Page, which makes the message the viewer's own;
// other ids count as incoming. The time is fixed, so the layout does not depend on when the test
// runs.
MurvexMessage message(const QString &id, const QString &sender, const QString &content, QList<MurvexAttachment> attachments)
{
    MurvexMessage m;
    m.id = id;
    m.content = content;
    m.senderUserId = sender;
    m.senderName = sender == QLatin1String("me") ? QStringLiteral("Amara Okafor") : QStringLiteral("Bo Lind");
    m.role = QStringLiteral("user");
    m.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 5));
    m.attachments = std::move(attachments);
    return m;
}

// One transcript with its media services. The fetch lambda captures this, so a Page has to stay
// where it was constructed.
struct Page {
    explicit Page(QList<ChatEntry> entries)
    {
        ChatMediaLibrary::Services services;
        // The key is taken by value so that it lives in the coroutine's frame. An unknown key
        // throws inside the coroutine, so the error reaches whoever awaits the task, not the code
        // that merely calls the function.
        services.fetch = [this](QString key) -> QCoro::Task<QByteArray> {
            if (!files.contains(key)) {
                throw std::runtime_error("404");
            }
            co_return files.value(key);
        };
        services.cache = &cache;
        services.clock = &clock;
        services.players = players.factory();
        services.folder = folder.path();
        // The only file that can be fetched. Attachments with other keys get the 404, so the video
        // and document tests rely on nothing that has to be downloaded.
        files.insert(QStringLiteral("photo"), jpeg(600, 400));
        // Set before the entries go in, so that the first layout already knows which messages are
        // the viewer's own.
        view.paintContext().viewerId = QStringLiteral("me");
        media = attachChatMedia(&view, services);
        view.resize(900, 700);
        view.setEntries(std::move(entries));
        view.show();
    }
    QRect rowOf(const QString &id) const
    {
        // The row in viewport coordinates. An id without a valid index gives an empty rectangle,
        // since visualRect returns one for an invalid index.
        return view.visualRect(view.transcriptModel()->index(view.transcriptModel()->rowOfMessage(id), 0));
    }
    // Refers to the entry inside the model, so the reference must not be kept across a change of
    // entries. The tests set the entries once, in the constructor.
    const ChatEntry &entryOf(const QString &id) const
    {
        return view.transcriptModel()->entryAt(view.transcriptModel()->rowOfMessage(id));
    }
    // Paints synchronously, so each call shows the state of that moment, including a fade part of
    // the way through. The image starts with undefined contents; render's default flags draw the
    // background first and so cover it. One image pixel is one logical pixel, so delegate
    // rectangles can index it directly.
    QImage frame()
    {
        QImage image(view.viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        view.viewport()->render(&painter);
        return image;
    }
    // Loading is asynchronous: poll this with QTRY_VERIFY, which runs the event loop between
    // attempts, before sampling photo pixels.
    bool photoReady() { return media->photo(QStringLiteral("photo")).status == ChatMediaLibrary::PhotoStatus::ready; }

    // This and the next four members are declared before view and are therefore destroyed after
    // it. The services hold pointers to the cache and the clock, and the fetch reads files, so
    // moving them below view would leave the view's teardown with dead objects.
    QHash<QString, QByteArray> files;
    ChatMediaCache cache;
    FakePlayers players;
    ManualClock clock;
    QTemporaryDir folder;
    ChatTranscriptList view;
    // Set by attachChatMedia in the constructor; Page does not delete it.
    ChatMediaLibrary *media = nullptr;
};

// The first flag is fixed to true for all bubbles here. The second says whether the bubble ends
// its run, which the photo test varies because it decides about the tail.
ChatEntry bubble(MurvexMessage m, bool endsRun = true)
{
    return ChatBubble{std::move(m), true, endsRun};
}

// Compares each channel with a tolerance of less than 12, to absorb scaling and smoothing. Against
// a red of 40, a red of 51 still matches and 52 does not.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot named before that ending. Each view test builds its own Page, so no hover or fade
// state passes from one to the next.
class TestChatMediaBodies : public QObject {
    Q_OBJECT

private slots:
    // The tail is filled only when the photo is alone and the bubble ends its run. The caption row
    // also ends its run, but there the caption block lies at the bottom, so the photo must not
    // reach the tail.
    void photoBodies_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("endsRun");
        QTest::addColumn<bool>("tailFilled");
        QTest::newRow("incoming photo alone, end of a run: the photo fills the tail") << "u2" << "" << true << true;
        QTest::newRow("own photo alone, end of a run") << "me" << "" << true << true;
        QTest::newRow("photo alone inside a run: rounded, no tail") << "u2" << "" << false << false;
        QTest::newRow("photo with a caption: the caption under it") << "u2" << "The view from the boat" << true << false;
    }
    void photoBodies()
    {
        QFETCH(QString, sender);
        QFETCH(QString, text);
        QFETCH(bool, endsRun);
        QFETCH(bool, tailFilled);
        const MurvexAttachment photo = attachment(QStringLiteral("photo"), QStringLiteral("image"), QStringLiteral("image/png"),
                                                  QStringLiteral("p.png"));
        Page page({bubble(message(QStringLiteral("m1"), sender, text, {photo}), endsRun)});
        QTRY_VERIFY(page.photoReady());
        const bool mine = sender == QLatin1String("me");
        const ChatEntry &entry = page.entryOf(QStringLiteral("m1"));
        const QRect row = page.rowOf(QStringLiteral("m1"));
        const QRectF box = page.view.entryDelegate()->bubbleRect(entry, row);
        // The last argument is the attachment's index within the message, here its only one.
        const QRectF view = page.view.entryDelegate()->attachmentViewRect(entry, row, 0);
        // No inner spacing at the sides: the photo reaches the bubble's edges.
        QCOMPARE(view.left(), box.left());
        QCOMPARE(view.right(), box.right());
        // Three cases: an incoming photo alone leaves room for the sender's name above it, an own
        // photo alone starts at the very top, and a captioned one must leave more than 10 px below
        // it for the text.
        if (text.isEmpty() && !mine) {
            // The name strip above the photo.
            QVERIFY(view.top() > box.top());
        } else if (text.isEmpty()) {
            QCOMPARE(view.top(), box.top());
        } else {
            // Media first, the caption block below.
            QVERIFY(view.bottom() < box.bottom() - 10);
        }
        // The bubble offers no chevron of its own; the photo has one.
        QVERIFY(page.view.entryDelegate()->chevronRect(entry, row).isNull());
        QVERIFY(!page.view.entryDelegate()->photoChevronRect(entry, row, 0).isNull());
        // Just beside the photo's lower corner on the tail side.
        const QImage frame = page.frame();
        // The tail is on the right for own messages and on the left for incoming ones. With a
        // photo whose left is 60 and bottom 300, the incoming sample is the pixel at (57, 298):
        // just outside the photo's rectangle, yet inside a tail if one is drawn.
        const QPoint beside = mine ? QPoint(int(view.right()) + 2, int(view.bottom()) - 2)
                                   : QPoint(int(view.left()) - 3, int(view.bottom()) - 2);
        // Checked in both directions: a photo inside a run or above a caption must not spill its
        // colour beside itself either.
        QCOMPARE(near(frame.pixelColor(beside), kPhotoColour), tailFilled);
    }

    void eachPhotoOpensItsOwnMenu()
    {
        const MurvexAttachment first = attachment(QStringLiteral("photo"), QStringLiteral("image"), QStringLiteral("image/png"),
                                                  QStringLiteral("a.png"));
        // The copy keeps the storage key, so both attachments show the same picture and one
        // photoReady check covers them. Only the index tells them apart in hover and menu.
        MurvexAttachment second = first;
        second.name = QStringLiteral("b.png");
        Page page({bubble(message(QStringLiteral("m1"), QStringLiteral("u2"), QString(), {first, second}))});
        QTRY_VERIFY(page.photoReady());
        const ChatEntry &entry = page.entryOf(QStringLiteral("m1"));
        const QRect row = page.rowOf(QStringLiteral("m1"));
        const QRectF lower = page.view.entryDelegate()->attachmentViewRect(entry, row, 1);
        // Two photos 2 px apart.
        QCOMPARE(lower.top() - page.view.entryDelegate()->attachmentViewRect(entry, row, 0).bottom(), 2.0);
        QTest::mouseMove(page.view.viewport(), lower.center().toPoint());
        // hoveredPhoto holds the attachment index, so 1 is the lower photo.
        QTRY_COMPARE(page.view.paintContext().hoveredPhoto, 1);
        // White on a dark gradient over the photo's top right.
        const QRectF chevron = page.view.entryDelegate()->photoChevronRect(entry, row, 1);
        // Renders anew on each call, because the polling below has to see the fade progress. The
        // photo's own lightness is (200 + 40) / 2 = 120, so a value above 230 has to come from
        // something light drawn over it.
        const auto brightest = [&] {
            const QImage frame = page.frame();
            int lightest = 0;
            for (int y = int(chevron.top()); y < int(chevron.bottom()); ++y) {
                for (int x = int(chevron.left()); x < int(chevron.right()); ++x) {
                    lightest = std::max(lightest, frame.pixelColor(x, y).lightness());
                }
            }
            return lightest;
        };
        // It fades in.
        QTRY_VERIFY(brightest() > 230);
        const QImage frame = page.frame();
        // The photo above shows none while the pointer is on the lower one.
        const QRectF upperChevron = page.view.entryDelegate()->photoChevronRect(entry, row, 0);
        // The first photo's chevron area still shows plain photo colour at its centre, so hovering
        // one photo does not light up the other.
        QVERIFY(near(frame.pixelColor(upperChevron.center().toPoint()), kPhotoColour));
        QSignalSpy menus(&page.view, &ChatTranscriptList::messageContextMenu);
        QTest::mouseClick(page.view.viewport(), Qt::LeftButton, {}, chevron.center().toPoint());
        QCOMPARE(menus.count(), 1);
        QCOMPARE(menus.first().at(0).toString(), QStringLiteral("m1"));
        // The third signal argument is the index of the clicked photo, which lets the menu act on
        // the right one of several.
        QCOMPARE(menus.first().at(2).toInt(), 1);
    }

    void videoCaptionBlock_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("own: the own fill") << "me" << kChatOwnFill;
        QTest::newRow("incoming: the surface") << "u2" << QColor(Qt::white);
    }
    void videoCaptionBlock()
    {
        QFETCH(QString, sender);
        QFETCH(QColor, fill);
        MurvexAttachment video = attachment(QStringLiteral("video"), QStringLiteral("video"), QStringLiteral("video/webm"),
                                            QStringLiteral("clip.webm"));
        // Gives the tile a length, so that the badge sampled at the end of this test has something
        // to show.
        video.durationSec = 75;
        Page page({bubble(message(QStringLiteral("m1"), sender, QStringLiteral("The experiment, recorded"), {video}))});
        const ChatEntry &entry = page.entryOf(QStringLiteral("m1"));
        const QRect row = page.rowOf(QStringLiteral("m1"));
        const QRectF box = page.view.entryDelegate()->bubbleRect(entry, row);
        const QRectF tile = page.view.entryDelegate()->attachmentViewRect(entry, row, 0);
        QCOMPARE(tile.left(), box.left());
        QVERIFY(tile.bottom() < box.bottom() - 10);
        const QImage frame = page.frame();
        // Below the tile, right of the text: the caption block's own colour.
        const QPoint caption(int(box.right()) - 6, int(tile.bottom()) + 4);
        QVERIFY2(near(frame.pixelColor(caption), fill), qPrintable(frame.pixelColor(caption).name()));
        // The tile's length badge at its bottom left (dark, over the dark tile).
        QVERIFY(frame.pixelColor(QPoint(int(tile.left()) + 10, int(tile.bottom()) - 12)).lightness() < 90);
    }

    void failedMessageOffersItsRetry()
    {
        MurvexMessage m = message(QStringLiteral("local-1"), QStringLiteral("me"), QStringLiteral("Did this go?"), {});
        m.failed = true;
        Page page({bubble(m)});
        const ChatEntry &entry = page.entryOf(QStringLiteral("local-1"));
        const QRect row = page.rowOf(QStringLiteral("local-1"));
        const QRectF retry = page.view.entryDelegate()->retryRect(entry, row);
        QVERIFY(!retry.isNull());
        // Parks the pointer elsewhere first, so that the next move is a real change of position
        // whatever an earlier test left behind.
        QTest::mouseMove(page.view.viewport(), QPoint(2, 2));
        QTest::mouseMove(page.view.viewport(), retry.center().toPoint());
        QTRY_VERIFY(page.view.paintContext().hoveredRetry);
        QCOMPARE(page.view.viewport()->cursor().shape(), Qt::PointingHandCursor);
        // Sent directly, which avoids waiting for the tooltip delay. The local position selects
        // what is under the pointer, the global one is where the tip appears. sendEvent works
        // synchronously and takes no ownership, so the event can live on the stack.
        QHelpEvent help(QEvent::ToolTip, retry.center().toPoint(), page.view.viewport()->mapToGlobal(retry.center().toPoint()));
        QApplication::sendEvent(page.view.viewport(), &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("Tap to retry"));
        // A message that went has no retry.
        MurvexMessage sent = message(QStringLiteral("m2"), QStringLiteral("me"), QStringLiteral("Sent"), {});
        Page other({bubble(sent)});
        QVERIFY(other.view.entryDelegate()->retryRect(other.entryOf(QStringLiteral("m2")), other.rowOf(QStringLiteral("m2"))).isNull());
    }

    // A message of several documents offers the hover chevron: it is drawn where a click opens
    // the menu.
    void aFileBatchShowsTheChevronItOffers()
    {
        // The keys are not among the Page's files, and the test does not wait for a download: the
        // document rows are laid out from the attachment data.
        const MurvexMessage batch = message(QStringLiteral("f1"), QStringLiteral("u2"), QString(),
                                            {attachment(QStringLiteral("a"), QStringLiteral("file"), QStringLiteral("application/pdf"),
                                                        QStringLiteral("Syllabus.pdf")),
                                             attachment(QStringLiteral("b"), QStringLiteral("file"), QStringLiteral("application/pdf"),
                                                        QStringLiteral("Reading list.pdf"))});
        Page page({bubble(batch)});
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        const ChatEntry &entry = page.entryOf(QStringLiteral("f1"));
        const QRect row = page.rowOf(QStringLiteral("f1"));
        const QRectF chevron = page.view.entryDelegate()->chevronRect(entry, row);
        QVERIFY(!chevron.isNull());
        QTest::mouseMove(page.view.viewport(), QPoint(2, 2));
        // The comparison picture, taken with the pointer away from the bubble. toAlignedRect
        // rounds outwards, so the crop covers the whole chevron even at fractional coordinates.
        const QImage resting = page.frame().copy(chevron.toAlignedRect());
        // Aims at the bubble's centre, not the chevron, since hovering anywhere on the bubble
        // should bring the chevron up.
        QTest::mouseMove(page.view.viewport(), page.view.entryDelegate()->bubbleRect(entry, row).center().toPoint());
        QTRY_VERIFY(page.view.paintContext().hoveredId == QStringLiteral("f1"));
        QTRY_VERIFY(page.frame().copy(chevron.toAlignedRect()) != resting);
        QSignalSpy menus(&page.view, &ChatTranscriptList::messageContextMenu);
        QTest::mouseClick(page.view.viewport(), Qt::LeftButton, {}, chevron.center().toPoint());
        QCOMPARE(menus.count(), 1);
    }

    void statusIconStandsBeforeOrAfterTheLabel_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("iconFirst");
        QTest::newRow("sending: the spinner first") << "pending" << true;
        QTest::newRow("failed: the error icon first") << "failed" << true;
        QTest::newRow("sent: the tick last") << "sent" << false;
    }

    // In the status line the spinner and the error icon stand before the label, the tick after.
    void statusIconStandsBeforeOrAfterTheLabel()
    {
        QFETCH(QString, state);
        QFETCH(bool, iconFirst);
        // Messages that have not gone through use a local id, the sent one an ordinary id, as in
        // the other tests.
        MurvexMessage m = message(state == QLatin1String("sent") ? QStringLiteral("m1") : QStringLiteral("local-1"),
                                  QStringLiteral("me"), QStringLiteral("Status line"), {});
        // At most one of the two flags is set. The "sent" row leaves both false, which is what
        // makes it the tick case.
        m.pending = state == QLatin1String("pending");
        m.failed = state == QLatin1String("failed");
        Page page({bubble(m)});
        const ChatEntry &entry = page.entryOf(m.id);
        const QRect row = page.rowOf(m.id);
        const ChatFooterParts line = page.view.entryDelegate()->statusLine(entry, row);
        QVERIFY(!line.label.isEmpty());
        QVERIFY(!line.icon.isNull());
        const QRectF bubbleBox = page.view.entryDelegate()->bubbleRect(entry, row);
        // Icon and text must both lie within the bubble before their order is compared. The
        // comparisons below allow them to touch but not to overlap.
        QVERIFY(bubbleBox.contains(line.icon) && bubbleBox.contains(line.text));
        if (iconFirst) {
            QVERIFY(line.icon.right() <= line.text.left());
        } else {
            QVERIFY(line.icon.left() >= line.text.right());
        }
    }

    void hoverTintFadesIn()
    {
        Page page({bubble(message(QStringLiteral("m1"), QStringLiteral("u2"), QStringLiteral("Hello there"), {}))});
        QVERIFY(QTest::qWaitForWindowExposed(&page.view));
        const ChatEntry &entry = page.entryOf(QStringLiteral("m1"));
        const QRect row = page.rowOf(QStringLiteral("m1"));
        (void)page.frame();
        QTest::mouseMove(page.view.viewport(), page.view.entryDelegate()->bubbleRect(entry, row).center().toPoint());
        QTRY_COMPARE(page.view.paintContext().hoveredId, std::optional<QString>(QStringLiteral("m1")));
        const QColor tinted = chatMessageHoverColor(AppColors::white, false);
        // The fade begins at the resting fill and ends on the tint.
        QTRY_VERIFY(page.view.paintContext().hasFade(QStringLiteral("m1")));
        // Without a fade the value falls back to an invalid QColor, which never equals the tint,
        // so the polling simply goes on until the fade reports its exact end colour.
        QTRY_COMPARE(page.view.paintContext().fadedFill(QStringLiteral("m1"), AppColors::white, tinted).value_or(QColor()), tinted);
    }

    void colourFade_data()
    {
        QTest::addColumn<qint64>("retargetAt");
        QTest::addColumn<qint64>("readAt");
        QTest::addColumn<double>("share"); // of the way from the first colour to the second
        QTest::newRow("at once: the start") << qint64(0) << qint64(0) << 0.0;
        // Half the time leaves half the way, cubed: 1 - 0.5³ = 0.875. Red has then gone from 0 to
        // 175 of 200.
        QTest::newRow("half-way in time: past half-way (ease-out)") << qint64(0) << qint64(60) << 0.875;
        QTest::newRow("at 120 ms: the end") << qint64(0) << qint64(120) << 1.0;
        QTest::newRow("long after: the end") << qint64(0) << qint64(5000) << 1.0;
    }
    void colourFade()
    {
        QFETCH(qint64, retargetAt);
        QFETCH(qint64, readAt);
        QFETCH(double, share);
        const QColor from(0, 0, 0);
        const QColor to(200, 100, 40);
        ChatColorFade fade(from);
        QCOMPARE(fade.colorAt(0), from);
        fade.retarget(to, retargetAt);
        const QColor shown = fade.colorAt(readAt);
        // The start colour is black, so the expected red is just the target's red times the share,
        // with no start term to add.
        QVERIFY2(std::abs(shown.redF() - to.redF() * share) < 0.01, qPrintable(shown.name()));
        // The end is exclusive: at 120 ms the fade shows its final colour and no longer counts as
        // running.
        QCOMPARE(fade.runningAt(readAt), readAt - retargetAt < ChatColorFade::kDurationMs);
    }

    void aFadeTurnedBackStartsFromWhereItIs()
    {
        ChatColorFade fade(QColor(0, 0, 0));
        fade.retarget(QColor(200, 0, 0), 0);
        const QColor midway = fade.colorAt(60);
        // Turning back at 60 ms starts a new full-length fade from the colour shown at that
        // moment, so nothing jumps, and it ends at 60 + 120 = 180 ms.
        fade.retarget(QColor(0, 0, 0), 60);
        QCOMPARE(fade.colorAt(60), midway);
        QCOMPARE(fade.colorAt(180), QColor(0, 0, 0));
        // The same target again changes nothing.
        fade.retarget(QColor(0, 0, 0), 200);
        QVERIFY(!fade.runningAt(200));
    }
};

QTEST_MAIN(TestChatMediaBodies)
#include "tst_chat_media_bodies.moc"
