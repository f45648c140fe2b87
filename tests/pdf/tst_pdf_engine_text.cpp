// The engine's page text over real PDFs (made with QPdfWriter): the word, the line and the
// character at a point, asked of the engine around the point only, give what the rules give with
// every character's box; boxes of a character range are those characters' boxes; a word on a
// dense page costs a handful of engine calls, not one per character.

#include "core/pdf/pdf_byte_range.h"
#include "pdf/pdf_engine.h"
#include "pdf/pdf_text_rules.h"
#include "support/await.h"
#include "support/demo_pdfs.h"

#include <QtTest>

using namespace vardek;
using namespace vardek::pdf;
using namespace std::chrono_literals;
using vardek::test::await;

namespace {

std::shared_ptr<PdfEngineDocument> openBytes(const QByteArray &bytes)
{
    auto cache = std::make_shared<PdfRangeBlockCache>(
        [bytes](qint64 first, qint64 last) -> QCoro::Task<QByteArray> { co_return bytes.mid(first, last - first + 1); },
        bytes.size());
    return await(PdfEngine::instance().open(cache, QStringLiteral("doc"), [] {}), 30s);
}

// Every character's box, asked one by one: what the rules are defined on.
PdfStructuredText everyBox(PdfEngineDocument &document, int page)
{
    const auto text = await(document.pageText(page), 30s);
    PdfStructuredText structured;
    structured.fullText = text->fullText;
    structured.charRects = await(document.characterBoxes(page, 0, text->characterCount()), 120s);
    structured.fragments = fragmentsFromCharacters(structured.fullText, structured.charRects);
    return structured;
}

// Points that matter around each word: its centre, inside its first and last characters, just
// past its ends (in the gap to the next word and past the line's end), above and below it.
QList<QPointF> probePoints(const PdfStructuredText &text)
{
    QList<QPointF> points;
    for (const PdfTextFragment &fragment : text.fragments) {
        const PdfRect &b = fragment.bounds;
        const double midY = (b.top + b.bottom) / 2;
        points << b.center() << text.charRects.at(fragment.index).center()
               << text.charRects.at(fragment.index + fragment.length - 1).center() << QPointF(b.right + 1, midY)
               << QPointF(b.right + 2.5, midY) << QPointF(b.left - 2, midY) << QPointF(b.right + 40, midY)
               << QPointF(b.center().x(), b.top + 2) << QPointF(b.center().x(), b.bottom - 4);
    }
    return points;
}

QString describe(const std::optional<std::pair<int, int>> &range)
{
    return range ? QStringLiteral("%1..%2").arg(range->first).arg(range->second) : QStringLiteral("none");
}

} // namespace

class TestPdfEngineText : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0); }

    void wordLineAndCharacterAtAPointFollowTheRules_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::newRow("two short lines")
            << test::makeShortTextPdf({QStringLiteral("Offer and acceptance form a contract"),
                                       QStringLiteral("Duty of care applies here")});
        QTest::newRow("a page of sentences") << test::makeDemoPdf(test::DemoPdfRecipe{QStringLiteral("Rules"), 1, 6, 0});
    }

    void wordLineAndCharacterAtAPointFollowTheRules()
    {
        QFETCH(QByteArray, pdf);
        const auto document = openBytes(pdf);
        const PdfStructuredText full = everyBox(*document, 0);
        QVERIFY(full.fragments.size() > 5);
        for (const QPointF &point : probePoints(full)) {
            const QByteArray where = QStringLiteral("at (%1, %2)").arg(point.x()).arg(point.y()).toUtf8();
            const auto word = await(document->wordAt(0, point), 30s);
            QVERIFY2(word == wordRangeAt(full, point),
                     (where + ": word " + describe(word).toUtf8() + ", rule " + describe(wordRangeAt(full, point)).toUtf8()).constData());
            const auto line = await(document->lineAt(0, point), 30s);
            QVERIFY2(line == lineRangeAt(full, point),
                     (where + ": line " + describe(line).toUtf8() + ", rule " + describe(lineRangeAt(full, point)).toUtf8()).constData());
            // On a character, the character itself; elsewhere one on the nearest run of text.
            const auto character = await(document->characterNear(0, point), 30s);
            QVERIFY2(character.has_value(), where.constData());
            const auto nearest = nearestCharacter(full, point);
            if (full.charRects.at(*nearest).contains(point)) {
                QVERIFY2(full.charRects.at(*character).contains(point), where.constData());
            }
        }
        // Far from any text: no word; the character is the nearest one with a box and the line is
        // its line (the rule itself, which gives the inserted spaces a box at the page's origin,
        // would pick a space there).
        const PdfTextFragment &last = full.fragments.last();
        const QPointF far(last.bounds.right + 100, last.bounds.bottom - 60);
        QCOMPARE(await(document->wordAt(0, far), 30s), std::nullopt);
        PdfStructuredText boxed = full;
        for (PdfRect &r : boxed.charRects) {
            if (r.isDegenerate()) {
                r = PdfRect{-1e6, -1e6 + 1, -1e6 + 1, -1e6};
            }
        }
        const auto expected = nearestCharacter(boxed, far);
        QCOMPARE(await(document->characterNear(0, far), 30s), expected);
        const auto farLine = await(document->lineAt(0, far), 30s);
        QVERIFY(farLine.has_value());
        const auto [lineFirst, lineEnd] = pdfVisualLineRange(*expected, full.charRects, full.fullText);
        QCOMPARE(*farLine, std::make_pair(lineFirst, lineEnd - 1));
        document->close();
    }

    void boxesOfACharacterRangeAreThoseCharactersBoxes()
    {
        const auto document = openBytes(test::makeShortTextPdf({QStringLiteral("Offer and acceptance")}));
        const PdfStructuredText full = everyBox(*document, 0);
        const int count = full.characterCount();
        QCOMPARE(await(document->characterBoxes(0, 6, 9), 30s), full.charRects.mid(6, 3));
        // Clamped to the page's characters.
        QCOMPARE(await(document->characterBoxes(0, count - 2, count + 5), 30s), full.charRects.mid(count - 2));
        QVERIFY(await(document->characterBoxes(0, 4, 4), 30s).isEmpty());
        // Asked once: the same range again costs no engine call.
        const int calls = document->engineTextCalls();
        QCOMPARE(await(document->characterBoxes(0, 0, count), 30s), full.charRects);
        QCOMPARE(document->engineTextCalls(), calls);
        // A selection paints the runs covering its characters, and nothing of the others.
        const QList<PdfRect> runs = await(document->rangeRectangles(0, 6, 9), 30s);
        QVERIFY(!runs.isEmpty());
        for (int k = 0; k < count; ++k) {
            const bool covered = std::any_of(runs.begin(), runs.end(),
                                             [&](const PdfRect &run) { return run.contains(full.charRects.at(k).center()); });
            QCOMPARE(covered, k >= 6 && k < 9);
        }
        QVERIFY_THROWS_EXCEPTION(PdfEngineError, await(document->characterBoxes(3, 0, 1), 30s));
        document->close();
    }

    void aWordOnADensePageCostsAFewEngineCalls()
    {
        // About 4,000 characters on one page.
        const auto document = openBytes(test::makeDemoPdf(test::DemoPdfRecipe{QStringLiteral("Dense"), 1, 32, 0, true}));
        const auto text = await(document->pageText(0), 30s);
        QVERIFY2(text->characterCount() > 3500, QByteArray::number(text->characterCount()).constData());
        const int word = static_cast<int>(text->fullText.indexOf(QLatin1Char(' '), text->characterCount() / 2)) + 1;
        const PdfRect box = await(document->characterBoxes(0, word, word + 1), 30s).first();
        const int before = document->engineTextCalls();
        const auto selected = await(document->wordAt(0, box.center()), 30s);
        QVERIFY(selected.has_value());
        QCOMPARE(selected->first, word);
        QVERIFY2(document->engineTextCalls() - before <= 8, QByteArray::number(document->engineTextCalls() - before).constData());
        const int beforeLine = document->engineTextCalls();
        const auto line = await(document->lineAt(0, box.center()), 30s);
        QVERIFY(line.has_value() && line->first <= word && word <= line->second);
        QVERIFY(!text->fullText.mid(line->first, line->second - line->first + 1).contains(QLatin1Char('\n')));
        QVERIFY2(document->engineTextCalls() - beforeLine <= 40,
                 QByteArray::number(document->engineTextCalls() - beforeLine).constData());
        document->close();
    }
};

QTEST_MAIN(TestPdfEngineText)
#include "tst_pdf_engine_text.moc"
