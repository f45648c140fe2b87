// The question editor screen over its controller: the width rules (side preview from 840 px, the
// labelled save from 600 px), the "Preview" toggle, the title and Draft / Saved, the quiz card,
// saving a new question from the library against the fake, the points rule opening the advanced
// panel, the answers' fixed texts and missing marks, photos through the picker (decoded once),
// the leave guard, and the motion: cards and marks moving to their look, the answers
// cross-fading on a change of type, the advanced settings opening in height with the chevron
// turning; all of it at once when motion is reduced.

#include "core/errors/snack_bar.h"
#include "core/theme/app_theme.h"
#include "core/webview/web_engine_library.h"
#include "core/widgets/base/motion.h"
#include "core/widgets/buttons/app_button.h"
#include "core/widgets/buttons/app_quiet_link.h"
#include "core/widgets/navigation/app_tabs.h"
#include "core/widgets/fields/text_controller.h"
#include "features/administration/assessments/presentation/question_bank_dialogs.h"
#include "features/administration/assessments/presentation/question_editor_motion.h"
#include "features/administration/assessments/presentation/question_editor_screen.h"
#include "features/quizzes/presentation/quiz_question_page.h"
#include "features/auth/domain/auth_state.h"
#include "support/await.h"
#include "support/fake_images.h"
#include "support/fake_platform_services.h"
#include "support/manual_clock.h"
#include "support/questions_module.h"
#include "support/test_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

using namespace vardek;
using namespace vardek::assessments;
using namespace vardek::test;

namespace {

AppButton *visibleButton(const QString &label)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *button : top->findChildren<AppButton *>()) {
            if (button->label() == label && button->isVisible()) {
                return button;
            }
        }
    }
    return nullptr;
}

bool labelShown(const QString &text)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *label : top->findChildren<QLabel *>()) {
            if (label->text().contains(text) && label->isVisible()) {
                return true;
            }
        }
    }
    return false;
}

QString snackBarText(QWidget *context)
{
    AppSnackBar *bar = SnackBarHost::of(*context->window()).current();
    return bar ? bar->text() : QString();
}

AdminQuestion storedEssay()
{
    AdminQuestion question;
    question.id = "q-essay";
    question.type = QuestionType::essay;
    question.text = "<p>Describe a river</p>";
    question.points = 4;
    return question;
}

struct Fixture {
    Fixture()
    {
        app.storeSession(app.admin());
        app.authState();
        // The HTML tab only: the visual tab's web engine is not started here.
        app.container->overrideWithValue(webEngineLibraryProvider, WebEngineLibrary{nullptr, QStringLiteral("Not in tests."), nullptr});
        host.resize(1280, 800);
        host.show();
    }
    QuestionsModule &module() { return *app.service.module<QuestionsModule>(); }
    // The editor pushed over the host window.
    QuestionEditorScreen *open(QuestionEditorArgs args = {})
    {
        closed = share(showQuestionEditorDialog(&host, *app.container, std::move(args)));
        (void)QTest::qWaitFor([this] { return host.findChild<QuestionEditorScreen *>() != nullptr; });
        return host.findChild<QuestionEditorScreen *>();
    }
    QString image(const QString &name, QSize size = {400, 300})
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = QDir(files.path()).filePath(name);
        picture.save(path, "PNG");
        return path;
    }

    ManualClock clock;
    TestApp app{TestApp::Options{.clock = &clock}};
    FakePlatformServices platform;
    QTemporaryDir files;
    QWidget host;
    SharedFuture<void> closed;
};

// The process's peak resident memory (VmHWM).
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    QTest::keyClicks(field, text);
}

// The answer card and letter mark of answer `index` in the answers shown now.
QuestionOptionTile *tileOf(QuestionEditorScreen *screen, int index)
{
    return screen->answersView()->findChild<QuestionOptionTile *>(QStringLiteral("option-tile-%1").arg(index));
}

CorrectMark *markOf(QuestionEditorScreen *screen, int index)
{
    return screen->answersView()->findChild<CorrectMark *>(QStringLiteral("correct-mark-%1").arg(index));
}

qreal opacityOf(QWidget *view)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

const QColor green(0x2F, 0x6F, 0x4A);
const QColor neutral(0xE7, 0xE5, 0xE2);
const QColor red(0xB4, 0x23, 0x18);

void addMotionRows()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("motion") << false;
    QTest::newRow("reduced motion") << true;
}

} // namespace

class QuestionEditorScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The app's theme, as the program installs it (its style sheet sizes the buttons).
    void initTestCase() { AppTheme::install(*qApp); }
    void widthRules_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("labelledSave");
        QTest::addColumn<bool>("sidePreview");
        QTest::addColumn<int>("previewWidth");
        QTest::newRow("599") << 599 << false << false << 0;
        QTest::newRow("600") << 600 << true << false << 0;
        QTest::newRow("839") << 839 << true << false << 0;
        QTest::newRow("840: the minimum width") << 840 << true << true << 400;
        QTest::newRow("1300: the maximum width") << 1300 << true << true << 520;
    }
    void widthRules()
    {
        QFETCH(int, width);
        QFETCH(bool, labelledSave);
        QFETCH(bool, sidePreview);
        QFETCH(int, previewWidth);
        Fixture f;
        f.host.resize(width, 900);
        QuestionEditorScreen *screen = f.open();
        QTRY_COMPARE(screen->width(), width);
        QCOMPARE(screen->saveButton()->isVisible(), labelledSave);
        QCOMPARE(screen->saveIcon()->isVisible(), !labelledSave);
        QCOMPARE(screen->saveIcon()->toolTip(), QStringLiteral("Add question"));
        QCOMPARE(screen->sidePreview()->isVisible(), sidePreview);
        if (sidePreview) {
            QCOMPARE(screen->sidePreview()->width(), previewWidth);
            QTRY_VERIFY(screen->sidePreview()->page() != nullptr);
        }
    }

    void previewFollowsTheDraft()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        QTRY_VERIFY(screen->sidePreview()->page() != nullptr);
        QCOMPARE(screen->sidePreview()->page()->question().text, QStringLiteral("Write your question…"));
        QPointer<QWidget> page = screen->sidePreview()->page();
        // The question text shows on the same page at once.
        screen->stemText()->setText("<p>Rivers</p>");
        QCOMPARE(screen->sidePreview()->page(), page.data());
        QCOMPARE(screen->sidePreview()->page()->question().text, QStringLiteral("<p>Rivers</p>"));
        // Another answer text needs a new page, built once for the burst.
        typeInto(screen->findChild<QLineEdit *>("option-text-0"), "Nile");
        QTRY_VERIFY(screen->sidePreview()->page() != page.data());
        QCOMPARE(screen->sidePreview()->page()->question().options.first().text, QStringLiteral("Nile"));
        screen->controller().discardChanges();
        screen->handleBackRequest();
        awaitFuture(f.closed);
    }

    // An edit of an answer shows on a new preview page that keeps the place the administrator had
    // scrolled the preview to.
    void answerEditsKeepThePreviewScrolled()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        for (int i = 0; i < 18; ++i) {
            screen->controller().addOption();
        }
        const auto barOf = [screen]() -> QScrollBar * {
            quizzes::QuizQuestionPage *page = screen->sidePreview()->page();
            auto *area = page ? page->findChild<QScrollArea *>() : nullptr;
            return area ? area->verticalScrollBar() : nullptr;
        };
        QTRY_VERIFY(barOf() && barOf()->maximum() > 200);
        QPointer<QWidget> page = screen->sidePreview()->page();
        barOf()->setValue(200);
        typeInto(screen->findChild<QLineEdit *>("option-text-19"), "Z");
        QTRY_VERIFY(screen->sidePreview()->page() != page.data());
        QCOMPARE(screen->sidePreview()->page()->question().options.last().text, QStringLiteral("Z"));
        QTRY_COMPARE(barOf()->value(), 200);
    }

    void previewToggleSurvivesResizes()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        QScrollArea *pane = screen->editorPane();
        QVERIFY(screen->sidePreview()->isVisible());
        emit screen->previewLink()->tapped();
        QVERIFY(!screen->sidePreview()->isVisible());
        f.host.resize(700, 900);
        QTRY_COMPARE(screen->width(), 700);
        f.host.resize(1280, 800);
        QTRY_COMPARE(screen->width(), 1280);
        QVERIFY(!screen->sidePreview()->isVisible());
        // The pane is the same widget across the layouts.
        QCOMPARE(screen->editorPane(), pane);
        screen->handleBackRequest();
        awaitFuture(f.closed);
    }

    void titleAndDraftState()
    {
        Fixture f;
        QuestionEditorArgs args;
        args.bankQuestion = storedEssay();
        QuestionEditorScreen *screen = f.open(args);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Edit question"));
        QCOMPARE(screen->subtitleLabel()->text(), QStringLiteral("Essay \u00b7 Saved"));
        QCOMPARE(screen->saveButton()->label(), QStringLiteral("Save question"));
        QVERIFY(screen->quizField() != nullptr);
        screen->stemText()->setText("<p>Describe a canal</p>");
        QCOMPARE(screen->subtitleLabel()->text(), QStringLiteral("Essay \u00b7 Draft"));
        QVERIFY(labelShown("There is no answer key. You grade each response after the attempt."));
    }

    void noQuizCardWithAGivenQuiz()
    {
        Fixture f;
        QuestionEditorArgs args;
        args.quizId = "quiz-1";
        QuestionEditorScreen *screen = f.open(args);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Add question"));
        QCOMPARE(screen->subtitleLabel()->text(), QStringLiteral("Multiple choice \u00b7 Draft"));
        QVERIFY(screen->quizField() == nullptr);
        screen->handleBackRequest();
        awaitFuture(f.closed);
    }

    void savingANewQuestionFromTheLibrary()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        screen->stemText()->setText("  <p>Which river is longest?</p>  ");
        typeInto(screen->findChild<QLineEdit *>("option-text-0"), "Nile");
        typeInto(screen->findChild<QLineEdit *>("option-text-1"), "Thames");
        screen->findChild<QToolButton *>("correct-mark-0")->click();
        QTRY_COMPARE(screen->findChild<QToolButton *>("correct-mark-0")->toolTip(), QStringLiteral("Correct answer"));
        screen->saveButton()->click();
        awaitFuture(f.closed);
        QCOMPARE(f.app.service.count("POST", "/questions"), 1);
        const QJsonObject body = f.app.service.requests("POST", "/questions").first().jsonObject();
        QCOMPARE(body.value("text").toString(), QStringLiteral("<p>Which river is longest?</p>"));
        QCOMPARE(body.value("options").toArray().size(), 2);
        QVERIFY(body.value("options").toArray().at(0).toObject().value("isCorrect").toBool());
        QTRY_COMPARE(snackBarText(&f.host), QStringLiteral("Question saved to the bank."));
    }

    void invalidPointsOpenTheAdvancedPanel()
    {
        Fixture f;
        QuestionEditorArgs args;
        args.bankQuestion = storedEssay();
        QuestionEditorScreen *screen = f.open(args);
        QVERIFY(!screen->pointsField()->isVisible());
        QCOMPARE(screen->advancedSummaryLabel()->text(), QStringLiteral("Points: 4 \u00b7 Explanation: Not set"));
        screen->setAdvancedExpanded(true);
        screen->pointsField()->clear();
        typeInto(screen->pointsField(), "abc");
        screen->setAdvancedExpanded(false);
        QCOMPARE(screen->advancedSummaryLabel()->text(), QStringLiteral("Points: 1 \u00b7 Explanation: Not set"));
        screen->saveButton()->click();
        QTRY_VERIFY(screen->pointsField()->isVisible());
        QVERIFY(labelShown("Points must be a whole number \u2265 1"));
        QCOMPARE(f.app.service.count("PATCH", "/questions/:id"), 0);
        QCOMPARE(screen->subtitleLabel()->text(), QStringLiteral("Essay \u00b7 Draft"));
    }

    void answerPanels()
    {
        Fixture f;
        QuestionEditorArgs args;
        AdminQuestion question = storedEssay();
        question.type = QuestionType::trueFalse;
        args.bankQuestion = question;
        QuestionEditorScreen *screen = f.open(args);
        QCOMPARE(screen->findChild<QLabel *>("option-fixed-0")->text(), QStringLiteral("True"));
        QCOMPARE(screen->findChild<QLabel *>("option-fixed-1")->text(), QStringLiteral("False"));
        QVERIFY(!screen->findChild<QToolButton *>("option-remove-0"));
        QVERIFY(!visibleButton("Add answer"));
        QVERIFY(screen->findChild<QToolButton *>("option-photo-0"));
        QVERIFY(labelShown("None marked"));
        screen->saveButton()->click();
        QTRY_VERIFY(labelShown("Mark exactly one answer correct."));
        QCOMPARE(screen->feedbackTabs()->tabs().size(), 2);
    }

    void missingAnswersAreMarkedAndTypingKeepsFocus()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        screen->stemText()->setText("<p>Pick one</p>");
        screen->saveButton()->click();
        QTRY_VERIFY(screen->findChild<QLabel *>("option-missing-0"));
        QTRY_VERIFY(labelShown("Every answer needs text or a photo."));
        typeInto(screen->findChild<QLineEdit *>("option-text-0"), "A");
        // The answer is no longer missing: its tile is drawn again, the keyboard stays in it.
        auto *now = qobject_cast<QLineEdit *>(screen->window()->focusWidget());
        QVERIFY(now);
        QCOMPARE(now->objectName(), QStringLiteral("option-text-0"));
        QTest::keyClicks(now, "b");
        QCOMPARE(now->text(), QStringLiteral("Ab"));
        const auto shownMissing = [screen](int index) {
            const auto labels = screen->findChildren<QLabel *>(QStringLiteral("option-missing-%1").arg(index));
            return std::any_of(labels.cbegin(), labels.cend(), [](QLabel *label) { return label->isVisible(); });
        };
        QTRY_VERIFY(!shownMissing(0));
        QVERIFY(shownMissing(1));
        QCOMPARE(screen->controller().options().at(0).text, QStringLiteral("Ab"));
    }

    void photosUploadAndDecodeOnce()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        const QString picture = f.image("river.png");
        f.platform.filePicker->answerFiles({picture, f.image("canal.png")});
        await(screen->addPhotosTo("stem"));
        QCOMPARE(f.platform.filePicker->openRequests().last().multiple, true);
        QCOMPARE(f.module().uploadCount(), 2);
        QCOMPARE(screen->controller().photos("stem").size(), 2);
        QTRY_COMPARE(screen->findChildren<QLabel *>("photo-thumbnail").size(), 2);
        QCOMPARE(screen->decodedThumbnailCount(), 2);
        // Typing does not decode again.
        screen->stemText()->setText("<p>Rivers</p>");
        screen->stemText()->setText("<p>Rivers and canals</p>");
        QCOMPARE(screen->decodedThumbnailCount(), 2);
        QCOMPARE(screen->localThumbnail(picture).width(), 192);
        // A file that is no picture shows the placeholder.
        const QString text = QDir(f.files.path()).filePath("notes.png");
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();
        QVERIFY(screen->localThumbnail(text).isNull());
    }

    // The editor's marks are icons, not text glyphs: an answer's photo button once it holds a
    // photo, the placeholder of a file that is no picture and the explanation row's chevron.
    void marksAreIcons()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        screen->setAdvancedExpanded(true);
        f.platform.filePicker->answerFiles({f.image("river.png")});
        await(screen->addPhotosTo("opt-0"));
        const QString notes = QDir(f.files.path()).filePath("notes.png");
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        f.platform.filePicker->answerFiles({notes});
        await(screen->addPhotosTo("stem"));

        QToolButton *photo = nullptr;
        QTRY_VERIFY((photo = screen->findChild<QToolButton *>("option-photo-0")));
        QTRY_COMPARE(photo->toolTip(), QStringLiteral("Add another photo"));
        photo = screen->findChild<QToolButton *>("option-photo-0");
        QVERIFY(!photo->icon().isNull());
        QVERIFY(photo->text().isEmpty());
        // Under the app's theme the compact photo button and the answer's mark keep their sizes.
        QCOMPARE(photo->size(), QSize(32, 32));
        QCOMPARE(markOf(screen, 0)->size(), QSize(28, 28));
        QLabel *placeholder = nullptr;
        QTRY_VERIFY((placeholder = screen->findChild<QLabel *>("photo-placeholder")));
        QVERIFY(placeholder->text().isEmpty());
        QVERIFY(!placeholder->pixmap().isNull());
        auto *chevron = screen->findChild<QLabel *>("settings-row-chevron");
        QVERIFY(chevron);
        QVERIFY(!chevron->pixmap().isNull());
        // No label or button anywhere in the editor shows a text made only of marks.
        const auto glyphOnly = [](const QString &text) {
            const QString trimmed = text.trimmed();
            return !trimmed.isEmpty() &&
                   std::none_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isLetterOrNumber(); });
        };
        for (const QLabel *label : screen->findChildren<QLabel *>()) {
            QVERIFY2(!glyphOnly(label->text()), qPrintable(label->objectName() + ": " + label->text()));
        }
        for (const QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
            QVERIFY2(!glyphOnly(button->text()), qPrintable(button->objectName() + ": " + button->text()));
        }
    }

    // Pictures of 20,000 × 20,000 pixels (1.2 GB of RGB, 400 MB of palette indices when decoded
    // whole) stay small in memory: RGB decodes row by row straight to its thumbnail; the palette
    // one, which the reader would decode whole, is refused and shows the placeholder.
    void hugePicturesStaySmall_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("RGB") << int(HugePng::rgb) << true;
        QTest::newRow("palette") << int(HugePng::palette) << false;
    }
    void hugePicturesStaySmall()
    {
        QFETCH(int, kind);
        QFETCH(bool, thumbnail);
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        const QString path = QDir(f.files.path()).filePath("huge.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(hugePng(QSize(20000, 20000), HugePng(kind)));
        file.close();
        const qint64 peakBefore = peakResidentKiB();
        const QPixmap decoded = screen->localThumbnail(path);
        QCOMPARE(!decoded.isNull(), thumbnail);
        if (thumbnail) {
            QCOMPARE(decoded.size(), QSize(192, 192));
        }
        QVERIFY2(peakResidentKiB() - peakBefore < 64 * 1024, "decoding grew the peak memory by 64 MB or more");
    }

    // Marking an answer moves its card's border from neutral 1 px to green 1.6 px (200 ms, ease-out
    // cubic) and fills its letter green; moving the mark on before the first move has ended takes
    // the first card back from where it was drawn, not from its end.
    void answerCardsMoveToTheirLook_data() { addMotionRows(); }
    void answerCardsMoveToTheirLook()
    {
        QFETCH(bool, reduced);
        setShouldReduceMotion(reduced);
        const auto restore = qScopeGuard([] { setShouldReduceMotion(std::nullopt); });
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        QCOMPARE(tileOf(screen, 0)->currentLook().color, neutral);
        QCOMPARE(markOf(screen, 0)->progress(), 0.0);
        markOf(screen, 0)->click();
        QuestionOptionTile *tile = tileOf(screen, 0);
        CorrectMark *mark = markOf(screen, 0);
        QCOMPARE(tile->targetLook().color, green);
        QCOMPARE(tile->targetLook().width, 1.6);
        QVERIFY(mark->isMarked());
        QCOMPARE(mark->toolTip(), QStringLiteral("Correct answer"));
        if (reduced) {
            QVERIFY(!tile->tween()->isRunning() && !mark->tween()->isRunning());
            QCOMPARE(tile->currentLook().color, green);
            QCOMPARE(tile->currentLook().width, 1.6);
            QCOMPARE(mark->fillColor(), green);
            return;
        }
        QVERIFY(tile->tween()->isRunning());
        QCOMPARE(tile->currentLook().color, neutral);
        QCOMPARE(tile->currentLook().width, 1.0);
        QCOMPARE(mark->progress(), 0.0);
        tile->tween()->animation()->setCurrentTime(100);
        mark->tween()->animation()->setCurrentTime(100);
        QCOMPARE(tile->currentLook().width, 1.0 + 0.6 * 0.875);
        QCOMPARE(mark->progress(), 0.5);
        // Answer B takes the mark half-way: A's new card starts where A's border and mark were.
        const QuestionOptionTile::Look halfway = tile->currentLook();
        markOf(screen, 1)->click();
        QuestionOptionTile *first = tileOf(screen, 0);
        QVERIFY(first != tile);
        QCOMPARE(first->currentLook().color, halfway.color);
        QCOMPARE(first->currentLook().width, halfway.width);
        QCOMPARE(markOf(screen, 0)->progress(), 0.5);
        QCOMPARE(first->targetLook().color, neutral);
        first->tween()->animation()->setCurrentTime(200);
        markOf(screen, 0)->tween()->animation()->setCurrentTime(200);
        tileOf(screen, 1)->tween()->animation()->setCurrentTime(200);
        QCOMPARE(first->currentLook().color, neutral);
        QCOMPARE(first->currentLook().width, 1.0);
        QCOMPARE(markOf(screen, 0)->fillColor(), QColor(Qt::white));
        QCOMPARE(tileOf(screen, 1)->currentLook().color, green);
        QVERIFY(!first->tween()->isRunning());
    }

    // After a failed save an empty answer's border goes red; removing the first answer moves the
    // others up without replaying their borders.
    void missingBordersAndRemovals()
    {
        setShouldReduceMotion(false);
        const auto restore = qScopeGuard([] { setShouldReduceMotion(std::nullopt); });
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        screen->controller().addOption();
        screen->stemText()->setText("<p>Pick one</p>");
        typeInto(screen->findChild<QLineEdit *>("option-text-0"), "Nile");
        screen->saveButton()->click();
        QTRY_VERIFY(screen->controller().isSubmitted());
        QuestionOptionTile *second = tileOf(screen, 1);
        QCOMPARE(second->targetLook().color, red);
        second->tween()->animation()->setCurrentTime(200);
        tileOf(screen, 2)->tween()->animation()->setCurrentTime(200);
        QCOMPARE(tileOf(screen, 0)->targetLook().color, neutral);
        screen->answersView()->findChild<QToolButton *>("option-remove-0")->click();
        QCOMPARE(screen->controller().options().size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(tileOf(screen, i)->currentLook().color, red);
            QVERIFY(!tileOf(screen, i)->tween()->isRunning());
        }
    }

    // A change of type cross-fades the answers over 200 ms: the old view fades out (ease-in cubic)
    // under the new one, which fades in (ease-out cubic) and is the only one left at the end.
    void typeChangeCrossFades_data() { addMotionRows(); }
    void typeChangeCrossFades()
    {
        QFETCH(bool, reduced);
        setShouldReduceMotion(reduced);
        const auto restore = qScopeGuard([] { setShouldReduceMotion(std::nullopt); });
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        QPointer<QWidget> choices = screen->answersView();
        screen->controller().setType(QuestionType::matching);
        QWidget *pairs = screen->answersView();
        QVERIFY(pairs != choices.data());
        QVERIFY(pairs->findChild<QLineEdit *>("pair-left-0"));
        if (reduced) {
            QVERIFY(!screen->outgoingAnswers());
            QVERIFY(!choices || !choices->isVisible());
            QCOMPARE(opacityOf(pairs), 1.0);
            return;
        }
        QCOMPARE(screen->outgoingAnswers(), choices.data());
        QVERIFY(choices->isVisible());
        QVERIFY(choices->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(opacityOf(choices), 1.0);
        QCOMPARE(opacityOf(pairs), 0.0);
        screen->answersSwitch()->animation()->setCurrentTime(100);
        QCOMPARE(opacityOf(choices), 1.0 - 0.125);
        QCOMPARE(opacityOf(pairs), 0.875);
        screen->answersSwitch()->animation()->setCurrentTime(200);
        QVERIFY(!screen->outgoingAnswers());
        QVERIFY(!pairs->graphicsEffect());
        QTRY_VERIFY(!choices);
        // Typing in the new answers goes to the new pairs.
        typeInto(pairs->findChild<QLineEdit *>("pair-left-0"), "cat");
        QCOMPARE(screen->controller().pairs().first().left, QStringLiteral("cat"));
    }

    // The advanced settings open in height from the top (200 ms, ease-out cubic) while the chevron
    // turns a quarter turn from right to down; closing plays it back and then hides the rows.
    void advancedSettingsOpenInHeight_data() { addMotionRows(); }
    void advancedSettingsOpenInHeight()
    {
        QFETCH(bool, reduced);
        setShouldReduceMotion(reduced);
        const auto restore = qScopeGuard([] { setShouldReduceMotion(std::nullopt); });
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        HeightReveal *reveal = screen->advancedReveal();
        TurningChevron *chevron = screen->advancedChevron();
        QCOMPARE(reveal->heightForWidth(600), 0);
        QCOMPARE(chevron->turn(), 0.0);
        QVERIFY(!screen->pointsField()->isVisible());
        screen->setAdvancedExpanded(true);
        const int full = reveal->fullHeight(600);
        QVERIFY(full > 0);
        QVERIFY(screen->pointsField()->isVisible());
        if (!reduced) {
            QCOMPARE(reveal->heightForWidth(600), 0);
            reveal->tween()->animation()->setCurrentTime(100);
            chevron->tween()->animation()->setCurrentTime(100);
            QCOMPARE(reveal->heightForWidth(600), int(std::ceil(full * 0.875)));
            QCOMPARE(chevron->turn(), 0.5);
            // The rows keep their full height at the top; the panel clips them.
            QCOMPARE(reveal->content()->y(), 0);
            reveal->tween()->animation()->setCurrentTime(200);
            chevron->tween()->animation()->setCurrentTime(200);
        }
        QCOMPARE(reveal->heightForWidth(600), full);
        QCOMPARE(chevron->turn(), 1.0);
        QVERIFY(!screen->advancedSummaryLabel()->isVisible());
        // The explanation opens the same way, inside the open settings.
        screen->setExplanationOpen(true);
        HeightReveal *explanation = screen->explanationReveal();
        if (!reduced) {
            QVERIFY(explanation->tween()->isRunning());
            explanation->tween()->animation()->setCurrentTime(200);
        }
        QCOMPARE(explanation->openness(), 1.0);
        QVERIFY(screen->findChild<QPlainTextEdit *>("question-explanation")->isVisible());
        // Closing the settings closes the explanation too; the rows go once the height is gone.
        screen->setAdvancedExpanded(false);
        QVERIFY(!explanation->isOpen());
        if (!reduced) {
            QVERIFY(screen->pointsField()->isVisible());
            reveal->tween()->animation()->setCurrentTime(200);
            chevron->tween()->animation()->setCurrentTime(200);
        }
        QCOMPARE(reveal->heightForWidth(600), 0);
        QCOMPARE(chevron->turn(), 0.0);
        QVERIFY(!screen->pointsField()->isVisible());
        QVERIFY(screen->advancedSummaryLabel()->isVisible());
    }

    void leaveGuard()
    {
        Fixture f;
        QuestionEditorScreen *screen = f.open();
        screen->stemText()->setText("<p>Draft</p>");
        screen->handleBackRequest();
        QTRY_VERIFY(labelShown("Discard question?") && visibleButton("Discard"));
        QVERIFY(!f.closed.isReady());
        visibleButton("Discard")->click();
        awaitFuture(f.closed);
        QCOMPARE(f.app.service.count("POST", "/questions"), 0);
    }
};

QTEST_MAIN(QuestionEditorScreenTest)
#include "tst_question_editor_screen.moc"
