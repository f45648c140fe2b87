// AppHtmlEditor on the real web engine (loaded from vardek_webengine as the app loads it): the
// visual tab's page, edits written back, the length refusal, the read-back before leaving the
// tab, the fallbacks, and that nothing in the content can run script in the page.

#include "core/state/container.h"
#include "core/system/resident_file_pages.h"
#include "core/webview/visual_editor_page.h"
#include "core/webview/web_engine_library.h"
#include "core/webview/web_view_providers.h"
#include "core/widgets/html/app_html_editor.h"
#include "core/widgets/base/kit_label.h"
#include "core/widgets/fields/text_controller.h"
#include "core/widgets/web_engine_test_main.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace vardek;

namespace {

// The engine starts its own processes; on a loaded machine the first page takes a while.
constexpr int kPageTimeoutMs = 90000;

class InstalledPresence final : public WebEnginePresence {
public:
    bool isInstalled() const override { return true; }
};

// Runs a script in the page and waits for its answer (nothing when it failed).
std::optional<QVariant> run(VisualEditorPageView *view, const QString &script)
{
    auto done = std::make_shared<bool>(false);
    auto answer = std::make_shared<std::optional<QVariant>>();
    view->evaluate(script, [done, answer](std::optional<QVariant> value) {
        *answer = std::move(value);
        *done = true;
    });
    // An answer that never comes reads as a failed script.
    if (!QTest::qWaitFor([&] { return *done; }, kPageTimeoutMs)) {
        return std::nullopt;
    }
    return *answer;
}

QString pageMarkup(VisualEditorPageView *view)
{
    const auto answer = run(view, QStringLiteral("document.getElementById('ed') ? "
                                                 "document.getElementById('ed').innerHTML : '#none'"));
    return answer ? answer->toString() : QStringLiteral("#failed");
}

// Waits until the page shows this markup (the content arrives over the channel after the load).
bool waitForMarkup(VisualEditorPageView *view, const QString &expected)
{
    return QTest::qWaitFor([&] { return pageMarkup(view) == expected; }, kPageTimeoutMs);
}

// What the user's typing does: the editing area changes and the page reports an input.
void typeInPage(VisualEditorPageView *view, const QString &markup)
{
    run(view, QStringLiteral("(function(){var ed=document.getElementById('ed');ed.innerHTML=%1;"
                             "ed.dispatchEvent(new Event('input'));return true;})()")
                  .arg(jsString(markup)));
}

// The resident kB of the web engine's libraries in this process.
qint64 engineResidentKb()
{
    return residentFileKb(webEngineLibraryFiles());
}

} // namespace

class AppHtmlEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<state::Container> container;
    std::unique_ptr<QScrollArea> window;
    std::unique_ptr<TextController> controller;

    AppHtmlEditor *makeEditor(const QString &text, AppHtmlEditorOptions options)
    {
        controller = std::make_unique<TextController>(text);
        window = std::make_unique<QScrollArea>();
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *editor = new AppHtmlEditor(*container, controller.get(), std::move(options), content);
        layout->addWidget(editor);
        // Room below the editor, so the enclosing area can scroll.
        layout->addSpacing(2000);
        window->setWidget(content);
        window->setWidgetResizable(true);
        window->resize(640, 600);
        window->show();
        return editor;
    }

    void useLibraryAt(const QString &path)
    {
        container->overrideWithValue(webEngineLibraryPathProvider, path);
    }

private Q_SLOTS:
    void init()
    {
        container = std::make_unique<state::Container>();
        // The availability check only looks for the engine's helper program; these tests need it.
        container->overrideWithValue(webEnginePresenceProvider,
                                     std::shared_ptr<const WebEnginePresence>(std::make_shared<InstalledPresence>()));
    }
    void cleanup()
    {
        window.reset();
        controller.reset();
        container.reset();
    }

    // Without the web-engine library the app goes on: the HTML tab, with the notice, and usable.
    void withoutTheLibraryTheHtmlTabWorks()
    {
        QTemporaryDir empty;
        useLibraryAt(empty.filePath(QStringLiteral("vardek_webengine")));
        auto *editor = makeEditor(QStringLiteral("<p>Hi</p>"), {.label = QStringLiteral("Body")});
        QTRY_VERIFY(editor->isVisualFailed());
        QCOMPARE(editor->selectedTab(), int(AppHtmlEditor::htmlTab));
        QCOMPARE(editor->notice(), QString::fromLatin1(kVisualUnavailableNotice));
        QVERIFY(editor->noticeLabel()->isVisible());
        QVERIFY(editor->htmlField()->isVisible());
        QCOMPARE(editor->htmlField()->toPlainText(), QStringLiteral("<p>Hi</p>"));

        editor->htmlField()->setFocus();
        editor->htmlField()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->htmlField(), QStringLiteral("!"));
        QCOMPARE(controller->text(), QStringLiteral("<p>Hi</p>!"));

        editor->selectTab(AppHtmlEditor::visualTab);
        QCOMPARE(editor->selectedTab(), int(AppHtmlEditor::visualTab));
        QVERIFY(editor->htmlField()->isVisible());
        QVERIFY(!editor->pageView());
    }

    void markupOutsideTheAllowList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowTables");
        QTest::addColumn<int>("tab");
        QTest::newRow("table, tables not allowed") << "<table><tr><td>x</td></tr></table>" << false
                                                   << int(AppHtmlEditor::htmlTab);
        QTest::newRow("table, tables allowed") << "<table><tr><td>x</td></tr></table>" << true
                                               << int(AppHtmlEditor::visualTab);
        QTest::newRow("br without a space") << "a<br/>b" << true << int(AppHtmlEditor::htmlTab);
    }
    void markupOutsideTheAllowList()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowTables);
        QFETCH(int, tab);
        QTemporaryDir empty;
        useLibraryAt(empty.filePath(QStringLiteral("vardek_webengine")));
        auto *editor = makeEditor(text, {.label = QStringLiteral("Body"), .allowTables = allowTables});
        QCOMPARE(editor->selectedTab(), tab);
        QCOMPARE(editor->notice(),
                 tab == AppHtmlEditor::htmlTab ? QString::fromLatin1(kVisualMarkupNotice) : QString());
        if (tab == AppHtmlEditor::htmlTab) {
            // Asking for the visual tab keeps the HTML tab and the notice.
            editor->selectTab(AppHtmlEditor::visualTab);
            QCOMPARE(editor->selectedTab(), int(AppHtmlEditor::htmlTab));
            QCOMPARE(editor->notice(), QString::fromLatin1(kVisualMarkupNotice));
        }
    }

    void emptyTextOpensAnEmptyParagraph()
    {
        auto *editor = makeEditor(QString(), {.label = QStringLiteral("Body")});
        QCOMPARE(editor->selectedTab(), int(AppHtmlEditor::visualTab));
        QVERIFY(!editor->pageView()); // two frames later
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p><br></p>")));
        QVERIFY(!editor->isVisualFailed());

        typeInPage(editor->pageView(), QStringLiteral("<p>Hello <b>you</b></p>"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->text(), QStringLiteral("<p>Hello <b>you</b></p>"), kPageTimeoutMs);

        // Clearing the page writes the empty text.
        typeInPage(editor->pageView(), QStringLiteral("<div><br></div>"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->text(), QString(), kPageTimeoutMs);
    }

    // Once no editor is left, the engine's code goes back to the system (its libraries stay
    // loaded); the next editor's page works as before.
    void theEnginesPagesGoBackOnceNoEditorIsLeft()
    {
        auto *editor = makeEditor(QStringLiteral("<p>one</p>"), {.label = QStringLiteral("Body")});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p>one</p>")));
        const QSet<QString> libraries = webEngineLibraryFiles();
        QVERIFY(std::any_of(libraries.begin(), libraries.end(),
                            [](const QString &file) { return file.contains(QLatin1String("libQt6WebEngineCore.so")); }));
        const qint64 running = engineResidentKb();
        QVERIFY2(running > 20 * 1024, qPrintable(QString::number(running)));

        window.reset();
        QTRY_VERIFY_WITH_TIMEOUT(engineResidentKb() < running / 4, 20000);

        editor = makeEditor(QStringLiteral("<p>two</p>"), {.label = QStringLiteral("Body")});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p>two</p>")));
        typeInPage(editor->pageView(), QStringLiteral("<p>three</p>"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->text(), QStringLiteral("<p>three</p>"), kPageTimeoutMs);
    }

    void aVisualEditPastTheLimitIsRefused()
    {
        const QString accepted = QStringLiteral("<p>") + QString(20, QLatin1Char('a')) + QStringLiteral("</p>");
        auto *editor = makeEditor(accepted, {.label = QStringLiteral("Email body"), .maxLength = 30});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), accepted));
        QCOMPARE(styledTextOf(editor->visualCounter()), QStringLiteral("27/30"));

        const QString tooLong = QStringLiteral("<p>") + QString(30, QLatin1Char('a')) + QStringLiteral("</p>");
        typeInPage(editor->pageView(), tooLong);
        QTRY_COMPARE_WITH_TIMEOUT(editor->notice(), QStringLiteral("Email body is limited to 30 characters."),
                                  kPageTimeoutMs);
        QCOMPARE(controller->text(), accepted);
        QVERIFY(editor->noticeLabel()->isVisible());
        // The page is put back to the accepted text.
        QVERIFY(waitForMarkup(editor->pageView(), accepted));

        typeInPage(editor->pageView(), QStringLiteral("<p>short</p>"));
        QTRY_COMPARE_WITH_TIMEOUT(controller->text(), QStringLiteral("<p>short</p>"), kPageTimeoutMs);
        QCOMPARE(editor->notice(), QString());
    }

    // A text already over the limit may still be shortened in the page while it stays over.
    void aTextOverTheLimitMayShrink()
    {
        const QString over = QStringLiteral("<p>") + QString(40, QLatin1Char('a')) + QStringLiteral("</p>");
        const QString shorter = QStringLiteral("<p>") + QString(35, QLatin1Char('a')) + QStringLiteral("</p>");
        auto *editor = makeEditor(over, {.label = QStringLiteral("Question text"), .maxLength = 30});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), over));
        typeInPage(editor->pageView(), shorter);
        QTRY_COMPARE_WITH_TIMEOUT(controller->text(), shorter, kPageTimeoutMs);
        QCOMPARE(editor->notice(), QString());
        QCOMPARE(styledTextOf(editor->visualCounter()), QStringLiteral("42/30"));
    }

    // Leaving the visual tab reads the page first, so the last keystrokes reach the field even
    // when the page has not reported them yet.
    void leavingTheVisualTabReadsThePageBack()
    {
        auto *editor = makeEditor(QStringLiteral("<p>one</p>"), {.label = QStringLiteral("Body")});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p>one</p>")));
        run(editor->pageView(), QStringLiteral("document.getElementById('ed').innerHTML='<p>one two</p>';true"));
        QCOMPARE(controller->text(), QStringLiteral("<p>one</p>"));

        editor->selectTab(AppHtmlEditor::htmlTab);
        QTRY_COMPARE_WITH_TIMEOUT(editor->selectedTab(), int(AppHtmlEditor::htmlTab), kPageTimeoutMs);
        QCOMPARE(controller->text(), QStringLiteral("<p>one two</p>"));
        QCOMPARE(editor->htmlField()->toPlainText(), QStringLiteral("<p>one two</p>"));

        // Back to the visual tab: the page loads the field's text.
        editor->htmlField()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor->htmlField(), QStringLiteral("<p>three</p>"));
        editor->selectTab(AppHtmlEditor::visualTab);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p>one two</p><p>three</p>")));
    }

    void toolbarCommandsWriteBack()
    {
        auto *editor = makeEditor(QStringLiteral("<p>word</p>"), {.label = QStringLiteral("Body")});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p>word</p>")));
        run(editor->pageView(), QStringLiteral("(function(){var ed=document.getElementById('ed');ed.focus();"
                                               "window.getSelection().selectAllChildren(ed);return true;})()"));
        editor->runTool(AppHtmlEditor::Tool::bold);
        QTRY_COMPARE_WITH_TIMEOUT(controller->text(), QStringLiteral("<p><b>word</b></p>"), kPageTimeoutMs);
    }

    // A press on a toolbar button leaves the keyboard with the page, so what is typed next goes on
    // there and not into the form around the editor (whose scroll area takes focus on a click).
    void theToolbarLeavesTheKeyboardWithThePage()
    {
        auto *editor = makeEditor(QStringLiteral("<p>word</p>"), {.label = QStringLiteral("Body")});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p>word</p>")));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const auto inPage = [editor] {
            QWidget *focused = QApplication::focusWidget();
            return focused && (focused == editor->pageView() || editor->pageView()->isAncestorOf(focused));
        };
        editor->pageView()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(inPage());
        run(editor->pageView(), QStringLiteral("(function(){var ed=document.getElementById('ed');ed.focus();"
                                               "window.getSelection().selectAllChildren(ed);return true;})()"));
        QTest::mouseClick(editor->findChild<QToolButton *>(QStringLiteral("tool-bold")), Qt::LeftButton);
        QVERIFY(inPage());
        QTRY_COMPARE_WITH_TIMEOUT(controller->text(), QStringLiteral("<p><b>word</b></p>"), kPageTimeoutMs);
        QVERIFY(inPage());
    }

    // Closing the editor while the page still owes answers is quiet: no answer arrives once the
    // view is going, so nothing runs on a half-destroyed editor.
    void closingWithAnswersOwedRunsNothing()
    {
        auto *editor = makeEditor(QStringLiteral("<p>word</p>"), {.label = QStringLiteral("Body")});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), QStringLiteral("<p>word</p>")));
        int answers = 0;
        editor->pageView()->evaluate(QStringLiteral("1 + 1"), [&answers](std::optional<QVariant>) { ++answers; });
        editor->runTool(AppHtmlEditor::Tool::bold);
        window.reset();
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);
    }

    // The page never scrolls by itself: a step it has room for scrolls it, the rest scrolls the
    // enclosing area.
    void scrollingChainsToTheEnclosingArea()
    {
        QString tall;
        for (int i = 0; i < 60; ++i) {
            tall += QStringLiteral("<p>line %1</p>").arg(i);
        }
        auto *editor = makeEditor(tall, {.label = QStringLiteral("Body"), .height = 200});
        QTRY_VERIFY_WITH_TIMEOUT(editor->pageView(), kPageTimeoutMs);
        QVERIFY(waitForMarkup(editor->pageView(), tall));
        QTRY_VERIFY_WITH_TIMEOUT(editor->scrollState().known() && editor->scrollState().max() > 300, kPageTimeoutMs);
        const double range = editor->scrollState().max();

        QCOMPARE(editor->scrollVisual(QPointF(0, 100)), QPointF(0, 0));
        QCOMPARE(editor->scrollState().top(), 100.0);
        QTRY_COMPARE_WITH_TIMEOUT(run(editor->pageView(), QStringLiteral("document.body.scrollTop"))->toDouble(), 100.0,
                                  kPageTimeoutMs);

        // Past the end: the page takes what is left, the rest goes on.
        const QPointF leftover = editor->scrollVisual(QPointF(0, range));
        QCOMPARE(leftover, QPointF(0, 100));
        QTRY_COMPARE_WITH_TIMEOUT(editor->scrollState().top(), range, kPageTimeoutMs);

        // A wheel step at the bottom moves the enclosing area, not the page.
        QWidget *target = editor->pageView();
        const QPoint centre = target->rect().center();
        QWheelEvent wheel(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        const int before = window->verticalScrollBar()->value();
        // To the engine's view inside the page view, where the wheel arrives.
        QCoreApplication::sendEvent(editor->pageView()->findChild<QWidget *>(), &wheel);
        QVERIFY(window->verticalScrollBar()->value() > before);
        QCOMPARE(editor->scrollState().top(), range);
    }

    // Content is data for the page: no handler, script element, frame or script link in it runs.
    // Each payload would set the page's title.
    void contentNeverRunsScript_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("element");
        QTest::newRow("img onerror without a space") << "<img src=\"x\"onerror=\"document.title='xss'\">" << "img";
        QTest::newRow("img onerror unquoted") << "<p>a<img src=x onerror=document.title='xss'></p>" << "img";
        QTest::newRow("script closed with a space") << "<script>document.title='xss'</script >" << "script";
        QTest::newRow("svg onload") << "<svg onload=document.title='xss'></svg>" << "svg";
        QTest::newRow("javascript link") << "<a href=\"javascript:document.title='xss'\">go</a>" << "a";
        QTest::newRow("entity-written javascript link") << "<a href=\"&#106;avascript:document.title='xss'\">go</a>"
                                                        << "a";
        QTest::newRow("frame with script") << "<iframe srcdoc=\"<script>parent.document.title='xss'</script>\"></iframe>"
                                           << "iframe";
        QTest::newRow("details ontoggle") << "<details open ontoggle=\"document.title='xss'\">d</details>" << "details";
    }
    void contentNeverRunsScript()
    {
        QFETCH(QString, content);
        QFETCH(QString, element);
        const WebEngineLibrary library = loadWebEngineLibrary(defaultWebEngineLibraryPath());
        QVERIFY2(library.available(), qPrintable(library.reason));
        std::unique_ptr<VisualEditorPageView> view(library.factory->createPageView(nullptr));
        view->resize(400, 300);
        view->show();
        view->loadContent(content);
        // The content is in the page, as elements.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto found = run(view.get(), QStringLiteral("document.getElementById('ed') ? "
                                                                  "document.getElementById('ed').querySelectorAll(%1).length : 0")
                                                       .arg(jsString(element)));
                return found && found->toInt() > 0;
            },
            kPageTimeoutMs));
        // Every image has loaded or failed (its error handler would have run by now), and every
        // link is followed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto done = run(view.get(), QStringLiteral("Array.from(document.images).every(function(i){return i.complete;})"));
                return done && done->toBool();
            },
            kPageTimeoutMs));
        run(view.get(), QStringLiteral("document.querySelectorAll('a').forEach(function(a){a.click();});true"));
        // One more turn of the page's script: what the clicks started has run before the checks.
        QVERIFY(run(view.get(), QStringLiteral("true")));
        QCOMPARE(run(view.get(), QStringLiteral("document.title"))->toString(), QString());
        QVERIFY(run(view.get(), QStringLiteral("!!document.getElementById('ed')"))->toBool());
    }

    // The check above can see a title change: the app's own scripts still run.
    void theTitleMarkerIsObservable()
    {
        const WebEngineLibrary library = loadWebEngineLibrary(defaultWebEngineLibraryPath());
        QVERIFY(library.available());
        std::unique_ptr<VisualEditorPageView> view(library.factory->createPageView(nullptr));
        view->show();
        view->loadContent(QStringLiteral("<p>x</p>"));
        QVERIFY(waitForMarkup(view.get(), QStringLiteral("<p>x</p>")));
        run(view.get(), QStringLiteral("document.title='xss';true"));
        QCOMPARE(run(view.get(), QStringLiteral("document.title"))->toString(), QStringLiteral("xss"));
    }
};

VARDEK_WEB_ENGINE_TEST_MAIN(AppHtmlEditorTest)
#include "tst_app_html_editor.moc"
