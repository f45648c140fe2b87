// The pictures of the quiz attempt page, which covers the window over the quiz intro: an attempt
// (side panel when wide, strip when narrow), a matching question, the time-up banner and a result
// with its review, signed in as the demo student against the demo service. (The intro and the
// assignment pane are pictured in the lesson player, with the other scenes.)

#include "quiz_scenes.h"
#include "scene_session.h"

#include "app/app_image_cache.h"
#include "core/device/device_providers.h"
#include "core/widgets/buttons/app_button.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/quizzes/application/quiz_providers.h"
#include "features/quizzes/presentation/quiz_answer_inputs.h"
#include "features/quizzes/presentation/quiz_attempt_screen.h"
#include "features/quizzes/presentation/quiz_intro_screen.h"
#include "features/quizzes/presentation/quiz_page_route.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "support/await.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"
#include "support/quizzes_module.h"

#include <QDeadlineTimer>
#include <QTextStream>
#include <QVBoxLayout>

#include <functional>

using namespace std::chrono_literals;

namespace vardek::screenshots {

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The order counts: Page opens at the first size, the wide one, and save() goes through the list
// in turn, so it leaves the window at the last, 700 × 900.
const QList<QSize> kSizes{QSize(1280, 800), QSize(700, 900)};

// Runs the event loop between checks, so replies and timers that `done` depends on can arrive. The
// condition is asked first, so one that already holds returns true at once, and the limit is
// looked at only between rounds. A false answer means the time ran out; the caller decides whether
// that matters.
template <typename F>
bool waitFor(F done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// One name gives one file per size, such as "quiz-attempt-1280x800.png" and
// "quiz-attempt-700x900.png". A failed write does not stop the next size, and the answer is false
// if either failed, so callers count one failure per name.
bool save(QWidget &window, const QDir &out, const QString &name)
{
    bool saved = true;
    for (const QSize &size : kSizes) {
        window.resize(size);
        // Layout, image loading and motion go on in the event loop after a resize; grabbing
        // straight away would picture a half-settled page.
        test::processEventsFor(1500ms);
        const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        // grab() draws the window with its child widgets, so the attempt page is in the picture
        // because its route is a child of this window.
        if (!window.grab().save(file)) {
            err() << "app-screenshots: cannot write " << file << '\n';
            saved = false;
        }
    }
    return saved;
}

// Copies the quiz's settings out of the fake service's own record. Both ids must name a quiz that
// the module holds, because the record is read without a further check.
quizzes::QuizIntroScreen::Params introParams(test::QuizzesModule &module, const QString &courseId, const QString &lessonId)
{
    const test::FakeQuiz *quiz = module.quiz(courseId, lessonId);
    quizzes::QuizIntroScreen::Params params;
    params.courseId = courseId;
    params.lessonId = lessonId;
    params.title = quiz->title;
    params.timeLimitSeconds = quiz->timeLimitSeconds;
    params.passingScorePercent = quiz->passingScorePercent;
    params.maxAttempts = quiz->maxAttempts;
    // Only a number counts as a page size; another kind of value, such as null, gives one question
    // per page.
    params.questionsPerPage = quiz->questionsPerPage.isDouble() ? quiz->questionsPerPage.toInt() : 1;
    return params;
}

// A plain page holding one pane, as the lesson player will hold it.
struct Page {
    Page()
    {
        window.setObjectName(QStringLiteral("lesson-pane-host"));
        window.setAutoFillBackground(true);
        // The layout installs itself on the window, which then owns it, so the pointer need not be
        // kept.
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(kSizes.first());
        window.show();
    }
    // Adding the pane to the layout makes it a child of the window, so it is destroyed with the
    // Page and no scene deletes it.
    void hold(QWidget *pane) { window.layout()->addWidget(pane); }
    QWidget window;
};

// Waits for the attempt page that an intro opens over its window. The answer is what the last look
// found: null when there was no route, or when its page was of another type.
quizzes::QuizAttemptScreen *openedAttempt(QWidget &window)
{
    quizzes::QuizAttemptScreen *screen = nullptr;
    waitFor(
        [&] {
            auto *route = window.findChild<quizzes::QuizPageRoute *>();
            screen = route ? qobject_cast<quizzes::QuizAttemptScreen *>(route->page()) : nullptr;
            // An attempt being answered has question pages and a finished one has a result view,
            // so this wait serves both starting a quiz and reviewing one.
            return screen && (!screen->questionPages().isEmpty() || screen->resultView());
        },
        10s);
    return screen;
}

} // namespace

// Four scenes run in turn over one container and one service, each in a Page that is gone before
// the next begins. What a scene changes on the service stays there for later ones; the first and
// third both use lesson-001-03. A failed sign-in counts as one failure and no scene is tried.
int shootQuizScenes(test::FakeProviderService &service, const QString &appData, const QDir &out)
{
    auto container = sceneContainer(service, appData);
    if (!signInForScene(*container, QStringLiteral("student@halvora.example"), QStringLiteral("Student#2026"))) {
        return 1;
    }
    auto &quizModule = *service.module<test::QuizzesModule>();
    // The pictures load as in the app: through the app's image cache, installed as the root view
    // installs it.
    const auto images = app::useAppImageCache(*container);
    int failures = 0;

    // The timed quiz, started from its intro, with two answers and a flag.
    {
        Page page;
        auto *intro = new quizzes::QuizIntroScreen(*container, introParams(quizModule, "course-001", "lesson-001-03"));
        page.hold(intro);
        waitFor([intro] { return intro->startButton() != nullptr; }, 10s);
        intro->startOrResume();
        if (auto *screen = openedAttempt(page.window)) {
            // The indexes need at least two questions on show, both with choice cards; the flag
            // goes by question id instead.
            screen->questionPages().at(0)->choiceInput()->cards().at(0)->tap();
            screen->questionPages().at(1)->choiceInput()->cards().at(1)->tap();
            screen->toggleFlag(QStringLiteral("ms-q03"));
            failures += save(page.window, out, QStringLiteral("quiz-attempt")) ? 0 : 1;
            screen->handleBack();
            // The route must be gone from the window before the Page is destroyed, so closing
            // finishes while its widgets still exist.
            waitFor([&] { return !page.window.findChild<quizzes::QuizPageRoute *>(); }, 10s);
        } else {
            err() << "app-screenshots: the timed quiz did not open\n";
            ++failures;
        }
    }

    // The untimed quiz's matching question with one pair made and one item waiting.
    {
        Page page;
        auto *intro = new quizzes::QuizIntroScreen(*container, introParams(quizModule, "course-002", "lesson-002-06"));
        page.hold(intro);
        waitFor([intro] { return intro->startButton() != nullptr; }, 10s);
        intro->startOrResume();
        if (auto *screen = openedAttempt(page.window)) {
            screen->jumpToQuestion(4);
            // The page list is asked for afresh in each round, since the jump can replace it, and
            // matchingInput() is null until the matching question is the first one shown.
            waitFor([screen] { return !screen->questionPages().isEmpty() && screen->questionPages().at(0)->matchingInput(); },
                    10s);
            // The list is taken once, so the three indexes mean the chips as they stood before the
            // first tap.
            const auto chips = screen->questionPages().at(0)->matchingInput()->chips();
            chips.at(0)->tap();
            chips.at(1)->tap();
            chips.at(2)->tap();
            failures += save(page.window, out, QStringLiteral("quiz-matching")) ? 0 : 1;
            screen->handleBack();
            waitFor([&] { return !page.window.findChild<quizzes::QuizPageRoute *>(); }, 10s);
        } else {
            err() << "app-screenshots: the untimed quiz did not open\n";
            ++failures;
        }
    }

    // The timed quiz when its time runs out: the reload is held, so the banner stays.
    {
        Page page;
        auto *intro = new quizzes::QuizIntroScreen(*container, introParams(quizModule, "course-001", "lesson-001-03"));
        page.hold(intro);
        waitFor([intro] { return intro->startButton() != nullptr; }, 10s);
        // The attempt is begun through the repository rather than the intro because its id is
        // needed to shorten its time before the page opens.
        const QString attemptId =
            test::await(container->read(quizzes::quizRepositoryProvider)->startAttempt("course-001", "lesson-001-03")).id;
        quizModule.setRemaining(attemptId, 2s);
        // Set before the page opens, so the hold is in place when the two seconds end. Saving both
        // sizes takes at least three seconds, and the banner has to last that long.
        quizModule.scriptForever(test::QuizzesModule::Route::get, test::FakeResponse::hang());
        intro->startOrResume();
        if (auto *screen = openedAttempt(page.window)) {
            waitFor([screen] { return screen->expiryBanner() && screen->expiryBanner()->isVisibleTo(screen); }, 10s);
            failures += save(page.window, out, QStringLiteral("quiz-time-up")) ? 0 : 1;
        } else {
            err() << "app-screenshots: the expiring quiz did not open\n";
            ++failures;
        }
        // The script lives in the service, not in this Page, so it would outlast the scene. It is
        // cleared before the connections are closed, so a request sent again after the cut gets a
        // normal answer instead of hanging.
        service.clearScripts();
        service.server().closeAllConnections();
    }

    // The graded attempt of the first quiz, opened for review.
    {
        Page page;
        auto *intro = new quizzes::QuizIntroScreen(*container, introParams(quizModule, "course-001", "lesson-001-02"));
        page.hold(intro);
        waitFor([intro] { return !intro->attemptTiles().isEmpty(); }, 10s);
        const QList<quizzes::QuizAttempt> history =
            test::await(container->read(quizzes::quizRepositoryProvider)->listOwnAttempts("course-001", "lesson-001-02"));
        // The first graded attempt in the listing is opened. If there is none, review() is not
        // called, the wait below runs its full ten seconds and the scene counts as failed.
        for (const quizzes::QuizAttempt &attempt : history) {
            if (attempt.status == quizzes::QuizAttemptStatus::graded) {
                intro->review(attempt.id);
                break;
            }
        }
        if (openedAttempt(page.window)) {
            failures += save(page.window, out, QStringLiteral("quiz-result")) ? 0 : 1;
        } else {
            err() << "app-screenshots: the graded attempt did not open\n";
            ++failures;
        }
    }

    // The container goes while the service it talks to still exists, and the short run of events
    // after it lets work posted by the teardown finish before the caller goes on.
    container.reset();
    test::processEventsFor(50ms);
    return failures;
}

} // namespace vardek::screenshots
