// The pictures of the grading pages, each in a plain window, signed in as the demo administrator
// against the demo service: a quiz's attempts waiting for points, one attempt with an essay answer
// being graded, an assignment's submissions (all of them, with a grade history and a file), the
// question library and a quiz's question list; the grade dialog of a submission; the question
// editor, the bank picker and an import's result.

#include "grading_scenes.h"
#include "scene_session.h"

#include "dialog_grab.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "app/app_image_cache.h"
#include "core/images/image_providers.h"
#include "core/storage/storage_providers.h"
#include "core/webview/web_engine_library.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/assessments/application/question_providers.h"
#include "features/administration/assessments/presentation/question_bank_dialogs.h"
#include "features/administration/assessments/presentation/question_editor_screen.h"
#include "features/administration/assessments/presentation/grading_screens.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/administration/assessments/presentation/quiz_questions_screen.h"
#include "features/auth/application/auth_controller.h"
#include "support/assignments_module.h"
#include "support/await.h"
#include "support/fake_device_info_source.h"
#include "support/fake_platform_services.h"
#include "support/memory_keychain.h"
#include "support/quizzes_module.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QTextStream>

using namespace std::chrono_literals;

namespace vardek::screenshots {

namespace {

// One stream for all messages of these scenes, built at the first call and kept until the program
// ends.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Each picture is saved once per size. The first size is also the one that pages and host windows
// open at, before save() resizes them.
const QList<QSize> kSizes{QSize(1280, 800), QSize(700, 900)};

// Runs the event loop until the condition holds, since replies and timers are delivered only while
// events are processed. The condition is tested before the deadline, so one that already holds
// succeeds at once. It is taken by value: a lambda that hands back a widget must capture the
// pointer by reference.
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

// Writes one file per size, for example grading-attempts-1280x800.png and
// grading-attempts-700x900.png. A file that cannot be written does not stop the next size, but
// makes the answer false, so callers count one failure per name and not per file. The window keeps
// the last size afterwards.
bool save(QWidget &window, const QDir &out, const QString &name)
{
    bool saved = true;
    for (const QSize &size : kSizes) {
        window.resize(size);
        // The new size needs time for layout and for content that loads only once it is visible.
        test::processEventsFor(1000ms);
        const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        if (!grabWithDialogs(window).save(file)) {
            err() << "app-screenshots: cannot write " << file << '\n';
            saved = false;
        }
    }
    return saved;
}

// The question editor on a demo question with photos, the bank picker over the quiz with a
// selection, and the import dialog's result for the GIFT sample.
int shootQuestionScenes(state::Container &container, const QString &quizId, const QDir &out)
{
    using namespace assessments;
    // The question and feedback texts show in their HTML tab here.
    container.overrideWithValue(webEngineLibraryProvider,
                                WebEngineLibrary{nullptr, QStringLiteral("Not used for pictures."), nullptr});
    // Declared for the whole function, because the import dialog further down gets its file from
    // this object's filePicker.
    test::FakePlatformServices platform;
    const auto repository = container.read(adminQuestionsRepositoryProvider);
    int failures = 0;

    // A demo question of several answers with photos.
    std::optional<AdminQuestion> shown;
    try {
        QuestionSearch search;
        search.limit = 50;
        search.type = QuestionType::mcqSingle;
        const auto page = test::await(repository->searchQuestions(1, std::nullopt, search));
        // The first question is kept as a fallback and replaced by the first one with photos. With
        // photo counts 0, 2 and 3, the first is taken, the second replaces it and the third
        // changes nothing, because the kept question then has photos.
        for (const AdminQuestion &question : page.items) {
            if (!shown || (!question.stemPhotos.isEmpty() && shown->stemPhotos.isEmpty())) {
                shown = question;
            }
        }
    } catch (const std::exception &error) {
        err() << "app-screenshots: the demo questions did not load: " << error.what() << '\n';
    }
    if (shown) {
        QuestionEditorArgs args;
        args.bankQuestion = shown;
        QuestionEditorScreen page(container, args);
        page.resize(kSizes.first());
        page.show();
        failures += save(page, out, QStringLiteral("question-editor")) ? 0 : 1;
    } else {
        ++failures;
    }

    {
        // A bare window for the dialog to open over. It is a local of this block, so the dialog
        // has to be finished before the block ends.
        QWidget host;
        host.resize(kSizes.first());
        host.show();
        QList<AdminQuestion> onQuiz;
        // A quiz list that cannot be read leaves onQuiz empty, and the picker opens all the same.
        try {
            for (const AdminQuizQuestion &entry : test::await(repository->listQuizQuestions(quizId))) {
                onQuiz.append(entry.question);
            }
        } catch (const std::exception &) {
        }
        // The future is kept so that the end of the block can wait for the dialog to finish.
        auto closed = share(showQuestionBankPicker(&host, container, quizId, {}, onQuiz));
        QuestionBankPickerContent *picker = nullptr;
        if (!waitFor([&picker] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    // The dialog is a window of its own, so it is searched for among the top-level
                    // widgets and not under the host. The assignment inside the condition leaves
                    // the pointer set even if the wait then times out with three rows or fewer,
                    // and the closing code below relies on that.
                    if ((picker = top->findChild<QuestionBankPickerContent *>())) {
                        return picker->rowCount() > 3;
                    }
                }
                return false;
            }, 10s)) {
            err() << "app-screenshots: the bank picker did not load\n";
            ++failures;
        } else {
            const QStringList ids = picker->controller().selectable();
            // Selects at most three questions: with two selectable ids, both are selected. Only
            // ids the controller offers as selectable are used.
            for (int i = 0; i < std::min<qsizetype>(3, ids.size()); ++i) {
                picker->controller().toggleSelected(ids.at(i));
            }
            failures += save(host, out, QStringLiteral("question-bank-picker")) ? 0 : 1;
        }
        // Runs after a timeout too, when the picker was found but had too few rows. Closing the
        // route is what lets the future below complete.
        if (AppModalRoute *route = picker ? AppModalRoute::of(picker) : nullptr) {
            route->closeWith();
        }
        test::awaitFuture(closed);
    }

    {
        QWidget host;
        host.resize(kSizes.first());
        host.show();
        // The answer has to be ready before pickAndUpload() asks for a file. The path starts at
        // the source folder, so the sample is found from any working directory.
        platform.filePicker->answerFiles({QDir(QStringLiteral(VARDEK_SOURCE_DIR)).filePath("docs/question-samples/waterways.gift")});
        auto imported = share(showImportQuestionsDialog(&host, container));
        ImportQuestionsContent *dialog = nullptr;
        // The result is not needed: after a timeout the pointer is still null, and the checks
        // below test for that.
        waitFor([&dialog] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if ((dialog = top->findChild<ImportQuestionsContent *>())) {
                    return true;
                }
            }
            return false;
        }, 10s);
        if (dialog) {
            test::await(dialog->pickAndUpload());
        }
        // A dialog that never opened and an upload without a result both count as the one missing
        // picture.
        if (!dialog || !dialog->result()) {
            err() << "app-screenshots: the import did not answer\n";
            ++failures;
        } else {
            failures += save(host, out, QStringLiteral("question-import-result")) ? 0 : 1;
        }
        if (AppModalRoute *route = dialog ? AppModalRoute::of(dialog) : nullptr) {
            route->closeWith();
        }
        test::awaitFuture(imported);
    }
    return failures;
}

} // namespace

// Answers 1 at once when signing in fails or the demo quiz or assignment is missing, as no page
// could be shown. Otherwise the failures of all pictures are added up. Each page sits in a block
// of its own, so it is gone before the next one opens and before the container is destroyed.
int shootGradingScenes(test::FakeProviderService &service, const test::FakeUser &administrator, const QString &appData,
                       const QDir &out)
{
    auto container = sceneContainer(service, appData);
    if (!signInForScene(*container, administrator.email, administrator.password)) {
        return 1;
    }
    // Question photos load as in the app, through its image cache.
    const auto images = app::useAppImageCache(*container);
    const test::FakeQuiz *quiz = service.module<test::QuizzesModule>()->quiz(QStringLiteral("course-001"),
                                                                              QStringLiteral("lesson-001-03"));
    const test::FakeAssignment *assignment = service.module<test::AssignmentsModule>()->assignment(
        QStringLiteral("course-001"), QStringLiteral("lesson-001-04"));
    if (!quiz || !assignment) {
        err() << "app-screenshots: the demo quiz or assignment is missing\n";
        return 1;
    }
    int failures = 0;
    {
        assessments::QuizAttemptsScreen page(*container, quiz->lessonId, quiz->title);
        page.resize(kSizes.first());
        page.show();
        // A timeout is only reported here. The picture is still taken in whatever state the page
        // has, and it counts as failed only if it cannot be written. The other list pages below
        // follow the same rule.
        if (!waitFor([&page] { return page.list()->count() > 0; }, 10s)) {
            err() << "app-screenshots: the attempts did not load\n";
        }
        failures += save(page, out, QStringLiteral("grading-attempts")) ? 0 : 1;
    }
    {
        // The attempt of four kinds: two scored by the service, a short answer and an essay to grade.
        assessments::QuizAttemptGradingScreen page(*container, quiz->quizId, quiz->quizId + QStringLiteral("-grading-3"));
        page.resize(kSizes.first());
        page.show();
        if (!waitFor([&page] { return page.attempt().has_value(); }, 10s)) {
            err() << "app-screenshots: the attempt did not load\n";
        } else if (QLineEdit *entry = page.pointsEntry(QStringLiteral("demo-question-06"))) {
            // Only fills the field, so that the picture shows grading under way; nothing here
            // submits the points.
            entry->setText(QStringLiteral("3"));
        }
        failures += save(page, out, QStringLiteral("grading-attempt")) ? 0 : 1;
    }
    {
        assessments::AssignmentSubmissionsScreen page(*container, assignment->lessonId, assignment->title);
        // Set before the page is shown, so that graded submissions are listed as well as those
        // still waiting.
        page.setPendingOnly(false);
        page.resize(kSizes.first());
        page.show();
        // Waits for two rows and not just one, because the dialog below opens the submission at
        // index 1.
        if (!waitFor([&page] { return page.list()->count() > 1; }, 10s)) {
            err() << "app-screenshots: the submissions did not load\n";
        }
        failures += save(page, out, QStringLiteral("grading-submissions")) ? 0 : 1;
        // The grade dialog over the list, for the submission with a grade history.
        if (page.submissions().size() > 1) {
            // Opens the dialog without waiting for its result, which comes only when the dialog
            // closes. The form is then found by its object name.
            auto graded = share(page.grade(page.submissions().at(1)));
            QWidget *form = nullptr;
            if (!waitFor([&form] {
                    for (QWidget *top : QApplication::topLevelWidgets()) {
                        if ((form = top->findChild<QWidget *>(QStringLiteral("grade-submission-form")))) {
                            return true;
                        }
                    }
                    return false;
                }, 10s)) {
                err() << "app-screenshots: the grade dialog did not open\n";
                ++failures;
            } else {
                failures += save(page, out, QStringLiteral("grading-submission-dialog")) ? 0 : 1;
                if (AppModalRoute *route = AppModalRoute::of(form)) {
                    route->closeWith();
                }
                // Gives the grade call time to end while the page it belongs to still exists.
                waitFor([&graded] { return graded.isReady(); }, 5s);
            }
        }
    }
    {
        assessments::QuestionBankScreen page(*container, true);
        page.resize(kSizes.first());
        page.show();
        if (!waitFor([&page] { return page.rows()->count() > 0; }, 10s)) {
            err() << "app-screenshots: the question library did not load\n";
        }
        failures += save(page, out, QStringLiteral("question-library")) ? 0 : 1;
    }
    {
        assessments::QuizQuestionsScreen page(*container, quiz->lessonId, quiz->title);
        page.resize(kSizes.first());
        page.show();
        if (!waitFor([&page] { return page.rows()->count() > 0; }, 10s)) {
            err() << "app-screenshots: the quiz question list did not load\n";
        }
        failures += save(page, out, QStringLiteral("quiz-questions")) ? 0 : 1;
    }
    // Comes last because it changes shared state: it overrides the web engine in this container
    // and uploads a question file to the demo service. The question lists pictured above are taken
    // before that.
    failures += shootQuestionScenes(*container, quiz->quizId, out);
    return failures;
}

} // namespace vardek::screenshots
