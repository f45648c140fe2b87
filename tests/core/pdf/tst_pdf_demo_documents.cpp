// The demo service's lesson documents through the ranged reader: served by authorised ranges to a
// signed-in student, refused without a token, and real PDFs.

#include "core/pdf/pdf_byte_range.h"
#include "core/pdf/pdf_errors.h"
#include "support/await.h"
#include "support/demo_data.h"
#include "support/documents_module.h"

#include <QtTest>

using namespace vardek;
using namespace std::chrono_literals;
using vardek::test::await;
using vardek::test::DocumentsModule;

// Drives a ranged PDF reader against a local service loaded with demo data. Each test builds a
// PdfAuthorizedRangeSession from a lesson's URL and a coroutine that supplies the request headers,
// so the two cases differ in lesson and in whether a bearer token is sent. Opening yields the
// document's size, which the successful case then uses to place its reads through the session's
// cache.
class TestPdfDemoDocuments : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakeProviderService> service_;

    QUrl documentUrl(const QString &lessonId) const
    {
        return QUrl(service_->apiBaseUrl().toString()
                    + DocumentsModule::documentPath(DocumentsModule::kDemoCourseId, lessonId));
    }

private slots:
    // Qt Test calls this before each test function, so every test starts with a newly filled
    // service and the previous one is destroyed by the assignment.
    void init()
    {
        service_ = std::make_unique<test::FakeProviderService>();
        demo::installDemoData(*service_);
        QVERIFY(service_->listen());
    }

    void signedInStudentReadsByRanges()
    {
        const QByteArray token = service_->issueSession(demo::demoAccounts().first().user.id).accessToken.toUtf8();
        auto reader = PdfAuthorizedRangeSession::create(
            documentUrl(DocumentsModule::kHandbookLessonId),
            [token]() -> QCoro::Task<PdfHeaders> { co_return PdfHeaders{{"Authorization", "Bearer " + token}}; }, 30s);
        const qint64 size = await(reader->open(), 60s);
        QVERIFY(size > 1000);
        auto buffer = std::make_shared<QByteArray>(8, '\0');
        QCOMPARE(await(reader->cache().read(buffer, 0, 8)), qint64(8));
        QVERIFY(buffer->startsWith("%PDF-"));
        auto tail = std::make_shared<QByteArray>(64, '\0');
        // The size check above keeps this offset positive: a size of 1001 would read from 937 to
        // the last byte, 1000.
        const qint64 got = await(reader->cache().read(tail, size - 64, 64));
        QCOMPARE(got, qint64(64));
        QVERIFY(tail->contains("%%EOF"));
    }

    void withoutATokenTheProbeIsRefused()
    {
        auto reader = PdfAuthorizedRangeSession::create(
            documentUrl(DocumentsModule::kReadingLessonId), []() -> QCoro::Task<PdfHeaders> { co_return PdfHeaders(); },
            30s);
        try {
            await(reader->open());
            // QFAIL records the failure and returns without throwing, so the handler below cannot
            // swallow it.
            QFAIL("no failure");
        } catch (const HttpStatusException &error) {
            QCOMPARE(error.statusCode(), std::optional<int>(401));
            QCOMPARE(error.message(), QStringLiteral("Could not read the PDF size (401)."));
        }
    }
};

QTEST_MAIN(TestPdfDemoDocuments)
#include "tst_pdf_demo_documents.moc"
