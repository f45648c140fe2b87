// The web-view rules: which load errors count, and whether a web view may be embedded at all.

#include "core/state/container.h"
#include "core/webview/web_view_load_errors.h"
#include "core/webview/web_view_providers.h"
#include "support/await.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vardek;

// The data tables below hold this enum in a column, and QtTest passes column values through the
// meta-type system.
Q_DECLARE_METATYPE(vardek::WebResourceErrorKind)

namespace {

// Gives a fixed answer in place of a look at the machine, and counts how often it is asked, so a
// test can tell a fresh question from a remembered answer.
class FakeWebEnginePresence final : public WebEnginePresence {
public:
    explicit FakeWebEnginePresence(bool installed) : installed_(installed) {}
    bool isInstalled() const override
    {
        ++asked;
        return installed_;
    }
    // Mutable because isInstalled() is const and the code under test holds the object through a
    // pointer to const.
    mutable int asked = 0;

private:
    bool installed_;
};

// Writes a file at path with the given permissions.
void writeFile(const QString &path, QFile::Permissions permissions)
{
    QFile file(path);
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Set explicitly after the write, so the mode is exactly the one asked for and not what the
    // process's umask leaves.
    QVERIFY(file.setPermissions(permissions));
}

} // namespace

// Most tests here are pairs: the _data slot fills a table and the slot of the same name runs once
// for each row.
class WebViewRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void errorKindsOfTheEngine_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<WebResourceErrorKind>("kind");
        QTest::newRow("ERR_ABORTED") << -3 << WebResourceErrorKind::cancelled;
        // Numerically close to the refused connection at -102, yet it has a kind of its own;
        // neighbouring codes must not be treated as a range.
        QTest::newRow("ERR_CONNECTION_ABORTED") << -103 << WebResourceErrorKind::connectionAborted;
        QTest::newRow("ERR_CONNECTION_REFUSED") << -102 << WebResourceErrorKind::other;
        QTest::newRow("ERR_NAME_NOT_RESOLVED") << -105 << WebResourceErrorKind::other;
        // A positive HTTP status goes through the same int parameter and must not be taken for one
        // of the engine's negative codes.
        QTest::newRow("HTTP 404") << 404 << WebResourceErrorKind::other;
    }
    void errorKindsOfTheEngine()
    {
        QFETCH(int, code);
        QTEST(webResourceErrorKindForCode(code), "kind");
    }

    void loadErrors_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<WebResourceErrorKind>("kind");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("failsEditor");
        // Rows with this kind leave the decision to the text, the frame and the address; the rows
        // with another kind have an empty text, so there the kind alone decides.
        const auto other = WebResourceErrorKind::other;
        const QString page = QStringLiteral("https://lms.halvora.example/editor.html");
        QTest::newRow("main frame of a real address fails") << "net::ERR_CONNECTION_REFUSED" << other << true << page
                                                            << false << true;
        QTest::newRow("no description, main frame fails") << QString() << other << true << page << false << true;
        // A failed part of the page leaves the editor usable: only an error of the main frame may
        // fail it.
        QTest::newRow("an image inside the document") << "net::ERR_NAME_NOT_RESOLVED" << other << false
                                                      << "https://cdn.example/x.png" << false << false;
        QTest::newRow("cancelled kind") << "" << WebResourceErrorKind::cancelled << true << page << true << false;
        QTest::newRow("connection-aborted kind") << "" << WebResourceErrorKind::connectionAborted << true << page
                                                 << true << false;
        QTest::newRow("err_aborted in the text, any case") << "net::Err_Aborted" << other << true << page << true
                                                           << false;
        QTest::newRow("ERR_ABORTED inside a longer text") << "load failed (NET::ERR_ABORTED)" << other << true
                                                          << page << true << false;
        // Being cancelled does not depend on the frame, so this row is cancelled although a
        // sub-frame error could not fail the editor anyway.
        QTest::newRow("err_aborted with a sub-frame") << "err_aborted" << other << false << page << true << false;
        // Neither cancelled nor a failure: the two results are not opposites, because an ignorable
        // address also keeps the editor from failing.
        QTest::newRow("empty address") << "net::ERR_FAILED" << other << true << "" << false << false;
        QTest::newRow("about:blank") << "net::ERR_FAILED" << other << true << "about:blank" << false << false;
        QTest::newRow("about:blank with a fragment is a real address") << "net::ERR_FAILED" << other << true
                                                                       << "about:blank#top" << false << true;
        // The text has "connection_" between "err_" and "aborted", so a search for "err_aborted"
        // does not find it. With the kind given as other, it remains a real failure.
        QTest::newRow("ERR_CONNECTION_ABORTED is not err_aborted") << "net::ERR_CONNECTION_ABORTED" << other << true
                                                                   << page << false << true;
    }
    void loadErrors()
    {
        QFETCH(QString, description);
        QFETCH(WebResourceErrorKind, kind);
        QFETCH(bool, mainFrame);
        QFETCH(QString, url);
        // The first check sees only the text and the kind. The second takes the frame and the
        // address as well, so a row can differ in "failsEditor" with the same "cancelled".
        QTEST(isCancelledWebResourceError(description, kind), "cancelled");
        QTEST(shouldFailVisualEditorOnError(description, kind, mainFrame, url), "failsEditor");
    }

    void ignorableDocumentAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("ignorable");
        // A null QString and an empty one are different values in Qt; both count as no address.
        QTest::newRow("null") << QString() << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("about:blank") << "about:blank" << true;
        // The comparison is exact: another case or a leading space makes it an ordinary address,
        // whose load errors count.
        QTest::newRow("upper case is not exact") << "ABOUT:BLANK" << false;
        QTest::newRow("with spaces is not exact") << " about:blank" << false;
        QTest::newRow("a page") << "https://lms.halvora.example/" << false;
    }
    void ignorableDocumentAddresses()
    {
        QFETCH(QString, url);
        QTEST(isIgnorableWebViewDocumentUrl(url), "ignorable");
    }

    void bootstrapFollowsTheEnginesPresence_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("missing") << false;
    }
    void bootstrapFollowsTheEnginesPresence()
    {
        QFETCH(bool, installed);
        const auto result = test::await(bootstrapWebView(std::make_shared<FakeWebEnginePresence>(installed)));
        QCOMPARE(result.available, installed);
    }

    void providerAsksOnceForTheWholeRun()
    {
        // The test keeps its own pointer to the fake, so that it can read the counter after the
        // container has used it.
        auto presence = std::make_shared<FakeWebEnginePresence>(true);
        state::Container container;
        // Must come before the first read, or the provider would work out its result from the
        // presence it has by default.
        container.overrideWithValue(webEnginePresenceProvider,
                                    std::shared_ptr<const WebEnginePresence>(presence));
        // Completes at once: the first read already has the answer.
        const auto first = container.read(webViewBootstrapProvider);
        QVERIFY(first.hasValue());
        QCOMPARE(first.requireValue(), WebViewBootstrapResult{.available = true});
        QCOMPARE(container.read(webViewBootstrapProvider).requireValue().available, true);
        // Two reads and one question: the second read was served from the result kept in the
        // container.
        QCOMPARE(presence->asked, 1);
    }

    void helperProgramIsLookedForWithoutStartingIt()
    {
        QTemporaryDir dir;
        const QString helper = dir.filePath(InstalledWebEnginePresence::helperProgramName());
        // Null means the variable was not set, which differs from set but empty; the guard below
        // needs this to put back the same state.
        const QByteArray saved = qgetenv("QTWEBENGINEPROCESS_PATH");
        // A guard and not a last statement, because a failed QVERIFY returns early and the changed
        // variable would stay for the rest of the process.
        const auto restore = qScopeGuard([&] {
            saved.isNull() ? qunsetenv("QTWEBENGINEPROCESS_PATH") : qputenv("QTWEBENGINEPROCESS_PATH", saved);
        });
        // Points at a file in the temporary directory that does not exist yet, so the first check
        // must say no whatever the machine has installed.
        qputenv("QTWEBENGINEPROCESS_PATH", helper.toLocal8Bit());
        // The same object is asked three times while the file changes, so isInstalled() has to
        // look again on each call and keep no answer.
        const InstalledWebEnginePresence presence;
        QVERIFY(!presence.isInstalled());
        writeFile(helper, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY2(!presence.isInstalled(), "a helper that cannot be run does not count");
        // Only the execute permission changes here, so it alone turns the answer from no to yes.
        QVERIFY(QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(presence.isInstalled());
    }
};

// No widget or window is made here, so a core application is enough and the test needs no display.
QTEST_GUILESS_MAIN(WebViewRulesTest)
#include "tst_web_view_rules.moc"
