// The pictures of the grading pages, each in a plain window, signed in as the demo administrator
// against the demo service: a quiz's attempts waiting for points, one attempt with an essay answer
// being graded, an assignment's submissions (all of them, with a grade history and a file), the
// question library and a quiz's question list.

#include "grading_scenes.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/administration/assessments/presentation/grading_screens.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/administration/assessments/presentation/quiz_questions_screen.h"
#include "features/auth/application/auth_controller.h"
#include "support/assignments_module.h"
#include "support/await.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"
#include "support/quizzes_module.h"

#include <QDeadlineTimer>
#include <QListWidget>
#include <QTextStream>

using namespace std::chrono_literals;

namespace vardek::screenshots {

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

const QList<QSize> kSizes{QSize(1280, 800), QSize(700, 900)};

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

bool save(QWidget &window, const QDir &out, const QString &name)
{
    bool saved = true;
    for (const QSize &size : kSizes) {
        window.resize(size);
        test::processEventsFor(1000ms);
        const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        if (!window.grab().save(file)) {
            err() << "app-screenshots: cannot write " << file << '\n';
            saved = false;
        }
    }
    return saved;
}

} // namespace

int shootGradingScenes(test::FakeProviderService &service, const test::FakeUser &administrator, const QString &appData,
                       const QDir &out)
{
    auto keychain = std::make_shared<test::MemoryKeychainBackend>();
    SecureStorage::Options storageOptions;
    storageOptions.appSupportDirectory = appData;
    auto storage = std::make_shared<SecureStorage>(keychain, storageOptions);
    ApiClient::Options apiOptions;
    apiOptions.baseUrl = service.apiBaseUrl();
    auto api = std::make_shared<ApiClient>(storage, apiOptions);
    auto container = std::make_unique<state::Container>();
    container->overrideWithValue(secureStorageProvider, storage);
    container->overrideWithValue(apiClientProvider, api);
    container->overrideWithValue(deviceInfoSourceProvider,
                                 std::shared_ptr<DeviceInfoSource>(
                                     std::make_shared<test::FakeDeviceInfoSource>(QStringLiteral("Demo computer"))));
    auto &auth = state::notifierOf(*container, auth::authControllerProvider);
    try {
        test::await(auth.login(administrator.email, administrator.password));
    } catch (const std::exception &error) {
        err() << "app-screenshots: signing in as the demo administrator failed: " << error.what() << '\n';
        return 1;
    }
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
        if (!waitFor([&page] { return page.list()->count() > 0; }, 10s)) {
            err() << "app-screenshots: the attempts did not load\n";
        }
        failures += save(page, out, QStringLiteral("grading-attempts")) ? 0 : 1;
    }
    {
        assessments::QuizAttemptGradingScreen page(*container, quiz->quizId, quiz->quizId + QStringLiteral("-grading-1"));
        page.resize(kSizes.first());
        page.show();
        if (!waitFor([&page] { return page.attempt().has_value(); }, 10s)) {
            err() << "app-screenshots: the attempt did not load\n";
        } else if (QLineEdit *entry = page.pointsEntry(page.attempt()->questions.first().questionId)) {
            entry->setText(QStringLiteral("4"));
        }
        failures += save(page, out, QStringLiteral("grading-attempt")) ? 0 : 1;
    }
    {
        assessments::AssignmentSubmissionsScreen page(*container, assignment->lessonId, assignment->title);
        page.setPendingOnly(false);
        page.resize(kSizes.first());
        page.show();
        if (!waitFor([&page] { return page.list()->count() > 1; }, 10s)) {
            err() << "app-screenshots: the submissions did not load\n";
        } else {
            page.list()->setCurrentRow(1);
        }
        failures += save(page, out, QStringLiteral("grading-submissions")) ? 0 : 1;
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
    return failures;
}

} // namespace vardek::screenshots
