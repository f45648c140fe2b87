// bank_picker_bench: the bank picker of a quiz over a bank of 2,000 questions on the fake service
// (1280 × 800): its 20 pages of 100 loaded by scrolling to the end of the list, 500 questions
// selected one by one, and those 500 added to the quiz in one bulk add (one request after
// another, the dialog following each).
//
//   cmake --build build --target bank_picker_bench && QT_QPA_PLATFORM=offscreen ./build/bench/bank_picker_bench [--runs N]
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - the 20 pages through the picker take at most 1.5 times the same 20 reads through the
//   repository alone (the picker's share of a page does not grow with the rows it holds);
// - a selection (one row's checkbox, the counts and the buttons, repainted) at most 4 ms, p95;
// - the bulk add of 500 takes at most 1.3 times the same 500 requests sent through the
//   repository alone.

#include "bench_goals.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "features/administration/assessments/application/question_providers.h"
#include "features/administration/assessments/data/admin_questions_repository.h"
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
    double pages = 0;
    double pagesFloor = 0;
    std::vector<double> selections;
    double bulk = 0;
    double bulkFloor = 0;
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
    const auto repository = app.container->read(adminQuestionsRepositoryProvider);

    // The floors: the same reads and the same adds through the repository alone.
    QElapsedTimer timer;
    timer.start();
    for (int page = 1; page <= bankSize / BankPickerController::pageSize; ++page) {
        QuestionSearch options;
        options.limit = BankPickerController::pageSize;
        (void)await(repository->searchQuestions(page, std::nullopt, options));
    }
    run.pagesFloor = double(timer.nsecsElapsed()) / 1e6;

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
    // The first page has landed; the other 19 follow the scrolling.
    timer.start();
    while (picker->rowCount() < bankSize) {
        const int before = picker->rowCount();
        picker->rows()->scrollToBottom();
        if (!waitFor([&] { return picker->rowCount() > before; })) {
            bench::out() << "FAIL: a next page did not arrive\n";
            return false;
        }
        picker->rows()->viewport()->repaint();
    }
    // The picker's time covers 19 pages; the floor's 20.
    run.pages = double(timer.nsecsElapsed()) / 1e6 * 20.0 / 19.0;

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
    run.bulk = double(timer.nsecsElapsed()) / 1e6;
    if (!outcome || outcome->added != selectedCount) {
        bench::out() << "FAIL: the bulk add did not add all " << selectedCount << " questions\n";
        return false;
    }
    timer.start();
    for (int i = 0; i < selectedCount; ++i) {
        await(repository->attachQuestion(quizId + QStringLiteral("-floor"), ids.at(i * 3)));
    }
    run.bulkFloor = double(timer.nsecsElapsed()) / 1e6;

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
    std::vector<double> pageRatios;
    std::vector<double> pages;
    std::vector<double> pageFloors;
    std::vector<double> selections;
    std::vector<double> bulkRatios;
    std::vector<double> bulks;
    std::vector<double> bulkFloors;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!runOnce(i, run)) {
            return 1;
        }
        pages.push_back(run.pages);
        pageFloors.push_back(run.pagesFloor);
        pageRatios.push_back(run.pages / std::max(1.0, run.pagesFloor));
        selections.insert(selections.end(), run.selections.begin(), run.selections.end());
        bulks.push_back(run.bulk);
        bulkFloors.push_back(run.bulkFloor);
        bulkRatios.push_back(run.bulk / std::max(1.0, run.bulkFloor));
    }
    bench::out() << QStringLiteral("20 pages of 100: %1 ms through the picker, %2 ms read alone (medians of %3 runs)\n")
                        .arg(bench::median(pages), 0, 'f', 1)
                        .arg(bench::median(pageFloors), 0, 'f', 1)
                        .arg(runs);
    bench::out() << QStringLiteral("bulk add of 500: %1 ms through the picker, %2 ms sent alone\n")
                        .arg(bench::median(bulks), 0, 'f', 1)
                        .arg(bench::median(bulkFloors), 0, 'f', 1);
    bool pass = bench::report(QStringLiteral("pages through the picker against the reads alone"),
                              bench::median(pageRatios), 1.5, QStringLiteral("times"));
    pass = bench::report(QStringLiteral("a selection, p95"), bench::percentile(selections, 0.95), 4.0,
                         QStringLiteral("ms"))
           && pass;
    pass = bench::report(QStringLiteral("bulk add through the picker against the requests alone"),
                         bench::median(bulkRatios), 1.3, QStringLiteral("times"))
           && pass;
    return pass ? 0 : 1;
}
