// bank_picker_bench: the client's own work in the bank picker of a quiz over a bank of 2,000
// questions (1280 × 800): its 20 pages of 100 loaded by scrolling to the end of the list, 500
// questions selected one by one, and those 500 added to the quiz in one bulk add. The pages are
// read once from the fake service and then answered at once, and the adds are answered at once,
// so that what is timed is the picker's handling of each answer, not the loopback.
//
//   cmake --build build --target bank_picker_bench && QT_QPA_PLATFORM=offscreen ./build/bench/bank_picker_bench [--runs N]
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - a page taken into the list (scrolled to, appended and repainted) at most 8 ms, also the last
//   ones (the rows held are not built again; the last five against the first five is printed);
// - a selection (one row's checkbox, the counts and the buttons, repainted) at most 8 ms, p95;
// - the bulk add of 500 at most 500 ms in all (1 ms a question).

#include "bench_goals.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/assessments/application/question_providers.h"
#include "features/administration/assessments/data/admin_questions_repository_impl.h"
#include "core/network/network_providers.h"
#include "features/administration/assessments/presentation/question_bank_dialogs.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <vector>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;

namespace {

constexpr int bankSize = 2000;
constexpr int selectedCount = 500;

// The service's pages as it sent them, answered at once; adds answered at once.
class InstantRepository final : public AdminQuestionsRepository {
public:
    InstantRepository(std::shared_ptr<AdminQuestionsRepository> real, QList<PaginatedResult<AdminQuestion>> pages)
        : real_(std::move(real)), pages_(std::move(pages))
    {
    }
    int attached = 0;

    QCoro::Task<PaginatedResult<AdminQuestion>> searchQuestions(int page, std::optional<QString>, QuestionSearch) override
    {
        co_return pages_.at(page - 1);
    }
    QCoro::Task<> attachQuestion(QString, QString) override
    {
        ++attached;
        co_return;
    }
    QCoro::Task<QList<QuestionCategory>> listQuestionCategories() override { co_return QList<QuestionCategory>{}; }
    QCoro::Task<AdminQuestion> createQuestion(QuestionInput input) override { return real_->createQuestion(std::move(input)); }
    QCoro::Task<AdminQuestion> updateQuestion(QString id, QuestionInput input) override
    {
        return real_->updateQuestion(std::move(id), std::move(input));
    }
    QCoro::Task<> deleteQuestion(QString id) override { return real_->deleteQuestion(std::move(id)); }
    QCoro::Task<QString> uploadQuestionMedia(QString path) override { return real_->uploadQuestionMedia(std::move(path)); }
    QCoro::Task<QuestionImportResult> importQuestions(QString path) override { return real_->importQuestions(std::move(path)); }
    QCoro::Task<QList<AdminQuizQuestion>> listQuizQuestions(QString quizId) override
    {
        return real_->listQuizQuestions(std::move(quizId));
    }
    QCoro::Task<> detachQuizQuestion(QString quizId, QString id) override
    {
        return real_->detachQuizQuestion(std::move(quizId), std::move(id));
    }
    QCoro::Task<> updatePointsOverride(QString quizId, QString id, std::optional<qint64> points) override
    {
        return real_->updatePointsOverride(std::move(quizId), std::move(id), points);
    }
    QCoro::Task<> reorderQuizQuestions(QString quizId, QList<QuizQuestionPosition> positions) override
    {
        return real_->reorderQuizQuestions(std::move(quizId), std::move(positions));
    }
    QCoro::Task<QString> resolveQuizId(QString lessonId) override { return real_->resolveQuizId(std::move(lessonId)); }

private:
    std::shared_ptr<AdminQuestionsRepository> real_;
    QList<PaginatedResult<AdminQuestion>> pages_;
};

QuestionBankPickerContent *openPicker()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) {
            if (auto *picker = top->findChild<QuestionBankPickerContent *>()) {
                return picker;
            }
        }
    }
    return nullptr;
}

bool waitFor(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Run {
    std::vector<double> pages;
    std::vector<double> selections;
    double bulk = 0;
};

bool runOnce(int index, Run &run)
{
    TestApp app;
    FakePlatformServices platform;
    app.storeSession(app.admin());
    app.authState();
    QuestionsModule &module = *app.service.module<QuestionsModule>();
    for (int i = 0; i < bankSize; ++i) {
        module.addQuestion(QuestionsModule::questionRecord(QStringLiteral("q%1").arg(i, 4, 10, QLatin1Char('0')),
                                                           QStringLiteral("MCQ_SINGLE"),
                                                           QStringLiteral("<p>Question %1: which river flows past "
                                                                          "the <b>old lock</b>?</p>")
                                                               .arg(i + 1)));
    }
    // The service's own repository, made here: the provider is given the instant one before its
    // first read.
    const auto real = std::make_shared<AdminQuestionsRepositoryImpl>(app.container->read(apiClientProvider));
    QList<PaginatedResult<AdminQuestion>> pages;
    for (int page = 1; page <= bankSize / BankPickerController::pageSize; ++page) {
        QuestionSearch options;
        options.limit = BankPickerController::pageSize;
        pages.append(await(real->searchQuestions(page, std::nullopt, options)));
    }
    auto instant = std::make_shared<InstantRepository>(real, pages);
    app.container->overrideWithValue(adminQuestionsRepositoryProvider,
                                     std::shared_ptr<AdminQuestionsRepository>(instant));

    QWidget host;
    host.resize(1280, 800);
    host.show();
    const QString quizId = QStringLiteral("quiz-bench-%1").arg(index);
    auto closed = share(showQuestionBankPicker(&host, *app.container, quizId, {}, {}));
    QuestionBankPickerContent *picker = nullptr;
    if (!waitFor([&] { return (picker = openPicker()) && picker->rowCount() == BankPickerController::pageSize; })) {
        bench::out() << "FAIL: the picker did not show its first page\n";
        return false;
    }
    if (!picker->rows()->isVisible()) {
        bench::out() << "FAIL: the picker's rows are not shown\n";
        return false;
    }
    QElapsedTimer timer;
    while (picker->rowCount() < bankSize) {
        const int before = picker->rowCount();
        timer.start();
        picker->rows()->scrollToBottom();
        if (!waitFor([&] { return picker->rowCount() > before; })) {
            bench::out() << "FAIL: a next page did not arrive\n";
            return false;
        }
        picker->rows()->viewport()->repaint();
        run.pages.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // 500 selections, each as a row's checkbox makes it, repainted.
    const QStringList ids = picker->controller().selectable();
    run.selections.reserve(selectedCount);
    for (int i = 0; i < selectedCount; ++i) {
        timer.start();
        picker->controller().toggleSelected(ids.at(i * 3));
        picker->rows()->viewport()->repaint();
        run.selections.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // The bulk add, through the dialog's own wiring (confirmed: more than 20).
    timer.start();
    const std::function<QCoro::Task<bool>(int)> confirm = [](int) -> QCoro::Task<bool> { co_return true; };
    const std::optional<BulkAddOutcome> outcome = await(picker->controller().attachSelected(confirm),
                                                        std::chrono::minutes(10));
    picker->rows()->viewport()->repaint();
    run.bulk = double(timer.nsecsElapsed()) / 1e6;
    if (!outcome || outcome->added != selectedCount || instant->attached != selectedCount) {
        bench::out() << "FAIL: the bulk add did not add all " << selectedCount << " questions\n";
        return false;
    }

    if (AppModalRoute *route = AppModalRoute::of(picker)) {
        route->closeWith();
    }
    awaitFuture(closed);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    setShouldReduceMotion(true);
    int runs = 3;
    const QStringList arguments = application.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < arguments.size()) {
        runs = std::max(1, arguments.at(at + 1).toInt());
    }
    std::vector<double> pages;
    std::vector<double> pageRatios;
    std::vector<double> selections;
    std::vector<double> bulks;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!runOnce(i, run)) {
            return 1;
        }
        pages.insert(pages.end(), run.pages.begin(), run.pages.end());
        const std::vector<double> first(run.pages.begin(), run.pages.begin() + 5);
        const std::vector<double> last(run.pages.end() - 5, run.pages.end());
        pageRatios.push_back(bench::median(last) / std::max(0.001, bench::median(first)));
        selections.insert(selections.end(), run.selections.begin(), run.selections.end());
        bulks.push_back(run.bulk);
    }
    bench::out() << QStringLiteral("19 pages after the first, %1 runs: median %2 ms, worst %3 ms\n")
                        .arg(runs)
                        .arg(bench::median(pages), 0, 'f', 2)
                        .arg(bench::percentile(pages, 1.0), 0, 'f', 2);
    bench::out() << QStringLiteral("the last five pages against the first five: %1 times\n")
                        .arg(bench::median(pageRatios), 0, 'f', 2);
    bool pass = bench::report(QStringLiteral("a page taken into the list, worst"), bench::percentile(pages, 1.0), 8.0,
                              QStringLiteral("ms"));
    pass = bench::report(QStringLiteral("a selection, p95"), bench::percentile(selections, 0.95), 8.0,
                         QStringLiteral("ms"))
           && pass;
    pass = bench::report(QStringLiteral("bulk add of 500"), bench::median(bulks), 500.0, QStringLiteral("ms")) && pass;
    return pass ? 0 : 1;
}
