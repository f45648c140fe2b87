// The bubbles the transcript paints: the reaction chips answer clicks and show who reacted, a
// click on a row while selecting toggles the message, the Tutor's Markdown links reach the page's
// opener with their target, attachments take the box the media hook gives them, and painting a
// message with emoji draws the emoji from the rendered-glyph cache.

#include "features/murvex/domain/course_chat_timeline.h"
#include "features/murvex/presentation/chat/chat_text_picture.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace vardek::murvex;

namespace {

MurvexMessage message(const QString &id, const QString &content, const QString &sender = QStringLiteral("u2"))
{
    MurvexMessage m;
    m.id = id;
    m.content = content;
    m.senderUserId = sender;
    m.senderName = QStringLiteral("Bo Lind");
    m.role = QStringLiteral("user");
    m.createdAt = QDateTime(QDate(2026, 3, 2), QTime(9, 5));
    return m;
}

struct Fixture {
    explicit Fixture(QList<MurvexMessage> messages)
    {
        view.paintContext().viewerId = QStringLiteral("me");
        view.resize(700, 600);
        view.show();
        view.setEntries(buildChatEntries(messages, QDateTime(QDate(2026, 3, 3), QTime(12, 0))));
        view.setOffset(0);
    }
    QRect rowOf(const QString &id) const
    {
        return view.visualRect(view.transcriptModel()->index(view.transcriptModel()->rowOfMessage(id), 0));
    }
    const ChatEntry &entryOf(const QString &id) const
    {
        return view.transcriptModel()->entryAt(view.transcriptModel()->rowOfMessage(id));
    }
    QImage paint()
    {
        QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        view.viewport()->render(&painter);
        return frame;
    }
    ChatTranscriptView view;
};

class BigPhotos : public ChatAttachmentPainter {
public:
    QSizeF attachmentSize(const MurvexAttachment &, double maxWidth) const override { return QSizeF(std::min(maxWidth, 300.0), 200); }
};

} // namespace

class TestChatBubbles : public QObject {
    Q_OBJECT

private slots:
    void reactionChipsAnswerClicks()
    {
        Fixture f({message(QStringLiteral("m1"), QStringLiteral("Hello"))});
        f.view.paintContext().reactions.insert(
            QStringLiteral("m1"), {ChatReactionBadge{QStringLiteral("👍"), 2, true, {QStringLiteral("Ada"), QStringLiteral("Bo")}}});
        f.view.setEntries(f.view.transcriptModel()->entries());
        f.paint();
        const ChatEntry &entry = f.entryOf(QStringLiteral("m1"));
        const QRect row = f.rowOf(QStringLiteral("m1"));
        const QRectF bubble = f.view.entryDelegate()->bubbleRect(entry, row);
        // The chip sits under the bubble, at its side.
        const QPointF chip(bubble.left() + 12, bubble.bottom() + 14);
        QCOMPARE(f.view.entryDelegate()->reactionAt(entry, row, chip), std::optional<QString>(QStringLiteral("👍")));
        QCOMPARE(f.view.entryDelegate()->reactionAt(entry, row, bubble.center()), std::nullopt);
        QSignalSpy reacted(&f.view, &ChatTranscriptView::reactionClicked);
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, chip.toPoint());
        QCOMPARE(reacted.size(), 1);
        QCOMPARE(reacted.at(0).at(1).toString(), QStringLiteral("👍"));
    }

    void selectingTogglesOnAnyClick()
    {
        Fixture f({message(QStringLiteral("m1"), QStringLiteral("see https://example.org"))});
        f.view.paintContext().selecting = true;
        f.view.setEntries(f.view.transcriptModel()->entries());
        QSignalSpy toggled(&f.view, &ChatTranscriptView::selectionToggled);
        QSignalSpy links(&f.view, &ChatTranscriptView::linkActivated);
        const QRect row = f.rowOf(QStringLiteral("m1"));
        QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, QPoint(row.right() - 4, row.center().y()));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(links.size(), 0);
    }

    void tutorMarkdownLinksReachTheOpener()
    {
        MurvexMessage tutor = message(QStringLiteral("t1"), QStringLiteral("[notes](ftp://example.org/a) and **more**"),
                                      QStringLiteral("tutor"));
        tutor.role = QStringLiteral("assistant");
        Fixture f({tutor});
        f.paint();
        const ChatEntry &entry = f.entryOf(QStringLiteral("t1"));
        const QRect row = f.rowOf(QStringLiteral("t1"));
        const QRectF bubble = f.view.entryDelegate()->bubbleRect(entry, row);
        // The name line comes first, then the text.
        std::optional<QString> found;
        for (double y = bubble.top(); y < bubble.bottom() && !found; y += 2) {
            found = f.view.entryDelegate()->linkAt(entry, row, QPointF(bubble.left() + 14, y));
        }
        QCOMPARE(found, std::optional<QString>(QStringLiteral("ftp://example.org/a")));
    }

    void attachmentsTakeTheHooksBox()
    {
        MurvexMessage m = message(QStringLiteral("p1"), QString());
        m.attachments.append(MurvexAttachment{QStringLiteral("k"), QStringLiteral("image/png"), QStringLiteral("image"),
                                              QStringLiteral("p.png"), std::nullopt, std::nullopt, std::nullopt});
        Fixture f({m});
        const QRectF before = f.view.entryDelegate()->attachmentRect(f.entryOf(QStringLiteral("p1")), f.rowOf(QStringLiteral("p1")), 0);
        QVERIFY(!before.isEmpty());
        f.view.entryDelegate()->setAttachmentPainter(std::make_shared<BigPhotos>());
        f.view.setEntries(f.view.transcriptModel()->entries());
        const QRectF after = f.view.entryDelegate()->attachmentRect(f.entryOf(QStringLiteral("p1")), f.rowOf(QStringLiteral("p1")), 0);
        QCOMPARE(after.size(), QSizeF(300, 200));
        QVERIFY(f.rowOf(QStringLiteral("p1")).height() > 200);
    }

    void emojiComeFromTheGlyphCache()
    {
        Fixture f({message(QStringLiteral("e1"), QStringLiteral("Thanks 🎉🎉")), message(QStringLiteral("e2"), QStringLiteral("🎉 again"))});
        f.paint();
        const int cached = chatEmojiGlyphCacheSize();
        QVERIFY(cached >= 1);
        // A second message with the same emoji renders no new glyph.
        f.view.entryDelegate()->clearCache();
        f.view.setEntries(f.view.transcriptModel()->entries());
        f.paint();
        QCOMPARE(chatEmojiGlyphCacheSize(), cached);
    }
};

QTEST_MAIN(TestChatBubbles)
#include "tst_chat_bubbles.moc"
