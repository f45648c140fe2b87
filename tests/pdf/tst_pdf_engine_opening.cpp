// The engine's open with the first page's image: rendered right after the open at the size the
// caller gave, it serves the first render of page 0 at that size (no second engine render) and is
// the same image a render of its own gives; a render of another size is made anew; an open
// without a size, or a size the rule leaves empty, renders nothing ahead.

#include "core/pdf/pdf_byte_range.h"
#include "pdf/pdf_engine.h"
#include "support/await.h"
#include "support/demo_pdfs.h"

#include <QtTest>

using namespace vardek;
using namespace vardek::pdf;
using namespace std::chrono_literals;
using vardek::test::await;

namespace {

const QByteArray &pdf()
{
    static const QByteArray bytes = test::makeDemoPdf(test::DemoPdfRecipe{QStringLiteral("Opening"), 3, 12, 0});
    return bytes;
}

std::shared_ptr<PdfEngineDocument> open(PdfEngine::OpeningImageSize openingImage)
{
    const QByteArray bytes = pdf();
    auto cache = std::make_shared<PdfRangeBlockCache>(
        [bytes](qint64 first, qint64 last) -> QCoro::Task<QByteArray> { co_return bytes.mid(first, last - first + 1); },
        bytes.size());
    return await(PdfEngine::instance().open(cache, QStringLiteral("opening"), [] {}, std::move(openingImage)), 30s);
}

void waitForTheEngine()
{
    QTRY_COMPARE_WITH_TIMEOUT(PdfEngine::instance().pendingJobs(), 0, 30000);
}

} // namespace

class TestPdfEngineOpening : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { waitForTheEngine(); }

    void theOpeningImageServesTheFirstRenderOfItsSize()
    {
        int asked = 0;
        QSizeF askedFor;
        int askedPages = 0;
        const auto document = open([&](int pages, QSizeF firstPage) {
            ++asked;
            askedPages = pages;
            askedFor = firstPage;
            return QSize(300, 388);
        });
        QCOMPARE(asked, 1);
        QCOMPARE(askedPages, 3);
        QCOMPARE(askedFor, document->pageSize(0));
        const QImage first = await(document->render(0, QSize(300, 388)), 30s);
        waitForTheEngine();
        QCOMPARE(first.size(), QSize(300, 388));
        QCOMPARE(document->engineRenders(), 1);
        // Once only: the next render of that size is the engine's, and the same image.
        const QImage again = await(document->render(0, QSize(300, 388)), 30s);
        QCOMPARE(document->engineRenders(), 2);
        QCOMPARE(again, first);
        QCOMPARE(first.format(), QImage::Format_RGB32);
        document->close();
    }

    void anotherSizeIsRenderedAnew()
    {
        const auto document = open([](int, QSizeF) { return QSize(300, 388); });
        const QImage image = await(document->render(0, QSize(200, 259)), 30s);
        QCOMPARE(image.size(), QSize(200, 259));
        waitForTheEngine();
        // The opening image, if it had started before the other size was asked, and this one.
        QVERIFY(document->engineRenders() >= 1 && document->engineRenders() <= 2);
        // Asked for later, the opening size is rendered anew too.
        const int before = document->engineRenders();
        QCOMPARE(await(document->render(0, QSize(300, 388)), 30s).size(), QSize(300, 388));
        QCOMPARE(document->engineRenders(), before + 1);
        document->close();
    }

    void nothingIsRenderedAheadWithoutASize_data()
    {
        QTest::addColumn<bool>("withRule");
        QTest::newRow("no rule") << false;
        QTest::newRow("the rule gives no size") << true;
    }

    void nothingIsRenderedAheadWithoutASize()
    {
        QFETCH(bool, withRule);
        PdfEngine::OpeningImageSize rule;
        if (withRule) {
            rule = [](int, QSizeF) { return QSize(); };
        }
        const auto document = open(rule);
        waitForTheEngine();
        QCOMPARE(document->engineRenders(), 0);
        QCOMPARE(await(document->render(0, QSize(120, 155)), 30s).size(), QSize(120, 155));
        QCOMPARE(document->engineRenders(), 1);
        document->close();
    }
};

QTEST_MAIN(TestPdfEngineOpening)
#include "tst_pdf_engine_opening.moc"
