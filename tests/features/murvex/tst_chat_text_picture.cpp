// Emoji in a message text are laid out as stand-ins of the same length that take the colour
// emoji's room, and the text's picture draws the colour emoji where the stand-ins are (never the
// stand-in itself).

#include "features/murvex/presentation/chat/chat_emoji_font.h"
#include "features/murvex/presentation/chat/chat_text_picture.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

using namespace vardek::murvex;

namespace {

// A size in pixels does not depend on the screen's resolution, and sharing this font lets line
// heights be compared between layouts.
QFont textFont()
{
    QFont font;
    font.setPixelSize(15);
    return font;
}

// Text, font and formats have to be set before beginLayout, as the line is shaped from them. The
// width of 1000 keeps these short texts on one line. The returned line refers to the layout, so
// the caller must keep the layout alive while using it.
QTextLine layOut(QTextLayout &layout, const QString &text, const QList<QTextLayout::FormatRange> &formats)
{
    layout.setText(text);
    layout.setFont(textFont());
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

// Lays out "a", the stand-ins of `emoji` and "b"; answers the stand-ins.
QList<ChatEmojiSpot> layOutBetweenLetters(QTextLayout &layout, const QString &emoji)
{
    QString text = QStringLiteral("a");
    const QList<ChatEmojiSpot> spots = appendChatEmojiStandIns(text, emoji);
    text += QStringLiteral("b");
    layOut(layout, text, chatEmojiStandInFormats(spots, textFont(), 18));
    return spots;
}

double colourAdvance(const QString &cluster)
{
    QTextLayout layout(cluster, chatEmojiFont(QFont(), 18));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000);
    layout.endLayout();
    return line.naturalTextWidth();
}

// Pixels whose colour is far from grey.
int colouredPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Grey has equal channels, so black text and its smoothed edges give a difference of
            // 0, while an orange such as (255, 160, 0) gives 255 and counts.
            count += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class TestChatTextPicture : public QObject {
    Q_OBJECT

private slots:
    void standInsKeepEveryPosition_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QStringList>("clusters");
        QTest::newRow("one") << QStringLiteral("🎉") << QStringList{QStringLiteral("🎉")};
        QTest::newRow("two in a row") << QStringLiteral("🎉🎉") << QStringList{QStringLiteral("🎉"), QStringLiteral("🎉")};
        QTest::newRow("with a skin tone") << QStringLiteral("👍🏽") << QStringList{QStringLiteral("👍🏽")};
        // Two emoji and the joiner between them form one cluster of 2 + 1 + 2 = 5 code units, so
        // it must yield a single spot rather than two.
        QTest::newRow("joined") << QStringLiteral("👩‍💻") << QStringList{QStringLiteral("👩‍💻")};
        QTest::newRow("a flag and a heart") << QStringLiteral("🇸🇪❤️")
                                            << QStringList{QStringLiteral("🇸🇪"), QStringLiteral("❤️")};
    }

    void standInsKeepEveryPosition()
    {
        QFETCH(QString, emoji);
        QFETCH(QStringList, clusters);
        QString text = QStringLiteral("Hi ");
        const QList<ChatEmojiSpot> spots = appendChatEmojiStandIns(text, emoji);
        // The length must not change, or positions after the emoji would no longer match the
        // original message.
        QCOMPARE(text.size(), 3 + emoji.size());
        QCOMPARE(spots.size(), clusters.size());
        // The spots must follow one another without gaps. For the flag and the heart they start at
        // 3 and 7, since the flag takes 4 code units.
        int at = 3;
        for (int i = 0; i < spots.size(); ++i) {
            QCOMPARE(spots.at(i).cluster, clusters.at(i));
            QCOMPARE(spots.at(i).start, at);
            QCOMPARE(spots.at(i).length, clusters.at(i).size());
            at += spots.at(i).length;
        }
    }

    void standInsTakeTheColourEmojisRoom()
    {
        QTextLayout layout;
        const QList<ChatEmojiSpot> spots = layOutBetweenLetters(layout, QStringLiteral("🎉👍🏽"));
        const QTextLine line = layout.lineAt(0);
        for (const ChatEmojiSpot &spot : spots) {
            const double room = line.cursorToX(spot.start + spot.length) - line.cursorToX(spot.start);
            // Half a pixel of tolerance allows for rounding in the font metrics.
            QVERIFY2(std::abs(room - colourAdvance(spot.cluster)) < 0.5,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(spot.cluster).arg(room).arg(colourAdvance(spot.cluster))));
        }
        // The line is no taller than one without emoji.
        QTextLayout plain;
        QVERIFY(line.height() <= layOut(plain, QStringLiteral("ab"), {}).height());
    }

    void thePictureDrawsTheEmojiInPlaceOfTheStandIn()
    {
        QTextLayout layout;
        const QList<ChatEmojiSpot> spots = layOutBetweenLetters(layout, QStringLiteral("🎉"));
        const QTextLine line = layout.lineAt(0);
        const QRect place = QRectF(line.cursorToX(1), 0, line.cursorToX(2) - line.cursorToX(1), line.height()).toAlignedRect();

        // The text colour is black, so coloured pixels in the result can come only from the emoji.
        const ChatTextPicture picture = chatTextPicture(layout, {}, Qt::black, spots, 18);
        QImage drawn(80, 40, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter p(&drawn);
            paintChatTextPicture(p, QPointF(0, 0), picture);
        }
        QVERIFY(colouredPixels(drawn, place) > 20);

        // Without the emoji the stand-in's place stays blank: it is never drawn itself.
        ChatTextPicture textOnly = picture;
        textOnly.emoji.clear();
        QImage bare(80, 40, QImage::Format_RGB32);
        bare.fill(Qt::white);
        {
            QPainter p(&bare);
            paintChatTextPicture(p, QPointF(0, 0), textOnly);
        }
        // Two pixels are left out on either side, because the smoothed edges of "a" and "b" may
        // reach into the place.
        const QRect inner = place.adjusted(2, 0, -2, 0);
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            for (int x = inner.left(); x <= inner.right(); ++x) {
                QCOMPARE(bare.pixelColor(x, y), QColor(Qt::white));
            }
        }
    }
};

// Fonts and painting need a GUI application, which this macro creates before the tests run.
QTEST_MAIN(TestChatTextPicture)
#include "tst_chat_text_picture.moc"
