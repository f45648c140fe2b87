// question_editor_bench: typing into the question text of the question editor holding 8 question
// photos and 20 answers, with the side preview shown (1280 × 800).
//
//   cmake --build build --target question_editor_bench && QT_QPA_PLATFORM=offscreen ./build/bench/question_editor_bench [--keys N]
//
// Goals (pass or FAIL; exit status 1 when one is missed):
// - from a keystroke in the question's HTML field to the preview painted with the new draft: the
//   95th percentile at most 16 ms;
// - the photos' thumbnails are decoded once per editor, not per keystroke.

#include "core/webview/web_engine_library.h"
#include "core/widgets/fields/text_controller.h"
#include "core/widgets/html/app_html_editor.h"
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
    await(screen->addPhotos(QStringLiteral("stem")));
    QTest::qWaitForWindowExposed(&host);
    const int decodedBefore = screen->decodedThumbnailCount();

    QPlainTextEdit *field = screen->stemEditor()->htmlField();
    if (!field) {
        out() << "FAIL: the question's HTML field is not shown\n";
        return 1;
    }
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QuestionStudioPreview *preview = screen->sidePreview();
    std::vector<double> timings;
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
                return 1;
            }
        }
        preview->repaint();
        timings.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double p50 = percentile(timings, 0.5);
    const double p95 = percentile(timings, 0.95);
    const double worst = percentile(timings, 1.0);
    const int decodedAfter = screen->decodedThumbnailCount();
    out() << QStringLiteral("keystroke to painted preview over %1 keys: median %2 ms, p95 %3 ms, worst %4 ms\n")
                 .arg(keys)
                 .arg(p50, 0, 'f', 2)
                 .arg(p95, 0, 'f', 2)
                 .arg(worst, 0, 'f', 2);
    const bool fast = p95 <= 16.0;
    const bool decodedOnce = decodedBefore == 8 && decodedAfter == 8;
    out() << QStringLiteral("p95 at most 16 ms: %1\n").arg(fast ? QStringLiteral("pass") : QStringLiteral("FAIL"));
    out() << QStringLiteral("thumbnails decoded: %1 before typing, %2 after (goal 8 and 8): %3\n")
                 .arg(decodedBefore)
                 .arg(decodedAfter)
                 .arg(decodedOnce ? QStringLiteral("pass") : QStringLiteral("FAIL"));
    out().flush();
    delete screen;
    return fast && decodedOnce ? 0 : 1;
}
