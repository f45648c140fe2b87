/*
 * Builds PDFs in memory by painting on a QPdfWriter that writes into a byte array. The four makers
 * share one pattern: open a buffer, paint inside an inner block, and return the bytes once that
 * block has closed. Filler text comes from demoSentence, whose argument encodes page and line, so
 * a test can work out what stands where without reading the file.
 */
#include "support/demo_pdfs.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace vardek::test {

namespace {

const char *const kWords[] = {
    "contract", "offer",   "acceptance", "consideration", "intention", "capacity", "breach",  "remedy",
    "damages",  "equity",  "estoppel",   "misrepresentation", "duress", "mistake", "frustration", "agency",
    "tort",     "duty",    "care",       "negligence",    "causation", "loss",    "liability", "statute",
    "precedent", "court",  "appeal",     "judgment",      "evidence",  "witness", "argument",  "principle"};

} // namespace

QString demoSentence(int n)
{
    // A deterministic sentence of about 80 characters.
    QString sentence = QStringLiteral("%1. ").arg(n % 1000 + 1);
    // Unsigned arithmetic wraps by definition, so a large n gives the same words on every
    // platform. Changing a constant here changes the text of all the demo PDFs.
    quint32 state = static_cast<quint32>(n) * 2654435761u + 12345u;
    bool first = true;
    while (sentence.size() < 64) {
        state = state * 1103515245u + 12345u;
        // The upper half of the state picks the word because the low bits of such a generator
        // repeat after a few steps, and with 32 words only five bits are used.
        QString word = QString::fromLatin1(kWords[(state >> 16) % (sizeof(kWords) / sizeof(kWords[0]))]);
        if (first) {
            word[0] = word[0].toUpper();
            first = false;
        }
        sentence += word + QLatin1Char(' ');
    }
    // Drops the space after the last word before the full stop.
    sentence.chop(1);
    sentence += QLatin1Char('.');
    return sentence;
}

QByteArray makeDemoPdf(const DemoPdfRecipe &recipe)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter is destroyed before the writer, which finishes the
        // document into the buffer. Returning the bytes earlier would give an incomplete PDF.
        QPdfWriter writer(&buffer);
        writer.setTitle(recipe.title);
        writer.setCreator(QStringLiteral("Halvora Vardek demo"));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one unit is one point, so the coordinates below are points on a 612
        // × 792 page; 504 is the width left between margins of 54.
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont heading(QStringLiteral("DejaVu Sans"));
        heading.setPixelSize(20);
        heading.setBold(true);
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPixelSize(11);
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPixelSize(7);
        // Three bytes make a pixel, so 300,000 bytes give a square of 316 pixels a side (299,568
        // bytes). Zero gives a side of 0 and no picture.
        const int side = static_cast<int>(std::sqrt(static_cast<double>(recipe.imageBytesPerPage) / 3.0));
        for (int page = 0; page < recipe.pages; ++page) {
            if (page > 0) {
                writer.newPage();
            }
            // The heading in the largest size up to 20 px that fits the line.
            const QString headingText = QStringLiteral("%1 — page %2").arg(recipe.title).arg(page + 1);
            QFont fitted = heading;
            // Measured against the writer, so the widths are those of the PDF and not of a screen.
            // It stops at 10 px even if the title is still wider than the line.
            while (fitted.pixelSize() > 10 && QFontMetricsF(fitted, &writer).horizontalAdvance(headingText) > 504) {
                fitted.setPixelSize(fitted.pixelSize() - 1);
            }
            painter.setFont(fitted);
            painter.drawText(QRectF(54, 40, 504, 28), Qt::AlignLeft | Qt::AlignVCenter, headingText);
            painter.setFont(recipe.dense ? small : body);
            double y = 84;
            // The limit on y wins over linesPerPage: at most 39 normal lines (17 points apart) or
            // 66 dense ones (10 apart) are drawn, and further ones are dropped rather than moved
            // to a new page.
            for (int line = 0; line < recipe.linesPerPage && y < 740; ++line) {
                if (recipe.dense) {
                    painter.drawText(QRectF(36, y, 540, 10), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                                     demoSentence(page * 1000 + 2 * line) + QLatin1Char(' ')
                                         + demoSentence(page * 1000 + 2 * line + 1));
                    y += 10;
                } else {
                    painter.drawText(QRectF(54, y, 504, 16), Qt::AlignLeft | Qt::AlignVCenter,
                                     demoSentence(page * 1000 + line));
                    y += 17;
                }
            }
            // Drawn after the text and over it. The default 30 lines end at y 593, just above the
            // picture's top at 600.
            if (side > 0 && page >= recipe.imagesFromPage) {
                QImage noise(side, side, QImage::Format_RGB888);
                // This generator would stay at zero if it started there; no page number from 0 up
                // can cancel the constant. Mixing the page in gives each page its own noise.
                quint32 state = 0x9E3779B9u ^ static_cast<quint32>(page);
                for (int row = 0; row < side; ++row) {
                    uchar *line = noise.scanLine(row);
                    // Only the pixel bytes are filled, row by row, because QImage pads its rows to
                    // a multiple of four bytes.
                    for (int i = 0; i < side * 3; ++i) {
                        state ^= state << 13;
                        state ^= state >> 17;
                        state ^= state << 5;
                        line[i] = static_cast<uchar>(state);
                    }
                }
                // The picture takes 160 × 160 points whatever its pixel count, so its size in
                // bytes doesn't change the layout.
                painter.drawImage(QRectF(54, 600, 160, 160), noise);
            }
        }
    }
    return bytes;
}

QByteArray makeDemoSlideDeck(const QString &title, int slides)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Halvora Vardek demo"));
        writer.setPageSize(QPageSize(QSizeF(960, 540), QPageSize::Point, QStringLiteral("Slide 16:9")));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont heading(QStringLiteral("DejaVu Sans"));
        heading.setPixelSize(40);
        heading.setBold(true);
        QFont bullet(QStringLiteral("DejaVu Sans"));
        bullet.setPixelSize(22);
        QFont small(QStringLiteral("DejaVu Sans"));
        small.setPixelSize(14);
        const QColor band(0x1C, 0x65, 0xB4);
        for (int slide = 0; slide < slides; ++slide) {
            if (slide > 0) {
                writer.newPage();
            }
            painter.fillRect(QRectF(0, 0, 960, 540), QColor(0xF7, 0xF3, 0xEC));
            painter.fillRect(QRectF(0, 0, 960, 12), band);
            // Set again for each slide, since the number at the foot of the slide before left the
            // pen grey.
            painter.setPen(QColor(0x17, 0x17, 0x17));
            painter.setFont(heading);
            painter.drawText(QRectF(64, 56, 832, 110), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             slide == 0 ? title : QStringLiteral("%1: part %2").arg(title).arg(slide));
            painter.setFont(bullet);
            double y = 200;
            // The opening slide has the title and one line; later ones have four, the last ending
            // at y 390, clear of the number at 490.
            for (int line = 0; line < (slide == 0 ? 1 : 4); ++line) {
                painter.drawText(QRectF(88, y, 808, 34), Qt::AlignLeft | Qt::AlignVCenter,
                                 QStringLiteral("\u2022  ") + demoSentence(slide * 1000 + line));
                y += 52;
            }
            painter.setFont(small);
            painter.setPen(QColor(0x6B, 0x6B, 0x6B));
            painter.drawText(QRectF(64, 490, 832, 24), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("%1 / %2").arg(slide + 1).arg(slides));
        }
    }
    return bytes;
}

QByteArray makeShortTextPdf(const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPixelSize(14);
        painter.setFont(body);
        double y = 72;
        // There is no page break: 30 lines fit the page, and an empty list leaves it blank.
        for (const QString &line : lines) {
            painter.drawText(QRectF(72, y, 468, 20), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += 24;
        }
    }
    return bytes;
}

QByteArray makeTwoColumnPdf(const QStringList &left, const QStringList &right)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPixelSize(11);
        painter.setFont(body);
        double y = 72;
        // The longer list sets the number of rows. With three left and five right entries, the
        // last two rows have text only at the right, and y still advances so the rows stay level.
        for (qsizetype row = 0; row < std::max(left.size(), right.size()); ++row) {
            if (row < left.size()) {
                painter.drawText(QRectF(72, y, 220, 16), Qt::AlignLeft | Qt::AlignVCenter, left.at(row));
            }
            if (row < right.size()) {
                painter.drawText(QRectF(330, y, 220, 16), Qt::AlignLeft | Qt::AlignVCenter, right.at(row));
            }
            y += 18;
        }
    }
    return bytes;
}

} // namespace vardek::test
