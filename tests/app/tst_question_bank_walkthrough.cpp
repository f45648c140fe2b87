// The question bank and grading as a new administrator meets them: the app's root view over the
// demo service, signed in as the demo administrator. On the library tab they create a matching
// question with two photos and put it into a quiz from the editor; on that quiz's question list
// they add questions from the bank and move one up; back in the library they import the GIFT
// sample; then they grade the essay and short answer of an attempt and an assignment submission.
// Everything is done through the screens' own controls (clicks on buttons, cards and menus, keys
// in fields); the course pages open the quiz and grading pages as their lesson actions do.

#include "app/shell_tab_pages.h"
#include "app/vardek_app.h"
#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "core/errors/snack_bar.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/images/cached_network_image.h"
#include "core/router/router.h"
#include "core/webview/web_engine_library.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/fields/filter_chip.h"
#include "core/widgets/fields/filter_select.h"
#include "core/widgets/html/app_html_editor.h"
#include "core/widgets/fields/text_controller.h"
#include "core/widgets/menus/menu_popup.h"
#include "features/administration/assessments/presentation/assessment_cards.h"
#include "features/administration/assessments/presentation/grading_pages.h"
#include "features/administration/assessments/presentation/grading_screens.h"
#include "features/administration/assessments/presentation/question_bank_dialogs.h"
#include "features/administration/assessments/presentation/question_bank_screen.h"
#include "features/administration/assessments/presentation/question_editor_screen.h"
#include "features/administration/assessments/presentation/quiz_questions_screen.h"
#include "features/auth/application/auth_controller.h"
#include "features/shell/application/shell_tab_providers.h"
#include "support/demo_client.h"
#include "support/open_dialogs.h"
#include "support/await.h"
#include "support/demo_data.h"
#include "support/fake_device_info_source.h"
#include "support/fake_platform_services.h"
#include "support/memory_keychain.h"
#include "support/questions_module.h"
#include "support/quizzes_module.h"
#include "support/assignments_module.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;

namespace {

// A dialog that closes still shows while its exit plays, maybe beside the next one opened: its
// widgets do not count.
template <typename T>
T *findShown(const QString &name = {})
{
    return firstShownAnywhere<T>(name);
}

AppButton *shownButton(const QString &label)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *button : top->findChildren<AppButton *>()) {
            if (button->label() == label && button->isVisible() && button->isEnabled()) {
                return button;
            }
        }
    }
    return nullptr;
}

QString snackBarText(QWidget *context)
{
    AppSnackBar *bar = SnackBarHost::of(*context->window()).current();
    return bar ? bar->text() : QString();
}

void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A click on a card of a list: on its whole face, or on one of its actions.
void clickCard(QListWidget *list, int row, const QString &action = {})
{
    QVERIFY(list && row < list->count());
    QListWidgetItem *item = list->item(row);
    list->scrollToItem(item);
    const QRect rect = list->visualItemRect(item);
    auto *delegate = qobject_cast<AssessmentCardDelegate *>(list->itemDelegate());
    QVERIFY(delegate);
    const AssessmentCard card = AssessmentCardDelegate::cardOf(list->model()->index(row, 0));
    const AssessmentCardDelegate::Geometry geometry = delegate->geometry(card, rect, list->font());
    QPoint at = QPoint(geometry.title.left() + 4, geometry.title.center().y());
    if (action == QStringLiteral("check")) {
        at = geometry.leading.center();
    } else if (!action.isEmpty()) {
        bool found = false;
        for (qsizetype i = 0; i < card.icons.size(); ++i) {
            if (card.icons.at(i).id == action) {
                at = geometry.icons.at(i).center();
                found = true;
            }
        }
        for (qsizetype i = 0; i < card.buttons.size(); ++i) {
            if (card.buttons.at(i).id == action) {
                at = geometry.buttons.at(i).center();
                found = true;
            }
        }
        QVERIFY2(found, qPrintable(QStringLiteral("no action ") + action));
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The photos under a view that have loaded (through the app's image cache).
int loadedPhotos(const QWidget *root)
{
    int loaded = 0;
    if (root) {
        for (const CachedNetworkImage *image : root->findChildren<CachedNetworkImage *>()) {
            loaded += image->status() == CachedNetworkImage::Status::ready ? 1 : 0;
        }
    }
    return loaded;
}

const FakeUser &demoAdministrator()
{
    static const QList<demo::DemoAccount> accounts = demo::demoAccounts();
    for (const demo::DemoAccount &account : accounts) {
        if (account.user.roles.contains(QStringLiteral("Administrator"))) {
            return account.user;
        }
    }
    qFatal("the demo has no administrator");
}

} // namespace

class QuestionBankWalkthroughTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demoAdministratorFillsAndGradesAQuiz()
    {
        FakeProviderService service;
        demo::installDemoData(service);
        QVERIFY(service.listen());
        // The app's wiring over the demo service, as the program has it.
        QTemporaryDir appData;
        auto owned = std::make_unique<state::Container>();
        state::Container &container = *owned;
        overrideDemoClient(container, service, std::make_shared<MemoryKeychainBackend>(), appData.path());
        app::useShellTabPages(container);
        // The HTML tabs of the editors: the visual tab's web engine is not started here.
        container.overrideWithValue(webEngineLibraryProvider, WebEngineLibrary{nullptr, QStringLiteral("Not here."), nullptr});
        FakePlatformServices platform;
        QTemporaryDir files;
        const auto picture = [&files](const QString &name, const QColor &colour) {
            QImage image(QSize(640, 480), QImage::Format_RGB32);
            image.fill(colour);
            const QString path = QDir(files.path()).filePath(name);
            image.save(path, "PNG");
            return path;
        };

        app::VardekApp view(container);
        view.resize(1280, 800);
        view.show();
        const FakeUser &administrator = demoAdministrator();
        await(state::notifierOf(container, auth::authControllerProvider).login(administrator.email, administrator.password));
        QTRY_COMPARE(view.router().currentLocation().toString(), QStringLiteral("/home"));

        // --- The library tab: the demo bank's 80 questions.
        state::setState(container, shell::adminShellTabProvider, shell::AdminTab::questionLibrary);
        QuestionBankScreen *library = nullptr;
        QTRY_VERIFY((library = findShown<QuestionBankScreen>()));
        QTRY_COMPARE(library->countText(), QStringLiteral("80 questions"));

        // --- A new matching question with two photos, put into a quiz from the editor.
        click(library->headerNewButton());
        QuestionEditorScreen *editor = nullptr;
        QTRY_VERIFY((editor = findShown<QuestionEditorScreen>()));
        click(editor->typeCard());
        QListWidget *types = nullptr;
        QTRY_VERIFY((types = findShown<QListWidget>(QStringLiteral("question-type-list"))));
        QListWidgetItem *matching = types->item(6);
        QVERIFY(matching->text().startsWith(QStringLiteral("Matching")));
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(matching).center());
        QTRY_COMPARE(editor->controller().type(), QuestionType::matching);
        QTRY_VERIFY(editor->subtitleLabel()->text().startsWith(QStringLiteral("Matching")));

        auto *stem = editor->stemEditor()->findChild<QPlainTextEdit *>();
        QVERIFY(stem);
        stem->setFocus();
        QTest::keyClicks(stem, QStringLiteral("Match each lock with its river."));
        QCOMPARE(editor->controller().text(), QStringLiteral("Match each lock with its river."));
        const auto typeInto = [editor](const QString &name, const QString &text) {
            QLineEdit *field = nullptr;
            QTRY_VERIFY((field = editor->findChild<QLineEdit *>(name)));
            field->setFocus();
            QTest::keyClicks(field, text);
        };
        typeInto(QStringLiteral("pair-left-0"), QStringLiteral("Kiel lock"));
        typeInto(QStringLiteral("pair-right-0"), QStringLiteral("Elbe"));
        click(editor->findChild<AppButton *>(QStringLiteral("question-add-pair")));
        // The new pair's term takes the keyboard.
        QTRY_VERIFY(editor->findChild<QLineEdit *>(QStringLiteral("pair-left-1"))
                    && editor->window()->focusWidget() == editor->findChild<QLineEdit *>(QStringLiteral("pair-left-1")));
        typeInto(QStringLiteral("pair-left-1"), QStringLiteral("Iffezheim lock"));
        typeInto(QStringLiteral("pair-right-1"), QStringLiteral("Rhine"));

        platform.filePicker->answerFiles({picture(QStringLiteral("kiel.png"), Qt::darkBlue),
                                          picture(QStringLiteral("iffezheim.png"), Qt::darkGreen)});
        click(editor->findChild<QWidget *>(QStringLiteral("stem-photo-button")));
        QTRY_COMPARE(editor->controller().photos(QStringLiteral("stem")).size(), 2);
        QTRY_COMPARE(editor->findChildren<QLabel *>(QStringLiteral("photo-thumbnail")).size(), 2);

        const FakeQuiz *quiz = service.module<QuizzesModule>()->quiz(QStringLiteral("course-001"),
                                                                      QStringLiteral("lesson-001-03"));
        QVERIFY(quiz);
        click(editor->quizField()->chooseLink());
        QListWidget *lessons = nullptr;
        QTRY_VERIFY((lessons = findShown<QListWidget>(QStringLiteral("quiz-lesson-rows"))) && lessons->count() > 0);
        const auto lessonRow = [&lessons](const QString &lessonId) {
            for (int i = 0; i < lessons->count(); ++i) {
                if (lessons->item(i)->data(Qt::UserRole).toString() == lessonId) {
                    return i;
                }
            }
            return -1;
        };
        QTRY_VERIFY(lessonRow(quiz->lessonId) >= 0);
        const QString lessonTitle = lessons->item(lessonRow(quiz->lessonId))->text();
        clickCard(lessons, lessonRow(quiz->lessonId));
        QTRY_COMPARE(editor->quizField()->titleLabel()->text(), lessonTitle);

        const int created = service.count("POST", "/questions");
        click(editor->saveButton());
        QTRY_COMPARE(snackBarText(&view), QStringLiteral("Question saved and added to %1.").arg(lessonTitle));
        QTRY_VERIFY(!findShown<QuestionEditorScreen>());
        QCOMPARE(service.count("POST", "/questions"), created + 1);
        const QJsonObject body = service.last("POST", "/questions")->jsonObject();
        QCOMPARE(body.value("type").toString(), QStringLiteral("MATCHING"));
        QCOMPARE(body.value("mediaObjectKeys").toArray().size(), 2);
        QCOMPARE(body.value("options").toArray().size(), 4);
        QCOMPARE(body.value("options").toArray().at(3).toObject().value("matchKey").toString(), QStringLiteral("m1"));
        QTRY_COMPARE(library->countText(), QStringLiteral("81 questions"));
        QCOMPARE(library->rows()->item(0)->text(), QStringLiteral("Match each lock with its river."));

        // The same question into another quiz lesson, from its card's menu in the library.
        clickCard(library->rows(), 0, QStringLiteral("actions"));
        QWidget *addToQuiz = nullptr;
        QTRY_VERIFY((addToQuiz = findShown<AppPopupMenuItem>(QStringLiteral("menu-add_to_quiz"))));
        click(addToQuiz);
        QTRY_VERIFY((lessons = findShown<QListWidget>(QStringLiteral("quiz-lesson-rows"))) && lessonRow(quiz->lessonId) >= 0);
        // A quiz lesson of the course outlines that the student quizzes do not use.
        QSet<QString> quizLessons;
        for (const FakeQuiz &known : service.module<QuizzesModule>()->quizzes()) {
            quizLessons.insert(known.lessonId);
        }
        int other = -1;
        for (int i = 0; i < lessons->count() && other < 0; ++i) {
            if (!quizLessons.contains(lessons->item(i)->data(Qt::UserRole).toString())) {
                other = i;
            }
        }
        QVERIFY(other >= 0);
        const QString otherTitle = lessons->item(other)->text();
        clickCard(lessons, other);
        QTRY_COMPARE(snackBarText(&view), QStringLiteral("Added to %1.").arg(otherTitle));

        // --- The quiz's questions, as its lesson's "Questions" opens them: the new one is last.
        container.read(grading::gradingPagesProvider)->openQuizQuestions(library, quiz->lessonId, quiz->title);
        QuizQuestionsScreen *questions = nullptr;
        QTRY_VERIFY((questions = findShown<QuizQuestionsScreen>()));
        QTRY_COMPARE(questions->rows()->count(), 7);
        QCOMPARE(questions->rows()->item(6)->text(), QStringLiteral("Match each lock with its river."));

        // From the bank: two questions of one bank, selected and added together.
        click(questions->fromBankButton());
        QuestionBankPickerContent *picker = nullptr;
        QTRY_VERIFY((picker = findShown<QuestionBankPickerContent>()));
        QTRY_VERIFY(picker->rowCount() > 0 && picker->bankSelect()->isVisible());
        QCOMPARE(picker->controller().categories().size(), 3);
        QTRY_COMPARE(picker->chips().at(2)->label(), QStringLiteral("On this quiz (7)"));
        const QStringList pending = picker->controller().selectable().mid(0, 2);
        QCOMPARE(pending.size(), 2);
        for (const QString &id : pending) {
            picker->controller().toggleSelected(id);
        }
        AppButton *add = nullptr;
        QTRY_VERIFY((add = shownButton(QStringLiteral("Add 2 selected"))));
        click(add);
        QTRY_COMPARE(service.count("POST", "/quizzes/:quizId/questions"), 4);
        // The picker shows its messages over itself.
        QTRY_COMPARE(snackBarText(picker), QStringLiteral("Added 2 questions."));
        QTRY_COMPARE(picker->chips().at(2)->label(), QStringLiteral("On this quiz (9)"));
        click(shownButton(QStringLiteral("Done")));
        QTRY_VERIFY(!findShown<QuestionBankPickerContent>());
        QTRY_COMPARE(questions->rows()->count(), 9);

        // Moving the new question up by its card's menu sends the whole order.
        const QString moved = questions->entries().at(6).id;
        clickCard(questions->rows(), 6, QStringLiteral("menu"));
        QWidget *moveUp = nullptr;
        QTRY_VERIFY((moveUp = findShown<AppPopupMenuItem>(QStringLiteral("menu-up"))));
        click(moveUp);
        QTRY_COMPARE(service.count("PUT", "/quizzes/:quizId/questions/reorder"), 1);
        QTRY_COMPARE(questions->entries().at(5).id, moved);

        // --- Back in the library: the new question's preview (a dialog over the window) shows its
        // photos, then each sample file of the README is imported with its six questions.
        questions->window()->setFocus();
        QTRY_COMPARE(library->countText(), QStringLiteral("81 questions"));
        clickCard(library->rows(), 0, QStringLiteral("preview"));
        QTRY_VERIFY(test::openDialogRoute(QStringLiteral("Question preview")));
        QTRY_COMPARE(loadedPhotos(test::openDialogRoute(QStringLiteral("Question preview"))), 2);
        test::openDialogRoute(QStringLiteral("Question preview"))->closeWith();
        QTRY_VERIFY(!test::openDialogRoute(QStringLiteral("Question preview")));
        // Opened again, the saved question's photos show in the editor's live student preview
        // (photos picked in an editor show there once the question is saved).
        clickCard(library->rows(), 0);
        QuestionEditorScreen *reopened = nullptr;
        QTRY_VERIFY((reopened = findShown<QuestionEditorScreen>()));
        QTRY_COMPARE(loadedPhotos(reopened->sidePreview()), 2);
        click(reopened->findChild<QWidget *>(QStringLiteral("question-editor-close")));
        QTRY_VERIFY(!findShown<QuestionEditorScreen>());
        const QStringList samples{QStringLiteral("waterways.gift"), QStringLiteral("waterways-moodle.xml"),
                                  QStringLiteral("waterways.csv")};
        for (qsizetype n = 0; n < samples.size(); ++n) {
            const QString sample =
                QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR)).filePath(QStringLiteral("../docs/question-samples/") + samples.at(n));
            QVERIFY(QFile::exists(sample));
            platform.filePicker->answerFiles({sample});
            auto imported = share(library->importQuestions());
            ImportQuestionsContent *import = nullptr;
            QTRY_VERIFY((import = findShown<ImportQuestionsContent>()));
            click(import->chooseButton());
            QTRY_VERIFY(import->result().has_value());
            QVERIFY2(import->resultLabel()->text().startsWith(QStringLiteral("6 questions imported.")),
                     qPrintable(samples.at(n) + QStringLiteral(": ") + import->resultLabel()->text()));
            QVERIFY(!import->resultLabel()->text().contains(QStringLiteral("skipped")));
            click(findShown<QWidget>(QStringLiteral("import-close")));
            awaitFuture(imported);
            QCOMPARE(service.count("POST", "/questions/import"), int(n) + 1);
            QTRY_COMPARE(library->countText(), QStringLiteral("%1 questions").arg(81 + 6 * (n + 1)));
            // The file's own questions, the last of the file listed first.
            QTRY_VERIFY(library->rows()->count() >= 6);
            QStringList titles;
            for (int row = 0; row < 6; ++row) {
                titles.prepend(library->rows()->item(row)->text());
            }
            QCOMPARE(titles.size(), 6);
            QVERIFY2(titles.first().startsWith(QStringLiteral("Capital of France")), qPrintable(titles.join(" | ")));
            QVERIFY2(titles.last().startsWith(QStringLiteral("Write about water")), qPrintable(titles.join(" | ")));
        }

        // --- Grading: the attempt of four kinds, its essay and then its short answer.
        container.read(grading::gradingPagesProvider)->openQuizAttempts(library, quiz->lessonId, quiz->title);
        QuizAttemptsScreen *attempts = nullptr;
        QTRY_VERIFY((attempts = findShown<QuizAttemptsScreen>()));
        QTRY_VERIFY(attempts->attempts().size() >= 3);
        int mixed = -1;
        for (qsizetype i = 0; i < attempts->attempts().size(); ++i) {
            if (attempts->attempts().at(i).id == quiz->quizId + QStringLiteral("-grading-3")) {
                mixed = int(i);
            }
        }
        QVERIFY(mixed >= 0);
        clickCard(attempts->list(), mixed);
        QuizAttemptGradingScreen *grading = nullptr;
        QTRY_VERIFY((grading = findShown<QuizAttemptGradingScreen>()) && grading->attempt());
        QVERIFY(grading->header()->text().startsWith(QStringLiteral("Pending")));
        const auto grade = [&](const QString &questionId, const QString &points) {
            QLineEdit *entry = grading->pointsEntry(questionId);
            QVERIFY(entry);
            entry->setFocus();
            QTest::keyClicks(entry, points);
            click(grading->gradeButton(questionId));
            QTRY_COMPARE(snackBarText(grading), QStringLiteral("Answer graded."));
        };
        grade(QStringLiteral("demo-question-06"), QStringLiteral("3"));
        QVERIFY(grading->header()->text().startsWith(QStringLiteral("Pending")));
        SnackBarHost::of(*grading->window()).hideCurrent();
        grade(QStringLiteral("demo-question-05"), QStringLiteral("2"));
        // Nothing waits for points now: the service has finalised the attempt (2 + 0 + 2 + 3 of 10).
        QTRY_VERIFY(grading->header()->text().startsWith(QStringLiteral("Graded \u2014 70%")));
        QVERIFY(!grading->gradeButton(QStringLiteral("demo-question-06")));

        // --- An assignment submission, graded from its card.
        const FakeAssignment *assignment = service.module<AssignmentsModule>()->assignment(
            QStringLiteral("course-001"), QStringLiteral("lesson-001-04"));
        QVERIFY(assignment);
        container.read(grading::gradingPagesProvider)->openAssignmentSubmissions(library, assignment->lessonId, assignment->title);
        AssignmentSubmissionsScreen *submissions = nullptr;
        QTRY_VERIFY((submissions = findShown<AssignmentSubmissionsScreen>()) && !submissions->submissions().isEmpty());
        clickCard(submissions->list(), 0, QStringLiteral("grade"));
        QLineEdit *score = nullptr;
        QTRY_VERIFY((score = findShown<QLineEdit>(QStringLiteral("score"))));
        score->setFocus();
        QTest::keyClicks(score, QStringLiteral("8"));
        auto *feedback = findShown<QPlainTextEdit>(QStringLiteral("feedback"));
        QVERIFY(feedback);
        feedback->setFocus();
        QTest::keyClicks(feedback, QStringLiteral("Clear route."));
        click(findShown<QWidget>(QStringLiteral("save-grade")));
        QTRY_COMPARE(snackBarText(submissions), QStringLiteral("Submission graded."));
        QCOMPARE(service.last("POST", "/assignments/:a/submissions/:s/grade")->body,
                 QByteArray(R"({"score":8,"feedback":"Clear route.","requestResubmission":false})"));
        // The pending list no longer holds it.
        QTRY_VERIFY(submissions->emptyState()->isVisible());
        view.close();
    }
};

QTEST_MAIN(QuestionBankWalkthroughTest)
#include "tst_question_bank_walkthrough.moc"
