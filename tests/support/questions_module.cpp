/*
 * Plays the question library, quiz questions, imports and grading of a learning service for tests,
 * entirely from memory. Records are kept as JSON with media given by object key; the question
 * routes send a copy in which the keys are expanded to URLs and photo lists. Tests fill the state
 * through the add methods or seedDemoData, and the routes read and change that same state, so an
 * effect of one request shows in the next. install has to run before anything that needs the
 * service, such as media URLs, stalled lists or grading times. One counter supplies the generated
 * ids.
 */
#include "support/questions_module.h"

#include "support/course_content_module.h"

#include "core/async/clock.h"
#include "support/assignments_module.h"
#include "support/demo_pdfs.h"
#include "support/fake_images.h"
#include "support/question_file_reader.h"
#include "support/quizzes_module.h"

#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QUrl>

#include <algorithm>

namespace vardek::test {

namespace {

// The answer for a signed-in user who is not an administrator; the admin wrapper in install sends
// it before a handler runs.
FakeResponse adminOnly()
{
    return FakeProviderService::forbidden(QStringLiteral("questions.manage"));
}

QString isoUtc(const QDateTime &time)
{
    // Converting to UTC first makes the text end in Z, the same form as the fixed times in the
    // sample attempts and submissions.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Fields that an update clears by sending null. updateQuestion removes them from the record
// instead of storing the null.
const QStringList kTextKeys{QStringLiteral("explanation"), QStringLiteral("correctFeedback"),
                            QStringLiteral("incorrectFeedback"), QStringLiteral("partialFeedback")};

// The stored key families: the list key and the photo list the answer carries.
struct Family {
    // The list of object keys as stored. It is the one name of the five that is read from the
    // record, and it is removed from the answer.
    const char *keys;
    const char *photos;
    // Holds the first key of the list, or null when the list is empty; singleUrl does the same for
    // the first URL.
    const char *single;
    const char *urls;
    const char *singleUrl;
};
// The first row covers the question's own photos, the others those of its feedback texts.
const Family kQuestionFamilies[] = {
    {"mediaObjectKeys", "stemPhotos", "mediaObjectKey", "mediaUrls", "mediaUrl"},
    {"correctFeedbackMediaObjectKeys", "correctFeedbackPhotos", "correctFeedbackMediaObjectKey",
     "correctFeedbackMediaUrls", "correctFeedbackMediaUrl"},
    {"incorrectFeedbackMediaObjectKeys", "incorrectFeedbackPhotos", "incorrectFeedbackMediaObjectKey",
     "incorrectFeedbackMediaUrls", "incorrectFeedbackMediaUrl"},
    {"partialFeedbackMediaObjectKeys", "partialFeedbackPhotos", "partialFeedbackMediaObjectKey",
     "partialFeedbackMediaUrls", "partialFeedbackMediaUrl"},
};
// Options store their photos under the same key as questions but are answered with "photos"
// instead of "stemPhotos", so they need a table of their own.
const Family kOptionFamilies[] = {
    {"mediaObjectKeys", "photos", "mediaObjectKey", "mediaUrls", "mediaUrl"},
    {"feedbackMediaObjectKeys", "feedbackPhotos", "feedbackMediaObjectKey", "feedbackMediaUrls", "feedbackMediaUrl"},
};

int intQuery(const RecordedRequest &request, const QString &key, int fallback)
{
    bool ok = false;
    const int value = request.queryValue(key).toInt(&ok);
    // A missing or non-numeric value gives the fallback. Zero and negative numbers are valid
    // integers and pass through unchanged.
    return ok ? value : fallback;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

QJsonObject QuestionsModule::questionRecord(const QString &id, const QString &type, const QString &text,
                                            const QJsonArray &options, int points)
{
    // The id may be empty: addQuestion then replaces it with a generated one, which is what the
    // import relies on.
    return QJsonObject{{QStringLiteral("id"), id},       {QStringLiteral("type"), type},
                       {QStringLiteral("text"), text},   {QStringLiteral("points"), points},
                       {QStringLiteral("options"), options}};
}

QJsonObject QuestionsModule::optionRecord(const QString &id, const QString &text, int position, bool isCorrect,
                                          const QString &matchKey)
{
    QJsonObject option{{QStringLiteral("id"), id},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("position"), position},
                       {QStringLiteral("isCorrect"), isCorrect}};
    // The key is left out, not sent as an empty string, for options that belong to no pair.
    if (!matchKey.isEmpty()) {
        option.insert(QStringLiteral("matchKey"), matchKey);
    }
    return option;
}

QJsonObject QuestionsModule::essayAttempt(const QString &id, const QString &quizId, const QString &userId,
                                          const QString &questionId, const QString &answerText, int points)
{
    // The answer has text but no pointsAwarded. That absence is what marks it as ungraded for
    // gradeAnswer, so a default of 0 here would make the attempt count as fully graded too early.
    const QJsonObject question{
        {QStringLiteral("quizQuestionId"), QStringLiteral("qq-") + questionId},
        {QStringLiteral("questionId"), questionId},
        {QStringLiteral("type"), QStringLiteral("ESSAY")},
        {QStringLiteral("text"), QStringLiteral("<p>Explain how a lock keeps a river navigable.</p>")},
        {QStringLiteral("points"), points},
        {QStringLiteral("options"), QJsonArray()},
        {QStringLiteral("yourAnswer"), QJsonObject{{QStringLiteral("answerText"), answerText}}},
    };
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("quizId"), quizId},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("title"), QStringLiteral("Waterways quiz")},
        {QStringLiteral("status"), QStringLiteral("SUBMITTED")},
        {QStringLiteral("attemptNumber"), 1},
        {QStringLiteral("startedAt"), QStringLiteral("2026-03-02T09:00:00.000Z")},
        {QStringLiteral("submittedAt"), QStringLiteral("2026-03-02T09:20:00.000Z")},
        {QStringLiteral("passingScorePercent"), 60},
        {QStringLiteral("questions"), QJsonArray{question}},
    };
}

// Builds one attempt with four questions worth 2, 2, 2 and 4 points. The choice and the matching
// question already carry points, while the short answer and the essay wait for a person. With
// graded set, those two are marked as well and the attempt gets its final result.
QJsonObject QuestionsModule::mixedAttempt(const QString &id, const QString &quizId, const QString &userId, bool graded)
{
    const auto option = [](const QString &optionId, const QString &text, int position, bool correct) {
        return QJsonObject{{QStringLiteral("id"), optionId},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("position"), position},
                           {QStringLiteral("isCorrect"), correct}};
    };
    const QJsonObject choice{
        {QStringLiteral("quizQuestionId"), id + QStringLiteral("-qq1")},
        {QStringLiteral("questionId"), QStringLiteral("demo-question-01")},
        {QStringLiteral("type"), QStringLiteral("MCQ_SINGLE")},
        {QStringLiteral("text"), QStringLiteral("<p>Which of these rivers flows into the North Sea?</p>")},
        {QStringLiteral("points"), 2},
        {QStringLiteral("options"), QJsonArray{option(id + QStringLiteral("-a"), QStringLiteral("Danube"), 0, false),
                                               option(id + QStringLiteral("-b"), QStringLiteral("Rhine"), 1, true),
                                               option(id + QStringLiteral("-c"), QStringLiteral("Oder"), 2, false)}},
        {QStringLiteral("yourAnswer"), QJsonObject{{QStringLiteral("selectedOptionIds"), QJsonArray{id + QStringLiteral("-b")}},
                                                   {QStringLiteral("isCorrect"), true},
                                                   {QStringLiteral("pointsAwarded"), 2}}},
    };
    // Prompts end in -t0 and -t1, their answers in -m0 and -m1. The given answer crosses them, the
    // Danube with the North Sea and the Elbe with the Black Sea, so it is wrong and earns 0
    // points.
    const QJsonObject matching{
        {QStringLiteral("quizQuestionId"), id + QStringLiteral("-qq2")},
        {QStringLiteral("questionId"), QStringLiteral("demo-question-07")},
        {QStringLiteral("type"), QStringLiteral("MATCHING")},
        {QStringLiteral("text"), QStringLiteral("<p>Match each river with the sea it reaches.</p>")},
        {QStringLiteral("points"), 2},
        {QStringLiteral("options"), QJsonArray{option(id + QStringLiteral("-t0"), QStringLiteral("Danube"), 0, false),
                                               option(id + QStringLiteral("-m0"), QStringLiteral("Black Sea"), 1, false),
                                               option(id + QStringLiteral("-t1"), QStringLiteral("Elbe"), 2, false),
                                               option(id + QStringLiteral("-m1"), QStringLiteral("North Sea"), 3, false)}},
        {QStringLiteral("yourAnswer"),
         QJsonObject{{QStringLiteral("selectedOptionIds"),
                      QJsonArray{QJsonObject{{QStringLiteral("firstOptionId"), id + QStringLiteral("-t0")},
                                             {QStringLiteral("secondOptionId"), id + QStringLiteral("-m1")}},
                                 QJsonObject{{QStringLiteral("firstOptionId"), id + QStringLiteral("-t1")},
                                             {QStringLiteral("secondOptionId"), id + QStringLiteral("-m0")}}}},
                     {QStringLiteral("isCorrect"), false},
                     {QStringLiteral("pointsAwarded"), 0}}},
    };
    // Not const, like the essay below, because award may still add points to both. Without that
    // step their answers have no pointsAwarded and count as ungraded.
    QJsonObject shortAnswer{
        {QStringLiteral("quizQuestionId"), id + QStringLiteral("-qq3")},
        {QStringLiteral("questionId"), QStringLiteral("demo-question-05")},
        {QStringLiteral("type"), QStringLiteral("SHORT_ANSWER")},
        {QStringLiteral("text"), QStringLiteral("<p>Name the longest river of Germany.</p>")},
        {QStringLiteral("points"), 2},
        {QStringLiteral("options"), QJsonArray()},
        {QStringLiteral("yourAnswer"), QJsonObject{{QStringLiteral("answerText"), QStringLiteral("The Rhine")}}},
    };
    QJsonObject essay{
        {QStringLiteral("quizQuestionId"), id + QStringLiteral("-qq4")},
        {QStringLiteral("questionId"), QStringLiteral("demo-question-06")},
        {QStringLiteral("type"), QStringLiteral("ESSAY")},
        {QStringLiteral("text"), QStringLiteral("<p>Describe how you would moor a boat in a strong current.</p>")},
        {QStringLiteral("points"), 4},
        {QStringLiteral("options"), QJsonArray()},
        {QStringLiteral("yourAnswer"),
         QJsonObject{{QStringLiteral("answerText"),
                      QStringLiteral("Come in against the current, put the bow line out first and then a spring.")}}},
    };
    QJsonObject attempt{
        {QStringLiteral("id"), id},
        {QStringLiteral("quizId"), quizId},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("title"), QStringLiteral("Waterways quiz")},
        {QStringLiteral("status"), QStringLiteral("SUBMITTED")},
        {QStringLiteral("attemptNumber"), 1},
        {QStringLiteral("startedAt"), QStringLiteral("2026-03-04T13:00:00.000Z")},
        {QStringLiteral("submittedAt"), QStringLiteral("2026-03-04T13:25:00.000Z")},
        {QStringLiteral("passingScorePercent"), 60},
    };
    if (graded) {
        // Works on copies, since a nested JSON object is handed out by value: the changed answer
        // has to be put back into the question. Only full points count as correct, so 3 of 4 for
        // the essay leaves isCorrect false.
        const auto award = [](QJsonObject &question, int points) {
            QJsonObject answer = question.value(QStringLiteral("yourAnswer")).toObject();
            answer.insert(QStringLiteral("pointsAwarded"), points);
            answer.insert(QStringLiteral("isCorrect"), points == question.value(QStringLiteral("points")).toInt());
            question.insert(QStringLiteral("yourAnswer"), answer);
        };
        award(shortAnswer, 2);
        award(essay, 3);
        attempt.insert(QStringLiteral("status"), QStringLiteral("GRADED"));
        // Follows from the points: 2 + 0 + 2 + 3 is 7 of 10, which is 70 percent and above the 60
        // needed to pass. Changing one of the awards means changing this number too.
        attempt.insert(QStringLiteral("score"), 70);
        attempt.insert(QStringLiteral("passed"), true);
        attempt.insert(QStringLiteral("gradedAt"), QStringLiteral("2026-03-05T08:00:00.000Z"));
    }
    // Added last because the array takes copies of the questions; points awarded after this line
    // would not reach the attempt.
    attempt.insert(QStringLiteral("questions"), QJsonArray{choice, matching, shortAnswer, essay});
    return attempt;
}

// Text, file URL and file name are JSON values and not strings, so a submission can carry null for
// what it lacks, such as the text of one that is only a file.
QJsonObject QuestionsModule::submissionRecord(const QString &id, const QString &userId, const QString &status,
                                              const QString &submittedAt, const QJsonValue &textResponse,
                                              const QJsonValue &fileUrl, const QJsonValue &fileName,
                                              const QJsonArray &grades)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("status"), status},
        {QStringLiteral("submittedAt"), submittedAt},
        {QStringLiteral("textResponse"), textResponse},
        {QStringLiteral("fileUrl"), fileUrl},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("grades"), grades},
    };
}

// ---------------------------------------------------------------------------------------------
// Data

QString QuestionsModule::addBank(const QString &title, const QString &id)
{
    // A given id is used as it is; otherwise the shared counter supplies one. Questions, options,
    // quiz entries and uploads draw from the same counter, so the numbers of the banks need not
    // follow one another.
    const QString bankId = id.isEmpty() ? QStringLiteral("bank-%1").arg(nextId_++) : id;
    // Newest first.
    banks_.prepend(QJsonObject{{QStringLiteral("id"), bankId}, {QStringLiteral("title"), title}});
    return bankId;
}

// Stores the record in its raw form, with object keys instead of URLs. A record without an id gets
// one. A record whose id is already known replaces the old one and moves to the front of the list.
QString QuestionsModule::addQuestion(QJsonObject question)
{
    QString id = question.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) {
        id = QStringLiteral("question-%1").arg(nextId_++);
        question.insert(QStringLiteral("id"), id);
    }
    questions_.insert(id, question);
    // Removing the id first keeps it in the order only once; otherwise a replaced question would
    // be listed twice.
    questionOrder_.removeAll(id);
    questionOrder_.prepend(id);
    return id;
}

void QuestionsModule::addLesson(const QString &lessonId, const QString &title, const QString &type,
                                const std::optional<QString> &contentId, std::optional<int> maxScore)
{
    // contentId links the lesson to its quiz or assignment. Without it the lesson route answers
    // with null content. maxScore is also the upper limit that gradeSubmission applies to the
    // assignment with this content id.
    lessons_.insert(lessonId, Lesson{title, type, contentId, maxScore});
}

// Puts a question at the end of a quiz and returns the id of the entry, which differs from the
// question's id. Duplicates are not checked here; the POST route does that before it calls this.
QString QuestionsModule::attach(const QString &quizId, const QString &questionId, std::optional<int> pointsOverride)
{
    QList<QuizEntry> &entries = quizzes_[quizId];
    const QString id = QStringLiteral("qq-%1").arg(nextId_++);
    // The position is the number of entries before this one is added, so the first gets 0.
    entries.append(QuizEntry{id, questionId, int(entries.size()), pointsOverride});
    return id;
}

QJsonArray QuestionsModule::quizQuestions(const QString &quizId) const
{
    // Sorts a copy, so reading a quiz leaves the stored order alone.
    QList<QuizEntry> entries = quizzes_.value(quizId);
    // Positions can be equal: when the first of 0, 1, 2 is removed, 1 and 2 remain, and the next
    // entry attached gets 2 as well. The stable sort then lists the older entry first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QuizEntry &a, const QuizEntry &b) { return a.position < b.position; });
    QJsonArray out;
    for (const QuizEntry &entry : entries) {
        out.append(QJsonObject{
            {QStringLiteral("id"), entry.id},
            {QStringLiteral("position"), entry.position},
            {QStringLiteral("pointsOverride"), entry.pointsOverride ? QJsonValue(*entry.pointsOverride) : QJsonValue()},
            {QStringLiteral("question"), withAbsoluteUrls(questions_.value(entry.questionId))},
        });
    }
    return out;
}

void QuestionsModule::addAttempt(const QString &quizId, QJsonObject attempt)
{
    // Attempts keep the order in which they were added, and the attempt list returns them in that
    // order. Ids should be unique within a quiz, because lookup and grading stop at the first
    // match.
    attempts_[quizId].append(attempt);
}

QJsonObject QuestionsModule::attempt(const QString &quizId, const QString &attemptId) const
{
    for (const QJsonObject &attempt : attempts_.value(quizId)) {
        if (attempt.value(QStringLiteral("id")).toString() == attemptId) {
            return attempt;
        }
    }
    // An unknown quiz or attempt gives an empty object, which the route recognises with isEmpty
    // and answers with 404.
    return {};
}

void QuestionsModule::addSubmission(const QString &assignmentId, QJsonObject submission)
{
    // As with attempts, lookup and grading take the first submission with a matching id.
    submissions_[assignmentId].append(submission);
}

// Gives a copy of the stored record, or an empty object when the assignment or the submission is
// unknown.
QJsonObject QuestionsModule::submission(const QString &assignmentId, const QString &submissionId) const
{
    for (const QJsonObject &submission : submissions_.value(assignmentId)) {
        if (submission.value(QStringLiteral("id")).toString() == submissionId) {
            return submission;
        }
    }
    return {};
}

void QuestionsModule::setQuestionListStalled(bool on)
{
    // Needs install to have run, since the script is set on the service. While it is on, the list
    // request stays without an answer, which lets a test look at the loading state.
    if (on) {
        service_->scriptForever("GET", QStringLiteral("/questions"), FakeResponse::hang());
    } else {
        service_->clearScripts();
    }
}

void QuestionsModule::setImportResult(int imported, int skipped, QJsonArray errors, int questionsAdded)
{
    // A negative questionsAdded means as many as are reported imported; 0 is kept, so a test can
    // report 5 imported and add none. The result stays in force for later imports, and the
    // uploaded bytes are then not read.
    scriptedImport_ = ScriptedImport{imported, skipped, std::move(errors), questionsAdded < 0 ? imported : questionsAdded};
}

QString QuestionsModule::mediaUrl(const QString &objectKey) const
{
    // The key is percent-encoded because it contains the uploaded file's name: "q-7-a b.png"
    // becomes "q-7-a%20b.png", and a slash would otherwise split it into two path segments. The
    // path matches the question-media route in install.
    return service_->apiBaseUrl().toString() + QStringLiteral("/question-media/") +
           QString::fromLatin1(QUrl::toPercentEncoding(objectKey));
}

// The stored key lists as the answer carries them: the first key and its URL, the URL list
// and the photo list of each family.
QJsonObject QuestionsModule::withAbsoluteUrls(QJsonObject question) const
{
    // Rewrites one family in place. A record without the stored list is treated like one with an
    // empty list: both get empty photo and URL lists and null for the single key and URL, so the
    // answer has the same fields either way.
    const auto expand = [this](QJsonObject &object, const Family &family) {
        const QJsonArray keys = object.value(QLatin1String(family.keys)).toArray();
        QJsonArray photos;
        QJsonArray urls;
        for (const QJsonValue key : keys) {
            const QString url = mediaUrl(key.toString());
            photos.append(QJsonObject{{QStringLiteral("objectKey"), key.toString()}, {QStringLiteral("url"), url}});
            urls.append(url);
        }
        // The stored name does not belong in the answer. The keys were copied out above, so
        // removing the list here does not affect the lines below.
        object.remove(QLatin1String(family.keys));
        object.insert(QLatin1String(family.photos), photos);
        object.insert(QLatin1String(family.urls), urls);
        object.insert(QLatin1String(family.single), keys.isEmpty() ? QJsonValue() : keys.first());
        object.insert(QLatin1String(family.singleUrl), urls.isEmpty() ? QJsonValue() : urls.first());
    };
    for (const Family &family : kQuestionFamilies) {
        expand(question, family);
    }
    // The question came in by value, so the stored record keeps its plain keys. Each option is
    // taken out as a copy as well and has to be written back into the array, and the array into
    // the question.
    QJsonArray options = question.value(QStringLiteral("options")).toArray();
    for (qsizetype i = 0; i < options.size(); ++i) {
        QJsonObject option = options.at(i).toObject();
        for (const Family &family : kOptionFamilies) {
            expand(option, family);
        }
        options[i] = option;
    }
    question.insert(QStringLiteral("options"), options);
    return question;
}

QJsonObject QuestionsModule::attemptSummary(const QJsonObject &attempt)
{
    // A row for the attempt list, without the questions and answers. Fields that the attempt
    // lacks, such as score before grading, stay absent: inserting an undefined value into a JSON
    // object adds no key.
    QJsonObject row;
    for (const char *key : {"id", "userId", "attemptNumber", "status", "score", "passed", "startedAt", "submittedAt",
                            "gradedAt"}) {
        row.insert(QLatin1String(key), attempt.value(QLatin1String(key)));
    }
    return row;
}

// ---------------------------------------------------------------------------------------------
// Routes

void QuestionsModule::install(FakeProviderService &service)
{
    // Kept for work outside the routes' own arguments: media URLs, the clock and other modules.
    // The handlers also capture this module, so it has to live as long as the service may call
    // them.
    service_ = &service;
    // Wraps a handler so that it runs only for administrators; the handlers below can therefore
    // leave out that check. The inner function copies the handler because it is called long after
    // this method has returned.
    const auto admin = [&service](const QByteArray &method, const QString &path,
                                  std::function<FakeResponse(const RecordedRequest &)> handler) {
        service.protectedRoute(method, path, [handler](const RecordedRequest &request, AuthContext &context) {
            if (!context.user.isAdministrator()) {
                return adminOnly();
            }
            return handler(request);
        });
    };

    admin("GET", QStringLiteral("/questions"), [this](const RecordedRequest &r) { return listQuestions(r); });
    admin("POST", QStringLiteral("/questions/media-uploads"), [this](const RecordedRequest &r) { return uploadMedia(r); });
    admin("POST", QStringLiteral("/questions/import"), [this](const RecordedRequest &r) { return importFile(r); });
    admin("POST", QStringLiteral("/questions"), [this](const RecordedRequest &r) { return createQuestion(r); });
    admin("PATCH", QStringLiteral("/questions/:id"), [this](const RecordedRequest &r) { return updateQuestion(r); });
    admin("DELETE", QStringLiteral("/questions/:id"), [this](const RecordedRequest &r) {
        const QString id = r.param(QStringLiteral("id"));
        if (!questions_.contains(id)) {
            return FakeProviderService::notFound();
        }
        // The question also leaves the quizzes that use it; otherwise their entries would point to
        // a record that no longer exists. Attempts keep their own copy of the question text and
        // are not touched.
        questions_.remove(id);
        questionOrder_.removeAll(id);
        for (QList<QuizEntry> &entries : quizzes_) {
            entries.removeIf([&id](const QuizEntry &entry) { return entry.questionId == id; });
        }
        return FakeProviderService::ok();
    });
    // Registered with route and not through admin, so the administrator check does not apply to
    // these URLs. It serves both uploads and the seeded demo files.
    service.route("GET", QStringLiteral("/question-media/:key"), [this](const RecordedRequest &r) {
        const QString key = r.param(QStringLiteral("key"));
        if (!uploads_.contains(key)) {
            return FakeResponse::empty(404);
        }
        return imageAnswer(uploads_.value(key),
                           key.endsWith(QStringLiteral(".pdf")) ? QByteArray("application/pdf") : QByteArray("image/png"));
    });
    admin("GET", QStringLiteral("/question-banks"), [this](const RecordedRequest &r) {
        return FakeProviderService::paged(banks_, r, 100);
    });

    admin("GET", QStringLiteral("/quizzes/:quizId/questions"), [this](const RecordedRequest &r) {
        return FakeProviderService::ok(quizQuestions(r.param(QStringLiteral("quizId"))));
    });
    admin("POST", QStringLiteral("/quizzes/:quizId/questions"), [this](const RecordedRequest &r) {
        const QString quizId = r.param(QStringLiteral("quizId"));
        const QString questionId = r.jsonObject().value(QStringLiteral("questionId")).toString();
        // Checked before the quiz is looked at, so an unknown question gives 404 even when
        // conflicts are switched on.
        if (!questions_.contains(questionId)) {
            return FakeProviderService::notFound(QStringLiteral("Question not found."));
        }
        const QList<QuizEntry> &entries = quizzes_[quizId];
        const bool held = std::any_of(entries.begin(), entries.end(),
                                      [&questionId](const QuizEntry &entry) { return entry.questionId == questionId; });
        // attachConflicts_ lets a test get the conflict for a question that the quiz does not
        // hold; without it the answer depends on the entries.
        if (attachConflicts_ || held) {
            return FakeProviderService::failure(409, QStringLiteral("QUESTION_ALREADY_IN_QUIZ"),
                                                QStringLiteral("This question is already in the quiz."));
        }
        attach(quizId, questionId);
        // The new entry's id is not sent back. A client has to read the quiz's questions again to
        // learn it.
        return FakeProviderService::ok(QJsonValue::Null, 201);
    });
    admin("PUT", QStringLiteral("/quizzes/:quizId/questions/reorder"), [this](const RecordedRequest &r) {
        QList<QuizEntry> &entries = quizzes_[r.param(QStringLiteral("quizId"))];
        // Only the position numbers change, and the list keeps its order until quizQuestions sorts
        // it. Entries that the body does not name keep their position, and unknown ids are
        // ignored. Swapping the first two of three entries takes two items, with positions 1 and
        // 0.
        for (const QJsonValue value : r.jsonObject().value(QStringLiteral("positions")).toArray()) {
            const QJsonObject position = value.toObject();
            for (QuizEntry &entry : entries) {
                if (entry.id == position.value(QStringLiteral("quizQuestionId")).toString()) {
                    entry.position = position.value(QStringLiteral("position")).toInt();
                }
            }
        }
        return FakeProviderService::ok();
    });
    admin("PATCH", QStringLiteral("/quizzes/:quizId/questions/:quizQuestionId"), [this](const RecordedRequest &r) {
        QList<QuizEntry> &entries = quizzes_[r.param(QStringLiteral("quizId"))];
        for (QuizEntry &entry : entries) {
            if (entry.id == r.param(QStringLiteral("quizQuestionId"))) {
                const QJsonValue value = r.jsonObject().value(QStringLiteral("pointsOverride"));
                // A number sets the override. Null, or a body without the field, clears it, and
                // the question's own points apply again.
                entry.pointsOverride = value.isDouble() ? std::optional<int>(value.toInt()) : std::nullopt;
                return FakeProviderService::ok();
            }
        }
        return FakeProviderService::notFound();
    });
    admin("DELETE", QStringLiteral("/quizzes/:quizId/questions/:quizQuestionId"), [this](const RecordedRequest &r) {
        QList<QuizEntry> &entries = quizzes_[r.param(QStringLiteral("quizId"))];
        const QString id = r.param(QStringLiteral("quizQuestionId"));
        // removeIf returns how many entries went, so 0 means the id is not in this quiz. The
        // others keep their positions; a gap does no harm because the numbers serve only for
        // sorting.
        if (entries.removeIf([&id](const QuizEntry &entry) { return entry.id == id; }) == 0) {
            return FakeProviderService::notFound();
        }
        return FakeProviderService::ok();
    });

    admin("GET", QStringLiteral("/lessons/:lessonId"), [this](const RecordedRequest &r) {
        const QString id = r.param(QStringLiteral("lessonId"));
        // Lessons added to this module come first. Other ids are looked up in the course content
        // module, if the service has one.
        if (!lessons_.contains(id)) {
            // The course structure's library lessons.
            const auto *content = service_->module<CourseContentModule>();
            if (content && content->lesson(id)) {
                // A quiz or assignment lesson carries its quiz or assignment, as on the service.
                QJsonObject record = content->lessonRecord(id);
                const QString type = record.value(QStringLiteral("type")).toString();
                QJsonObject body = record.value(QStringLiteral("content")).toObject();
                // Fills in an id only where the content has none, so an id set by the course
                // module stays. The id is built from the lesson's, so the same lesson gives the
                // same one on each request: a quiz lesson "l1" gets "quiz-of-l1".
                if ((type == QStringLiteral("QUIZ") || type == QStringLiteral("ASSIGNMENT")) && !body.contains(QStringLiteral("id"))) {
                    body.insert(QStringLiteral("id"), (type == QStringLiteral("QUIZ") ? QStringLiteral("quiz-of-")
                                                                                     : QStringLiteral("assignment-of-")) + id);
                    // body is a copy of the nested object, so the added id reaches the answer only
                    // through this line.
                    record.insert(QStringLiteral("content"), body);
                }
                return FakeProviderService::ok(record);
            }
            return FakeProviderService::notFound(QStringLiteral("Lesson not found."));
        }
        const Lesson lesson = lessons_.value(id);
        // The fallback for a missing id serves only to build the object; the answer below sends
        // null instead of it when the lesson has no content id.
        QJsonObject content{{QStringLiteral("id"), lesson.contentId.value_or(QString())}};
        if (lesson.maxScore) {
            content.insert(QStringLiteral("maxScore"), *lesson.maxScore);
        }
        return FakeProviderService::ok(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("title"), lesson.title},
            {QStringLiteral("type"), lesson.type},
            {QStringLiteral("content"), lesson.contentId ? QJsonValue(content) : QJsonValue()},
        });
    });

    admin("GET", QStringLiteral("/quizzes/:quizId/attempts"), [this](const RecordedRequest &r) {
        // Only the value "pending" filters, and it means attempts with the status SUBMITTED.
        // Another value, or none, returns the graded ones too.
        const bool pending = r.queryValue(QStringLiteral("status")) == QStringLiteral("pending");
        QJsonArray rows;
        for (const QJsonObject &attempt : attempts_.value(r.param(QStringLiteral("quizId")))) {
            if (!pending || attempt.value(QStringLiteral("status")).toString() == QStringLiteral("SUBMITTED")) {
                rows.append(attemptSummary(attempt));
            }
        }
        return FakeProviderService::paged(rows, r);
    });
    admin("GET", QStringLiteral("/quizzes/:quizId/attempts/:attemptId"), [this](const RecordedRequest &r) {
        const QJsonObject found = attempt(r.param(QStringLiteral("quizId")), r.param(QStringLiteral("attemptId")));
        // Gives the full attempt with its questions and answers, unlike the rows of the list
        // above.
        return found.isEmpty() ? FakeProviderService::notFound() : FakeProviderService::ok(found);
    });
    admin("POST", QStringLiteral("/quizzes/:quizId/attempts/:attemptId/answers/:questionId/grade"),
          [this](const RecordedRequest &r) { return gradeAnswer(r); });
    admin("GET", QStringLiteral("/assignments/:assignmentId/submissions"), [this](const RecordedRequest &r) {
        const bool pending = r.queryValue(QStringLiteral("status")) == QStringLiteral("pending");
        QJsonArray rows;
        for (const QJsonObject &submission : submissions_.value(r.param(QStringLiteral("assignmentId")))) {
            if (!pending || submission.value(QStringLiteral("status")).toString() == QStringLiteral("SUBMITTED")) {
                // The list carries the full submissions with their grades, not a shortened row as
                // for attempts.
                rows.append(submission);
            }
        }
        return FakeProviderService::paged(rows, r);
    });
    admin("POST", QStringLiteral("/assignments/:assignmentId/submissions/:submissionId/grade"),
          [this](const RecordedRequest &r) { return gradeSubmission(r); });
}

// Goes through the questions in the stored order, newest first. The filters add up: a question
// must pass each one that is given, and an empty value means no filter.
FakeResponse QuestionsModule::listQuestions(const RecordedRequest &request)
{
    const QString search = request.queryValue(QStringLiteral("search"));
    const QString type = request.queryValue(QStringLiteral("type"));
    const QString bankId = request.queryValue(QStringLiteral("bankId"));
    QJsonArray found;
    for (const QString &id : questionOrder_) {
        const QJsonObject question = questions_.value(id);
        // The search runs over the stored HTML of the question, without regard to case. Options
        // and explanations are not searched.
        if (!search.isEmpty() && !question.value(QStringLiteral("text")).toString().contains(search, Qt::CaseInsensitive)) {
            continue;
        }
        if (!type.isEmpty() && question.value(QStringLiteral("type")).toString() != type) {
            continue;
        }
        if (!bankId.isEmpty() && question.value(QStringLiteral("bankId")).toString() != bankId) {
            continue;
        }
        // URLs are added after filtering, so the filters see the record as stored.
        found.append(withAbsoluteUrls(question));
    }
    return FakeProviderService::paged(found, request, intQuery(request, QStringLiteral("limit"), 20));
}

FakeResponse QuestionsModule::createQuestion(const RecordedRequest &request)
{
    QJsonObject body = request.jsonObject();
    // Only these two fields are required. Type names are not compared with a list, so a test can
    // store a kind that the import does not know.
    if (!body.value(QStringLiteral("type")).isString() || !body.value(QStringLiteral("text")).isString()) {
        return FakeProviderService::validationError(QStringLiteral("A question needs a type and a text."));
    }
    // A client cannot choose the id. If it were kept, addQuestion would replace an existing
    // question that has the same id.
    body.remove(QStringLiteral("id"));
    if (!body.contains(QStringLiteral("options"))) {
        body.insert(QStringLiteral("options"), QJsonArray());
    }
    QJsonArray options = body.value(QStringLiteral("options")).toArray();
    for (qsizetype i = 0; i < options.size(); ++i) {
        QJsonObject option = options.at(i).toObject();
        // A new option gets a fresh id even if the body brought one; updateQuestion, by contrast,
        // keeps the ids it is given.
        option.insert(QStringLiteral("id"), QStringLiteral("option-%1").arg(nextId_++));
        options[i] = option;
    }
    body.insert(QStringLiteral("options"), options);
    const QString id = addQuestion(body);
    // Answers from the stored record, so the client sees the generated ids and the expanded media.
    return FakeProviderService::ok(withAbsoluteUrls(questions_.value(id)), 201);
}

FakeResponse QuestionsModule::updateQuestion(const RecordedRequest &request)
{
    const QString id = request.param(QStringLiteral("id"));
    if (!questions_.contains(id)) {
        return FakeProviderService::notFound(QStringLiteral("Question not found."));
    }
    // The changes are merged into a copy of the record: fields that the body does not name keep
    // their value, and the result is stored in one step at the end.
    QJsonObject stored = questions_.value(id);
    const QJsonObject body = request.jsonObject();
    for (auto it = body.begin(); it != body.end(); ++it) {
        // Type and id are fixed once the question exists. They are passed over without an error,
        // so a client may send the whole record back.
        if (it.key() == QStringLiteral("type") || it.key() == QStringLiteral("id")) {
            continue;
        }
        // For the text fields null means "remove". For other fields the null is stored as it is.
        if (it.value().isNull() && kTextKeys.contains(it.key())) {
            stored.remove(it.key());
        } else {
            stored.insert(it.key(), it.value());
        }
    }
    // When the body has options, they have replaced the whole list by now. Those that came with an
    // id keep it, so a client can still recognise them; new ones get an id here.
    QJsonArray options = stored.value(QStringLiteral("options")).toArray();
    for (qsizetype i = 0; i < options.size(); ++i) {
        QJsonObject option = options.at(i).toObject();
        if (!option.contains(QStringLiteral("id"))) {
            option.insert(QStringLiteral("id"), QStringLiteral("option-%1").arg(nextId_++));
        }
        options[i] = option;
    }
    stored.insert(QStringLiteral("options"), options);
    // Stored directly and not through addQuestion, which would move the question to the front of
    // the list.
    questions_.insert(id, stored);
    return FakeProviderService::ok(withAbsoluteUrls(stored));
}

FakeResponse QuestionsModule::uploadMedia(const RecordedRequest &request)
{
    // Counts each request, including those refused below, so that failUploadAt_ is a plain count
    // from 1: the value 2 lets the first upload through to the checks and fails the second.
    ++uploadRequests_;
    if (uploadRequests_ == failUploadAt_) {
        return FakeProviderService::failure(500, QStringLiteral("INTERNAL_ERROR"), QStringLiteral("The upload failed."));
    }
    const auto parts = parseMultipartForm(request.header("content-type"), request.body);
    // Exactly one part, named "file" and carrying a file name. The order of the conditions
    // matters: the part may be looked at only once parsing worked and the size is known.
    if (!parts || parts->size() != 1 || parts->first().name != QStringLiteral("file") || !parts->first().fileName) {
        return FakeProviderService::validationError(QStringLiteral("Send one file as \"file\"."));
    }
    // The number keeps two uploads of the same file apart, for example q-4-map.png and
    // q-5-map.png. The file name stands at the end because the media route reads the type from
    // there.
    const QString key = QStringLiteral("q-%1-%2").arg(nextId_++).arg(*parts->first().fileName);
    uploads_.insert(key, parts->first().body);
    return FakeProviderService::ok(QJsonObject{{QStringLiteral("objectKey"), key}}, 201);
}

FakeResponse QuestionsModule::importFile(const RecordedRequest &request)
{
    const auto parts = parseMultipartForm(request.header("content-type"), request.body);
    if (!parts || parts->size() != 1 || parts->first().name != QStringLiteral("file") || !parts->first().fileName) {
        return FakeProviderService::validationError(QStringLiteral("Send one file as \"file\"."));
    }
    const QString fileName = *parts->first().fileName;
    // Stays empty when a result is scripted, so a test may send a file with any name. The code
    // further down reads it only in the unscripted case, where it is known to be set.
    std::optional<QuestionFileKind> kind;
    if (!scriptedImport_) {
        kind = questionFileKindOf(fileName);
        // An unknown file type is refused before the bank is created, so a rejected upload leaves
        // nothing behind.
        if (!kind) {
            return FakeProviderService::validationError(
                QStringLiteral("Upload Moodle XML (.xml), GIFT (.gift, .txt) or a spreadsheet (.csv, .xlsx)."));
        }
    }
    QString bankId;
    // Later imports reuse the same bank. The loop does not stop at a match, so with several banks
    // of this title the last in the list is taken, which is the one added first.
    for (const QJsonValue bank : banks_) {
        if (bank.toObject().value(QStringLiteral("title")).toString() == QStringLiteral("Imported")) {
            bankId = bank.toObject().value(QStringLiteral("id")).toString();
        }
    }
    if (bankId.isEmpty()) {
        bankId = addBank(QStringLiteral("Imported"));
    }
    // Reports the numbers set by the test and adds simple sample questions in place of the file's
    // own. The counts need not agree with what is added.
    if (scriptedImport_) {
        for (int i = 0; i < scriptedImport_->questionsAdded; ++i) {
            QJsonObject question = questionRecord(
                {}, QStringLiteral("MCQ_SINGLE"), QStringLiteral("<p>Imported from %1: question %2</p>").arg(fileName).arg(i + 1),
                QJsonArray{optionRecord(QStringLiteral("imp-%1-a").arg(nextId_), QStringLiteral("Yes"), 0, true),
                           optionRecord(QStringLiteral("imp-%1-b").arg(nextId_), QStringLiteral("No"), 1)});
            question.insert(QStringLiteral("bankId"), bankId);
            addQuestion(question);
        }
        return FakeProviderService::ok(QJsonObject{
            {QStringLiteral("imported"), scriptedImport_->imported},
            {QStringLiteral("skipped"), scriptedImport_->skipped},
            {QStringLiteral("errors"), scriptedImport_->errors},
            {QStringLiteral("bankId"), bankId},
            {QStringLiteral("bankTitle"), QStringLiteral("Imported")},
        });
    }
    // The file's own questions, in its order (the newest is listed first, so the last one read
    // comes first in the library).
    const QuestionFileRead read = readQuestionFile(*kind, parts->first().body);
    for (const ImportedQuestion &imported : read.questions) {
        QJsonArray options;
        for (qsizetype i = 0; i < imported.options.size(); ++i) {
            const ImportedOption &option = imported.options.at(i);
            // The same numbering as above: the counter moves on only in addQuestion, so the
            // options of one question share its number and differ in their index, such as imp-12-0
            // and imp-12-1.
            options.append(optionRecord(QStringLiteral("imp-%1-%2").arg(nextId_).arg(i), option.text, int(i),
                                        option.isCorrect, option.matchKey));
        }
        QJsonObject question = questionRecord({}, imported.type, imported.text, options, imported.points);
        question.insert(QStringLiteral("bankId"), bankId);
        // The field is left out when the file gives no explanation, which matches how
        // updateQuestion clears it.
        if (!imported.explanation.isEmpty()) {
            question.insert(QStringLiteral("explanation"), imported.explanation);
        }
        addQuestion(question);
    }
    QJsonArray errors;
    for (const SkippedQuestion &skipped : read.skipped) {
        QJsonObject error{{QStringLiteral("message"), skipped.message}};
        // Lines about the whole file, such as XML that does not parse, have no name, and the error
        // then carries the message alone.
        if (!skipped.name.isEmpty()) {
            error.insert(QStringLiteral("name"), skipped.name);
        }
        errors.append(error);
    }
    // Here the number skipped equals the length of the error list. A file with no usable question
    // still answers with success and 0 imported.
    return FakeProviderService::ok(QJsonObject{
        {QStringLiteral("imported"), int(read.questions.size())},
        {QStringLiteral("skipped"), int(read.skipped.size())},
        {QStringLiteral("errors"), errors},
        {QStringLiteral("bankId"), bankId},
        {QStringLiteral("bankTitle"), QStringLiteral("Imported")},
    });
}

// Sets the points of one answer and works out anew whether the attempt is finished. The attempt is
// found by id, its questions are changed in a copy, and that copy is stored only once the question
// was found and the points are in range.
FakeResponse QuestionsModule::gradeAnswer(const RecordedRequest &request)
{
    QList<QJsonObject> &attempts = attempts_[request.param(QStringLiteral("quizId"))];
    const QJsonValue points = request.jsonObject().value(QStringLiteral("pointsAwarded"));
    // toInt gives 0 for a number that is not whole, so 2.5 differs from its own conversion and is
    // refused, while 3.0 passes.
    if (!points.isDouble() || points.toDouble() != double(points.toInt())) {
        return FakeProviderService::validationError(QStringLiteral("pointsAwarded must be a whole number."));
    }
    for (QJsonObject &attempt : attempts) {
        if (attempt.value(QStringLiteral("id")).toString() != request.param(QStringLiteral("attemptId"))) {
            continue;
        }
        QJsonArray questions = attempt.value(QStringLiteral("questions")).toArray();
        bool found = false;
        bool allGraded = true;
        int total = 0;
        int awarded = 0;
        // Runs through all questions even after the match, since the totals and the check for open
        // answers need each of them.
        for (qsizetype i = 0; i < questions.size(); ++i) {
            QJsonObject question = questions.at(i).toObject();
            const int max = question.value(QStringLiteral("points")).toInt();
            if (question.value(QStringLiteral("questionId")).toString() == request.param(QStringLiteral("questionId"))) {
                // Returning from here leaves the attempt as it was, because so far only the copied
                // array could have changed.
                if (points.toInt() < 0 || points.toInt() > max) {
                    return FakeProviderService::validationError(QStringLiteral("Points must be between 0 and %1.").arg(max));
                }
                QJsonObject answer = question.value(QStringLiteral("yourAnswer")).toObject();
                answer.insert(QStringLiteral("pointsAwarded"), points.toInt());
                answer.insert(QStringLiteral("isCorrect"), points.toInt() == max);
                question.insert(QStringLiteral("yourAnswer"), answer);
                questions[i] = question;
                found = true;
            }
            // Read from the updated question, so the points just given are part of the sum. An
            // answer without points adds 0 and keeps the attempt open.
            const QJsonValue given = question.value(QStringLiteral("yourAnswer")).toObject().value(QStringLiteral("pointsAwarded"));
            allGraded = allGraded && given.isDouble();
            total += max;
            awarded += given.toInt();
        }
        // Covers a question id that does not occur in the attempt. The attempt itself exists, so
        // the message differs from the one at the end.
        if (!found) {
            return FakeProviderService::notFound(QStringLiteral("Question not in this attempt."));
        }
        attempt.insert(QStringLiteral("questions"), questions);
        if (allGraded) {
            // Rounds to the nearest whole percent, with halves going up, by adding half the total
            // before the division: 2 of 3 points give (200 + 1) / 3 = 67. An attempt worth no
            // points gets 0 and avoids a division by zero.
            const int score = total > 0 ? (awarded * 100 + total / 2) / total : 0;
            attempt.insert(QStringLiteral("status"), QStringLiteral("GRADED"));
            attempt.insert(QStringLiteral("score"), score);
            // Compared after rounding, and reaching the limit exactly is a pass. This block also
            // runs when a graded attempt is marked again, so score, result and time follow the new
            // points.
            attempt.insert(QStringLiteral("passed"), score >= attempt.value(QStringLiteral("passingScorePercent")).toInt());
            attempt.insert(QStringLiteral("gradedAt"), isoUtc(service_->clock().nowUtc()));
        }
        return FakeProviderService::ok(attempt);
    }
    return FakeProviderService::notFound(QStringLiteral("Attempt not found."));
}

FakeResponse QuestionsModule::gradeSubmission(const RecordedRequest &request)
{
    QList<QJsonObject> &submissions = submissions_[request.param(QStringLiteral("assignmentId"))];
    const QJsonObject body = request.jsonObject();
    // Both fields must be there with the right type. feedback is optional and is passed on as it
    // came.
    if (!body.value(QStringLiteral("score")).isDouble() || !body.value(QStringLiteral("requestResubmission")).isBool()) {
        return FakeProviderService::validationError(QStringLiteral("score and requestResubmission are required."));
    }
    // The assignment's maximum, as its lesson sets it.
    for (const Lesson &lesson : std::as_const(lessons_)) {
        // The limit is found through the lesson whose content id is this assignment. With a
        // maximum of 50, a score of 51 is refused and 50 is accepted. If no lesson names the
        // assignment or the lesson has no maximum, no upper limit applies.
        if (lesson.contentId == request.param(QStringLiteral("assignmentId")) && lesson.maxScore
            && body.value(QStringLiteral("score")).toInt() > *lesson.maxScore) {
            return FakeProviderService::validationError(QStringLiteral("score must be at most %1.").arg(*lesson.maxScore));
        }
    }
    for (QJsonObject &submission : submissions) {
        if (submission.value(QStringLiteral("id")).toString() != request.param(QStringLiteral("submissionId"))) {
            continue;
        }
        QJsonArray grades = submission.value(QStringLiteral("grades")).toArray();
        // The newest grade goes to the front and earlier ones stay as history, so the first entry
        // is the current grade.
        grades.prepend(QJsonObject{{QStringLiteral("score"), body.value(QStringLiteral("score")).toInt()},
                                   {QStringLiteral("feedback"), body.value(QStringLiteral("feedback"))},
                                   {QStringLiteral("gradedAt"), isoUtc(service_->clock().nowUtc())}});
        submission.insert(QStringLiteral("grades"), grades);
        // Either way the submission is no longer SUBMITTED and so leaves the pending list. The
        // score is recorded even when a new submission is asked for.
        submission.insert(QStringLiteral("status"), body.value(QStringLiteral("requestResubmission")).toBool()
                                                        ? QStringLiteral("RESUBMIT_REQUESTED")
                                                        : QStringLiteral("GRADED"));
        return FakeProviderService::ok(submission);
    }
    return FakeProviderService::notFound(QStringLiteral("Submission not found."));
}

// ---------------------------------------------------------------------------------------------
// Demo data

void QuestionsModule::seedDemoData(FakeProviderService &service)
{
    // The banks have fixed ids, so tests can name them. Since addBank puts new ones first, the
    // list shows them in the reverse of this order.
    const QString geography = addBank(QStringLiteral("Geography"), QStringLiteral("bank-geography"));
    const QString rivers = addBank(QStringLiteral("Rivers and canals"), QStringLiteral("bank-rivers"));
    const QString safety = addBank(QStringLiteral("Safety on board"), QStringLiteral("bank-safety"));
    const QString bankIds[] = {geography, rivers, safety};

    // Photos, served back like uploads.
    const QColor colours[] = {QColor(0x2e, 0x7d, 0x32), QColor(0x15, 0x65, 0xc0), QColor(0xef, 0x6c, 0x00),
                              QColor(0x6a, 0x1b, 0x9a), QColor(0xc6, 0x28, 0x28), QColor(0x00, 0x83, 0x8f)};
    QStringList photoKeys;
    for (int i = 0; i < 6; ++i) {
        // The keys end in .png because the media route takes the content type from the ending.
        const QString key = QStringLiteral("demo-photo-%1.png").arg(i + 1);
        uploads_.insert(key, solidPng(QSize(480, 320), colours[i]));
        photoKeys.append(key);
    }

    // The order matters. Question n takes type n % 8, so the 80 questions hold ten of each kind,
    // and the places of the essay and the short answer are used by index further down.
    const QString types[] = {QStringLiteral("MCQ_SINGLE"),   QStringLiteral("MCQ_MULTIPLE"), QStringLiteral("TRUE_FALSE"),
                             QStringLiteral("YES_NO"),       QStringLiteral("SHORT_ANSWER"), QStringLiteral("ESSAY"),
                             QStringLiteral("MATCHING"),     QStringLiteral("DRAG_DROP_MATCHING")};
    const QString rivers4[] = {QStringLiteral("Danube"), QStringLiteral("Rhine"), QStringLiteral("Elbe"),
                               QStringLiteral("Oder")};
    QStringList demoIds;
    for (int n = 0; n < 80; ++n) {
        const QString type = types[n % 8];
        // Padded to two digits: the first is demo-question-01 and the last demo-question-80. The
        // sample attempts refer to questions by these ids.
        const QString id = QStringLiteral("demo-question-%1").arg(n + 1, 2, 10, QLatin1Char('0'));
        QJsonArray options;
        QString text;
        if (type == QStringLiteral("MCQ_SINGLE") || type == QStringLiteral("MCQ_MULTIPLE")) {
            text = QStringLiteral("<p>Which of these rivers flows into the North Sea? (%1)</p>").arg(n + 1);
            for (int i = 0; i < 4; ++i) {
                // The Rhine is correct in both kinds. The multiple choice adds the Elbe, so it has
                // two correct options.
                QJsonObject option = optionRecord(QStringLiteral("%1-o%2").arg(id).arg(i), rivers4[i], i,
                                                  i == 1 || (type == QStringLiteral("MCQ_MULTIPLE") && i == 2));
                if (i == 0) {
                    // The photo is stored as an object key; the URL is added when the question is
                    // sent.
                    option.insert(QStringLiteral("mediaObjectKeys"), QJsonArray{photoKeys.at(n % 6)});
                    option.insert(QStringLiteral("feedback"), QStringLiteral("The Danube flows into the Black Sea."));
                }
                options.append(option);
            }
        } else if (type == QStringLiteral("TRUE_FALSE") || type == QStringLiteral("YES_NO")) {
            const bool yesNo = type == QStringLiteral("YES_NO");
            text = QStringLiteral("<p>A lock raises or lowers a boat between water levels. (%1)</p>").arg(n + 1);
            options.append(optionRecord(id + QStringLiteral("-o0"), yesNo ? QStringLiteral("Yes") : QStringLiteral("True"), 0, true));
            options.append(optionRecord(id + QStringLiteral("-o1"), yesNo ? QStringLiteral("No") : QStringLiteral("False"), 1));
        } else if (type == QStringLiteral("SHORT_ANSWER")) {
            text = QStringLiteral("<p>Name the longest river of Germany. (%1)</p>").arg(n + 1);
        } else if (type == QStringLiteral("ESSAY")) {
            text = QStringLiteral("<p>Describe how you would moor a boat in a strong current. (%1)</p>").arg(n + 1);
        } else {
            // Covers both matching kinds, which share the same data and differ only in their type.
            text = QStringLiteral("<p>Match each river with the sea it reaches. (%1)</p>").arg(n + 1);
            const QString seas[] = {QStringLiteral("Black Sea"), QStringLiteral("North Sea"), QStringLiteral("North Sea"),
                                    QStringLiteral("Baltic Sea")};
            for (int i = 0; i < 3; ++i) {
                // The key ties river and sea together, and the text could not: the Rhine and the
                // Elbe both have the North Sea as their answer.
                const QString key = QStringLiteral("m%1").arg(i);
                // Prompts take the even positions and answers the odd ones, so the second pair
                // stands at 2 and 3.
                options.append(optionRecord(QStringLiteral("%1-t%2").arg(id).arg(i), rivers4[i], 2 * i, false, key));
                options.append(optionRecord(QStringLiteral("%1-m%2").arg(id).arg(i), seas[i], 2 * i + 1, false, key));
            }
        }
        // Points run from 1 to 5 and start again, so question 01 has 1 point and question 06 has 1
        // again.
        QJsonObject question = questionRecord(id, type, text, options, 1 + n % 5);
        question.insert(QStringLiteral("bankId"), bankIds[n % 3]);
        question.insert(QStringLiteral("mediaObjectKeys"),
                        n % 4 == 0 ? QJsonArray{photoKeys.at(n % 6), photoKeys.at((n + 1) % 6)} : QJsonArray());
        question.insert(QStringLiteral("explanation"), QStringLiteral("<p>See the chapter on inland waterways.</p>"));
        question.insert(QStringLiteral("correctFeedback"), QStringLiteral("<p>Well done.</p>"));
        question.insert(QStringLiteral("correctFeedbackMediaObjectKeys"),
                        n % 5 == 0 ? QJsonArray{photoKeys.at((n + 2) % 6)} : QJsonArray());
        question.insert(QStringLiteral("incorrectFeedback"), QStringLiteral("<p>Have another look at the map.</p>"));
        // Added in ascending order, so the list, which shows the newest first, starts with
        // demo-question-80.
        addQuestion(question);
        demoIds.append(id);
    }

    // The people whose work waits for grading: the demo student and learners of the people seed
    // (named by their ids there), so that the grading lists can name them.
    const FakeUser *student = service.userByEmail(QStringLiteral("student@halvora.example"));
    // Falls back to a fixed id when the service does not have this user, so the sample work still
    // has an owner.
    const QString demoStudent = student ? student->id : QStringLiteral("user-1");
    // The demo quizzes, with some questions from the bank and an override.
    if (const QuizzesModule *quizzes = service.module<QuizzesModule>()) {
        int offset = 0;
        for (const FakeQuiz &quiz : quizzes->quizzes()) {
            addLesson(quiz.lessonId, quiz.title, QStringLiteral("QUIZ"), quiz.quizId);
            for (int i = 0; i < 6; ++i) {
                // Takes every third question from the offset: 0, 3, 6, 9, 12 and 15 for the first
                // quiz, 7 to 22 for the second. Because 3 and 8 share no factor, the six are of
                // six different types. The remainder keeps the index inside the list when there
                // are many quizzes.
                attach(quiz.quizId, demoIds.at((offset + i * 3) % demoIds.size()),
                       i == 1 ? std::optional<int>(4) : std::nullopt);
            }
            // Index 5 is the first essay in the type cycle, and index 4, used below, the first
            // short answer.
            const QString essayId = demoIds.at(5);
            addAttempt(quiz.quizId, essayAttempt(QStringLiteral("%1-grading-1").arg(quiz.quizId), quiz.quizId,
                                                 demoStudent, essayId,
                                                 QStringLiteral("I would approach against the current and use a spring line.")));
            // Reuses the essay sample and changes type and text of its single question. The
            // question is nested in an array inside the attempt, so both copies have to be written
            // back.
            QJsonObject shortAnswer = essayAttempt(QStringLiteral("%1-grading-2").arg(quiz.quizId), quiz.quizId,
                                                   demoStudent, demoIds.at(4), QStringLiteral("the Rhine"));
            QJsonArray questions = shortAnswer.value(QStringLiteral("questions")).toArray();
            QJsonObject first = questions.at(0).toObject();
            first.insert(QStringLiteral("type"), QStringLiteral("SHORT_ANSWER"));
            first.insert(QStringLiteral("text"), QStringLiteral("<p>Name the longest river of Germany.</p>"));
            questions[0] = first;
            shortAnswer.insert(QStringLiteral("questions"), questions);
            // The same student already has attempt 1 from the essay above.
            shortAnswer.insert(QStringLiteral("attemptNumber"), 2);
            addAttempt(quiz.quizId, shortAnswer);
            addAttempt(quiz.quizId, mixedAttempt(QStringLiteral("%1-grading-3").arg(quiz.quizId), quiz.quizId,
                                                 QStringLiteral("user-demo-001"), false));
            // The one graded attempt of the quiz. The full list therefore has four rows and the
            // pending list three, which shows the filter at work.
            addAttempt(quiz.quizId, mixedAttempt(QStringLiteral("%1-graded-1").arg(quiz.quizId), quiz.quizId,
                                                 QStringLiteral("user-demo-002"), true));
            offset += 7;
        }
    }
    // The key has to match the file URL of the second submission below, and its ending makes the
    // media route send it as a PDF.
    uploads_.insert(QStringLiteral("demo-plan.pdf"),
                    makeShortTextPdf({QStringLiteral("Route plan"), QStringLiteral("Lock 1 at 09:10, lock 2 at 10:40.")}));
    if (const AssignmentsModule *assignments = service.module<AssignmentsModule>()) {
        int n = 0;
        for (const FakeAssignment &assignment : assignments->assignments()) {
            // Numbered from 1 in the order of the assignments module. Adding the lesson with this
            // id lets a client get from the lesson to the submissions, and gives grading its
            // maximum score.
            const QString assignmentId = QStringLiteral("assignment-%1").arg(++n);
            addLesson(assignment.lessonId, assignment.title, QStringLiteral("ASSIGNMENT"), assignmentId, assignment.maxScore);
            addSubmission(assignmentId,
                          submissionRecord(assignmentId + QStringLiteral("-s1"), demoStudent,
                                           QStringLiteral("SUBMITTED"), QStringLiteral("2026-03-03T10:00:00.000Z"),
                                           QStringLiteral("My route plan follows the canal to the second lock.")));
            // The counterpart to the first submission: a file and no text, already graded once and
            // sent back. Its status keeps it out of the pending list, so each assignment has one
            // submission waiting.
            addSubmission(assignmentId,
                          submissionRecord(assignmentId + QStringLiteral("-s2"), QStringLiteral("user-demo-003"),
                                           QStringLiteral("RESUBMIT_REQUESTED"), QStringLiteral("2026-03-01T08:00:00.000Z"),
                                           QJsonValue(), service.apiBaseUrl().toString() + QStringLiteral("/question-media/demo-plan.pdf"),
                                           QStringLiteral("route-plan.pdf"),
                                           QJsonArray{QJsonObject{{QStringLiteral("score"), 40},
                                                                  {QStringLiteral("feedback"), QStringLiteral("Add the lock times.")},
                                                                  {QStringLiteral("gradedAt"), QStringLiteral("2026-03-02T08:00:00.000Z")}}}));
        }
    }
}

} // namespace vardek::test
