#pragma once

// Real PDFs for the tests, the demo service and the benchmarks, made with QPdfWriter: pages of
// real text (so that selection works), a long document, and a large one whose pages carry
// incompressible images (so that ranged reading matters). Deterministic: the same arguments give
// the same bytes' content.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vardek::test {

struct DemoPdfRecipe {
    QString title;
    int pages = 3;
    // Lines of text per page (each a sentence of about 80 characters).
    int linesPerPage = 30;
    // Bytes of image data per page (noise, stored as a lossless image), 0 for none; pages before
    // imagesFromPage (from 0) carry none (a title page, as a handbook opens with).
    qint64 imageBytesPerPage = 0;
    // Small type with two sentences a line (about 130 characters): 32 lines make a page of about
    // 4,000 characters.
    bool dense = false;
    int imagesFromPage = 0;
};

QByteArray makeDemoPdf(const DemoPdfRecipe &recipe);

// A slide deck as the service converts one to PDF: landscape 16:9 pages (960 × 540 points), each
// a slide with its title, a few bullet lines and its number.
QByteArray makeDemoSlideDeck(const QString &title, int slides);

// A few short lines on one page: the fixture of word and line selection.
QByteArray makeShortTextPdf(const QStringList &lines);

// One page of two text columns: row n holds left[n] at the left and right[n] at the right, drawn
// in that order, so that the page's text runs across the gutter row by row (as many two-column
// papers read). The left column spans x 72 to 292, the right 330 to 550 (points).
QByteArray makeTwoColumnPdf(const QStringList &left, const QStringList &right);

// The sentences of the demo text (line n of page p is demoSentence(p * 1000 + n)).
QString demoSentence(int n);

} // namespace vardek::test
