// The demo service's annotations against the demo PDFs they lie on: every text highlight's text
// is words of its page, and its rectangles span those words' characters line by line, so the demo
// shows highlights where the words are.

#include "core/pdf/pdf_byte_range.h"
#include "pdf/pdf_engine.h"
#include "features/pdf_annotations/domain/pdf_annotation_payloads.h"
#include "support/annotations_module.h"
#include "support/await.h"
#include "support/demo_data.h"
#include "support/documents_module.h"
#include "support/fake_provider_service.h"

#include <QRegularExpression>
#include <QtTest>

using namespace std::chrono_literals;
using namespace vardek;
using namespace vardek::pdf;
using namespace vardek::test;

namespace {

// Opens a PDF held in memory through the same block cache a ranged source would use, and blocks
// for up to 30 seconds until the engine answers. The reader captures its own QByteArray, so it
// does not depend on the caller's variable.
std::shared_ptr<PdfEngineDocument> openBytes(const QByteArray &bytes)
{
    // Both ends of a range are inclusive, hence the + 1: first 0 and last 1023 ask for 1024 bytes.
    auto cache = std::make_shared<PdfRangeBlockCache>(
        [bytes](qint64 first, qint64 last) -> QCoro::Task<QByteArray> { co_return bytes.mid(first, last - first + 1); },
        bytes.size());
    return await(PdfEngine::instance().open(cache, QStringLiteral("demo"), [] {}), 30s);
}

} // namespace

class TestDemoAnnotations : public QObject {
    Q_OBJECT

private slots:
    // The engine is one shared instance, so its queue must drain before the next test or the exit.
    void cleanup() { QTRY_COMPARE(PdfEngine::instance().pendingJobs(), 0); }

    void highlightTextsAreWordsOfTheirPagesWhereTheyStand()
    {
        FakeProviderService service;
        demo::installDemoData(service);
        auto *annotations = service.module<AnnotationsModule>();
        auto *documents = service.module<DocumentsModule>();
        QVERIFY(annotations && documents);
        int checked = 0;
        for (const auto &[courseId, lessonId] : AnnotationsModule::demoLessons()) {
            const QByteArray bytes = documents->documentBytes(courseId, lessonId);
            QVERIFY(!bytes.isEmpty());
            auto document = openBytes(bytes);
            for (const QJsonObject &record : annotations->records(courseId, lessonId)) {
                const auto payload = pdf_annotations::PdfTextHighlightPayload::tryParse(record.value(u"data").toObject());
                // Other annotation types and payloads that do not parse are skipped, not failed;
                // the count at the end keeps that from hiding everything.
                if (record.value(u"type").toString() != QLatin1String("HIGHLIGHT") || !payload) {
                    continue;
                }
                // Stored page numbers start at 1 and the document's page indexes at 0. A missing
                // number reads as 0 and fails the range check.
                const int page = record.value(u"pageNumber").toInt();
                QVERIFY(page >= 1 && page <= document->pageCount());
                const auto text = await(document->pageText(page - 1), 30s);
                // The text, its words separated by any white space on the page.
                QString pattern = QRegularExpression::escape(payload->text);
                // escape() has turned each space into a backslash and a space, so "heart rate"
                // becomes heart\s+rate and still matches across a line break.
                pattern.replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
                const QRegularExpressionMatch match = QRegularExpression(pattern).match(text->fullText);
                QVERIFY2(match.hasMatch(), qPrintable(payload->text));
                const QList<PdfRect> boxes = await(
                    document->characterBoxes(page - 1, match.capturedStart(), match.capturedEnd()), 60s);
                // Each rectangle spans the text's characters on its line.
                for (const auto &rect : payload->rects) {
                    // Starts inside out, so the first box sets every side. If no box falls on the
                    // line, right stays below left and the check after the loop fails.
                    PdfRect line{1e9, -1e9, -1e9, 1e9};
                    for (const PdfRect &box : boxes) {
                        // A character belongs to the line that holds its centre, so tall glyphs
                        // reaching into a neighbouring line are not counted there.
                        const double y = box.center().y();
                        if (!box.isDegenerate() && y >= rect.bottom && y <= rect.top) {
                            line = PdfRect{std::min(line.left, box.left), std::max(line.top, box.top),
                                           std::max(line.right, box.right), std::min(line.bottom, box.bottom)};
                        }
                    }
                    const QString where = QStringLiteral("%1 %2 %3 %4 of %5 (text from %6 to %7)")
                                              .arg(rect.left).arg(rect.top).arg(rect.right).arg(rect.bottom)
                                              .arg(payload->text).arg(line.left).arg(line.right);
                    QVERIFY2(line.right > line.left, qPrintable(where));
                    // Only the sides are compared: with a left edge of 68.5, characters starting
                    // at 70 pass and at 71 fail.
                    QVERIFY2(std::abs(line.left - rect.left) <= 2 && std::abs(line.right - rect.right) <= 2,
                             qPrintable(where));
                }
                ++checked;
            }
            document->close();
        }
        // Without this, an empty lesson list or no highlights would pass unchecked.
        QVERIFY(checked >= 2);
    }
};

QTEST_MAIN(TestDemoAnnotations)
#include "tst_demo_annotations.moc"
