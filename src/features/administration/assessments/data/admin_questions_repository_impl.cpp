/*
 * Carries out the question bank and quiz question requests, and holds two coroutines used beyond a
 * single method: questionFileForm, which reads and checks a local file, and resolveContentId,
 * which the grading repository uses as well. A call builds its path and body, awaits the client
 * through a local copy of the pointer, and parses the reply if it returns one. Uploads go through
 * questionFileForm twice, once as a check before the request and again when the client asks for
 * the form. No state besides the client is kept between calls.
 */
#include "features/administration/assessments/data/admin_questions_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/json_read.h"
#include "features/administration/assessments/domain/assessment_rules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace vardek::assessments {

namespace {

QString questionPath(const QString &questionId)
{
    return QStringLiteral("/questions/") + idSegment(questionId);
}

// Base path for the quiz's question list; the detach, override and reorder calls append their own
// last segment to it.
QString quizQuestionsPath(const QString &quizId)
{
    return QStringLiteral("/quizzes/") + idSegment(quizId) + QStringLiteral("/questions");
}

} // namespace

// Awaits nothing itself, but being a coroutine it delivers QuestionFileProblem when the task is
// awaited, not at the plain call. An empty file passes, because only the upper limit is checked.
QCoro::Task<MultipartForm> questionFileForm(QString filePath)
{
    QFile file(filePath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        throw QuestionFileProblem(QuestionFileProblem::Kind::unreadable);
    }
    // Refuses a large file by its reported size before any of it is read into memory. A file of
    // exactly 10,485,760 bytes is still accepted.
    if (file.size() > kMaxQuestionUploadBytes) {
        throw QuestionFileProblem(QuestionFileProblem::Kind::tooLarge);
    }
    // Asks for one byte more than allowed, so a file that grew after the size check, or whose
    // reported size was too low, shows up as 10,485,761 bytes and is refused below. Without the
    // extra byte it would be cut off silently and sent incomplete.
    const QByteArray bytes = file.read(kMaxQuestionUploadBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        throw QuestionFileProblem(QuestionFileProblem::Kind::unreadable);
    }
    if (bytes.size() > kMaxQuestionUploadBytes) {
        throw QuestionFileProblem(QuestionFileProblem::Kind::tooLarge);
    }
    MultipartForm form;
    form.addFile(QStringLiteral("file"), QFileInfo(filePath).fileName(), QByteArray(), bytes);
    co_return form;
}

// {"content": {"id": "q1"}} gives "q1"; a null "content" or a numeric "id" throws with the
// caller's message. The client is passed by value, so the request does not depend on the
// repository that started it.
QCoro::Task<QString> resolveContentId(std::shared_ptr<ApiClient> api, QString lessonId, QString message)
{
    const QString path = QStringLiteral("/lessons/") + idSegment(lessonId);
    const QJsonValue data = co_await api->get(path);
    const QJsonObject lesson = json::expectObject(data);
    const QJsonValue content = lesson.value(u"content");
    if (content.isObject()) {
        const QJsonValue id = content.toObject().value(u"id");
        if (id.isString()) {
            co_return id.toString();
        }
    }
    throw MissingLessonContentError(message.toStdString());
}

AdminQuestionsRepositoryImpl::AdminQuestionsRepositoryImpl(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PaginatedResult<AdminQuestion>> AdminQuestionsRepositoryImpl::searchQuestions(int page,
                                                                                        std::optional<QString> search,
                                                                                        QuestionSearch options)
{
    const auto api = api_;
    QVariantMap query{{QStringLiteral("page"), QString::number(page)},
                      {QStringLiteral("limit"), QString::number(options.limit)}};
    // An empty search box and no search are the same request. The text is not trimmed, so a search
    // made of spaces is sent as it is.
    if (search && !search->isEmpty()) {
        query.insert(QStringLiteral("search"), *search);
    }
    if (options.type) {
        query.insert(QStringLiteral("type"), quizzes::wireValue(*options.type));
    }
    if (options.bankId && !options.bankId->isEmpty()) {
        query.insert(QStringLiteral("bankId"), *options.bankId);
    }
    const QJsonValue data = co_await api->get(QStringLiteral("/questions"), query);
    co_return PaginatedResult<AdminQuestion>::fromJson(json::expectObject(data), &AdminQuestion::fromJson);
}

QCoro::Task<AdminQuestion> AdminQuestionsRepositoryImpl::createQuestion(QuestionInput input)
{
    const auto api = api_;
    const json::OrderedJsonObject body = input.toCreateJson();
    const QJsonValue data = co_await api->post(QStringLiteral("/questions"), body);
    co_return AdminQuestion::fromJson(json::expectObject(data));
}

QCoro::Task<AdminQuestion> AdminQuestionsRepositoryImpl::updateQuestion(QString questionId, QuestionInput input)
{
    const auto api = api_;
    const QString path = questionPath(questionId);
    // Unlike createQuestion, an update must say which texts were emptied: leaving the key out
    // could not be told apart from leaving the text unchanged, so null is sent.
    const json::OrderedJsonObject body = input.baseJson(EmptyTextInUpdate::sendNull);
    const QJsonValue data = co_await api->patch(path, body);
    co_return AdminQuestion::fromJson(json::expectObject(data));
}

QCoro::Task<> AdminQuestionsRepositoryImpl::deleteQuestion(QString questionId)
{
    const auto api = api_;
    const QString path = questionPath(questionId);
    co_await api->del(path);
}

QCoro::Task<QString> AdminQuestionsRepositoryImpl::uploadQuestionMedia(QString filePath)
{
    const auto api = api_;
    // Checked before the request, so that a refused file sends nothing.
    (void)co_await questionFileForm(filePath);
    // Captures the path and not the bytes, so each form the client asks for reads the file afresh
    // and repeats the checks; a file removed or grown since the first check still throws here. The
    // path is copied into the coroutine's own frame, so the task does not depend on the lambda
    // staying alive.
    const ApiClient::MultipartBuilder builder = [filePath] { return questionFileForm(filePath); };
    const QJsonValue data = co_await api->postMultipart(QStringLiteral("/questions/media-uploads"), builder);
    co_return json::requireString(json::expectObject(data), u"objectKey");
}

QCoro::Task<QuestionImportResult> AdminQuestionsRepositoryImpl::importQuestions(QString filePath)
{
    const auto api = api_;
    (void)co_await questionFileForm(filePath);
    // Built in the same way as in uploadQuestionMedia; only the endpoint and the reply type
    // differ.
    const ApiClient::MultipartBuilder builder = [filePath] { return questionFileForm(filePath); };
    const QJsonValue data = co_await api->postMultipart(QStringLiteral("/questions/import"), builder);
    co_return QuestionImportResult::fromJson(json::expectObject(data));
}

QCoro::Task<QList<QuestionCategory>> AdminQuestionsRepositoryImpl::listQuestionCategories()
{
    const auto api = api_;
    QList<QuestionCategory> banks;
    // The banks are collected across pages and returned only at the end, so a failure on a later
    // page fails the whole call and gives no partial list.
    for (int page = 1;; ++page) {
        const QVariantMap query{{QStringLiteral("page"), QString::number(page)},
                                {QStringLiteral("limit"), QStringLiteral("100")},
                                {QStringLiteral("sortBy"), QStringLiteral("createdAt")},
                                {QStringLiteral("sortOrder"), QStringLiteral("desc")}};
        const QJsonValue data = co_await api->get(QStringLiteral("/question-banks"), query);
        const auto result = PaginatedResult<QuestionCategory>::fromJson(json::expectObject(data),
                                                                        &QuestionCategory::fromJson);
        banks.append(result.items);
        // With three pages in total, pages 1 and 2 continue and page 3 stops, since 3 < 3 is
        // false. The second condition stops after page 20 whatever the reply says, so a "current
        // page" that never advances cannot keep the loop running.
        if (!(result.meta.currentPage < result.meta.totalPages) || page + 1 > maxBankPages) {
            break;
        }
    }
    co_return banks;
}

QCoro::Task<QList<AdminQuizQuestion>> AdminQuestionsRepositoryImpl::listQuizQuestions(QString quizId)
{
    const auto api = api_;
    const QString path = quizQuestionsPath(quizId);
    const QJsonValue data = co_await api->get(path);
    // The reply is a bare array, so it goes straight to the list reader without expectObject or
    // paging data.
    co_return json::objectList(data, &AdminQuizQuestion::fromJson);
}

QCoro::Task<> AdminQuestionsRepositoryImpl::attachQuestion(QString quizId, QString questionId)
{
    const auto api = api_;
    const QString path = quizQuestionsPath(quizId);
    (void)idSegment(questionId);
    // The id travels in the body unencoded. The idSegment call above is made only for its
    // exception, so an unusable id is refused here as it is in a path.
    const QJsonObject body{{QStringLiteral("questionId"), questionId}};
    co_await api->post(path, body);
}

QCoro::Task<> AdminQuestionsRepositoryImpl::detachQuizQuestion(QString quizId, QString quizQuestionId)
{
    const auto api = api_;
    // Takes the id of the question's entry in this quiz, whereas attachQuestion takes the id of
    // the bank question.
    const QString path = quizQuestionsPath(quizId) + QLatin1Char('/') + idSegment(quizQuestionId);
    co_await api->del(path);
}

QCoro::Task<> AdminQuestionsRepositoryImpl::updatePointsOverride(QString quizId, QString quizQuestionId,
                                                                 std::optional<qint64> pointsOverride)
{
    const auto api = api_;
    const QString path = quizQuestionsPath(quizId) + QLatin1Char('/') + idSegment(quizQuestionId);
    // An override of 0 is a real value and is sent as 0; only an empty optional becomes null. The
    // key is present in both cases.
    const QJsonObject body{
        {QStringLiteral("pointsOverride"), pointsOverride ? QJsonValue(*pointsOverride) : QJsonValue(QJsonValue::Null)}};
    co_await api->patch(path, body);
}

QCoro::Task<> AdminQuestionsRepositoryImpl::reorderQuizQuestions(QString quizId, QList<QuizQuestionPosition> positions)
{
    const auto api = api_;
    const QString path = quizQuestionsPath(quizId) + QStringLiteral("/reorder");
    QJsonArray entries;
    // Positions are sent as given, neither sorted nor renumbered, so the numbering is the caller's
    // responsibility. An empty list still sends a request with an empty array.
    for (const QuizQuestionPosition &entry : positions) {
        entries.append(QJsonObject{{QStringLiteral("quizQuestionId"), entry.quizQuestionId},
                                   {QStringLiteral("position"), entry.position}});
    }
    const QJsonObject body{{QStringLiteral("positions"), entries}};
    co_await api->put(path, body);
}

QCoro::Task<QString> AdminQuestionsRepositoryImpl::resolveQuizId(QString lessonId)
{
    co_return co_await resolveContentId(api_, lessonId, QStringLiteral("This lesson has no quiz configuration."));
}

} // namespace vardek::assessments
