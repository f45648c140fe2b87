// question_editor_bench: typing into the question text of the question editor holding 8 question
// photos and 20 answers, with the side preview shown (1280 × 800). Twice: with 8 photos just picked
// and uploaded (thumbnails decoded from the files; the preview shows photos only once stored), and
// with 8 stored photos, which the preview shows too.
//
//   cmake --build build --target question_editor_bench && QT_QPA_PLATFORM=offscreen ./build/bench/question_editor_bench [--keys N]
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - from a keystroke in the question's HTML field to the preview painted with the new draft: the
//   95th percentile at most 16 ms;
// - the photos' thumbnails are decoded once per editor, not per keystroke; the stored photos are
//   fetched once, not per keystroke.

#include "core/images/cached_network_image.h"
#include "core/images/image_providers.h"
#include "core/webview/web_engine_library.h"
#include "core/widgets/fields/text_controller.h"
#include "core/widgets/html/app_html_editor.h"
#include "features/administration/assessments/application/question_providers.h"
#include "features/administration/assessments/data/admin_questions_repository.h"
#include "features/administration/assessments/presentation/question_editor_screen.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/fake_platform_services.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        return 0;
    }
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Types `keys` keys at the end of the question's HTML field and records, for each, the time until
// the side preview has taken the new draft and painted it.
bool typeAndMeasure(QuestionEditorScreen &screen, int keys, std::vector<double> &timings)
{
    QPlainTextEdit *field = screen.stemEditor()->htmlField();
    if (!field) {
        out() << "FAIL: the question's HTML field is not shown\n";
        return false;
    }
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QuestionStudioPreview *preview = screen.sidePreview();
    timings.reserve(size_t(keys));
    QElapsedTimer timer;
    for (int i = 0; i < keys; ++i) {
        const int before = preview->updateCount();
        timer.start();
        QTest::keyClick(field, i % 12 == 11 ? Qt::Key_Space : Qt::Key(Qt::Key_A + (i % 26)));
        while (preview->updateCount() == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (timer.elapsed() > 2000) {
                out() << "FAIL: the preview did not follow a keystroke\n";
                return false;
            }
        }
        preview->repaint();
        timings.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    int keys = 200;
    const QStringList arguments = application.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--keys")); at >= 0 && at + 1 < arguments.size()) {
        keys = std::max(10, arguments.at(at + 1).toInt());
    }

    TestApp app;
    FakePlatformServices platform;
    app.storeSession(app.admin());
    app.authState();
    // The HTML tab: the question's text as typed, without the web engine's own processes.
    app.container->overrideWithValue(webEngineLibraryProvider, WebEngineLibrary{nullptr, QStringLiteral("bench"), nullptr});

    // A stored select-all question with 20 answers.
    AdminQuestion question;
    question.id = QStringLiteral("bench-q");
    question.type = QuestionType::mcqMultiple;
    question.text = QStringLiteral("<p>Which of these rivers flow into the North Sea?</p>");
    question.points = 3;
    for (int i = 0; i < 20; ++i) {
        AdminQuestionOption option;
        option.id = QStringLiteral("o%1").arg(i);
        option.text = QStringLiteral("River number %1 with a longer answer text").arg(i + 1);
        option.isCorrect = i % 3 == 0;
        option.position = i;
        question.options.append(option);
    }

    QWidget host;
    // Stored photos load through the app's image cache, as under the app's root view.
    setImageCacheFor(&host, app.container->read(imageCacheProvider));
    host.resize(1280, 800);
    host.show();
    auto *screen = new QuestionEditorScreen(*app.container, QuestionEditorArgs{.quizId = std::nullopt,
                                                                              .existing = std::nullopt,
                                                                              .bankQuestion = question},
                                            &host);
    screen->resize(host.size());
    screen->show();

    // Eight photos picked for the question and uploaded to the fake service.
    QTemporaryDir files;
    QStringList photos;
    for (int i = 0; i < 8; ++i) {
        QImage picture(1600, 1200, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 40, 160, 200));
        const QString path = QDir(files.path()).filePath(QStringLiteral("photo-%1.png").arg(i));
        picture.save(path, "PNG");
        photos.append(path);
    }
    platform.filePicker->answerFiles(photos);
    await(screen->addPhotosTo(QStringLiteral("stem")));
    (void)QTest::qWaitForWindowExposed(&host);
    const int decodedBefore = screen->decodedThumbnailCount();

    std::vector<double> timings;
    if (!typeAndMeasure(*screen, keys, timings)) {
        return 1;
    }
    const int decodedAfter = screen->decodedThumbnailCount();
    delete screen;

    // The same question with its 8 photos stored: the preview shows them as well.
    const auto repository = app.container->read(adminQuestionsRepositoryProvider);
    for (const QString &path : std::as_const(photos)) {
        const QString key = await(repository->uploadQuestionMedia(path));
        question.stemPhotos.append(AdminQuestionStemPhoto{
            key, app.service.apiBaseUrl().toString() + QStringLiteral("/question-media/") + key});
    }
    auto *stored = new QuestionEditorScreen(*app.container, QuestionEditorArgs{.quizId = std::nullopt,
                                                                              .existing = std::nullopt,
                                                                              .bankQuestion = question},
                                            &host);
    stored->resize(host.size());
    stored->show();
    const auto fetched = [&app] { return app.service.count("GET", "/question-media/:key"); };
    QElapsedTimer loading;
    loading.start();
    // The editor's thumbnails and the preview's pictures.
    while (fetched() < 8 && loading.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    processEventsFor(std::chrono::milliseconds(300));
    const int fetchedBefore = fetched();
    std::vector<double> storedTimings;
    if (!typeAndMeasure(*stored, keys, storedTimings)) {
        return 1;
    }
    const int fetchedAfter = fetched();
    delete stored;

    const auto report = [keys](const QString &what, const std::vector<double> &values) {
        const double p95 = percentile(values, 0.95);
        out() << QStringLiteral("%1: keystroke to painted preview over %2 keys: median %3 ms, p95 %4 ms, worst %5 ms\n")
                     .arg(what)
                     .arg(keys)
                     .arg(percentile(values, 0.5), 0, 'f', 2)
                     .arg(p95, 0, 'f', 2)
                     .arg(percentile(values, 1.0), 0, 'f', 2);
        return p95 <= 16.0;
    };
    const bool fast = report(QStringLiteral("8 photos just uploaded"), timings);
    const bool storedFast = report(QStringLiteral("8 stored photos, shown in the preview"), storedTimings);
    const bool decodedOnce = decodedBefore == 8 && decodedAfter == 8;
    const bool fetchedOnce = fetchedBefore >= 8 && fetchedAfter == fetchedBefore;
    out() << QStringLiteral("p95 at most 16 ms: %1\n").arg(fast && storedFast ? QStringLiteral("pass") : QStringLiteral("FAIL"));
    out() << QStringLiteral("thumbnails decoded: %1 before typing, %2 after (goal 8 and 8): %3\n")
                 .arg(decodedBefore)
                 .arg(decodedAfter)
                 .arg(decodedOnce ? QStringLiteral("pass") : QStringLiteral("FAIL"));
    out() << QStringLiteral("stored photos fetched: %1 before typing, %2 after (goal: none while typing): %3\n")
                 .arg(fetchedBefore)
                 .arg(fetchedAfter)
                 .arg(fetchedOnce ? QStringLiteral("pass") : QStringLiteral("FAIL"));
    out().flush();
    return fast && storedFast && decodedOnce && fetchedOnce ? 0 : 1;
}
