// AppHtmlText on the offscreen platform: plain-text fallback, cleaning once per text and mode,
// in-page anchors, other links inert, and images through the image cache.

#include "core/images/cached_network_image.h"
#include "core/theme/app_theme.h"
#include "core/widgets/html/app_html_text.h"
#include "support/fake_http_server.h"
#include "support/fake_images.h"
#include "support/fake_platform_services.h"
#include "support/manual_clock.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

using namespace vardek;
using namespace vardek::test;

// Feeds HTML to a fresh AppHtmlText in each test and reads the outcome back from its document, its
// plain text, its scroll bar or its count of preparations. Link tests emit anchorClicked by hand
// instead of clicking, then look at the fake URL launcher to see that nothing was opened. The
// image test connects a local fake server, an image cache in a temporary folder and the view, and
// waits for imageLoaded before it reads the laid-out size. Tests that depend on layout show the
// view and wait for its window first.
class AppHtmlTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void plainTextFallback_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("shown");
        // A "<" followed by a space starts no tag, so this stays plain text and only the outer
        // spaces go.
        QTest::newRow("text without tags") << "  Read chapter 2 < 3  " << false << true << "Read chapter 2 < 3";
        // Decoding yields a real tag, so the view takes the markup path and the tag itself does
        // not show.
        QTest::newRow("escaped markup is decoded") << "&lt;b&gt;x&lt;/b&gt;" << false << false << "x";
        QTest::newRow("empty e-mail paragraph is markup") << "<p></p>" << true << false << "";
        QTest::newRow("only a script") << "<script>x()</script>" << false << true << "";
    }
    void plainTextFallback()
    {
        QFETCH(QString, html);
        QFETCH(bool, email);
        AppHtmlText view;
        view.setContent(html, {.flattenTypography = false, .email = email});
        QTEST(view.showsPlainText(), "plain");
        QTEST(view.toPlainText(), "shown");
    }

    void escapedBoldIsBold()
    {
        AppHtmlText view;
        view.setContent(QStringLiteral("&lt;b&gt;x&lt;/b&gt;"), {});
        QTextCursor cursor(view.document());
        // charFormat() describes the character before the cursor, so position 1 reads the format
        // of "x".
        cursor.setPosition(1);
        QCOMPARE(cursor.charFormat().fontWeight(), 700);
    }

    void cleansOncePerTextAndMode()
    {
        AppHtmlText view;
        const QString html = QStringLiteral("<p style=\"font-size: 30px\">a</p>");
        view.setContent(html, {});
        view.setBaseStyle(AppTheme::ui(20, 400));
        // Neither the new base style nor another image height may cause a second clean-up; only
        // the switch to e-mail mode below raises the count to 2.
        view.setContent(html, {.imageMaxHeight = 100});
        QCOMPARE(view.preparations(), 1);
        view.setContent(html, {.email = true});
        QCOMPARE(view.preparations(), 2);
        QCOMPARE(view.prepared(), html); // the e-mail clean-up keeps font sizes
    }

    void headingKeepsBaseSize()
    {
        AppHtmlText view;
        view.setBaseStyle(AppTheme::ui(15, 400));
        view.setContent(QStringLiteral("<h2>Title</h2><h5>Small</h5>"), {});
        const QTextBlock h2 = view.document()->begin();
        // A cursor at the start of a block that has text reports the format of its first
        // character, here the "T".
        QCOMPARE(QTextCursor(h2).charFormat().font().pixelSize(), 15);
        QTextCursor inH2(h2);
        inH2.setPosition(h2.position() + 1);
        QCOMPARE(inH2.charFormat().fontWeight(), 400);
    }

    void anchorScrollsWithinTheView()
    {
        FakePlatformServices platform;
        AppHtmlText view;
        QString html = QStringLiteral("<p><a href=\"#part2\">Jump</a></p>");
        // Sixty paragraphs make the document taller than the 150 px view; without them the scroll
        // bar would have no range to move in.
        for (int i = 0; i < 60; ++i)
            html += QStringLiteral("<p>Line %1</p>").arg(i);
        html += QStringLiteral("<p><a name=\"part2\"></a>Part two</p>");
        view.setContent(html, {});
        view.resize(300, 150);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        // The check follows without running the event loop, so the scroll has to happen while the
        // signal is being handled.
        Q_EMIT view.anchorClicked(QUrl(QStringLiteral("#part2")));
        QVERIFY(view.verticalScrollBar()->value() > 0);
        QVERIFY(platform.urlLauncher->opened.isEmpty());
    }

    void otherLinksDoNothing_data()
    {
        QTest::addColumn<QString>("href");
        QTest::newRow("web") << "https://legacy.example.org/mod/page/view.php?id=3";
        QTest::newRow("mail") << "mailto:tutor@halvora.example";
        QTest::newRow("file") << "file:///etc/hosts";
        QTest::newRow("relative") << "view.php?id=3";
    }
    void otherLinksDoNothing()
    {
        QFETCH(QString, href);
        FakePlatformServices platform;
        AppHtmlText view;
        view.setContent(QStringLiteral("<a href=\"%1\">x</a>").arg(href), {});
        // Following the link would change source(), so the value from before the signal is kept
        // for comparison.
        const QUrl shownBefore = view.source();
        Q_EMIT view.anchorClicked(QUrl(href));
        QVERIFY(platform.urlLauncher->opened.isEmpty());
        QCOMPARE(view.source(), shownBefore);
        QVERIFY(view.toPlainText().contains(u'x'));
    }

    void imageComesThroughTheCache()
    {
        ManualClock clock;
        // Declared before the cache and the view, so the folder is removed only after these locals
        // are gone.
        QTemporaryDir dir;
        FakeHttpServer server(&clock);
        QVERIFY(server.listen());
        ImageCacheConfig config;
        config.directory = dir.path();
        auto cache = std::make_shared<ImageCache>(config, clock);
        const QUrl url = serveImage(server, "/diagram.png", solidPng(QSize(40, 20), Qt::red));

        AppHtmlText view;
        setImageCacheFor(&view, cache);
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The cache is set and the spy attached before the content, so that the load uses this
        // cache and its signal cannot be missed.
        QSignalSpy loaded(&view, &AppHtmlText::imageLoaded);
        view.setContent(QStringLiteral("<p><img src=\"%1\" width=\"150\" height=\"100\"></p>").arg(url.toString()),
                        {.imageMaxHeight = 120});
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toUrl(), url);
        QVERIFY(cache->contains(url));

        // data-aspect 1.5 wins over the image's own 2 : 1; the height limit keeps the ratio.
        QTextCursor cursor(view.document());
        // The image takes up one character in the document, so position 1 reads its format. The
        // expected width is 120 * 1.5 = 180; the file's own 2 : 1 would give 240.
        cursor.setPosition(1);
        const QTextImageFormat format = cursor.charFormat().toImageFormat();
        QCOMPARE(format.name(), url.toString());
        QCOMPARE(format.height(), 120.0);
        QCOMPARE(format.width(), 180.0);
    }
};

QTEST_MAIN(AppHtmlTextTest)
#include "tst_app_html_text.moc"
