// A page image on white paper: every alpha of several colours gives what Qt's premultiplication
// plus white gives, in the vectorised part of a line and in its tail; an image of another size or
// format (or none) is painted on white paper of the asked size.

#include "pdf/page_paper.h"

#include <QtTest>

#include <cstdlib>

using namespace vardek::pdf;

namespace {

// What the paper must be: Qt's premultiplied colour plus white × (1 − alpha) in every channel.
QImage reference(const QImage &page)
{
    QImage premultiplied = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage paper(page.size(), QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        auto *to = reinterpret_cast<QRgb *>(paper.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const int rest = 255 - qAlpha(from[x]);
            to[x] = qRgb(qRed(from[x]) + rest, qGreen(from[x]) + rest, qBlue(from[x]) + rest);
        }
    }
    return paper;
}

} // namespace

class TestPagePaper : public QObject {
    Q_OBJECT

private slots:
    void everyAlphaOfSeveralColours_data()
    {
        QTest::addColumn<int>("width");
        // Every alpha in whole groups of four; a tail after the groups; a line shorter than a
        // group.
        QTest::newRow("whole groups") << 256;
        QTest::newRow("with a tail") << 255;
        QTest::newRow("only a tail") << 3;
    }

    void everyAlphaOfSeveralColours()
    {
        QFETCH(int, width);
        const QList<QRgb> colours{0x000000, 0xffffff, 0x123456, 0xff0000, 0x00ff00, 0x0000ff, 0x808080, 0xfedcba};
        QImage page(width, colours.size() * 2, QImage::Format_ARGB32);
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                // Every alpha along a line, forwards on even lines and backwards on odd ones.
                const int alpha = (y % 2 == 0 ? x : 255 - x) % 256;
                page.setPixel(x, y, (static_cast<QRgb>(alpha) << 24) | colours.at(y / 2));
            }
        }
        const QImage expected = reference(page);
        const QImage paper = onWhitePaper(page, page.size());
        QCOMPARE(paper.format(), QImage::Format_RGB32);
        QCOMPARE(paper, expected);
    }

    void anotherSizeOrFormatIsPaintedOnWhite()
    {
        QCOMPARE(onWhitePaper(QImage(), QSize(4, 3)), [] {
            QImage white(4, 3, QImage::Format_RGB32);
            white.fill(Qt::white);
            return white;
        }());
        QImage half(2, 2, QImage::Format_ARGB32_Premultiplied);
        half.fill(qRgba(0, 0, 0, 0x80));
        const QImage paper = onWhitePaper(half, QSize(2, 2));
        QCOMPARE(paper.size(), QSize(2, 2));
        QCOMPARE(paper.format(), QImage::Format_RGB32);
        QVERIFY(std::abs(qRed(paper.pixel(1, 1)) - 0x7f) <= 1);
        QCOMPARE(onWhitePaper(QImage(8, 8, QImage::Format_ARGB32), QSize(4, 4)).size(), QSize(4, 4));
    }
};

QTEST_MAIN(TestPagePaper)
#include "tst_page_paper.moc"
