// The demo data as one whole: every lesson another module names is a lesson of its course's outline
// with the type that module needs, every course named is a catalog course under its catalog title,
// each course chat is the one its enrolment names, the PDF lessons open the documents the
// documents module serves when read the way the app reads them, every lesson of the student's
// courses opens with content for its pane (every document lesson a real PDF, the slides a
// landscape deck), and the enrolments show the progress figure the course's outline gives.

#include "core/network/api_client.h"
#include "core/network/api_exception.h"
#include "core/pdf/pdf_byte_range.h"
#include "core/storage/secure_storage.h"
#include "features/administration/courses/data/admin_course_structure_repository_impl.h"
#include "features/administration/courses/data/admin_courses_repository_impl.h"
#include "features/assignments/data/assignment_repository_impl.h"
#include "features/course_content/data/course_content_repository_impl.h"
#include "features/course_content/domain/course_outline.h"
#include "features/course_content/domain/lesson_detail.h"
#include "features/course_content/domain/lesson_player_rules.h"
#include "features/catalog/domain/course.h"
#include "features/enrollments/domain/enrollment.h"
#include "features/murvex/domain/murvex_message.h"
#include "features/murvex/domain/voice_shape.h"
#include "features/quizzes/data/quiz_repository_impl.h"
#include "features/quizzes/domain/quiz_attempt.h"
#include "support/annotations_module.h"
#include "support/assignments_module.h"
#include "support/audit_categories_module.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/course_content_module.h"
#include "support/demo_chat.h"
#include "support/demo_data.h"
#include "support/documents_module.h"
#include "support/enrollments_module.h"
#include "support/fake_chat_service.h"
#include "support/legacy_site_module.h"
#include "support/memory_keychain.h"
#include "support/notifications_module.h"
#include "support/quizzes_module.h"
#include "support/search_module.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace vardek;
using namespace std::chrono_literals;
using test::await;

namespace {

// The student's enrolments, notifications and upcoming assignments feed most of the tests below;
// the administrator signs in only where the authoring side is read or changed. Both ids must be
// users that installDemoData creates, because signedInClient looks them up in the service and
// serializes the result.
const QString kStudentId = QStringLiteral("user-student-1");
const QString kAdminId = QStringLiteral("user-admin-1");

// A lesson one module names, with what that module needs of it (empty: anything).
struct LessonReference {
    // A label for the module that names the lesson. It is never compared with anything: it only
    // goes into the data row's name and into the key that drops repeated references.
    QString who;
    QString courseId;
    QString lessonId;
    // Compared with the outline lesson's type without a check for an empty value, so every
    // reference has to set it. Only the title may stay empty, which skips its comparison.
    QString type;
    QString title;
};

// Whether every page box of the PDF ("/MediaBox [x0 y0 x1 y1]") is wider than tall.
bool landscapePages(const QByteArray &pdf)
{
    // The four captures are x0, y0, x1 and y1, with signs and decimals allowed. The expression is
    // static, so it is compiled once although the function runs for each slide deck.
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    int pages = 0;
    // Latin-1 turns every byte into exactly one character, so the binary streams of the PDF cannot
    // break the conversion. The search sees only boxes written as plain text in the file, not any
    // inside compressed streams.
    for (auto it = box.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A box need not start at the origin, so the size is the difference of its corners.
        // "/MediaBox [0 0 792 612]" gives 792 by 612 and passes; "[0 0 612 792]" gives 612 by 792
        // and ends the function with false.
        const double width = match.captured(3).toDouble() - match.captured(1).toDouble();
        const double height = match.captured(4).toDouble() - match.captured(2).toDouble();
        // A square page counts as not landscape, and one such page is enough to refuse the whole
        // document.
        if (width <= height) {
            return false;
        }
        ++pages;
    }
    // A document in which no box was found gives false, so a deck whose pages cannot be read this
    // way fails the test instead of passing unchecked.
    return pages > 0;
}

} // namespace

// The slots share one service and one chat service, filled once in initTestCase, and Qt Test runs
// them in the order they are declared. Most only read. The progress test completes a lesson and
// the created-course test adds and deletes a course on the shared service, so a slot placed after
// them sees those changes. A test that changes more than this should set up its own service, as
// everyQuizAndAssignmentLessonAnswers does.
class TestDemoData : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakeProviderService> service_;
    // Declared after service_ on purpose: members are destroyed in reverse order, so the chat
    // service goes before the provider service it was constructed with.
    std::unique_ptr<test::FakeChatService> chat_;

    // Looks a module up by its type in the shared service. It is const, yet hands out a mutable
    // reference, since the constness of the test object does not reach through the unique_ptr. A
    // missing module ends the whole run with qFatal, so callers need no null check.
    template <typename M>
    M &module() const
    {
        M *found = service_->module<M>();
        if (!found) {
            qFatal("the demo data has no such module");
        }
        return *found;
    }

    // Gathers, module by module, each lesson named outside the course content module, so that one
    // data-driven test can check them all against the outlines. Repeats are kept here and dropped
    // by the caller. It needs the installed modules, which holds because Qt Test runs initTestCase
    // before it asks any test for its data.
    QList<LessonReference> lessonReferences() const
    {
        QList<LessonReference> references;
        for (const test::FakeQuiz &quiz : module<test::QuizzesModule>().quizzes()) {
            // A quiz reference gives no title, so only its place in the outline and its type are
            // checked.
            references.append({QStringLiteral("quiz"), quiz.courseId, quiz.lessonId, QStringLiteral("QUIZ"), {}});
        }
        for (const test::FakeAssignment &assignment : module<test::AssignmentsModule>().assignments()) {
            references.append({QStringLiteral("assignment"), assignment.courseId, assignment.lessonId,
                               QStringLiteral("ASSIGNMENT"), assignment.title});
        }
        // These are the JSON entries the enrolments module gives for the student, not the
        // assignments module's own records, so the same lesson can be named by both and is then
        // checked once for each.
        for (const QJsonValue &upcoming : module<test::EnrollmentsModule>().upcomingAssignments(kStudentId)) {
            references.append({QStringLiteral("upcoming assignment"), upcoming[u"courseId"].toString(),
                               upcoming[u"lessonId"].toString(), QStringLiteral("ASSIGNMENT"),
                               upcoming[u"lessonTitle"].toString()});
        }
        for (const QJsonValue &notification : module<test::NotificationsModule>().notifications(kStudentId)) {
            const QJsonObject metadata = notification[u"metadata"].toObject();
            // A notification without a lessonId names no lesson to look up and is left out here;
            // if it names a course, namedCoursesAreCatalogCourses checks that. For the others the
            // notification's type doubles as the expected lesson type, so the two have to be
            // spelled alike.
            if (metadata.contains(u"lessonId")) {
                // A quiz or an assignment notification opens a lesson of its own kind.
                references.append({QStringLiteral("notification"), metadata[u"courseId"].toString(),
                                   metadata[u"lessonId"].toString(), notification[u"type"].toString(), {}});
            }
        }
        for (const QString &lessonId : {test::DocumentsModule::kReadingLessonId, test::DocumentsModule::kHandbookLessonId}) {
            references.append({QStringLiteral("document"), test::DocumentsModule::kDemoCourseId, lessonId,
                               QStringLiteral("PDF"), {}});
        }
        // The annotations module lists its lessons as pairs of course and lesson id. They must be
        // PDF lessons here, and annotatedLessonsHaveTheirDocument checks that a document and
        // records stand behind each pair.
        for (const auto &[courseId, lessonId] : test::AnnotationsModule::demoLessons()) {
            references.append({QStringLiteral("annotations"), courseId, lessonId, QStringLiteral("PDF"), {}});
        }
        return references;
    }

    // A client of the demo service (or of `other`) signed in as the user, with its keychain in
    // `appData`.
    std::shared_ptr<ApiClient> signedInClient(const QString &userId, const QTemporaryDir &appData,
                                              test::FakeProviderService *other = nullptr) const
    {
        // A test that changes a lot passes its own service in `other`; everything below, from the
        // session to the base address, must then come from that same service, or the tokens would
        // belong to a different one.
        test::FakeProviderService *service = other ? other : service_.get();
        auto keychain = std::make_shared<test::MemoryKeychainBackend>();
        SecureStorage::Options storageOptions;
        // The directory is only borrowed: QTemporaryDir deletes it when it goes out of scope.
        // Callers therefore declare it before the client, so that it is destroyed after it.
        storageOptions.appSupportDirectory = appData.path();
        auto storage = std::make_shared<SecureStorage>(keychain, storageOptions);
        const test::FakeUser *user = service->user(userId);
        const test::IssuedSession session = service->issueSession(userId);
        // Access token, refresh token and cached user are put into the keychain before the client
        // exists, which is how a stored sign-in looks to it. The tests thus start signed in
        // without sending a login request. All three belong to the same user and should be changed
        // together.
        keychain->entries().insert(QString::fromUtf8(keychain_keys::kAccessToken), session.accessToken);
        keychain->entries().insert(QString::fromUtf8(keychain_keys::kRefreshToken), session.refreshToken);
        keychain->entries().insert(QString::fromUtf8(keychain_keys::kCachedUser),
                                   QString::fromUtf8(QJsonDocument(user->toJson()).toJson(QJsonDocument::Compact)));
        ApiClient::Options apiOptions;
        // The address is read at this moment, so the service has to be listening before a client
        // is made for it; initTestCase and the quiz test both call listen() first.
        apiOptions.baseUrl = service->apiBaseUrl();
        return std::make_shared<ApiClient>(storage, apiOptions);
    }

    QHash<QString, QString> catalogTitles() const
    {
        // Maps course id to catalog title. Callers check contains() before they compare a title
        // where the id might be unknown, because value() gives an empty string for a missing id
        // and would report only a confusing mismatch.
        QHash<QString, QString> titles;
        for (const QJsonValue &course : module<test::CatalogModule>().courses()) {
            titles.insert(course[u"id"].toString(), course[u"title"].toString());
        }
        return titles;
    }

private slots:
    // Builds the state that every slot relies on. The provider service and its data come first,
    // then the chat service on top of it, then the chat data that needs both. Listening comes
    // last, so no request can meet half-installed data. If listen() fails, Qt Test runs none of
    // the test functions.
    void initTestCase()
    {
        // As the demo service puts it together.
        service_ = std::make_unique<test::FakeProviderService>();
        demo::installDemoData(*service_);
        chat_ = std::make_unique<test::FakeChatService>(*service_);
        demo::installDemoChat(*service_, *chat_);
        QVERIFY(service_->listen());
    }

    // Makes one row per distinct reference, so a failure names the module, the course and the
    // lesson, and the remaining rows still run.
    void namedLessonsAreInTheirCourseOutline_data()
    {
        QTest::addColumn<QString>("courseId");
        QTest::addColumn<QString>("lessonId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        QSet<QString> seen; // the notifications repeat over several pages
        for (const LessonReference &reference : lessonReferences()) {
            // The label is part of the key, so a lesson named by both a quiz and a notification
            // keeps two rows, each with its own expected type and title. Only repeats within one
            // source are dropped, and of those the first is the one that is tested.
            const QString key = reference.who + u' ' + reference.courseId + u'/' + reference.lessonId;
            if (seen.contains(key)) {
                continue;
            }
            seen.insert(key);
            QTest::addRow("%s %s/%s", qPrintable(reference.who), qPrintable(reference.courseId),
                          qPrintable(reference.lessonId))
                << reference.courseId << reference.lessonId << reference.type << reference.title;
        }
    }

    void namedLessonsAreInTheirCourseOutline()
    {
        QFETCH(QString, courseId);
        QFETCH(QString, lessonId);
        QFETCH(QString, type);
        QFETCH(QString, title);
        const auto &content = module<test::CourseContentModule>();
        // Two lookups are needed: lessonIdsOf proves that the lesson belongs to this course, while
        // lesson() takes only the lesson's id and would also find a lesson that sits in another
        // course.
        QVERIFY2(content.lessonIdsOf(courseId).contains(lessonId), "not a lesson of the course's outline");
        const auto lesson = content.lesson(lessonId);
        QVERIFY(lesson);
        QCOMPARE(lesson->type, type);
        if (!title.isEmpty()) {
            QCOMPARE(lesson->title, title);
        }
    }

    void searchHitsOpenLessonsOfTheirCourse()
    {
        // Every lesson hit with a course opens a lesson of that course's outline, under its title.
        const auto &content = module<test::CourseContentModule>();
        int withCourse = 0;
        for (const QJsonValue &hit : module<test::SearchModule>().lessons()) {
            // A hit without a course has no outline to be compared with and is passed over. The
            // counter after it makes sure that not all hits were of that sort.
            if (!hit.toObject().contains(u"courseId")) {
                continue;
            }
            ++withCourse;
            const QString lessonId = hit[u"id"].toString();
            // QVERIFY2 leaves the test when it fails, so the next line follows the result of
            // lesson() only for an id that the outline lists.
            QVERIFY2(content.lessonIdsOf(hit[u"courseId"].toString()).contains(lessonId), qPrintable(lessonId));
            QCOMPARE(hit[u"title"].toString(), content.lesson(lessonId)->title);
        }
        // Without this the test would also pass on an empty result list or on one where no hit
        // names a course.
        QVERIFY(withCourse > 0);
    }

    // Checks the course names that are copied into enrolments and notifications against the
    // catalog, which counts as the reference. A course renamed in the catalog alone fails here
    // until its copies follow.
    void namedCoursesAreCatalogCourses()
    {
        const QHash<QString, QString> titles = catalogTitles();
        const auto &content = module<test::CourseContentModule>();
        for (const QJsonValue &enrollment : module<test::EnrollmentsModule>().enrollments(kStudentId)) {
            const QString courseId = enrollment[u"courseId"].toString();
            QVERIFY2(titles.contains(courseId), qPrintable(courseId));
            QCOMPARE(enrollment[u"course"][u"title"].toString(), titles.value(courseId));
            // Being in the catalog is not enough for a course the student is enrolled in: its
            // outline must also hold at least one lesson. This applies to every enrolment,
            // whatever its status.
            QVERIFY2(!content.lessonIdsOf(courseId).isEmpty(), qPrintable(courseId));
        }
        for (const QJsonValue &notification : module<test::NotificationsModule>().notifications(kStudentId)) {
            const QJsonObject metadata = notification[u"metadata"].toObject();
            if (metadata.contains(u"courseId")) {
                const QString courseId = metadata[u"courseId"].toString();
                QVERIFY2(titles.contains(courseId), qPrintable(courseId));
                QCOMPARE(metadata[u"courseTitle"].toString(), titles.value(courseId));
            }
        }
    }

    void courseChatsAreTheOnesTheEnrolmentsName()
    {
        const QHash<QString, QString> titles = catalogTitles();
        int chats = 0;
        for (const QJsonValue &enrollment : module<test::EnrollmentsModule>().enrollments(kStudentId)) {
            const QJsonObject course = enrollment[u"course"].toObject();
            // A course without a chat has no group id as a string, and there is nothing to compare
            // for it. The count at the end keeps the test from passing when no course has one.
            if (!course[u"murvexGroupId"].isString()) {
                continue;
            }
            ++chats;
            // The link is checked from both ends: the group id must lead to a group, and that
            // group must carry the conversation id the enrolment gives and the catalog title of
            // the course. A chat installed under the right id but for another course fails on the
            // last two.
            const test::FakeChatService::Group *group = chat_->group(course[u"murvexGroupId"].toString());
            QVERIFY2(group, qPrintable(course[u"murvexGroupId"].toString()));
            QCOMPARE(group->conversationId, course[u"murvexConversationId"].toString());
            QCOMPARE(group->name, titles.value(enrollment[u"courseId"].toString()));
        }
        QVERIFY(chats > 0);
    }

    // My learning, the course outline and the chat page decide by one rule whether a course has a
    // chat, from the enrolment's course and from the catalog's: the demo data give both the same
    // answer, and every chat they offer the student is there ("Medication safety" was offered on
    // My learning and hidden on its page).
    void everyScreenSeesTheSameChats()
    {
        // Whole catalog entries are kept by course id, because the comparison parses them with
        // Course::fromJson just as the enrolment is parsed with its own fromJson. Comparing the
        // parsed objects, not the raw JSON, puts the app's own reading under test.
        QHash<QString, QJsonObject> catalog;
        for (const QJsonValue &course : module<test::CatalogModule>().courses()) {
            catalog.insert(course[u"id"].toString(), course.toObject());
        }
        int offered = 0;
        for (const QJsonValue &value : module<test::EnrollmentsModule>().enrollments(kStudentId)) {
            const enrollments::Enrollment enrollment = enrollments::Enrollment::fromJson(value.toObject());
            const catalog::Course course = catalog::Course::fromJson(catalog.value(enrollment.courseId));
            QCOMPARE(murvex::hasCourseChat(enrollment.course), murvex::hasCourseChat(course));
            if (murvex::hasCourseChat(course)) {
                ++offered;
                // The optional group id is read only after hasCourseChat has said yes for this
                // course. That the chat exists is a separate check, since the rule looks at the
                // course alone and not at the chat service.
                QVERIFY2(chat_->group(*course.murvexGroupId), qPrintable(enrollment.courseId));
            }
        }
        QVERIFY(offered > 0);
        // Pins one course by name. The count before it would be met by any course with a chat, so
        // it would not notice if course-001 lost its own.
        QVERIFY(murvex::hasCourseChat(catalog::Course::fromJson(catalog.value(QStringLiteral("course-001")))));
    }

    // The chat's media are what the app meets: voice notes as the app records them, readable
    // photos, a PDF and a ZIP; and one chat of the student's enrolments goes back 10,000 messages,
    // oldest first.
    void chatMediaAndTheLongChat()
    {
        int voiceNotes = 0;
        int photos = 0;
        bool pdf = false;
        bool zip = false;
        for (const QString &groupId : {QStringLiteral("group-course-002")}) {
            const test::FakeChatService::Group *group = chat_->group(groupId);
            QVERIFY(group);
            for (const QJsonObject &message : group->messages) {
                for (const QJsonValue &a : message[u"attachments"].toArray()) {
                    // Looking up an unknown key gives an empty array, so the next check covers
                    // both a storage key with nothing stored under it and a file stored without
                    // content.
                    const QByteArray bytes = chat_->stored().value(a[u"storageKey"].toString());
                    QVERIFY2(!bytes.isEmpty(), qPrintable(a[u"storageKey"].toString()));
                    const QString mime = a[u"mimeType"].toString();
                    // A voice note is recognised by its file name before any MIME type is looked
                    // at. One stored under the wrong type therefore fails the comparison below
                    // instead of slipping through the other branches.
                    if (a[u"name"].toString() == QLatin1String("voice.m4a")) {
                        ++voiceNotes;
                        QCOMPARE(mime, QStringLiteral("audio/mp4"));
                        // An MP4 file opens with a box whose first four bytes are its size and
                        // whose next four are its type, so the "ftyp" mark is found at offset 4
                        // and not at the start.
                        QCOMPARE(bytes.mid(4, 4), QByteArray("ftyp"));
                        const std::optional<murvex::VoiceShape> shape = murvex::voiceShapeFromBytes(bytes);
                        QVERIFY(shape);
                        // The division drops the fraction: a recording of 7,900,000 microseconds
                        // has to be announced as 7 seconds, not 8. Demo data that rounds up would
                        // fail here.
                        QCOMPARE(int(shape->durationUs / 1'000'000), a[u"durationSec"].toInt());
                    } else if (mime.startsWith(QLatin1String("image/"))) {
                        ++photos;
                        // Decoding the bytes is the test: fromData gives a null image for anything
                        // Qt cannot read, whatever MIME type the attachment claims.
                        QVERIFY(!QImage::fromData(bytes).isNull());
                    } else if (mime == QLatin1String("application/pdf")) {
                        pdf = bytes.startsWith("%PDF-");
                    } else if (mime == QLatin1String("application/zip")) {
                        zip = bytes.startsWith("PK");
                    }
                }
            }
        }
        QVERIFY(voiceNotes >= 2);
        QVERIFY(photos >= 2);
        QVERIFY(pdf);
        QVERIFY(zip);

        const test::FakeChatService::Group *busy = chat_->group(QStringLiteral("group-course-004"));
        QVERIFY(busy);
        QVERIFY(busy->messages.size() >= 10'000);
        QDateTime previous;
        QSet<QString> ids;
        for (const QJsonObject &m : busy->messages) {
            const QDateTime at = QDateTime::fromString(m[u"createdAt"].toString(), Qt::ISODateWithMs);
            QVERIFY(at.isValid());
            // The first message has no predecessor, and `previous` is still invalid then. After
            // that equal times are allowed and only a step back in time fails.
            QVERIFY(!previous.isValid() || previous <= at);
            previous = at;
            ids.insert(m[u"id"].toString());
        }
        // A set keeps each id once, so the sizes agree only when no two messages share an id. With
        // 10,000 messages and one repeated id the set would hold 9,999.
        QCOMPARE(ids.size(), busy->messages.size());
    }

    void theMainCourseChatHoldsEveryKindOfMessage()
    {
        const test::FakeChatService::Group *group = chat_->group(QStringLiteral("group-course-002"));
        QVERIFY(group);
        QVERIFY(group->messages.size() >= 280);
        // Collects a label for each feature found anywhere in the chat, and the list further down
        // says which labels must be there. One message may add several, and labels outside that
        // list do no harm. To demand a new kind, add both its detection here and its label there.
        QSet<QString> kinds;
        // Starts at the present and only moves back, so it ends at the oldest message. If there
        // were none older than now, the span checked below would be zero days and fail.
        QDateTime first = QDateTime::currentDateTimeUtc();
        for (const QJsonObject &m : group->messages) {
            const QString content = m[u"content"].toString();
            first = std::min(first, QDateTime::fromString(m[u"createdAt"].toString(), Qt::ISODateWithMs));
            if (content.contains(QLatin1String("](vardek:"))) kinds << QStringLiteral("mention");
            if (content.contains(QLatin1String("https://"))) kinds << QStringLiteral("link");
            // One letter stands for each script: U+05E9 is the Hebrew shin and U+0634 the Arabic
            // sheen. A right-to-left message containing neither letter is not counted, so at least
            // one demo text has to use one of them.
            if (content.contains(QChar(0x05E9)) || content.contains(QChar(0x0634))) kinds << QStringLiteral("rtl");
            if (m[u"role"].toString() == QLatin1String("assistant") && content.contains(QLatin1String("**"))) kinds << QStringLiteral("markdown");
            if (m.contains(QStringLiteral("replyTo"))) kinds << QStringLiteral("reply");
            if (m.contains(QStringLiteral("editedAt"))) kinds << QStringLiteral("edited");
            if (m.contains(QStringLiteral("deletedAt"))) kinds << QStringLiteral("deleted");
            if (m[u"status"].toString() == QLatin1String("pending_approval")) kinds << QStringLiteral("draft");
            for (const QJsonValue &a : m[u"attachments"].toArray()) {
                // The label is the attachment's kind and the part of its name after the last dot:
                // kind "image" with the name "lake-6000.jpg" gives "image jpg". A name without a
                // dot is used whole and so matches none of the expected labels.
                kinds << a[u"kind"].toString() + QLatin1Char(' ') + a[u"name"].toString().section(QLatin1Char('.'), -1);
            }
        }
        for (const char *kind : {"mention", "link", "rtl", "markdown", "reply", "edited", "deleted", "draft", "image jpg",
                                    "image png", "video webm", "audio wav", "file pdf", "file docx", "file zip", "file sh"}) {
            QVERIFY2(kinds.contains(kind), qPrintable(kind));
        }
        // Many days of it.
        QVERIFY(first.daysTo(QDateTime::currentDateTimeUtc()) >= 30);
        // The big photo is really 6000 x 4000.
        const QImage big = QImage::fromData(chat_->stored().value(QStringLiteral("demo-media/group-course-002/lake-6000.jpg")));
        // A missing or undecodable file yields a null image of size 0 by 0, so this one comparison
        // also covers those cases.
        QCOMPARE(big.size(), QSize(6000, 4000));
    }

    void anArchivedCourseKeepsAHiddenChat()
    {
        bool found = false;
        for (const QJsonValue &course : module<test::CatalogModule>().courses()) {
            // Both conditions are needed, as an archived course may also have had no chat. What is
            // tested is that the chat service still holds the group although the course is
            // archived.
            if (course[u"status"].toString() == QLatin1String("ARCHIVED") && course[u"murvexGroupId"].isString()) {
                found = chat_->group(course[u"murvexGroupId"].toString()) != nullptr;
            }
        }
        QVERIFY(found);
    }

    void annotatedLessonsHaveTheirDocument()
    {
        const auto &documents = module<test::DocumentsModule>();
        const auto &annotations = module<test::AnnotationsModule>();
        for (const auto &[courseId, lessonId] : test::AnnotationsModule::demoLessons()) {
            // Annotations are kept by course and lesson, apart from the documents they belong to.
            // Each demo lesson must therefore be present in both modules, and its list of records
            // must not be empty.
            QVERIFY2(documents.hasDocument(courseId, lessonId), qPrintable(lessonId));
            QVERIFY(!annotations.records(courseId, lessonId).isEmpty());
        }
    }

    // The library the authoring screens pick from, read as the administrator reads it: enough
    // sections and lessons of every kind to page through, shared content with earlier versions
    // that the first course the student follows does not link yet, and a card two courses hold.
    void theAuthoringLibraryIsStocked()
    {
        // Declared first, so that the directory outlives the repository and the client inside it.
        QTemporaryDir appData;
        admin_courses::AdminCourseStructureRepositoryImpl impl(signedInClient(kAdminId, appData));
        admin_courses::AdminCourseStructureRepository &repository = impl;
        QList<admin_courses::AdminSection> sections;
        // Pages count from 1 and the number of pages is known only from an answer, so the end is
        // tested after each request. An empty library ends the loop after the first request, since
        // page 1 is already at or past a total of 0.
        for (int page = 1;; ++page) {
            const auto result = await(repository.searchSections(page));
            sections.append(result.items);
            if (result.meta.currentPage >= result.meta.totalPages) {
                break;
            }
        }
        QList<admin_courses::AdminLesson> lessons;
        for (int page = 1;; ++page) {
            const auto result = await(repository.searchLessons(page));
            lessons.append(result.items);
            if (result.meta.currentPage >= result.meta.totalPages) {
                break;
            }
        }
        QVERIFY(sections.size() >= 40);
        QVERIFY(lessons.size() >= 120);
        QSet<QString> kinds;
        for (const admin_courses::AdminLesson &lesson : lessons) {
            kinds.insert(lesson.type.wireValue());
        }
        // The sets must be equal, so this fails for a missing kind and also for an additional one.
        // A new lesson type in the demo data has to be entered here as well.
        QCOMPARE(kinds, (QSet<QString>{"VIDEO", "PDF", "POWERPOINT", "QUIZ", "ASSIGNMENT", "TEXT"}));
        QVERIFY(std::any_of(lessons.cbegin(), lessons.cend(), [](const auto &lesson) { return lesson.isShared(); }));

        QSet<QString> inFirstCourse;
        // The links of a course are not the sections themselves: the id to compare with the
        // library is that of the section inside the link.
        for (const admin_courses::CourseSection &link : await(repository.listCourseSections("course-001"))) {
            inFirstCourse.insert(link.section.id);
        }
        int sharedWithHistory = 0;
        for (const admin_courses::AdminSection &section : sections) {
            // The cheap conditions stand first, so the request for a section's revisions is sent
            // only for shared sections that course-001 does not link yet.
            if (section.isShared() && !inFirstCourse.contains(section.id) &&
                !await(repository.listSectionRevisions(section.id)).isEmpty()) {
                ++sharedWithHistory;
            }
        }
        QVERIFY2(sharedWithHistory >= 2, "two shared sections with history to reuse in course-001");

        bool cardInTwoCourses = false;
        for (const QJsonObject &row : await(repository.listModuleCards("course-002"))) {
            const QString cardId = row[u"module"][u"id"].toString();
            // Once a card with two or more usages is found, the short circuit keeps the remaining
            // rows from sending any further requests.
            cardInTwoCourses = cardInTwoCourses || await(repository.moduleCardUsages(cardId)).size() >= 2;
        }
        QVERIFY(cardInTwoCourses);
    }

    // The courses the demo student may open (an active or completed enrolment).
    QStringList readableCourses() const
    {
        // Gives the ids in the order of the enrolments, read straight from the shared service's
        // module. Enrolments of any other status are left out, since the tests that walk these
        // courses expect every outline and lesson to be readable by the student.
        QStringList courses;
        for (const QJsonValue &enrollment : module<test::EnrollmentsModule>().enrollments(kStudentId)) {
            const QString status = enrollment[u"status"].toString();
            if (status == QLatin1String("ACTIVE") || status == QLatin1String("COMPLETED")) {
                courses << enrollment[u"courseId"].toString();
            }
        }
        return courses;
    }

    // Every lesson of every course the student may open, read as the player reads it: it has
    // content for its pane; a video plays from the older site's video host; a document lesson's
    // address gives a real PDF (a slide lesson a landscape deck); no text promises a control the
    // page does not have.
    void everyLessonOfTheStudentsCoursesOpens()
    {
        QTemporaryDir appData;
        auto repository = std::make_shared<course_content::CourseContentRepositoryImpl>(signedInClient(kStudentId, appData));
        // The older site's hosts come from the same configuration the demo data is checked
        // against, and together they form the LegacySite that the pane rules take to decide what a
        // lesson can show.
        const test::LegacySiteHosts hosts = test::LegacySiteHosts::configured();
        const course_content::LegacySite site{hosts.origin, hosts.videoHost, hosts.pdfHost};
        const auto &documents = module<test::DocumentsModule>();
        const auto &legacy = module<test::LegacySiteModule>();
        int decks = 0;
        int served = 0;
        int older = 0;
        for (const QString &courseId : readableCourses()) {
            const course_content::CourseOutline outline = await(repository->getOutline(courseId));
            for (const course_content::OutlineLesson &listed : outline.allLessons()) {
                const QString where = courseId + " " + listed.id;
                const course_content::LessonDetail lesson = await(repository->getLesson(courseId, listed.id));
                // The pane is chosen by the app's own rule from the lesson as the service returned
                // it, so this catches a lesson that has a type and a title but nothing the player
                // could display.
                QVERIFY2(course_content::lessonPaneKind(lesson, site) != course_content::LessonPaneKind::noContent,
                         qPrintable(where + ": no content for its pane"));
                // The content is optional and, when present, a variant. The outer test guards the
                // dereference, and get_if gives null for every other kind of content, so the host
                // check applies to video lessons alone.
                if (const auto *video = lesson.content ? std::get_if<course_content::VideoLessonContent>(&*lesson.content)
                                                       : nullptr) {
                    QCOMPARE(QUrl(video->playerUrl).host(), hosts.videoHost);
                }
                if (const auto *text = lesson.content ? std::get_if<course_content::TextLessonContent>(&*lesson.content)
                                                      : nullptr) {
                    QVERIFY2(!text->bodyHtml.contains(QStringLiteral("mark it complete"), Qt::CaseInsensitive), qPrintable(where));
                }
                // What follows concerns documents only. Lessons of the other types have been
                // checked as far as this test goes.
                if (lesson.type != course_content::LessonType::pdf && lesson.type != course_content::LessonType::powerPoint) {
                    continue;
                }
                // The rule returns either the inputs for the document pane or something else in
                // their place. A null result from get_if therefore means that the app would not
                // open this document, and the test stops there.
                const auto inputs = course_content::documentPaneInputs(lesson, repository->documentUrl(courseId, listed.id), site);
                const auto *pane = std::get_if<course_content::DocumentPaneInputs>(&inputs);
                QVERIFY2(pane, qPrintable(where + ": the document pane refuses the lesson"));
                QByteArray bytes;
                // Which headers the pane would send also tells where the document lives: with the
                // older site's headers it is looked up in the legacy module, otherwise in the
                // documents module. Both branches read the bytes directly from the module instead
                // of downloading them.
                if (pane->headers == course_content::DocumentPaneInputs::Headers::legacySite) {
                    const QString path = QUrl(pane->documentUrl).path();
                    QVERIFY2(path.startsWith("/files/"), qPrintable(where + ": " + pane->documentUrl));
                    // The legacy module knows its files by the path below "/files/". That prefix
                    // is 7 characters long, so "/files/a/b.pdf" is looked up as "a/b.pdf". The
                    // check before this ensures that the prefix is really there to be cut off.
                    bytes = legacy.file(path.mid(int(QStringLiteral("/files/").size())));
                    ++older;
                } else {
                    QVERIFY2(documents.hasDocument(courseId, listed.id), qPrintable(where + ": no document served"));
                    bytes = module<test::DocumentsModule>().documentBytes(courseId, listed.id);
                    ++served;
                }
                QVERIFY2(bytes.startsWith("%PDF-"), qPrintable(where + ": not a PDF"));
                if (lesson.type == course_content::LessonType::powerPoint) {
                    QVERIFY2(landscapePages(bytes), qPrintable(where + ": not a landscape deck"));
                    ++decks;
                }
            }
        }
        QVERIFY(decks > 10);
        // Decks are counted wherever they come from. Asking for more served documents than decks
        // guarantees that some served ones are ordinary PDF lessons: with 11 decks at least 12
        // documents must be served.
        QVERIFY(served > decks);
        QVERIFY(older > 0);
    }

    // Every quiz lesson of the student's courses starts an attempt with questions, and every
    // assignment lesson takes a written answer, as the player's panes ask: the service refuses
    // only by its rules (attempts used up, past due, handed in already), never with "not found".
    // On a demo service of its own, since it hands in work.
    void everyQuizAndAssignmentLessonAnswers()
    {
        // Declared before the client and the repositories, so it is still there while they are
        // destroyed. Handing in answers here leaves the shared service untouched for the slots
        // that follow.
        test::FakeProviderService service;
        demo::installDemoData(service);
        QVERIFY(service.listen());
        QTemporaryDir appData;
        const std::shared_ptr<ApiClient> api = signedInClient(kStudentId, appData, &service);
        course_content::CourseContentRepositoryImpl content(api);
        quizzes::QuizRepositoryImpl quizzes(api);
        assignments::AssignmentRepositoryImpl assignments(api);
        int started = 0;
        int handedIn = 0;
        // The course ids come from the shared service and not from the local one. This works
        // because installDemoData filled both, so the ids hold in either.
        for (const QString &courseId : readableCourses()) {
            const course_content::CourseOutline outline = await(content.getOutline(courseId));
            for (const course_content::OutlineLesson &listed : outline.allLessons()) {
                const QString where = courseId + " " + listed.id;
                // The try block sits inside the loop, so a refused lesson only goes uncounted and
                // the walk continues with the next one.
                try {
                    if (listed.type == course_content::LessonType::quiz) {
                        // An attempt counts only when the service accepted it and it has
                        // questions. A refusal throws before the counter is reached.
                        const quizzes::QuizAttempt attempt = await(quizzes.startAttempt(courseId, listed.id));
                        QVERIFY2(!attempt.questions.isEmpty(), qPrintable(where + ": an attempt without questions"));
                        ++started;
                    } else if (listed.type == course_content::LessonType::assignment) {
                        await(assignments.submit(courseId, listed.id, std::nullopt, QStringLiteral("My answer.")));
                        ++handedIn;
                    }
                } catch (const ApiException &refusal) {
                    // Any refusal other than "not found" is accepted, because it shows that the
                    // service knows the lesson and applied a rule to it. "Not found" would mean
                    // that the outline lists a lesson with no quiz or assignment behind it.
                    QVERIFY2(refusal.errorCode() != ErrorCode::notFound, qPrintable(where + ": " + refusal.message()));
                }
            }
        }
        // As refusals are tolerated above, these minimums are what proves that work was really
        // accepted and not turned down throughout.
        QVERIFY(started > 10);
        QVERIFY(handedIn > 10);
    }

    // Home and My learning show the enrolments' figure, the outline and the player the outline's:
    // for every course of the student they are the same, also after the student completes a lesson.
    void theEnrolmentsShowTheOutlinesProgress()
    {
        QTemporaryDir appData;
        const std::shared_ptr<ApiClient> client = signedInClient(kStudentId, appData);
        auto repository = std::make_shared<course_content::CourseContentRepositoryImpl>(client);
        // A function and not a stored value, because the figures are needed twice: each call asks
        // the service again, so the second call sees the lesson completed in between.
        const auto figures = [&] {
            QHash<QString, int> percents;
            const QJsonValue list = await(client->get(QStringLiteral("/enrollments"), {{"limit", 100}}));
            // Accepts both shapes of answer, a bare array or an object that holds the array under
            // "items".
            const QJsonArray items = list.isArray() ? list.toArray() : list[u"items"].toArray();
            for (const QJsonValue &enrollment : items) {
                percents.insert(enrollment[u"courseId"].toString(), enrollment[u"progressPercent"].toInt());
            }
            return percents;
        };
        const QHash<QString, int> enrolled = figures();
        QVERIFY(enrolled.size() >= 20);
        int withProgress = 0;
        for (const QString &courseId : readableCourses()) {
            const course_content::CourseOutline outline = await(repository->getOutline(courseId));
            // Written as a condition with its own message because many courses pass through the
            // same line, and a plain comparison would not say which of them disagreed.
            QVERIFY2(enrolled.value(courseId) == outline.overallProgressPercent(),
                     qPrintable(QStringLiteral("%1: %2 % enrolled, %3 % on the outline")
                                    .arg(courseId)
                                    .arg(enrolled.value(courseId))
                                    .arg(outline.overallProgressPercent())));
            // Counts courses strictly between 0 and 100 percent. Courses not begun or finished
            // agree easily, so the minimum below makes sure that partial progress is compared as
            // well.
            withProgress += outline.overallProgressPercent() > 0 && outline.overallProgressPercent() < 100 ? 1 : 0;
        }
        QVERIFY(withProgress >= 5);

        // A lesson completed on the module page moves both figures.
        const course_content::CourseOutline before = await(repository->getOutline(QStringLiteral("course-003")));
        // The lesson with which the student would continue. course-003 must still have one to
        // offer, or there is nothing left to complete and the test fails at the next line.
        const auto next = before.continueLesson();
        QVERIFY(next);
        (void)await(repository->recordProgress(
            QStringLiteral("course-003"), next->id,
            course_content::LessonProgressUpdate{.status = course_content::LessonProgressStatus::completed, .progressPercent = 100}));
        const course_content::CourseOutline after = await(repository->getOutline(QStringLiteral("course-003")));
        // Exactly one more: the chosen lesson must not have been complete before, and completing
        // it must not carry others along.
        QVERIFY(after.completedLessonCount() == before.completedLessonCount() + 1);
        QCOMPARE(figures().value(QStringLiteral("course-003")), after.overallProgressPercent());
        // The audit log, newest first, names the change by its collection ("progress" is no plural).
        const QJsonArray audit = module<test::AuditLogModule>().entries();
        // The log is read after an outline and an enrolment list were fetched. The first entry can
        // be the progress change only as long as such reads leave no entry of their own; another
        // write placed in between would take its place.
        QVERIFY(!audit.isEmpty());
        QCOMPARE(audit.first()[u"action"].toString(), QStringLiteral("progress.update"));
    }

    // The modules keep one store of courses: a course the administrator creates has an outline
    // (empty, then with the section added), and once deleted it has none.
    void aCreatedCourseHasAnOutlineUntilItIsDeleted()
    {
        QTemporaryDir appData;
        const std::shared_ptr<ApiClient> admin = signedInClient(kAdminId, appData);
        // All three repositories share one signed-in client, so the course made through one is
        // looked for through the others on the same service and as the same user.
        admin_courses::AdminCoursesRepositoryImpl courses(admin);
        admin_courses::AdminCourseStructureRepositoryImpl structure(admin);
        course_content::CourseContentRepositoryImpl content(admin);
        const admin_courses::AdminCourse created =
            await(courses.create(admin_courses::CourseInput{.title = QStringLiteral("Ward handover")}));

        // The service lists the newest first: the new course leads the first page, as "Newest" shows it.
        const PaginatedResult<admin_courses::AdminCourse> first = await(courses.search(1, {}));
        QVERIFY(!first.items.isEmpty());
        QCOMPARE(first.items.first().id, created.id);

        // A course without sections must still answer with an outline. An error here would make a
        // new course look the same as a deleted one.
        const course_content::CourseOutline empty = await(content.getOutline(created.id));
        QVERIFY(empty.orderedSections().isEmpty());
        await(structure.createSection(created.id, QStringLiteral("Before the shift"), std::nullopt, std::nullopt,
                                      std::nullopt));
        const course_content::CourseOutline outline = await(content.getOutline(created.id));
        QCOMPARE(outline.orderedSections().size(), 1);
        QCOMPARE(outline.orderedSections().first().title, QStringLiteral("Before the shift"));

        await(courses.remove(created.id));
        try {
            (void)await(content.getOutline(created.id));
            // Reached only when the request succeeds, which is the failure here: the expected path
            // is the exception, whose status is then compared.
            QFAIL("a deleted course has no outline");
        } catch (const ApiException &error) {
            QCOMPARE(error.statusCode(), 404);
        }
    }

    void pdfLessonsOpenTheServedDocument_data()
    {
        QTest::addColumn<QString>("lessonId");
        QTest::newRow("reading") << test::DocumentsModule::kReadingLessonId;
        QTest::newRow("handbook") << test::DocumentsModule::kHandbookLessonId;
    }

    // The lesson as the app reads it: a PDF lesson with no source address, so the viewer is given
    // the repository's document address of the lesson, which must be a served PDF.
    void pdfLessonsOpenTheServedDocument()
    {
        // Follows one lesson the whole way, from sign-in over the lesson's content and the
        // document address to the first bytes read over HTTP. everyLessonOfTheStudentsCoursesOpens
        // takes its bytes from the modules instead.
        QFETCH(QString, lessonId);
        const QString courseId = test::DocumentsModule::kDemoCourseId;
        auto keychain = std::make_shared<test::MemoryKeychainBackend>();
        QTemporaryDir appData;
        SecureStorage::Options storageOptions;
        storageOptions.appSupportDirectory = appData.path();
        auto storage = std::make_shared<SecureStorage>(keychain, storageOptions);
        const test::FakeUser *student = service_->user(kStudentId);
        // Checked here because the user is written to the keychain a few lines further down, and
        // an unknown id should be reported as a test failure.
        QVERIFY(student);
        const test::IssuedSession session = service_->issueSession(kStudentId);
        keychain->entries().insert(QString::fromUtf8(keychain_keys::kAccessToken), session.accessToken);
        keychain->entries().insert(QString::fromUtf8(keychain_keys::kRefreshToken), session.refreshToken);
        keychain->entries().insert(QString::fromUtf8(keychain_keys::kCachedUser),
                                   QString::fromUtf8(QJsonDocument(student->toJson()).toJson(QJsonDocument::Compact)));
        ApiClient::Options apiOptions;
        apiOptions.baseUrl = service_->apiBaseUrl();
        auto repository = std::make_shared<course_content::CourseContentRepositoryImpl>(
            std::make_shared<ApiClient>(storage, apiOptions));

        const course_content::LessonDetail lesson = await(repository->getLesson(courseId, lessonId));
        QCOMPARE(lesson.type.wireValue(), QStringLiteral("PDF"));
        QVERIFY(lesson.content);
        const auto *pdf = std::get_if<course_content::PdfLessonContent>(&*lesson.content);
        QVERIFY(pdf);
        QVERIFY2(!pdf->sourceUrl, "a source address would send the viewer to the legacy site");

        const QUrl address = repository->documentUrl(courseId, lessonId);
        // The expected address is put together from the service's base address and the documents
        // module's own path, so the app's rule for the address and the path that is served cannot
        // drift apart unnoticed.
        QCOMPARE(address.toString(), service_->apiBaseUrl().toString() + test::DocumentsModule::documentPath(courseId, lessonId));
        // The session asks for its headers through this coroutine. The captures of a lambda live
        // in the closure and not in the coroutine's frame, so the closure has to outlive every
        // task it has started. The repository is captured as a shared pointer, which keeps it
        // alive as long as the closure.
        auto headers = [repository]() -> QCoro::Task<PdfHeaders> {
            const course_content::DocumentHeaders given = co_await repository->documentAuthHeaders();
            PdfHeaders headers;
            for (auto it = given.cbegin(); it != given.cend(); ++it) {
                // The repository gives its headers as strings while the PDF reader takes bytes,
                // hence the conversion of each name and value.
                headers.insert(it.key().toUtf8(), it.value().toUtf8());
            }
            co_return headers;
        };
        auto reader = PdfAuthorizedRangeSession::create(address, headers, 30s);
        QVERIFY(await(reader->open(), 60s) > 1000);
        // The buffer is shared with the read that fills it, so it stays valid for as long as
        // either side holds it. It has the five bytes of "%PDF-", and the read must report all
        // five before the content is compared.
        auto head = std::make_shared<QByteArray>(5, '\0');
        QCOMPARE(await(reader->cache().read(head, 0, 5)), qint64(5));
        QCOMPARE(*head, QByteArray("%PDF-"));
        reader->close();
    }
};

// Supplies main() and runs the slots of the class. The moc include after it is needed because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestDemoData)
#include "tst_demo_data.moc"
