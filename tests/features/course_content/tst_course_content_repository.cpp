// The course content repository and providers against the fake service: the requests they send
// (paths with encoded ids, bodies), the document address and headers, strict reading reaching
// the provider as an error, and the session reset that drops what was read.

#include "core/network/api_exception.h"
#include "core/network/json_read.h"
#include "core/pdf/pdf_byte_range.h"
#include "core/state/session_scope.h"
#include "features/course_content/application/course_content_providers.h"
#include "course_content_fixture.h"
#include "support/await.h"
#include "support/documents_module.h"

#include <QJsonDocument>
#include <QTest>

using namespace vardek;
using namespace vardek::course_content;

// Drives the repository and its providers through a state container while a fake service answers,
// then checks the returned values, the requests the service logged or the content it stored. Every
// test gets a new fixture with a signed-in student, so scripts, counters and tokens do not carry
// over. Direct calls are awaited. Providers are instead listened to and polled until they hold
// data or an error, because they load asynchronously. Some tests change the service first, by
// scripting an answer, expiring tokens or demanding enrollment, and this has to come before the
// call it should affect.
class CourseContentRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CourseContentFixture> f_;
    state::Container &container() { return f_->container(); }
    // Looked up on each call, so it belongs to the container of the current fixture and not to one
    // from an earlier test.
    std::shared_ptr<CourseContentRepository> repository() { return container().read(courseContentRepositoryProvider); }

private Q_SLOTS:
    // Qt Test calls this before each test function. The fixture must be built first, as signing in
    // goes through it.
    void init()
    {
        f_ = std::make_unique<test::CourseContentFixture>();
        f_->signIn(f_->app->student());
    }
    // Runs after the test function has returned, so its local subscriptions are gone before the
    // container they listen to.
    void cleanup() { f_.reset(); }

    void readsTheOutlineWithTheStudentsProgress()
    {
        // The expected figures come from the course in the fixture: three display modules, one
        // completed lesson and l4 as the one to continue. Changing that course means changing them
        // too.
        const CourseOutline outline = test::await(repository()->getOutline("course-1"));
        QCOMPARE(outline.displayModules().size(), 3);
        QCOMPARE(outline.displayModules().last().title, QString("Other content"));
        QCOMPARE(outline.completedLessonCount(), 1);
        QCOMPARE(outline.continueLesson()->id, QString("l4"));
        QCOMPARE(outline.modules.first().backgroundColorKey, std::optional<QString>("blue"));
    }

    void idsTravelAsOneEncodedSegment()
    {
        // This id is not one of the fixture's courses, so the answer is scripted. An empty
        // sections list is enough for the strict read to succeed, which leaves only the request to
        // check.
        f_->service().scriptForever("GET", "/courses/:id/outline", test::FakeProviderService::ok(QJsonObject{{"sections", QJsonArray{}}}));
        (void)test::await(repository()->getOutline("a b?x=1#y"));
        const auto request = f_->service().last("GET", "/courses/:id/outline");
        QVERIFY(request);
        // Encoded, the id can add neither a query nor a fragment.
        QCOMPARE(request->target, QByteArray("/api/v1/courses/a%20b%3Fx%3D1%23y/outline"));
        // The service decodes the segment back to the id as given, so nothing is lost or encoded
        // twice on the way.
        QCOMPARE(request->param("id"), QString("a b?x=1#y"));
        // A slash stays inside the one segment.
        QCOMPARE(CourseContentRepositoryImpl::lessonPath("c/1", "../l"), QString("/courses/c%2F1/lessons/..%2Fl"));
    }

    void documentAddressAndHeaders()
    {
        const QUrl url = repository()->documentUrl("course-1", "l/4");
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 f_->service().apiBaseUrl().toString() + "/courses/course-1/lessons/l%2F4/document");
        const DocumentHeaders headers = test::await(repository()->documentAuthHeaders());
        QCOMPARE(headers.keys(), QStringList{"Authorization"});
        QVERIFY(headers.value("Authorization").startsWith("Bearer "));
        // "Bearer " takes 7 characters, so more than 20 in all means a token of at least 14 and
        // not a bare prefix.
        QVERIFY(headers.value("Authorization").size() > 20);
    }

    // A document read answered 401 (the access token expired mid-document) refreshes the session
    // once, through the API client's one refresh, also when two readers are refused at once, and
    // reads again with the new token, which later blocks keep using.
    void anExpiredTokenOnADocumentIsRefreshedOnceAndReadAgain()
    {
        auto &documents = f_->service().addModule<test::DocumentsModule>();
        // Three full blocks and a last one of 10 bytes, so the reads below at one and two block
        // lengths are well inside the document.
        QByteArray bytes(3 * PdfRangeBlockCache::kBlockSize + 10, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // The values repeat only every 251 bytes and are all different within that span, so a
            // read that starts 5 bytes off gives other bytes and fails the comparison.
            bytes[i] = static_cast<char>(i * 31 % 251);
        }
        documents.addDocument("course-1", "l4", bytes);
        const auto repo = repository();
        const QUrl url = repo->documentUrl("course-1", "l4");
        // Each session has its own cache, so neither can serve the other's read from memory. What
        // they share is the repository that supplies their headers.
        auto first = PdfAuthorizedRangeSession::create(url, documentHeadersProvider(repo), std::chrono::seconds(10));
        auto second = PdfAuthorizedRangeSession::create(url, documentHeadersProvider(repo), std::chrono::seconds(10));
        QCOMPARE(test::await(first->open()), qint64(bytes.size()));
        QCOMPARE(test::await(second->open()), qint64(bytes.size()));
        // Counted after both documents are open and before the tokens expire, so the difference
        // later shows only what the refused reads caused.
        const int refreshes = f_->service().count("POST", "/auth/refresh");
        f_->service().expireAccessTokens();

        auto a = std::make_shared<QByteArray>(16, '\0');
        auto b = std::make_shared<QByteArray>(16, '\0');
        // Both reads are set going before either is awaited. Waiting for the first one to end
        // would renew the token, and the second would then never be refused.
        const auto readA = share(first->cache().read(a, PdfRangeBlockCache::kBlockSize, 16));
        const auto readB = share(second->cache().read(b, PdfRangeBlockCache::kBlockSize + 5, 16));
        QCOMPARE(test::awaitFuture(readA), qint64(16));
        QCOMPARE(test::awaitFuture(readB), qint64(16));
        QCOMPARE(*a, bytes.mid(PdfRangeBlockCache::kBlockSize, 16));
        QCOMPARE(*b, bytes.mid(PdfRangeBlockCache::kBlockSize + 5, 16));
        QCOMPARE(f_->service().count("POST", "/auth/refresh"), refreshes + 1);

        // The next block goes out with the new token at once.
        const QString documentPath = QStringLiteral("/courses/:courseId/lessons/:lessonId/document");
        // The third block has not been read yet, so it needs a request. Exactly one more means it
        // was accepted at once; a refusal and a retry would make two.
        const int refusedBefore = f_->service().requests("GET", documentPath).size();
        auto c = std::make_shared<QByteArray>(16, '\0');
        QCOMPARE(test::await(first->cache().read(c, 2 * PdfRangeBlockCache::kBlockSize, 16)), qint64(16));
        QCOMPARE(f_->service().requests("GET", documentPath).size(), refusedBefore + 1);
        QCOMPARE(f_->service().count("POST", "/auth/refresh"), refreshes + 1);
        first->close();
        second->close();
    }

    void documentHeadersWithoutATokenAreEmpty()
    {
        // Without a stored token the answer is an empty set of headers, not an error.
        f_->app->keychain->entries().clear();
        QCOMPARE(test::await(repository()->documentAuthHeaders()), DocumentHeaders{});
        // The provider releases itself once nothing reads it.
        auto subscription = container().listen(documentAuthHeadersProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(documentAuthHeadersProvider).isData());
        QCOMPARE(*container().read(documentAuthHeadersProvider).valueOrNull(), DocumentHeaders{});
    }

    void progressReportSendsOnlyTheSetKeys()
    {
        const LessonProgressDetail answer = test::await(
            repository()->recordProgress("course-1", "l2", LessonProgressUpdate{LessonProgressStatus::completed, 100}));
        QCOMPARE(answer.status, LessonProgressStatus::completed);
        const auto request = f_->service().last("PUT", "/courses/:id/lessons/:lessonId/progress");
        // Compared as objects, so the order of keys does not matter, but an unset position or page
        // sent as null would fail.
        QCOMPARE(QJsonDocument::fromJson(request->body).object(),
                 (QJsonObject{{"status", "COMPLETED"}, {"progressPercent", 100}}));
        QCOMPARE(f_->content().progress(f_->app->student().id, "l2")->status, QString("COMPLETED"));
    }

    void lessonViewPostsItsId()
    {
        test::await(repository()->recordLessonView("course-1", "l1", "l1_1700000000000000"));
        QCOMPARE(f_->content().views().size(), 1);
        QCOMPARE(f_->content().views().first().viewId, QString("l1_1700000000000000"));
        // Scripted after the first post, which therefore gets the normal answer. The failure must
        // reach the caller as an ApiException and not be swallowed.
        f_->service().script("POST", "/courses/:id/lessons/:lessonId/view",
                             test::FakeProviderService::failure(500, "INTERNAL_SERVER_ERROR", "Down."));
        QVERIFY_THROWS_EXCEPTION(ApiException, test::await(repository()->recordLessonView("course-1", "l1", "v2")));
    }

    void lessonDetailThroughItsProvider()
    {
        const CourseLessonKey key{"course-1", "l4"};
        // The provider is asked for again with the same key below, and it has to be the same
        // instance each time for the polling to see the load finish.
        auto subscription = container().listen(lessonDetailProvider(key), [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(lessonDetailProvider(key)).isData());
        const LessonDetail lesson = *container().read(lessonDetailProvider(key)).valueOrNull();
        QCOMPARE(lesson.type, LessonType::pdf);
        QCOMPARE(lesson.progress->lastPageNumber, 4);
        QVERIFY(std::get<PdfLessonContent>(*lesson.content).allowShare);
    }

    void aMalformedOutlineFailsTheProvider()
    {
        // The section has no lessons key, which the strict read refuses. Reading the provider does
        // not throw; the exception is kept in its state and rethrown below to check its type.
        f_->content().setRawOutline("course-1", QJsonObject{{"sections", QJsonArray{QJsonObject{{"id", "s"}, {"title", "S"}, {"position", 0}}}}});
        auto subscription = container().listen(courseOutlineProvider("course-1"), [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(courseOutlineProvider("course-1")).isError());
        QVERIFY_THROWS_EXCEPTION(JsonReadError, std::rethrow_exception(container().read(courseOutlineProvider("course-1")).error()));
    }

    void aRefusedOutlineIsAnApiError()
    {
        f_->content().setRequireEnrollment(true);
        auto subscription = container().listen(courseOutlineProvider("course-1"), [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(courseOutlineProvider("course-1")).isError());
        // Caught by hand because the status code is needed. rethrow_exception cannot return
        // normally, and an exception of another type leaves the test uncaught, so the comparison
        // is not skipped unnoticed.
        try {
            std::rethrow_exception(container().read(courseOutlineProvider("course-1")).error());
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 403);
        }
    }

    void theSessionResetDropsContentButKeepsTheViewMemory()
    {
        // Something has to be listening to the outline during the reset, so that dropping it leads
        // to a new request and not just to an empty provider.
        auto subscription = container().listen(courseOutlineProvider("course-1"), [](const auto *, const auto &) {});
        QTRY_VERIFY(container().read(courseOutlineProvider("course-1")).isData());
        container().read(outlineViewSessionProvider("course-1"))->outlineScrollOffset = 320;
        const int before = f_->service().count("GET", "/courses/:id/outline");
        state::invalidateSessionScopedProviders(container());
        // The new request is sent asynchronously, hence the polling. The scroll offset of 320 set
        // before the reset must still be there afterwards, as the view memory is not dropped with
        // the content.
        QTRY_COMPARE(f_->service().count("GET", "/courses/:id/outline"), before + 1);
        QCOMPARE(container().read(outlineViewSessionProvider("course-1"))->outlineScrollOffset, 320.0);
    }
};

QTEST_GUILESS_MAIN(CourseContentRepositoryTest)
#include "tst_course_content_repository.moc"
