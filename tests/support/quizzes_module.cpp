/*
 * Serves an in-memory quiz attempt API to tests: it starts attempts, stores answers and flags,
 * grades them, and renders them as JSON with solutions hidden until they may be shown. Quizzes and
 * attempts are linked only by course and lesson id, and the handlers share both lists along with
 * the service's clock. There are no timers: an attempt past its deadline is closed, and a written
 * essay is graded, when a later request touches it. Most handlers therefore find the caller's
 * attempt, bring it up to date, change it and then render it. Installation has to come before
 * requests or scripted answers.
 */
#include "support/quizzes_module.h"

#include "core/async/clock.h"
#include "support/course_content_module.h"
#include "support/demo_media.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace vardek::test {

namespace {

// Converts to UTC before formatting, so the text ends in "Z" and carries milliseconds whatever
// time zone the given value was in.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// An unset time becomes an explicit JSON null, so the key stays present in the rendered attempt
// instead of disappearing.
QJsonValue isoOrNull(const std::optional<QDateTime> &time)
{
    return time ? QJsonValue(isoUtc(*time)) : QJsonValue();
}

// The kinds answered through answerText. Validation and rendering treat the two alike, but judging
// does not: a short answer is compared with accepted texts, while an essay gets no automatic
// verdict.
bool isTextKind(const QString &type)
{
    return type == QLatin1String("SHORT_ANSWER") || type == QLatin1String("ESSAY");
}

bool isMatchingKind(const QString &type)
{
    return type == QLatin1String("MATCHING") || type == QLatin1String("DRAG_DROP_MATCHING");
}

// Limits how many options may be chosen, nothing more. A kind that is in none of these three
// helpers is handled as a choice question that accepts several options.
bool isSingleChoice(const QString &type)
{
    return type == QLatin1String("MCQ_SINGLE") || type == QLatin1String("TRUE_FALSE")
        || type == QLatin1String("YES_NO");
}

// The keys that reveal a question's solution.
const QStringList kQuestionSolutionKeys{
    QStringLiteral("explanation"),          QStringLiteral("correctFeedback"),
    QStringLiteral("incorrectFeedback"),    QStringLiteral("partialFeedback"),
    QStringLiteral("correctFeedbackMediaUrl"),   QStringLiteral("incorrectFeedbackMediaUrl"),
    QStringLiteral("partialFeedbackMediaUrl"),   QStringLiteral("correctFeedbackMediaUrls"),
    QStringLiteral("incorrectFeedbackMediaUrls"), QStringLiteral("partialFeedbackMediaUrls"),
};
// Stripped from each option of an unrevealed question. matchKey belongs here because two options
// sharing a key form a right pair, so showing it would give the matching away.
const QStringList kOptionSolutionKeys{
    QStringLiteral("isCorrect"), QStringLiteral("matchKey"), QStringLiteral("feedback"),
    QStringLiteral("feedbackMediaUrl"), QStringLiteral("feedbackMediaUrls"),
};
// Media keys whose relative addresses are made absolute.
const QStringList kMediaKeys{
    QStringLiteral("mediaUrl"), QStringLiteral("correctFeedbackMediaUrl"), QStringLiteral("incorrectFeedbackMediaUrl"),
    QStringLiteral("partialFeedbackMediaUrl"), QStringLiteral("feedbackMediaUrl"),
};
// Keys holding lists of addresses, rewritten entry by entry. A new media key has to go into this
// list or the single-address one above, or relative addresses under it reach the client unchanged.
const QStringList kMediaListKeys{
    QStringLiteral("mediaUrls"), QStringLiteral("correctFeedbackMediaUrls"),
    QStringLiteral("incorrectFeedbackMediaUrls"), QStringLiteral("partialFeedbackMediaUrls"),
    QStringLiteral("feedbackMediaUrls"),
};

// Compared with QString::size(), so it counts UTF-16 code units: a character outside the basic
// plane, such as most emoji, uses two. Exactly 10000 is still accepted.
constexpr qsizetype kMaxAnswerText = 10000;

// Sent by the request that itself finds the deadline has passed and closes the attempt. Requests
// that find it already closed get the plain conflict below, so a client can tell the two cases
// apart by code.
FakeResponse expired()
{
    return FakeProviderService::failure(
        409, QStringLiteral("QUIZ_ATTEMPT_EXPIRED"),
        QStringLiteral("The time limit for this attempt has expired. It was submitted automatically."));
}

FakeResponse notInProgress()
{
    return FakeProviderService::failure(409, QStringLiteral("CONFLICT"),
                                        QStringLiteral("This attempt has already been submitted."));
}

} // namespace

// The quiz settings in the form a lesson's content carries them. quizOfLesson reads these same
// keys in the other direction, so a renamed key must change in both places. A quiz without a time
// limit yields null.
QJsonObject FakeQuiz::lessonContent() const
{
    return QJsonObject{
        {QStringLiteral("title"), title},
        {QStringLiteral("timeLimitSeconds"), timeLimitSeconds ? QJsonValue(*timeLimitSeconds) : QJsonValue()},
        {QStringLiteral("passingScorePercent"), passingScorePercent},
        {QStringLiteral("maxAttempts"), maxAttempts},
        {QStringLiteral("questionsPerPage"), questionsPerPage},
    };
}

// ---------------------------------------------------------------------------------------------
// Routes

QByteArray QuizzesModule::method(Route route)
{
    switch (route) {
    case Route::start: return "POST";
    case Route::list: return "GET";
    case Route::get: return "GET";
    case Route::saveAnswer: return "PUT";
    case Route::check: return "POST";
    case Route::flag: return "PUT";
    case Route::submit: return "POST";
    }
    return "GET";
}

// Builds the longer patterns from the shorter ones. Start and list share one pattern and differ
// only by verb. The names after the colons are what the handlers pass to request.param, so
// renaming one here breaks those lookups.
QString QuizzesModule::pattern(Route route)
{
    const QString attempts = QStringLiteral("/courses/:courseId/lessons/:lessonId/quiz/attempts");
    const QString attempt = attempts + QStringLiteral("/:attemptId");
    const QString answer = attempt + QStringLiteral("/answers/:questionId");
    switch (route) {
    case Route::start:
    case Route::list: return attempts;
    case Route::get: return attempt;
    case Route::saveAnswer: return answer;
    case Route::check: return answer + QStringLiteral("/check");
    case Route::flag: return answer + QStringLiteral("/flag");
    case Route::submit: return attempt + QStringLiteral("/submit");
    }
    return attempts;
}

// The concrete counterpart of the attempts pattern, with real ids filled in. The two-argument
// arg() replaces both markers in one pass, so an id that itself contains "%2" is not substituted
// again.
QString QuizzesModule::attemptsPath(const QString &courseId, const QString &lessonId)
{
    return QStringLiteral("/courses/%1/lessons/%2/quiz/attempts").arg(courseId, lessonId);
}

// Goes through service_, so install must have run first.
void QuizzesModule::script(Route route, FakeResponse answer, int times)
{
    service_->script(method(route), pattern(route), std::move(answer), times);
}

void QuizzesModule::scriptForever(Route route, FakeResponse answer)
{
    service_->scriptForever(method(route), pattern(route), std::move(answer));
}

// Remembers the service and registers handlers that capture this object, which must therefore
// outlive the service's use of its routes. Saving and checking share one handler and differ only
// in the last argument.
void QuizzesModule::install(FakeProviderService &service)
{
    service_ = &service;
    using namespace std::placeholders;
    service.protectedRoute("POST", pattern(Route::start),
                           [this](const RecordedRequest &r, AuthContext &c) { return start(r, c); });
    service.protectedRoute("GET", pattern(Route::list),
                           [this](const RecordedRequest &r, AuthContext &c) { return list(r, c); });
    service.protectedRoute("GET", pattern(Route::get),
                           [this](const RecordedRequest &r, AuthContext &c) { return get(r, c); });
    service.protectedRoute("PUT", pattern(Route::saveAnswer),
                           [this](const RecordedRequest &r, AuthContext &c) { return saveAnswer(r, c, false); });
    service.protectedRoute("POST", pattern(Route::check),
                           [this](const RecordedRequest &r, AuthContext &c) { return saveAnswer(r, c, true); });
    service.protectedRoute("PUT", pattern(Route::flag),
                           [this](const RecordedRequest &r, AuthContext &c) { return flag(r, c); });
    service.protectedRoute("POST", pattern(Route::submit),
                           [this](const RecordedRequest &r, AuthContext &c) { return submit(r, c); });
    installDemoMedia(service);
}

// The single source of time for deadlines, submission and grading. Once installed it follows the
// service's clock, so a test that moves that clock also moves expiry. Before installation it falls
// back to the system clock, which lets attempts be seeded early.
QDateTime QuizzesModule::now() const
{
    return service_ ? service_->clock().nowUtc() : QDateTime::currentDateTimeUtc();
}

// Keeps at most one quiz per course and lesson by replacing an existing entry in place. Attempts
// store only the two ids, so attempts already made are rendered and graded against the replacement
// from then on. Pointers obtained from quiz() should not be kept across this call, since appending
// can move the elements.
void QuizzesModule::addQuiz(FakeQuiz quiz)
{
    // The default id depends on the lesson alone: lesson "L1" gives "quiz-L1".
    if (quiz.quizId.isEmpty()) {
        quiz.quizId = QStringLiteral("quiz-") + quiz.lessonId;
    }
    for (qsizetype i = 0; i < quizzes_.size(); ++i) {
        if (quizzes_.at(i).courseId == quiz.courseId && quizzes_.at(i).lessonId == quiz.lessonId) {
            quizzes_[i] = std::move(quiz);
            return;
        }
    }
    quizzes_.append(std::move(quiz));
}

FakeQuiz *QuizzesModule::quiz(const QString &courseId, const QString &lessonId)
{
    for (FakeQuiz &candidate : quizzes_) {
        if (candidate.courseId == courseId && candidate.lessonId == lessonId) {
            return &candidate;
        }
    }
    return nullptr;
}

// Looks the quiz up afresh on each use instead of storing a pointer in the attempt, which would
// dangle when the list grows. Grading and rendering dereference the result without a check, so an
// attempt may exist only for a registered quiz. Starting and seeding both look the quiz up first,
// and quizzes are added or replaced here but not removed.
const FakeQuiz *QuizzesModule::quizOf(const Attempt &attempt) const
{
    for (const FakeQuiz &candidate : quizzes_) {
        if (candidate.courseId == attempt.courseId && candidate.lessonId == attempt.lessonId) {
            return &candidate;
        }
    }
    return nullptr;
}

// The id alone is not enough: user, course and lesson must match too, so another user's attempt
// gets the same "not found" as one that doesn't exist. The refusal is written only when null is
// returned. The pointer refers into attempts_ and lasts only until an attempt is appended.
QuizzesModule::Attempt *QuizzesModule::findAttempt(const RecordedRequest &request, AuthContext &context,
                                                   FakeResponse *refusal)
{
    const QString id = request.param(QStringLiteral("attemptId"));
    for (Attempt &attempt : attempts_) {
        if (attempt.id == id && attempt.userId == context.user.id
            && attempt.courseId == request.param(QStringLiteral("courseId"))
            && attempt.lessonId == request.param(QStringLiteral("lessonId"))) {
            return &attempt;
        }
    }
    *refusal = FakeProviderService::notFound(QStringLiteral("Quiz attempt not found."));
    return nullptr;
}

// Finds a registered quiz or, if serving every quiz lesson is switched on, builds one from the
// course content. The built quiz is registered, so its questions and settings stay stable between
// requests; later edits to the lesson's content don't reach it.
const FakeQuiz *QuizzesModule::quizOfLesson(const QString &courseId, const QString &lessonId)
{
    if (const FakeQuiz *known = quiz(courseId, lessonId)) {
        return known;
    }
    CourseContentModule *content = service_ && serveEveryQuizLesson_ ? service_->module<CourseContentModule>() : nullptr;
    // The lesson is fetched by its own id only, so this membership test is what ties it to the
    // course in the address.
    if (!content || !content->lessonIdsOf(courseId).contains(lessonId)) {
        return nullptr;
    }
    const auto lesson = content->lesson(lessonId);
    if (!lesson || lesson->type != QLatin1String("QUIZ")) {
        return nullptr;
    }
    const QJsonObject settings = lesson->content.isEmpty()
                                     ? CourseContentModule::defaultContent(lesson->type, lesson->id, lesson->title)
                                     : lesson->content;
    // The sample supplies the questions and the fallback values; the lesson's settings are then
    // laid over it.
    FakeQuiz made = sampleQuiz(courseId, lessonId);
    made.title = settings.value(u"title").toString(lesson->title);
    const QJsonValue limit = settings.value(u"timeLimitSeconds");
    // A missing or null limit means no limit, whereas the score, attempt and check settings below
    // keep the sample's value when they are missing.
    made.timeLimitSeconds = limit.isDouble() ? std::optional<int>(limit.toInt()) : std::nullopt;
    made.passingScorePercent = settings.value(u"passingScorePercent").toInt(made.passingScorePercent);
    made.maxAttempts = settings.value(u"maxAttempts").toInt(made.maxAttempts);
    // Tests for presence rather than converting to a number, so an explicit null in the settings
    // is carried over instead of turning into the sample's 1.
    if (settings.contains(u"questionsPerPage")) {
        made.questionsPerPage = settings.value(u"questionsPerPage");
    }
    made.allowCheck = settings.value(u"allowCheck").toBool(made.allowCheck);
    addQuiz(std::move(made));
    // Looks the quiz up again because the local object has been moved from, and callers need the
    // address of the stored element.
    return quiz(courseId, lessonId);
}

// Resumes the caller's open attempt with status 200 if there is one; otherwise creates a new one
// with status 201, provided attempts remain. Repeating the request therefore doesn't use up
// another attempt.
FakeResponse QuizzesModule::start(const RecordedRequest &request, AuthContext &context)
{
    const FakeQuiz *quiz =
        quizOfLesson(request.param(QStringLiteral("courseId")), request.param(QStringLiteral("lessonId")));
    if (!quiz) {
        return FakeProviderService::notFound(QStringLiteral("Quiz not found."));
    }
    int count = 0;
    for (Attempt &attempt : attempts_) {
        if (attempt.userId != context.user.id || attempt.courseId != quiz->courseId
            || attempt.lessonId != quiz->lessonId) {
            continue;
        }
        ++count;
        // Must come before the status test, or an attempt whose time has run out would be handed
        // back as open. It has already been counted, so an expired attempt uses up one of the
        // allowed ones: with maxAttempts 3 and three closed attempts, count is 3 and the start is
        // refused.
        closeIfExpired(attempt);
        if (attempt.status == QLatin1String("IN_PROGRESS")) {
            return FakeProviderService::ok(render(attempt));
        }
    }
    if (count >= quiz->maxAttempts) {
        return FakeProviderService::failure(409, QStringLiteral("QUIZ_ATTEMPT_LIMIT_REACHED"),
                                            QStringLiteral("You have no attempts left for this quiz."),
                                            QJsonObject{{QStringLiteral("maxAttempts"), quiz->maxAttempts}});
    }
    Attempt attempt;
    // The counter is shared with seeded attempts, so ids don't collide between the two sources.
    attempt.id = QStringLiteral("attempt-%1").arg(nextAttempt_++);
    attempt.userId = context.user.id;
    attempt.courseId = quiz->courseId;
    attempt.lessonId = quiz->lessonId;
    attempt.number = count + 1;
    attempt.startedAt = now();
    if (quiz->timeLimitSeconds) {
        attempt.expiresAt = attempt.startedAt.addSecs(*quiz->timeLimitSeconds);
    }
    attempts_.append(attempt);
    return FakeProviderService::ok(render(attempt), 201);
}

// Lists the caller's attempts for the lesson in creation order, and an empty array when there are
// none or the quiz is unknown. Reading can change state, since each attempt is brought up to date
// first.
FakeResponse QuizzesModule::list(const RecordedRequest &request, AuthContext &context)
{
    QJsonArray out;
    for (Attempt &attempt : attempts_) {
        if (attempt.userId == context.user.id && attempt.courseId == request.param(QStringLiteral("courseId"))
            && attempt.lessonId == request.param(QStringLiteral("lessonId"))) {
            closeIfExpired(attempt);
            applyEssayGrading(attempt);
            out.append(render(attempt));
        }
    }
    return FakeProviderService::ok(out);
}

FakeResponse QuizzesModule::get(const RecordedRequest &request, AuthContext &context)
{
    FakeResponse refusal;
    Attempt *attempt = findAttempt(request, context, &refusal);
    if (!attempt) {
        return refusal;
    }
    // Closing comes first because it can leave an attempt with a written essay in SUBMITTED, which
    // the next call may then grade in the same request. With a deadline at minute 10 and a grading
    // delay of 30 seconds, a first read at minute 11 already shows GRADED.
    closeIfExpired(*attempt);
    applyEssayGrading(*attempt);
    return FakeProviderService::ok(render(*attempt));
}

// Stores one answer and, for a check, also marks the question as revealed. The checks run in
// order: attempt, deadline, permission to check, question, body. Nothing about the answer is
// stored until all of them pass, so a rejected body leaves the earlier answer in place.
FakeResponse QuizzesModule::saveAnswer(const RecordedRequest &request, AuthContext &context, bool check)
{
    FakeResponse refusal;
    Attempt *attempt = findAttempt(request, context, &refusal);
    if (!attempt) {
        return refusal;
    }
    // Taken before the attempt can be closed. Comparing it with the status afterwards separates
    // "expired just now" from "was already closed".
    const bool wasInProgress = attempt->status == QLatin1String("IN_PROGRESS");
    // A late save within the grace period is taken while the attempt is still open.
    const bool withinGrace = !check && attempt->expiresAt && now() < attempt->expiresAt->addMSecs(lateSaveGrace_.count());
    // The grace skips only this call's closing. With a deadline at 60 s and a grace of 5 s, a save
    // at 64 s is stored and one at 65 s is refused as expired. If a read at 62 s has closed the
    // attempt meanwhile, the save at 64 s gets the conflict instead. Checks have no grace.
    if (!withinGrace) {
        closeIfExpired(*attempt);
    }
    if (wasInProgress && attempt->status != QLatin1String("IN_PROGRESS")) {
        return expired();
    }
    if (!wasInProgress) {
        return notInProgress();
    }
    const FakeQuiz *quiz = quizOf(*attempt);
    if (check && !quiz->allowCheck) {
        return FakeProviderService::validationError(QStringLiteral("This quiz does not allow checking answers."));
    }
    const QString questionId = request.param(QStringLiteral("questionId"));
    QJsonObject question;
    for (const QJsonValue &candidate : quiz->questions) {
        if (candidate[u"questionId"].toString() == questionId) {
            question = candidate.toObject();
        }
    }
    // An empty object doubles as "not found", since a real question has at least its questionId.
    if (question.isEmpty()) {
        return FakeProviderService::notFound(QStringLiteral("Question not found in this quiz."));
    }
    const QJsonObject body = request.jsonObject();
    if (const auto problem = validateAnswer(question, body)) {
        return FakeProviderService::validationError(*problem);
    }
    // Replaces any earlier answer to the question; the body is kept as sent and interpreted later
    // by judging and rendering.
    attempt->answers.insert(questionId, body);
    if (check) {
        // The mark stays for the rest of the attempt, so the question remains revealed even after
        // a later plain save changes the answer.
        attempt->checked.insert(questionId);
    }
    return FakeProviderService::ok(render(*attempt));
}

// Sets or clears a marker on a question without touching its answer. Setting or clearing it twice
// has no further effect, because the markers form a set. There is no grace period here.
FakeResponse QuizzesModule::flag(const RecordedRequest &request, AuthContext &context)
{
    FakeResponse refusal;
    Attempt *attempt = findAttempt(request, context, &refusal);
    if (!attempt) {
        return refusal;
    }
    const bool wasInProgress = attempt->status == QLatin1String("IN_PROGRESS");
    closeIfExpired(*attempt);
    if (wasInProgress && attempt->status != QLatin1String("IN_PROGRESS")) {
        return expired();
    }
    if (!wasInProgress) {
        return notInProgress();
    }
    const QJsonValue flagged = request.jsonObject().value(QStringLiteral("flagged"));
    // Requires a real JSON boolean. Without this test toBool() would turn a missing value or the
    // text "true" into false and quietly clear the flag.
    if (!flagged.isBool()) {
        return FakeProviderService::validationError(QStringLiteral("flagged must be true or false."));
    }
    const QString questionId = request.param(QStringLiteral("questionId"));
    if (flagged.toBool()) {
        attempt->flagged.insert(questionId);
    } else {
        attempt->flagged.remove(questionId);
    }
    return FakeProviderService::ok(render(*attempt));
}

// Closes the attempt at the caller's request. An attempt with a written essay comes back as
// SUBMITTED without a score even when the essay delay is zero, because delayed grading is applied
// only by the reading handlers.
FakeResponse QuizzesModule::submit(const RecordedRequest &request, AuthContext &context)
{
    FakeResponse refusal;
    Attempt *attempt = findAttempt(request, context, &refusal);
    if (!attempt) {
        return refusal;
    }
    const bool wasInProgress = attempt->status == QLatin1String("IN_PROGRESS");
    closeIfExpired(*attempt);
    if (wasInProgress && attempt->status != QLatin1String("IN_PROGRESS")) {
        return expired();
    }
    if (!wasInProgress) {
        return notInProgress();
    }
    // Set before grading, since the grading time is copied from it.
    attempt->submittedAt = now();
    attempt->live = true;
    grade(*attempt);
    return FakeProviderService::ok(render(*attempt));
}

// ---------------------------------------------------------------------------------------------
// Grading

void QuizzesModule::closeIfExpired(Attempt &attempt)
{
    // The deadline itself counts as expired. Attempts without a deadline stay open until
    // submitted.
    if (attempt.status == QLatin1String("IN_PROGRESS") && attempt.expiresAt && now() >= *attempt.expiresAt) {
        // Uses the deadline, not the moment of discovery, so the recorded time doesn't depend on
        // when someone happened to look: a deadline at minute 10 noticed at minute 17 is still
        // recorded as minute 10.
        attempt.submittedAt = *attempt.expiresAt;
        attempt.live = true;
        grade(attempt);
    }
}

// Returns the message for a refused body, or nothing if it is acceptable. It checks only the form
// of an answer, not whether it is right. A missing key fails the type test of its kind, so an
// empty body is refused for every kind.
std::optional<QString> QuizzesModule::validateAnswer(const QJsonObject &question, const QJsonObject &body) const
{
    const QString type = question[u"type"].toString();
    QStringList optionIds;
    for (const QJsonValue &option : question[u"options"].toArray()) {
        optionIds.append(option[u"id"].toString());
    }
    if (isTextKind(type)) {
        const QJsonValue text = body.value(QStringLiteral("answerText"));
        // An empty text passes, which lets a user blank out an earlier answer. Choice questions
        // differ: they need at least one option.
        if (!text.isString()) {
            return QStringLiteral("answerText must be text.");
        }
        if (text.toString().size() > kMaxAnswerText) {
            return QStringLiteral("Answers can be at most %1 characters long.").arg(kMaxAnswerText);
        }
        return std::nullopt;
    }
    if (isMatchingKind(type)) {
        const QJsonValue pairs = body.value(QStringLiteral("matchedPairs"));
        if (!pairs.isArray()) {
            return QStringLiteral("matchedPairs must be a list.");
        }
        // Collects options already paired, so each can appear in one pair only, on either side. An
        // empty list of pairs is accepted, and so is a partial matching.
        QSet<QString> used;
        for (const QJsonValue &pair : pairs.toArray()) {
            const QString first = pair[u"firstOptionId"].toString();
            const QString second = pair[u"secondOptionId"].toString();
            if (!optionIds.contains(first) || !optionIds.contains(second) || first == second || used.contains(first)
                || used.contains(second)) {
                return QStringLiteral("Each pair must join two different options of the question.");
            }
            used.insert(first);
            used.insert(second);
        }
        return std::nullopt;
    }
    const QJsonValue ids = body.value(QStringLiteral("selectedOptionIds"));
    if (!ids.isArray() || ids.toArray().isEmpty()) {
        return QStringLiteral("Choose at least one option.");
    }
    if (isSingleChoice(type) && ids.toArray().size() > 1) {
        return QStringLiteral("Choose one option.");
    }
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isString() || !optionIds.contains(id.toString())) {
            return QStringLiteral("Unknown option.");
        }
    }
    return std::nullopt;
}

// Works out correctness and points for one stored answer. Essays get an empty verdict, which means
// "not decided" and differs from false with 0 points. Partial credit exists for matching and
// MCQ_MULTIPLE; the other kinds give all points or none.
QuizzesModule::Verdict QuizzesModule::judge(const QJsonObject &question, const QJsonObject &answer) const
{
    const QString type = question[u"type"].toString();
    const int points = question[u"points"].toInt();
    const QJsonArray options = question[u"options"].toArray();
    if (type == QLatin1String("ESSAY")) {
        return {};
    }
    if (type == QLatin1String("SHORT_ANSWER")) {
        // Case and surrounding spaces are ignored on both sides, so " paris " matches "Paris";
        // spaces inside the text still count. A blank answer is wrong even if the accepted list
        // contains a blank entry.
        const QString given = answer[u"answerText"].toString().trimmed().toLower();
        bool correct = false;
        for (const QJsonValue &accepted : question[u"acceptedAnswers"].toArray()) {
            correct = correct || (!given.isEmpty() && accepted.toString().trimmed().toLower() == given);
        }
        return {correct, correct ? points : 0};
    }
    if (isMatchingKind(type)) {
        // Only options with a key take part. The number of distinct keys is the number of pairs
        // expected, so four options with keys k1, k2, k1, k2 make two pairs.
        QHash<QString, QString> keyOf;
        QSet<QString> groups;
        for (const QJsonValue &option : options) {
            const QString key = option[u"matchKey"].toString();
            if (!key.isEmpty()) {
                keyOf.insert(option[u"id"].toString(), key);
                groups.insert(key);
            }
        }
        int right = 0;
        int wrong = 0;
        for (const QJsonValue &pair : answer[u"matchedPairs"].toArray()) {
            const QString a = keyOf.value(pair[u"firstOptionId"].toString());
            const QString b = keyOf.value(pair[u"secondOptionId"].toString());
            (!a.isEmpty() && a == b ? right : wrong) += 1;
        }
        // At least 1, which avoids dividing by zero when no option has a key.
        const int total = std::max<int>(1, static_cast<int>(groups.size()));
        // Each wrong pair cancels a right one, and the result is rounded down but not below zero.
        // For 2 points and two groups, one right pair alone gives floor(2 * 1 / 2) = 1, and one
        // right with one wrong gives 0.
        const int awarded = static_cast<int>(std::floor(points * std::max(0, right - wrong) / double(total)));
        return {right == total && wrong == 0, awarded};
    }
    QSet<QString> correct;
    for (const QJsonValue &option : options) {
        if (option[u"isCorrect"].toBool()) {
            correct.insert(option[u"id"].toString());
        }
    }
    int hits = 0;
    int misses = 0;
    for (const QJsonValue &id : answer[u"selectedOptionIds"].toArray()) {
        (correct.contains(id.toString()) ? hits : misses) += 1;
    }
    const bool allRight = hits == correct.size() && misses == 0;
    if (type != QLatin1String("MCQ_MULTIPLE")) {
        return {allRight, allRight ? points : 0};
    }
    // The same rule as for matching: 3 points, two correct options and one of them chosen gives
    // floor(1.5) = 1, while adding a wrong choice brings it to 0.
    const int total = std::max<int>(1, static_cast<int>(correct.size()));
    return {allRight, static_cast<int>(std::floor(points * std::max(0, hits - misses) / double(total)))};
}

// Closes an attempt in one of two ways: SUBMITTED without a score if a written essay is waiting,
// otherwise GRADED with score and result. A submission time set by the caller is kept.
void QuizzesModule::grade(Attempt &attempt)
{
    const FakeQuiz *quiz = quizOf(attempt);
    if (!attempt.submittedAt) {
        attempt.submittedAt = now();
    }
    bool awaitsInstructor = false;
    for (const QJsonValue &question : quiz->questions) {
        const QJsonObject answer = attempt.answers.value(question[u"questionId"].toString());
        // A missing or blank essay has nothing to assess, so it doesn't hold the attempt back and
        // simply earns no points.
        if (question[u"type"].toString() == QLatin1String("ESSAY")
            && !answer[u"answerText"].toString().trimmed().isEmpty()) {
            awaitsInstructor = true;
        }
    }
    if (awaitsInstructor) {
        attempt.status = QStringLiteral("SUBMITTED");
        return;
    }
    int total = 0;
    int awarded = 0;
    for (const QJsonValue &question : quiz->questions) {
        // Unanswered questions still add to the total, so leaving them out lowers the score.
        total += question[u"points"].toInt();
        const QString id = question[u"questionId"].toString();
        if (attempt.answers.contains(id)) {
            awarded += judge(question.toObject(), attempt.answers.value(id)).pointsAwarded.value_or(0);
        }
    }
    attempt.status = QStringLiteral("GRADED");
    attempt.gradedAt = attempt.submittedAt;
    // A percentage rounded to the nearest whole number, with halves going up: 3 of 8 points is
    // 37.5 and becomes 38. A quiz worth no points scores 0. The pass mark is compared with this
    // rounded value and is inclusive.
    attempt.score = total == 0 ? 0 : static_cast<int>(std::lround(100.0 * awarded / total));
    attempt.passed = *attempt.score >= quiz->passingScorePercent;
}

// Stands in for the instructor: once the delay after submission has passed, a written essay earns
// full points and the rest is judged as usual. Without a configured delay the attempt stays
// SUBMITTED. The live mark limits this to attempts closed through requests, so ones seeded as
// SUBMITTED keep that status.
void QuizzesModule::applyEssayGrading(Attempt &attempt)
{
    if (attempt.status != QLatin1String("SUBMITTED") || !attempt.live || !essayGradingDelay_ || !attempt.submittedAt
        || now() < attempt.submittedAt->addSecs(essayGradingDelay_->count())) {
        return;
    }
    const FakeQuiz *quiz = quizOf(attempt);
    int total = 0;
    int awarded = 0;
    for (const QJsonValue &question : quiz->questions) {
        total += question[u"points"].toInt();
        const QString id = question[u"questionId"].toString();
        if (!attempt.answers.contains(id)) {
            continue;
        }
        if (question[u"type"].toString() == QLatin1String("ESSAY")) {
            awarded += attempt.answers.value(id)[u"answerText"].toString().trimmed().isEmpty()
                           ? 0
                           : question[u"points"].toInt();
        } else {
            awarded += judge(question.toObject(), attempt.answers.value(id)).pointsAwarded.value_or(0);
        }
    }
    attempt.status = QStringLiteral("GRADED");
    // Computed from the submission rather than read from the clock, so the time is the same
    // however late the first read comes.
    attempt.gradedAt = attempt.submittedAt->addSecs(essayGradingDelay_->count());
    attempt.score = total == 0 ? 0 : static_cast<int>(std::lround(100.0 * awarded / total));
    attempt.passed = *attempt.score >= quiz->passingScorePercent;
}

// ---------------------------------------------------------------------------------------------
// Rendering

QString QuizzesModule::absoluteMedia(const QString &address) const
{
    if (address.startsWith(QLatin1Char('/')) && service_) {
        return service_->apiBaseUrl().toString() + address;
    }
    return address;
}

// Builds the client's view of a question from a copy, so the stored quiz keeps its solution. A
// question is revealed if the whole attempt is graded or if this question was checked. Its own
// answer and flag are added at the end.
QJsonObject QuizzesModule::renderQuestion(const Attempt &attempt, const QJsonObject &question, bool revealAll) const
{
    const QString id = question[u"questionId"].toString();
    const QString type = question[u"type"].toString();
    const bool reveal = revealAll || attempt.checked.contains(id);
    QJsonObject out = question;
    // Removed even from revealed questions, unlike the solution keys below.
    out.remove(QStringLiteral("acceptedAnswers"));
    const auto absolutise = [this](QJsonObject &object) {
        for (const QString &key : kMediaKeys) {
            if (object.value(key).isString()) {
                object.insert(key, absoluteMedia(object.value(key).toString()));
            }
        }
        for (const QString &key : kMediaListKeys) {
            if (object.value(key).isArray()) {
                QJsonArray list;
                for (const QJsonValue &entry : object.value(key).toArray()) {
                    // Entries that aren't text are kept as they are, so the list keeps its length
                    // and order.
                    list.append(entry.isString() ? QJsonValue(absoluteMedia(entry.toString())) : entry);
                }
                object.insert(key, list);
            }
        }
    };
    if (!reveal) {
        for (const QString &key : kQuestionSolutionKeys) {
            out.remove(key);
        }
    }
    QJsonArray options;
    for (const QJsonValue &value : question[u"options"].toArray()) {
        QJsonObject option = value.toObject();
        if (!reveal) {
            for (const QString &key : kOptionSolutionKeys) {
                option.remove(key);
            }
        }
        absolutise(option);
        options.append(option);
    }
    out.insert(QStringLiteral("options"), options);
    absolutise(out);

    if (attempt.answers.contains(id)) {
        const QJsonObject body = attempt.answers.value(id);
        QJsonObject yourAnswer;
        if (isMatchingKind(type)) {
            // Pairs are returned under selectedOptionIds although they arrive as matchedPairs, so
            // this key holds pair objects for matching kinds and plain ids for choice kinds.
            yourAnswer.insert(QStringLiteral("selectedOptionIds"), body[u"matchedPairs"].toArray());
        } else if (isTextKind(type)) {
            yourAnswer.insert(QStringLiteral("selectedOptionIds"), QJsonArray());
            yourAnswer.insert(QStringLiteral("answerText"), body[u"answerText"]);
        } else {
            yourAnswer.insert(QStringLiteral("selectedOptionIds"), body[u"selectedOptionIds"].toArray());
        }
        if (reveal) {
            Verdict verdict = judge(question, body);
            // Judging leaves essays undecided, so for a graded attempt the verdict is filled in
            // here by the same rule as delayed grading: written means full points. A checked essay
            // in an open attempt shows neither correctness nor points.
            if (type == QLatin1String("ESSAY") && attempt.status == QLatin1String("GRADED")) {
                const bool written = !body[u"answerText"].toString().trimmed().isEmpty();
                verdict = {written, written ? question[u"points"].toInt() : 0};
            }
            if (verdict.isCorrect) {
                yourAnswer.insert(QStringLiteral("isCorrect"), *verdict.isCorrect);
            }
            if (verdict.pointsAwarded) {
                yourAnswer.insert(QStringLiteral("pointsAwarded"), *verdict.pointsAwarded);
            }
        }
        out.insert(QStringLiteral("yourAnswer"), yourAnswer);
    } else {
        // Null marks a question that hasn't been answered, as opposed to an answer that was saved
        // blank.
        out.insert(QStringLiteral("yourAnswer"), QJsonValue());
    }
    out.insert(QStringLiteral("flagged"), attempt.flagged.contains(id));
    return out;
}

// The one JSON form of an attempt, used by all handlers. It changes nothing, so callers bring the
// attempt up to date beforehand. Solutions are revealed throughout for GRADED, not for SUBMITTED,
// where only checked questions show theirs.
QJsonObject QuizzesModule::render(const Attempt &attempt) const
{
    const FakeQuiz *quiz = quizOf(attempt);
    const bool graded = attempt.status == QLatin1String("GRADED");
    QJsonArray questions;
    for (const QJsonValue &question : quiz->questions) {
        questions.append(renderQuestion(attempt, question.toObject(), graded));
    }
    return QJsonObject{
        {QStringLiteral("id"), attempt.id},
        {QStringLiteral("quizId"), quiz->quizId},
        {QStringLiteral("title"), quiz->title},
        {QStringLiteral("status"), attempt.status},
        {QStringLiteral("attemptNumber"), attempt.number},
        {QStringLiteral("timeLimitSeconds"), quiz->timeLimitSeconds ? QJsonValue(*quiz->timeLimitSeconds) : QJsonValue()},
        {QStringLiteral("startedAt"), isoUtc(attempt.startedAt)},
        {QStringLiteral("expiresAt"), isoOrNull(attempt.expiresAt)},
        {QStringLiteral("submittedAt"), isoOrNull(attempt.submittedAt)},
        {QStringLiteral("gradedAt"), isoOrNull(attempt.gradedAt)},
        {QStringLiteral("score"), attempt.score ? QJsonValue(*attempt.score) : QJsonValue()},
        {QStringLiteral("passed"), attempt.passed ? QJsonValue(*attempt.passed) : QJsonValue()},
        {QStringLiteral("passingScorePercent"), quiz->passingScorePercent},
        {QStringLiteral("questionsPerPage"), quiz->questionsPerPage},
        {QStringLiteral("allowCheck"), quiz->allowCheck},
        {QStringLiteral("questions"), questions},
    };
}

// ---------------------------------------------------------------------------------------------
// Seeds and controls

QString QuizzesModule::addAttempt(const QString &courseId, const QString &lessonId, Seed seed)
{
    const FakeQuiz *quiz = this->quiz(courseId, lessonId);
    Q_ASSERT(quiz);
    Attempt attempt;
    attempt.id = QStringLiteral("attempt-%1").arg(nextAttempt_++);
    attempt.userId = seed.userId;
    attempt.courseId = courseId;
    attempt.lessonId = lessonId;
    // Counted before the new attempt is appended, so the first one gets number 1.
    attempt.number = attemptCount(seed.userId, courseId, lessonId) + 1;
    attempt.startedAt = seed.startedAt.isValid() ? seed.startedAt : now();
    if (quiz->timeLimitSeconds) {
        attempt.expiresAt = attempt.startedAt.addSecs(*quiz->timeLimitSeconds);
    }
    attempt.answers = seed.answers;
    attempt.flagged = seed.flagged;
    if (seed.status != QLatin1String("IN_PROGRESS")) {
        // Gives closed seeds a fixed submission time ten minutes after their start, which grading
        // then keeps. The resulting status comes from the answers: a seed asking for SUBMITTED
        // without a written essay ends up GRADED.
        attempt.submittedAt = attempt.startedAt.addSecs(600);
        grade(attempt);
        if (seed.status == QLatin1String("GRADED") && attempt.status != QLatin1String("GRADED")) {
            // The delay is shared by the whole module, so it is saved here and put back below;
            // otherwise attempts submitted later in the test would be graded under the temporary
            // value.
            const auto delay = essayGradingDelay_;
            essayGradingDelay_ = std::chrono::seconds(0);
            const QDateTime submitted = *attempt.submittedAt;
            attempt.live = true;
            applyEssayGrading(attempt);
            attempt.live = false;
            attempt.gradedAt = submitted.addSecs(3600);
            essayGradingDelay_ = delay;
        }
    }
    attempts_.append(attempt);
    return attempt.id;
}

// Shows the stored state without closing or grading anything, so an attempt past its deadline can
// still appear as open until a request touches it. It searches across all users and gives an empty
// object for an unknown id.
QJsonObject QuizzesModule::attemptJson(const QString &attemptId) const
{
    for (const Attempt &attempt : attempts_) {
        if (attempt.id == attemptId) {
            return render(attempt);
        }
    }
    return {};
}

int QuizzesModule::attemptCount(const QString &userId, const QString &courseId, const QString &lessonId) const
{
    return static_cast<int>(std::count_if(attempts_.begin(), attempts_.end(), [&](const Attempt &attempt) {
        return attempt.userId == userId && attempt.courseId == courseId && attempt.lessonId == lessonId;
    }));
}

// Moves the deadline relative to the current time, also giving one to an attempt whose quiz has no
// limit. Zero or a negative value makes an open attempt expire at the next request that checks it.
// The status itself isn't touched, and an unknown id does nothing.
void QuizzesModule::setRemaining(const QString &attemptId, std::chrono::milliseconds remaining)
{
    for (Attempt &attempt : attempts_) {
        if (attempt.id == attemptId) {
            attempt.expiresAt = now().addMSecs(remaining.count());
        }
    }
}

QJsonObject QuizzesModule::option(const QString &id, const QString &text, int position, bool isCorrect,
                                  const QString &matchKey, const QString &feedback)
{
    QJsonObject out{{QStringLiteral("id"), id}, {QStringLiteral("text"), text}, {QStringLiteral("position"), position},
                    {QStringLiteral("isCorrect"), isCorrect}};
    // A matching option is judged by its key, so isCorrect is dropped and whatever was passed for
    // it has no effect.
    if (!matchKey.isEmpty()) {
        out.insert(QStringLiteral("matchKey"), matchKey);
        out.remove(QStringLiteral("isCorrect"));
    }
    if (!feedback.isEmpty()) {
        out.insert(QStringLiteral("feedback"), feedback);
    }
    return out;
}

// Sets only the common keys. Extras such as accepted answers or an explanation are inserted by the
// caller afterwards, as the sample quiz does.
QJsonObject QuizzesModule::question(const QString &id, const QString &type, const QString &text, int points,
                                    const QJsonArray &options)
{
    return QJsonObject{
        {QStringLiteral("quizQuestionId"), QStringLiteral("qq-") + id},
        {QStringLiteral("questionId"), id},
        {QStringLiteral("type"), type},
        {QStringLiteral("text"), text},
        {QStringLiteral("points"), points},
        {QStringLiteral("options"), options},
    };
}

FakeQuiz QuizzesModule::sampleQuiz(const QString &courseId, const QString &lessonId)
{
    FakeQuiz quiz;
    quiz.courseId = courseId;
    quiz.lessonId = lessonId;
    quiz.title = QStringLiteral("Sample quiz");
    quiz.maxAttempts = 3;
    quiz.questionsPerPage = 1;
    // The options are listed with position 2 before position 1, so array order and position
    // disagree here, and rendering passes them on in this order.
    QJsonObject single = question(QStringLiteral("q-single"), QStringLiteral("MCQ_SINGLE"),
                                  QStringLiteral("<p>Which statement is true?</p>"), 2,
                                  QJsonArray{option(QStringLiteral("o-b"), QStringLiteral("Second"), 2),
                                             option(QStringLiteral("o-a"), QStringLiteral("First"), 1, true)});
    single.insert(QStringLiteral("explanation"), QStringLiteral("<p>The first one is true.</p>"));
    QJsonObject text = question(QStringLiteral("q-short"), QStringLiteral("SHORT_ANSWER"),
                                QStringLiteral("<p>Name the capital of France.</p>"), 1, QJsonArray{});
    text.insert(QStringLiteral("acceptedAnswers"), QJsonArray{QStringLiteral("Paris")});
    // Paris and France share k1, Rome and Italy share k2. The false passed for each option is
    // discarded because a key is given.
    const QJsonObject matching = question(
        QStringLiteral("q-match"), QStringLiteral("MATCHING"), QStringLiteral("<p>Pair each city with its country.</p>"),
        2,
        QJsonArray{option(QStringLiteral("m-paris"), QStringLiteral("Paris"), 1, false, QStringLiteral("k1")),
                   option(QStringLiteral("m-rome"), QStringLiteral("Rome"), 2, false, QStringLiteral("k2")),
                   option(QStringLiteral("m-france"), QStringLiteral("France"), 3, false, QStringLiteral("k1")),
                   option(QStringLiteral("m-italy"), QStringLiteral("Italy"), 4, false, QStringLiteral("k2"))});
    const QJsonObject essay = question(QStringLiteral("q-essay"), QStringLiteral("ESSAY"),
                                       QStringLiteral("<p>Explain your reasoning.</p>"), 3, QJsonArray{});
    quiz.questions = QJsonArray{single, text, matching, essay};
    return quiz;
}

} // namespace vardek::test
