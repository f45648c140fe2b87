// The administrators' course and structure repositories against the fake service: the requests
// they send (query keys, bodies key by key, ids as one segment, the cover's part), and what the
// published-course list for enrolments asks for.

#include "core/network/api_exception.h"
#include "features/administration/courses/application/admin_course_providers.h"
#include "features/administration/courses/application/admin_courses_providers.h"
#include "features/administration/enrollments/application/published_courses_provider.h"
#include "features/auth/domain/auth_state.h"
#include "support/admin_courses_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/test_app.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::admin_courses;
using test::FakeProviderService;

namespace {

using Query = QList<std::pair<QString, QString>>;

// The pairs stay in the order they are written, so an expected list has to be given in ascending
// key order to equal what sorted() makes of a request. The keys go through fromLatin1 and must
// stay plain; the values are QStrings and may hold any text.
Query pairs(std::initializer_list<std::pair<const char *, QString>> list)
{
    QList<std::pair<QString, QString>> out;
    for (const auto &[key, value] : list) {
        out.append({QString::fromLatin1(key), value});
    }
    return out;
}

// Takes the list by value, so the recorded request keeps its own order. Sorting goes by key and
// then by value, which frees the comparison from the order of sending; a key sent twice still
// appears twice and fails it.
QList<std::pair<QString, QString>> sorted(QList<std::pair<QString, QString>> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Each test function and each data row runs on its own TestApp. The repositories are read through
// the container, as the application does, and the fake service behind it keeps the requests that
// the tests inspect.
class AdminCoursesRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestApp> app_;
    // Dereferences the module pointer directly, so the app's service has to hold a CatalogModule
    // before this is called.
    test::CatalogModule &catalog() { return *app_->service.module<test::CatalogModule>(); }
    // Read from the container at each call and not kept in a field, so it belongs to the current
    // app_ after init() has replaced it.
    std::shared_ptr<AdminCoursesRepository> courses() { return app_->container->read(adminCoursesRepositoryProvider); }
    std::shared_ptr<AdminCourseStructureRepository> structure()
    {
        return app_->container->read(adminCourseStructureRepositoryProvider);
    }

private Q_SLOTS:
    void init()
    {
        // The order counts: the app brings the service that receives the courses, and the session
        // is stored before authState() is called, so the authentication state finds an
        // administrator. The tests rely on the ids course-001 to course-003 made here.
        app_ = std::make_unique<test::TestApp>();
        catalog().addCourses(3);
        app_->storeSession(app_->admin());
        app_->authState();
    }
    // Runs after each data row too, so neither recorded requests nor scripted answers reach the
    // next row.
    void cleanup() { app_.reset(); }

    // The page is 2 in each row because searchQueryKeys() passes it as an argument. The limit of
    // 20 comes from a CourseSearch that names none.
    void searchQueryKeys_data()
    {
        QTest::addColumn<CourseSearch>("query");
        QTest::addColumn<Query>("sent");
        QTest::newRow("no filters") << CourseSearch{} << pairs({{"limit", "20"}, {"page", "2"}});
        // An empty search is left out of the query, while the two blanks of the next row are sent
        // as they are: the text is tested for emptiness, not trimmed.
        QTest::newRow("empty search") << CourseSearch{.search = ""} << pairs({{"limit", "20"}, {"page", "2"}});
        QTest::newRow("blanks unchanged") << CourseSearch{.search = "  "}
                                          << pairs({{"limit", "20"}, {"page", "2"}, {"search", "  "}});
        // The values are compared in decoded form. An "&" or "#" that went out unescaped would
        // split or cut the search text, and the pairs would no longer match; the emoji checks text
        // outside the basic plane.
        QTest::newRow("every filter")
            << CourseSearch{.limit = 100, .search = "a&b#c%d 😀", .status = CourseStatus::archived, .categoryId = "k/1"}
            << pairs({{"categoryId", "k/1"}, {"limit", "100"}, {"page", "2"}, {"search", "a&b#c%d 😀"}, {"status", "ARCHIVED"}});
    }
    void searchQueryKeys()
    {
        QFETCH(CourseSearch, query);
        QFETCH(Query, sent);
        (void)test::await(courses()->search(2, query));
        // The result is checked before it is dereferenced, as it is empty when no such request was
        // recorded.
        const auto request = app_->service.last("GET", "/courses");
        QVERIFY(request);
        QCOMPARE(sorted(request->query), sent);
    }

    void administratorsSeeEveryStatusAndFilter()
    {
        // One course of the three becomes a draft. The search without filters must still return
        // three items, with the draft in second place, and the filter for drafts must narrow them
        // to that one.
        app_->service.module<test::AdminCoursesModule>()->setStatus("course-002", "DRAFT");
        const auto all = test::await(courses()->search(1));
        QCOMPARE(all.items.size(), 3);
        QCOMPARE(all.items.at(1).status, CourseStatus::draft);
        const auto drafts = test::await(courses()->search(1, {.status = CourseStatus::draft}));
        QCOMPARE(drafts.items.size(), 1);
        QCOMPARE(drafts.items.first().id, "course-002");
    }

    void createAndUpdateBodies()
    {
        // The bodies are compared as bytes, so the order of the keys matters as well. On creation
        // the empty description is left out, and so are the fields that were not given.
        const AdminCourse created = test::await(courses()->create({.title = "Ethics", .description = "", .categoryId = "k"}));
        QCOMPARE(created.status, CourseStatus::draft);
        QCOMPARE(app_->service.last("POST", "/courses")->body, QByteArray(R"({"title":"Ethics","categoryId":"k"})"));

        // An update treats empty fields differently from a creation: the description, the category
        // and the bot id are sent as null, which clears them. Leaving those keys out would not
        // tell the service to remove a stored value.
        const AdminCourse updated = test::await(courses()->update("course-001", {.title = "Ethics 2", .description = ""}));
        QCOMPARE(app_->service.last("PATCH", "/courses/:id")->body,
                 QByteArray(R"({"title":"Ethics 2","description":null,"categoryId":null,"murvexBotId":null})"));
        QCOMPARE(updated.title, "Ethics 2");
        // Follows from the null in the body: the category is gone from the answer.
        QCOMPARE(updated.categoryId, std::optional<QString>());
        // Level and language not given: the stored ones stay.
        QCOMPARE(updated.level, std::optional<QString>("BEGINNER"));
    }

    // The expected values are raw request targets, still percent-encoded. For "a?x=1" both the
    // question mark and the equals sign are escaped, giving "a%3Fx%3D1", so nothing of the id can
    // turn into a query.
    void idsTravelAsOneSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("slash") << "a/b" << QByteArray("/api/v1/courses/a%2Fb/publish");
        QTest::newRow("query") << "a?x=1" << QByteArray("/api/v1/courses/a%3Fx%3D1/publish");
        QTest::newRow("fragment") << "a#b" << QByteArray("/api/v1/courses/a%23b/publish");
        // With the slash escaped, the dots are part of the longer segment "..%2Fx" and no longer a
        // parent step. An id that is nothing but dots has no such way out and is refused, see
        // aDotDotIdSendsNothing().
        QTest::newRow("dots inside") << "../x" << QByteArray("/api/v1/courses/..%2Fx/publish");
    }
    void idsTravelAsOneSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        // The fake knows no such course (and routes "a/b" nowhere): what matters is what was sent.
        try {
            (void)test::await(courses()->publish(id));
        } catch (const ApiException &error) {
            // An error of another kind, such as a refused argument, is not caught here and fails
            // the row.
            QCOMPARE(error.statusCode(), 404);
        }
        // Compares the last request of the server itself and not one looked up by route, since an
        // id with a slash may match no route.
        QCOMPARE(app_->service.server().requests().last().target, target);
    }

    // The address would fold ".." away and reach "/publish": nothing is sent.
    void aDotDotIdSendsNothing()
    {
        // The count is taken first because init() may already have caused requests; what must hold
        // is that it does not grow.
        const qsizetype before = app_->service.server().requests().size();
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(courses()->publish("..")));
        // The structure repository keeps the same rule, and a single dot is refused like two: it
        // would fold away and leave a different address.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, test::await(structure()->listSectionLessons(".")));
        QCOMPARE(app_->service.server().requests().size(), before);
    }

    void publishFailureReachesTheCaller()
    {
        // The refusal is set for this course in the fake, and the status code of its answer has to
        // arrive unchanged in the exception.
        app_->service.module<test::AdminCoursesModule>()->failPublish("course-001");
        try {
            (void)test::await(courses()->publish("course-001"));
            // Reached only when publish() returns normally; without it, a swallowed error would
            // pass unnoticed.
            QFAIL("publish should fail");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 400);
        }
    }

    void coverNamesThePartByTheLastSegment()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("my pictures/new"));
        // Both the folder and the file name contain a blank, and the file lies two folders deep.
        // The name sent with the upload must be "cover image.png", without any part of the local
        // path.
        const QString path = dir.path() + "/my pictures/new/cover image.png";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PNGDATA");
        // Closing writes the buffered bytes to disk; the upload opens the file by its path and
        // would otherwise find it empty.
        file.close();
        const AdminCourse course = test::await(courses()->uploadCoverImage("course-001", path));
        auto *module = app_->service.module<test::AdminCoursesModule>();
        QCOMPARE(module->lastCoverFileName(), "cover image.png");
        QCOMPARE(module->lastCoverBytes(), QByteArray("PNGDATA"));
        // The same name appears percent-encoded in the returned address, where the blank has
        // become %20.
        QVERIFY(course.coverImageUrl && course.coverImageUrl->endsWith("cover%20image.png"));
    }

    void publishedCoursesForEnrolmentAskForAHundredPublished()
    {
        // With one of the three courses archived, a list of two shows that the status filter took
        // effect in the answer, and not just that it was sent.
        app_->service.module<test::AdminCoursesModule>()->setStatus("course-003", "ARCHIVED");
        // The subscription lives until the end of the function, so the provider has a listener
        // while its value is awaited and read.
        auto subscription = app_->container->listen(admin_enrollments::publishedCoursesForEnrollmentProvider,
                                                    [](const auto *, const auto &) {});
        QTRY_VERIFY(!app_->container->read(admin_enrollments::publishedCoursesForEnrollmentProvider).isLoading());
        const auto value = app_->container->read(admin_enrollments::publishedCoursesForEnrollmentProvider);
        QVERIFY(value.isData());
        QCOMPARE(value.valueOrNull()->size(), 2);
        // The page and the limit are part of the contract: a single page of 100 is asked for, not
        // the 20 of an ordinary search.
        QCOMPARE(sorted(app_->service.last("GET", "/courses")->query),
                 pairs({{"limit", "100"}, {"page", "1"}, {"status", "PUBLISHED"}}));
    }

    // --- the structure repository

    void libraryQueryKeys_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<std::optional<LessonType>>("type");
        QTest::addColumn<Query>("sent");
        // A null search and an absent type add no keys, so just the page and the limit remain.
        QTest::newRow("page only") << QString() << std::optional<LessonType>() << pairs({{"limit", "20"}, {"page", "2"}});
        QTest::newRow("quizzes") << QString("a&b #%😀") << std::optional<LessonType>(LessonType::quiz)
                                 << pairs({{"limit", "20"}, {"page", "2"}, {"search", "a&b #%😀"}, {"type", "QUIZ"}});
    }
    void libraryQueryKeys()
    {
        QFETCH(QString, search);
        QFETCH(std::optional<LessonType>, type);
        QFETCH(Query, sent);
        (void)test::await(structure()->searchLessons(2, search, type));
        QCOMPARE(sorted(app_->service.last("GET", "/lessons")->query), sent);
    }

    void structureBodies()
    {
        // The sections and lessons used below do not exist in the fake, so the routes are answered
        // by script. What counts is the bodies sent, and the creating calls must accept an empty
        // object as their answer.
        app_->service.scriptForever("POST", "/courses/:id/sections", FakeProviderService::ok(QJsonObject{}, 201));
        app_->service.scriptForever("PATCH", "/courses/:id/sections/:linkId", FakeProviderService::ok());
        app_->service.scriptForever("PATCH", "/courses/:id/sections/reorder", FakeProviderService::ok());
        app_->service.scriptForever("POST", "/sections/:id/lessons", FakeProviderService::ok(QJsonObject{}, 201));
        app_->service.scriptForever("PATCH", "/sections/:id/lessons/:linkId", FakeProviderService::ok());
        // The empty description and the missing background colour are left out when a section is
        // created; the badge colour is the last argument.
        test::await(structure()->createSection("c1", "Bones", QString(""), std::nullopt, QString("teal")));
        QCOMPARE(app_->service.last("POST", "/courses/:id/sections")->body, QByteArray(R"({"title":"Bones","badgeColorKey":"teal"})"));
        // On an update, an empty title and an absent description are left out and so stay as
        // stored, whereas absent colours are sent as null and are cleared. The default strategy is
        // sent as UPDATE_ALL.
        test::await(structure()->updateCourseSection("c1", "cs#1", "", std::nullopt, std::nullopt, std::nullopt, {}));
        const auto update = app_->service.last("PATCH", "/courses/:id/sections/:linkId");
        QCOMPARE(update->body, QByteArray(R"({"backgroundColorKey":null,"badgeColorKey":null,"strategy":"UPDATE_ALL"})"));
        QCOMPARE(update->target, QByteArray("/api/v1/courses/c1/sections/cs%231"));
        // A description that is given but empty is sent as "", unlike the absent one above. This
        // difference lets a caller clear the text instead of keeping it.
        test::await(structure()->updateCourseSection("c1", "cs1", "T", QString(""), QString("sky"), std::nullopt,
                                                     ContentEditStrategy::copy));
        QCOMPARE(app_->service.last("PATCH", "/courses/:id/sections/:linkId")->body,
                 QByteArray(R"({"title":"T","description":"","backgroundColorKey":"sky","badgeColorKey":null,"strategy":"COPY"})"));
        // The pairs hold link ids and positions, and go out in the order given.
        test::await(structure()->reorderSections("c1", {{"b", 0}, {"a", 1}, {"c", 2}}));
        QCOMPARE(app_->service.last("PATCH", "/courses/:id/sections/reorder")->body,
                 QByteArray(R"({"positions":[{"courseSectionId":"b","position":0},{"courseSectionId":"a","position":1},{"courseSectionId":"c","position":2}]})"));
        // The payload is placed under a key named after the lesson type, here "text". Creating
        // wraps the lesson in "lesson" and names its type; updating wraps it in "content" without
        // the type and adds the strategy.
        const LessonDraft draft{.type = LessonType::text, .title = "Read", .payload = QJsonObject{{"html", "<p>x</p>"}}};
        test::await(structure()->createLesson("s1", draft));
        QCOMPARE(app_->service.last("POST", "/sections/:id/lessons")->body,
                 QByteArray(R"({"lesson":{"title":"Read","type":"TEXT","text":{"html":"<p>x</p>"}}})"));
        test::await(structure()->updateSectionLesson("s1", "sl1", draft, ContentEditStrategy::copy));
        QCOMPARE(app_->service.last("PATCH", "/sections/:id/lessons/:linkId")->body,
                 QByteArray(R"({"content":{"title":"Read","text":{"html":"<p>x</p>"}},"strategy":"COPY"})"));
    }

    void documentAddressAndHeaders()
    {
        // The slash in the lesson id has to stay escaped, or the address would gain a segment.
        // FullyEncoded keeps toString() from decoding it for display.
        QCOMPARE(structure()->documentUrl("l/1").toString(QUrl::FullyEncoded),
                 app_->service.apiBaseUrl().toString() + "/lessons/l%2F1/document");
        const auto headers = test::await(structure()->documentAuthHeaders());
        QVERIFY(headers.value("Authorization").startsWith("Bearer "));
        // Without stored tokens the result is an empty map, not a header with an empty bearer
        // value. The parentheses around the expected map keep the comma between its template
        // arguments from splitting the macro's arguments.
        app_->keychain->entries().clear();
        QCOMPARE(test::await(structure()->documentAuthHeaders()), (QMap<QString, QString>{}));
    }

    void uploadNeedsAnObjectKey()
    {
        // The two answers are used in turn, one for each upload. The second has a similar but
        // wrong key, which must raise a JsonReadError instead of yielding an empty object key.
        app_->service.script("POST", "/lessons/content-uploads", FakeProviderService::ok(QJsonObject{{"objectKey", "k/1"}}, 201));
        app_->service.script("POST", "/lessons/content-uploads", FakeProviderService::ok(QJsonObject{{"key", "k/1"}}, 201));
        QTemporaryDir dir;
        QFile file(dir.path() + "/notes.pdf");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
        file.close();
        QCOMPARE(test::await(structure()->uploadLessonDocument(file.fileName())), "k/1");
        QVERIFY_THROWS_EXCEPTION(JsonReadError, test::await(structure()->uploadLessonDocument(file.fileName())));
    }
};

// Runs with a QCoreApplication, which suffices because nothing here creates a widget.
QTEST_GUILESS_MAIN(AdminCoursesRepositoryTest)
#include "tst_admin_courses_repository.moc"
