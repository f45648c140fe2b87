// The demo quizzes of the fake provider service (see QuizzesModule::seedDemoData).

#include "support/quizzes_module.h"

#include "core/async/clock.h"
#include "support/course_content_module.h"
#include "support/demo_media.h"

namespace vardek::test {

namespace {

// Owner of both seeded attempts. It has to match a user id known to the service, because
// seedDemoData looks it up there and adds no attempts when the lookup finds nobody.
const QString kStudent = QStringLiteral("user-student-1");

// Works on its own copy of the question and returns it, so the caller must use the result; the
// object passed in stays as it was. Texts already stored under the same keys are replaced. It can
// wrap a fresh M::question or one that was extended first, as ht-q04 is.
QJsonObject withFeedback(QJsonObject question, const QString &explanation, const QString &correct,
                         const QString &incorrect, const QString &partial = {})
{
    question.insert(QStringLiteral("explanation"), explanation);
    question.insert(QStringLiteral("correctFeedback"), correct);
    question.insert(QStringLiteral("incorrectFeedback"), incorrect);
    // Without a partial text the key is not written at all, so a reader sees a missing
    // "partialFeedback" rather than an empty one. In this data only ms-q02, ms-q06 and ht-q03 pass
    // one.
    if (!partial.isEmpty()) {
        question.insert(QStringLiteral("partialFeedback"), partial);
    }
    return question;
}

// Serves questions and options alike, since both keep their picture under the same "mediaUrl" key.
// Like withFeedback it changes and returns a copy, so the two can be nested in either order.
QJsonObject withPhoto(QJsonObject object, const QString &picture)
{
    object.insert(QStringLiteral("mediaUrl"), demoMediaPath(picture));
    return object;
}

// Twelve questions of every kind about medication safety.
QJsonArray timedQuestions()
{
    using M = QuizzesModule;
    // The order of the append calls is the order of the quiz. The timed quiz shows five questions
    // per page, so these twelve fall on pages of 5, 5 and 2; adding or removing one shifts the
    // later pages.
    QJsonArray questions;

    // The outer withPhoto puts the picture on the question itself, not on an option. The options
    // are listed c, a, b, d with the positions 3, 1, 2, 4, so array order and position order
    // differ: sorted by position they read a, b, c, d. The right option also carries a feedback
    // text of its own, which follows the match key; the {} skips that key.
    questions.append(withPhoto(
        withFeedback(M::question(QStringLiteral("ms-q01"), QStringLiteral("MCQ_SINGLE"),
                                 QStringLiteral("<p>A patient's chart shows two prescriptions for the same drug from "
                                                "different wards. What do you do <strong>first</strong>?</p>"),
                                 2,
                                 QJsonArray{M::option(QStringLiteral("ms-q01-c"), QStringLiteral("Give the higher dose"), 3),
                                            M::option(QStringLiteral("ms-q01-a"),
                                                      QStringLiteral("Pause and check with the prescriber"), 1, true,
                                                      {}, QStringLiteral("<p>Right: a duplicate is resolved before any dose.</p>")),
                                            M::option(QStringLiteral("ms-q01-b"), QStringLiteral("Give both as written"), 2),
                                            M::option(QStringLiteral("ms-q01-d"), QStringLiteral("Skip the dose"), 4)}),
                     QStringLiteral("<p>Duplicate orders are a classic source of double dosing. Resolve them with "
                                    "the prescriber before giving anything.</p>"),
                     QStringLiteral("<p>Well spotted.</p>"),
                     QStringLiteral("<p>Review the section on duplicate orders.</p>")),
        QStringLiteral("ward-chart")));

    // Three of the four options are right, which the feedback "All three" depends on: keep the
    // flags and that text in step. A partial text is given because a choice such as only "Right
    // patient" is neither fully right nor fully wrong. Here it is the wrong option that has its
    // own feedback.
    questions.append(withFeedback(
        M::question(QStringLiteral("ms-q02"), QStringLiteral("MCQ_MULTIPLE"),
                    QStringLiteral("<p>Which of these are among the <em>rights</em> of medication administration?</p>"), 3,
                    QJsonArray{M::option(QStringLiteral("ms-q02-a"), QStringLiteral("Right patient"), 1, true),
                               M::option(QStringLiteral("ms-q02-b"), QStringLiteral("Right dose"), 2, true),
                               M::option(QStringLiteral("ms-q02-c"), QStringLiteral("Right colour of tablet"), 3, false,
                                         {}, QStringLiteral("<p>Colour changes between brands.</p>")),
                               M::option(QStringLiteral("ms-q02-d"), QStringLiteral("Right time"), 4, true)}),
        QStringLiteral("<p>Patient, drug, dose, route and time are checked every time.</p>"),
        QStringLiteral("<p>All three, and nothing else.</p>"), QStringLiteral("<p>Not quite.</p>"),
        QStringLiteral("<p>Some of your choices were right.</p>")));

    // A true/false question is stored as two ordinary options, and the answer is whichever is
    // flagged as correct; here it is "True", in ms-q11 it is "False". There is no separate boolean
    // to keep in line.
    questions.append(withFeedback(
        M::question(QStringLiteral("ms-q03"), QStringLiteral("TRUE_FALSE"),
                    QStringLiteral("<p>A verbal order may be given during an emergency and written up "
                                   "afterwards.</p>"),
                    1,
                    QJsonArray{M::option(QStringLiteral("ms-q03-t"), QStringLiteral("True"), 1, true),
                               M::option(QStringLiteral("ms-q03-f"), QStringLiteral("False"), 2)}),
        QStringLiteral("<p>Emergencies allow verbal orders; they are documented as soon as possible.</p>"),
        QStringLiteral("<p>Correct.</p>"), QStringLiteral("<p>Emergencies are the exception.</p>")));

    // Built like a true/false question, with the flag on one of two options. It does not pass
    // through withFeedback, so this function adds no explanation or result texts to it.
    questions.append(M::question(QStringLiteral("ms-q04"), QStringLiteral("YES_NO"),
                                 QStringLiteral("<p>Should a second person check a high-alert infusion?</p>"), 1,
                                 QJsonArray{M::option(QStringLiteral("ms-q04-y"), QStringLiteral("Yes"), 1, true),
                                            M::option(QStringLiteral("ms-q04-n"), QStringLiteral("No"), 2)}));

    // A short answer has no options, so its solutions go in under a key of their own. The object
    // is held in a local variable because that key is inserted after M::question has built the
    // rest.
    QJsonObject shortAnswer = withFeedback(
        M::question(QStringLiteral("ms-q05"), QStringLiteral("SHORT_ANSWER"),
                    QStringLiteral("<p>What is the common abbreviation for <em>twice a day</em> on a chart?</p>"), 1,
                    QJsonArray{}),
        QStringLiteral("<p>\"BD\" (or \"BID\") means twice a day.</p>"), QStringLiteral("<p>Yes.</p>"),
        QStringLiteral("<p>The answer is BD.</p>"));
    // Has to come before the append: the array stores its own copy of the object, and a later
    // insert into shortAnswer would not reach it.
    shortAnswer.insert(QStringLiteral("acceptedAnswers"), QJsonArray{QStringLiteral("BD"), QStringLiteral("BID")});
    questions.append(shortAnswer);

    // Options sent out of their pairs' order; the chips keep the order sent.
    questions.append(withFeedback(
        M::question(QStringLiteral("ms-q06"), QStringLiteral("MATCHING"),
                    QStringLiteral("<p>Pair each drug class with a typical risk.</p>"), 3,
                    QJsonArray{M::option(QStringLiteral("ms-q06-a1"), QStringLiteral("Anticoagulants"), 1, false, QStringLiteral("k-bleed")),
                               M::option(QStringLiteral("ms-q06-b2"), QStringLiteral("Low blood sugar"), 4, false, QStringLiteral("k-sugar")),
                               M::option(QStringLiteral("ms-q06-c1"), QStringLiteral("Opioids"), 3, false, QStringLiteral("k-breath")),
                               M::option(QStringLiteral("ms-q06-a2"), QStringLiteral("Bleeding"), 2, false, QStringLiteral("k-bleed")),
                               M::option(QStringLiteral("ms-q06-b1"), QStringLiteral("Insulin"), 5, false, QStringLiteral("k-sugar")),
                               M::option(QStringLiteral("ms-q06-c2"), QStringLiteral("Slow breathing"), 6, false, QStringLiteral("k-breath"))}),
        QStringLiteral("<p>These three classes cause most serious harm on wards.</p>"),
        QStringLiteral("<p>All pairs right.</p>"), QStringLiteral("<p>Some pairs are mixed up.</p>"),
        QStringLiteral("<p>Part of your pairs were right.</p>")));

    // Two options form a pair when they share a match key: "By mouth" and "PO" both have k-po,
    // "IV" and "Into a vein" both have k-iv. No option is flagged as correct, because the solution
    // lies in the keys alone. The list runs a1, b2, a2, b1, so neighbours are never partners, and
    // in the second pair the abbreviation comes before its meaning.
    questions.append(M::question(
        QStringLiteral("ms-q07"), QStringLiteral("DRAG_DROP_MATCHING"),
        QStringLiteral("<p>Match each route with its abbreviation.</p>"), 2,
        QJsonArray{M::option(QStringLiteral("ms-q07-a1"), QStringLiteral("By mouth"), 1, false, QStringLiteral("k-po")),
                   M::option(QStringLiteral("ms-q07-b2"), QStringLiteral("IV"), 2, false, QStringLiteral("k-iv")),
                   M::option(QStringLiteral("ms-q07-a2"), QStringLiteral("PO"), 3, false, QStringLiteral("k-po")),
                   M::option(QStringLiteral("ms-q07-b1"), QStringLiteral("Into a vein"), 4, false, QStringLiteral("k-iv"))}));

    // Carries neither options nor accepted answers, so the record holds nothing an answer could be
    // compared with. Its points depend on the essay grading that seedDemoData sets a delay for.
    questions.append(withFeedback(
        M::question(QStringLiteral("ms-q08"), QStringLiteral("ESSAY"),
                    QStringLiteral("<p>Describe how you would report a near miss on your ward, and why reporting "
                                   "matters even when nobody was harmed.</p>"),
                    4, QJsonArray{}),
        QStringLiteral("<p>Good answers mention the reporting system, a factual account and learning.</p>"),
        QStringLiteral("<p>Thank you for a thorough answer.</p>"), QStringLiteral("<p>See the reporting guide.</p>")));

    // The first two options have no text, only a picture, while the third has both. Code that
    // shows or names an option by its text alone would leave the first two blank, the right answer
    // among them.
    questions.append(withFeedback(
        M::question(QStringLiteral("ms-q09"), QStringLiteral("MCQ_SINGLE"),
                    QStringLiteral("<p>Which storage area is right for a vaccine that must stay cold?</p>"), 1,
                    QJsonArray{withPhoto(M::option(QStringLiteral("ms-q09-a"), QString(), 1, true), QStringLiteral("fridge")),
                               withPhoto(M::option(QStringLiteral("ms-q09-b"), QString(), 2), QStringLiteral("shelf")),
                               withPhoto(M::option(QStringLiteral("ms-q09-c"), QStringLiteral("The trolley drawer"), 3),
                                         QStringLiteral("trolley"))}),
        QStringLiteral("<p>Cold-chain items go to the monitored fridge at once.</p>"), QStringLiteral("<p>Yes.</p>"),
        QStringLiteral("<p>Vaccines need the fridge.</p>")));

    // Two of three options are right, but unlike ms-q02 there is no feedback of any kind, so a
    // half-right answer has no text to show from here.
    questions.append(M::question(
        QStringLiteral("ms-q10"), QStringLiteral("MCQ_MULTIPLE"),
        QStringLiteral("<p>Which details belong on an incident report?</p>"), 2,
        QJsonArray{M::option(QStringLiteral("ms-q10-a"), QStringLiteral("What happened, in order"), 1, true),
                   M::option(QStringLiteral("ms-q10-b"), QStringLiteral("Who is to blame"), 2),
                   M::option(QStringLiteral("ms-q10-c"), QStringLiteral("What was done next"), 3, true)}));

    // The counterpart of ms-q03: the flag is on the second option, so the right answer is not
    // simply the first one listed.
    questions.append(M::question(QStringLiteral("ms-q11"), QStringLiteral("TRUE_FALSE"),
                                 QStringLiteral("<p>Crushing a slow-release tablet is safe if the patient cannot "
                                                "swallow.</p>"),
                                 1,
                                 QJsonArray{M::option(QStringLiteral("ms-q11-t"), QStringLiteral("True"), 1),
                                            M::option(QStringLiteral("ms-q11-f"), QStringLiteral("False"), 2, true)}));

    // Kept in a local variable for the same reason as ms-q05: the accepted answers are added after
    // the question is built.
    QJsonObject last = M::question(QStringLiteral("ms-q12"), QStringLiteral("SHORT_ANSWER"),
                                   QStringLiteral("<p>Which organ clears most drugs from the blood?</p>"), 1, QJsonArray{});
    // Any one of the three entries is a full solution. Singular and plural are listed as separate
    // entries.
    last.insert(QStringLiteral("acceptedAnswers"), QJsonArray{QStringLiteral("kidney"), QStringLiteral("kidneys"),
                                                              QStringLiteral("liver")});
    // withPhoto returns a changed copy, so the picture is in the appended question but not in the
    // variable. A question can thus have a picture without having feedback.
    questions.append(withPhoto(last, QStringLiteral("organs")));
    return questions;
}

// Six questions, one per page, with checks.
QJsonArray untimedQuestions()
{
    using M = QuizzesModule;
    // With one question per page these make six pages. The ids start with "ht-" where the timed
    // quiz uses "ms-", so the questions and options of the two quizzes cannot collide.
    QJsonArray questions;
    // A right and a wrong option both have their own feedback and the third has none, so a reader
    // must cope with options of both sorts within one question.
    questions.append(withFeedback(
        M::question(QStringLiteral("ht-q01"), QStringLiteral("MCQ_SINGLE"),
                    QStringLiteral("<p>What helps a hybrid meeting most?</p>"), 1,
                    QJsonArray{M::option(QStringLiteral("ht-q01-a"), QStringLiteral("Everyone joins on their own screen"), 1, true,
                                         {}, QStringLiteral("<p>Equal footing for remote and office colleagues.</p>")),
                               M::option(QStringLiteral("ht-q01-b"), QStringLiteral("The room talks first"), 2, false,
                                         {}, QStringLiteral("<p>Remote colleagues lose the thread.</p>")),
                               M::option(QStringLiteral("ht-q01-c"), QStringLiteral("Cameras off"), 3)}),
        QStringLiteral("<p>Same channel, same chance to speak.</p>"), QStringLiteral("<p>Exactly.</p>"),
        QStringLiteral("<p>Think about who is heard.</p>")));
    // No feedback texts are added here although this quiz allows checks, so checking this question
    // has only the flagged option to report.
    questions.append(M::question(QStringLiteral("ht-q02"), QStringLiteral("YES_NO"),
                                 QStringLiteral("<p>Should core hours be agreed with the whole team?</p>"), 1,
                                 QJsonArray{M::option(QStringLiteral("ht-q02-y"), QStringLiteral("Yes"), 1, true),
                                            M::option(QStringLiteral("ht-q02-n"), QStringLiteral("No"), 2)}));
    // Two of the three options are right. Picking just "Written decisions" is the half-right case
    // that the partial text "Half way there" is meant for.
    questions.append(withFeedback(
        M::question(QStringLiteral("ht-q03"), QStringLiteral("MCQ_MULTIPLE"),
                    QStringLiteral("<p>Which habits build trust in a distributed team?</p>"), 2,
                    QJsonArray{M::option(QStringLiteral("ht-q03-a"), QStringLiteral("Written decisions"), 1, true),
                               M::option(QStringLiteral("ht-q03-b"), QStringLiteral("Regular one-to-ones"), 2, true),
                               M::option(QStringLiteral("ht-q03-c"), QStringLiteral("Tracking online status"), 3)}),
        QStringLiteral("<p>Trust grows from clarity and attention, not surveillance.</p>"),
        QStringLiteral("<p>Both right.</p>"), QStringLiteral("<p>Status tracking erodes trust.</p>"),
        QStringLiteral("<p>Half way there.</p>")));
    // The accepted answers must be in the object before withFeedback is called below, because that
    // call copies it and the copy is what enters the array.
    QJsonObject term = M::question(QStringLiteral("ht-q04"), QStringLiteral("SHORT_ANSWER"),
                                   QStringLiteral("<p>Name the meeting where a team looks back on a period of "
                                                  "work.</p>"),
                                   1, QJsonArray{});
    term.insert(QStringLiteral("acceptedAnswers"), QJsonArray{QStringLiteral("retrospective"), QStringLiteral("retro")});
    questions.append(withFeedback(term, QStringLiteral("<p>A retrospective.</p>"), QStringLiteral("<p>Yes.</p>"),
                                  QStringLiteral("<p>It is called a retrospective.</p>")));
    // The partners stand next to each other here, 1 with 2 and 3 with 4, in contrast to the mixed
    // order of the timed quiz's matching questions. The pairing still comes from the shared keys
    // k-plan and k-talk, not from the order.
    questions.append(M::question(
        QStringLiteral("ht-q05"), QStringLiteral("MATCHING"), QStringLiteral("<p>Pair each tool with its use.</p>"), 2,
        QJsonArray{M::option(QStringLiteral("ht-q05-a1"), QStringLiteral("Shared board"), 1, false, QStringLiteral("k-plan")),
                   M::option(QStringLiteral("ht-q05-a2"), QStringLiteral("Planning work"), 2, false, QStringLiteral("k-plan")),
                   M::option(QStringLiteral("ht-q05-b1"), QStringLiteral("Team chat"), 3, false, QStringLiteral("k-talk")),
                   M::option(QStringLiteral("ht-q05-b2"), QStringLiteral("Quick questions"), 4, false, QStringLiteral("k-talk"))}));
    // The flag is on "False", the second option, and the question has no explanation to go with
    // it.
    questions.append(M::question(QStringLiteral("ht-q06"), QStringLiteral("TRUE_FALSE"),
                                 QStringLiteral("<p>Time zones matter only for global teams.</p>"), 1,
                                 QJsonArray{M::option(QStringLiteral("ht-q06-t"), QStringLiteral("True"), 1),
                                            M::option(QStringLiteral("ht-q06-f"), QStringLiteral("False"), 2, true)}));
    return questions;
}

} // namespace

// Runs in four steps whose order matters: module-wide settings, the three quizzes, the copying of
// quiz settings into the course lessons, then the student's attempts. The copying walks the stored
// quizzes, so a quiz added after it would leave its lesson without settings, and the attempts name
// a quiz by course and lesson, so that quiz has to exist first.
void QuizzesModule::seedDemoData(FakeProviderService &service)
{
    // Set on the module, not on a quiz, so it is not tied to the timed quiz that follows. A
    // submitted essay answer stays without points for half a minute.
    setEssayGradingDelay(std::chrono::seconds(30));
    // Answers on their way when the time runs out still count.
    setLateSaveGrace(std::chrono::seconds(5));
    // The outlines' other quiz lessons start the sample quiz.
    setServeEveryQuizLesson(true);

    FakeQuiz timed;
    timed.courseId = QStringLiteral("course-001");
    timed.lessonId = QStringLiteral("lesson-001-03");
    timed.title = QStringLiteral("Medication safety: module 1 check");
    // Three minutes for twelve questions, or 15 seconds per question on average.
    timed.timeLimitSeconds = 180;
    timed.passingScorePercent = 70;
    timed.maxAttempts = 3;
    timed.questionsPerPage = 5;
    timed.allowCheck = false;
    timed.questions = timedQuestions();
    addQuiz(timed);

    // No time limit is assigned, so the default of FakeQuiz stands. Setting timeLimitSeconds here
    // would turn this into a second timed quiz.
    FakeQuiz untimed;
    untimed.courseId = QStringLiteral("course-002");
    untimed.lessonId = QStringLiteral("lesson-002-06");
    untimed.title = QStringLiteral("Leading hybrid teams: module 2 quiz");
    untimed.passingScorePercent = 60;
    untimed.maxAttempts = 5;
    untimed.questionsPerPage = 1;
    untimed.allowCheck = true;
    untimed.questions = untimedQuestions();
    addQuiz(untimed);

    // Starts from the sample quiz and replaces only the title and two limits. Its questions stay
    // those of sampleQuiz, and the attempts seeded below refer to them by id (q-single, q-short,
    // q-match, q-essay), so a change of ids there has to be repeated here.
    FakeQuiz usedUp = sampleQuiz(QStringLiteral("course-001"), QStringLiteral("lesson-001-02"));
    usedUp.title = QStringLiteral("Medication safety: module 1 quiz");
    // Equals the number of attempts seeded below, which leaves the student none to start. Raising
    // it to 3, or dropping one of the two attempts, would make the quiz available again.
    usedUp.maxAttempts = 2;
    usedUp.passingScorePercent = 60;
    addQuiz(usedUp);

    // The lessons carry the quizzes' settings, so the player's intro tells what the attempt does.
    if (CourseContentModule *content = service.module<CourseContentModule>()) {
        // Covers whatever the module holds at this point, including quizzes added before
        // seedDemoData was called, not just the three above.
        for (const FakeQuiz &quiz : quizzes_) {
            // A quiz whose lesson the course module does not have is passed over here; the quiz
            // itself stays in place.
            if (auto lesson = content->lesson(quiz.lessonId)) {
                // Held in a named object because constBegin and constEnd must come from the same
                // one; calling lessonContent() for each would compare iterators of two different
                // objects.
                const QJsonObject settings = quiz.lessonContent();
                for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
                    // Merges key by key: a setting replaces a lesson value of the same name, and
                    // whatever else the lesson's content holds survives. Assigning the whole
                    // object would lose the rest.
                    lesson->content.insert(it.key(), it.value());
                }
                // Inserted after the loop, so the quiz's own flag wins even if the settings
                // contain a key of that name.
                lesson->content.insert(QStringLiteral("allowCheck"), quiz.allowCheck);
                content->addLesson(*lesson);
            }
        }
    }

    // Ends only the seeding of attempts. The quizzes and the lesson settings are already in place,
    // so a service without this user still has all three quizzes, and the one limited to two
    // attempts is then unused.
    if (!service.user(kStudent)) {
        return;
    }
    // Taken from the service's clock, not the system's, so the ages hold when a test runs on a
    // clock of its own. It is read once, which keeps the two attempts exactly seven days apart.
    const QDateTime now = service.clock().nowUtc();
    // The answer to a matching question is a list of option id pairs, here Paris with France and
    // Rome with Italy. Only the first attempt uses it.
    const QJsonObject pairs{{QStringLiteral("matchedPairs"),
                             QJsonArray{QJsonObject{{QStringLiteral("firstOptionId"), QStringLiteral("m-paris")},
                                                    {QStringLiteral("secondOptionId"), QStringLiteral("m-france")}},
                                        QJsonObject{{QStringLiteral("firstOptionId"), QStringLiteral("m-rome")},
                                                    {QStringLiteral("secondOptionId"), QStringLiteral("m-italy")}}}}};
    // The older, finished attempt answers all four questions named here and shows the three answer
    // shapes: selectedOptionIds is an array even for a single choice, answerText serves short
    // answers and essays, and matchedPairs serves matching. The short answer is "Lyon" where the
    // later attempt has "Paris", so the two differ in more than their status.
    addAttempt(usedUp.courseId, usedUp.lessonId,
               Seed{.userId = kStudent,
                    .status = QStringLiteral("GRADED"),
                    .startedAt = now.addDays(-9),
                    .answers = {{QStringLiteral("q-single"), QJsonObject{{QStringLiteral("selectedOptionIds"), QJsonArray{QStringLiteral("o-a")}}}},
                                {QStringLiteral("q-short"), QJsonObject{{QStringLiteral("answerText"), QStringLiteral("Lyon")}}},
                                {QStringLiteral("q-match"), pairs},
                                {QStringLiteral("q-essay"), QJsonObject{{QStringLiteral("answerText"), QStringLiteral("I checked the chart twice.")}}}},
                    .flagged = {}});
    // The newer attempt is handed in but not graded. It has no entry for q-match: an unanswered
    // question is simply absent from the answers, not stored with an empty value.
    addAttempt(usedUp.courseId, usedUp.lessonId,
               Seed{.userId = kStudent,
                    .status = QStringLiteral("SUBMITTED"),
                    .startedAt = now.addDays(-2),
                    .answers = {{QStringLiteral("q-single"), QJsonObject{{QStringLiteral("selectedOptionIds"), QJsonArray{QStringLiteral("o-a")}}}},
                                {QStringLiteral("q-short"), QJsonObject{{QStringLiteral("answerText"), QStringLiteral("Paris")}}},
                                {QStringLiteral("q-essay"), QJsonObject{{QStringLiteral("answerText"), QStringLiteral("Second opinions catch errors.")}}}},
                    .flagged = {}});
    // Demo essays are graded on the first read after the delay; these two stay as seeded.
}

} // namespace vardek::test
