// The HTML editor's rules that need no web page: the allow-list, the empty editing area, the
// notices and script helpers, the page's policy, and the split of scroll steps.

#include "core/webview/visual_editor_document.h"
#include "core/widgets/html/html_editor_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <limits>

using namespace vardek;

namespace {

// This test's folder in the sources (the build names sources relative to the build folder, the
// parent of the tests' folder).
QString sourceFolder()
{
    // An absolute __FILE__ also works: absoluteFilePath() returns an absolute path as it is and
    // leaves the base folder out.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
        .absoluteFilePath(QFileInfo(QStringLiteral(__FILE__)).path());
}

// The allow-list check as the pattern first wrote it.
bool visualEditingByPattern(const QString &html, bool allowTables)
{
    // The group opened here is closed in the tail, so a name added to either list must stay inside
    // the "|" chain.
    static const QString base = QStringLiteral("</?(p|br|b|strong|i|em|u|ul|ol|li|a|img|span|div|h[1-6]|blockquote|hr");
    static const QString tables = QStringLiteral("|table|thead|tbody|tfoot|tr|th|td|caption|colgroup|col");
    // After the name comes either ">" or white space. That is why "<br />" is removed and "<br/>"
    // is not.
    static const QString tail = QStringLiteral(")(\\s[^>]*)?>");
    static const QRegularExpression withTables(base + tables + tail, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression withoutTables(base + tail, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression openTag(QStringLiteral("<[a-zA-Z]"));
    QString rest = html;
    // Removal is a single pass over the text, and what is left is searched afterwards. Pieces that
    // come together through a removal can therefore form a new opening tag: "<<b>p" becomes "<p",
    // which blocks visual editing.
    rest.remove(allowTables ? withTables : withoutTables);
    return !rest.contains(openTag);
}

} // namespace

using MaybeMetrics = std::optional<std::pair<double, double>>;
// The metatype lets the optional pair be a test data column. The alias is needed because the
// commas in the full type would split the macro's argument.
Q_DECLARE_METATYPE(MaybeMetrics)

class HtmlEditorRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void allowList_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("allowTables");
        QTest::addColumn<bool>("visual");
        QTest::newRow("empty") << "" << false << true;
        // Only "<" directly followed by a letter counts as a tag, so comparisons in text do not
        // block.
        QTest::newRow("plain text") << "2 < 3 and 4 > 1" << false << true;
        QTest::newRow("formatting with attributes")
            << "<P class=\"x\"><B>a</B> <em>b</em> <a href=\"https://x\">l</a><img src=\"i.png\"></P>" << false << true;
        QTest::newRow("headings, lists, quote, rule")
            << "<h1>t</h1><h6>u</h6><ul><li>a</li></ul><ol><li>b</li></ol><blockquote>q</blockquote><hr>" << false
            << true;
        QTest::newRow("br with a space before the slash") << "a<br />b" << false << true;
        // The slash is neither white space nor ">", so the tag is not recognised as an allowed one
        // and its "<b" blocks.
        QTest::newRow("br written <br/>") << "a<br/>b" << false << false;
        QTest::newRow("table without tables allowed") << "<table><tr><td>x</td></tr></table>" << false << false;
        QTest::newRow("table with tables allowed")
            << "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>x</td></tr></tbody></table>" << true << true;
        QTest::newRow("unknown tag") << "<p>a</p><video src=\"v\"></video>" << true << false;
        // The "p" matches the start of the name, but an "r" follows where ">" or white space must
        // stand.
        QTest::newRow("tag name that starts like an allowed one") << "<pre>x</pre>" << false << false;
        // None of these has a letter right after "<", so names outside the allow-list do no harm
        // here.
        QTest::newRow("closing tags, comment and doctype never block")
            << "<!DOCTYPE html><!-- c --></section></font>" << false << true;
        QTest::newRow("script") << "<script>x()</script>" << true << false;
    }
    void allowList()
    {
        QFETCH(QString, html);
        QFETCH(bool, allowTables);
        QTEST(htmlSupportsVisualEditing(html, allowTables), "visual");
    }

    // The check gives the answers of the pattern it replaced ("</?(p|…)(\s[^>]*)?>" taken out, then
    // "<" and a letter looked for), which ran to the end of the text from every "<p " without a ">":
    // on the course pages of the clean-up's tests and on the shapes where the two could part.
    void sameAnswersAsThePattern_data()
    {
        QTest::addColumn<QString>("html");
        // From tests/core/widgets/html this leads two folders up and into
        // tests/core/html/fixtures.
        const QDir fixtures(sourceFolder() + QStringLiteral("/../../html/fixtures"));
        const QStringList pages = fixtures.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
        // A wrong or empty folder fails here; otherwise the test could pass on the handwritten
        // rows alone.
        QVERIFY(!pages.isEmpty());
        for (const QString &page : pages) {
            QFile file(fixtures.filePath(page));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(page)) << QString::fromUtf8(file.readAll());
        }
        QTest::newRow("\"<p \" without \">\"") << QString(QStringLiteral("<p ")).repeated(64);
        // One match runs from the first "<p " over all the others to the final ">", so nothing is
        // left and the answer is yes. Without the ">" in the row above, nothing is removed and the
        // answer is no.
        QTest::newRow("\"<p \" closed at the end") << QString(QStringLiteral("<p ")).repeated(64) + u'>';
        QTest::newRow("a removed tag joins \"<\" and a letter") << "<<b>p";
        QTest::newRow("two removed tags in between") << "<<b></i>x";
        // A "<" with nothing after it is no tag, so a check that looks at the next character must
        // stop at the end of the text.
        QTest::newRow("\"<\" at the end") << "<p>a<";
        QTest::newRow("tab and line feed after the name") << "<P\tclass=x>a</P\n>";
        QTest::newRow("no-break space is no white space") << QStringLiteral("<p\u00A0class=x>");
        QTest::newRow("slash after the name") << "<br/><p/>";
        QTest::newRow("space before the name") << "< p>";
        QTest::newRow("two slashes") << "<//p>";
        // Matching without regard to case treats these characters as "s" and "k". The blockquote
        // decides the answer: its opening tag has to be recognised as allowed, because its plain
        // "b" after "<" would block if it stayed.
        QTest::newRow("long s and Kelvin sign")
            << QStringLiteral("<\u017Fpan>x</\u017Ftrong><bloc\u212Aquote>q</bloc\u212Aquote>");
        // The tag is not removed, yet it does not block either, since the character after "<" is
        // outside the letters a to z.
        QTest::newRow("dotted capital I is no i") << QStringLiteral("<\u0130mg src=a>");
        QTest::newRow("heading numbers") << "<h6 id=a>x</h6><h7>y</h7><H0>";
        // The answer changes with the mode: with tables every tag here is removed, without them
        // "<caption" stays and blocks.
        QTest::newRow("table names") << "<caption x><colgroup><col span=2></colgroup><tfoot></tfoot>";
        QTest::newRow("allowed name inside a longer one") << "<bold><spanner><pre><em2>";
        // The pattern knows nothing of comments: it removes "<p -->" from inside this one, and
        // what remains has no "<" before a letter.
        QTest::newRow("comment, doctype, processing instruction") << "<!-- <p --><!DOCTYPE x><?xml?>";
        // A tag ends at the first ">", even inside quotes. The link's tag ends after "<b", and the
        // rest of its attribute is left as harmless text.
        QTest::newRow("attribute value holding \"<\"") << "<a title=\"<b>\">x</a><img alt='<x'>";
        // The unclosed "<p" reaches to the ">" of the video tag and takes it along, so the answer
        // is yes even though video is not allowed.
        QTest::newRow("unclosed allowed tag before text") << "<p class=x <video>";
    }
    void sameAnswersAsThePattern()
    {
        QFETCH(QString, html);
        // Each text is checked in both modes, as the two lists can give different answers for the
        // same input.
        for (const bool allowTables : {false, true}) {
            QCOMPARE(htmlSupportsVisualEditing(html, allowTables), visualEditingByPattern(html, allowTables));
        }
    }

    // The page is given the text without what must never run, even though its policy would stop it.
    void pageContentIsCleaned()
    {
        // The script goes together with its text, while the link stays as an element and loses
        // only its address.
        QCOMPARE(visualPageContent(QStringLiteral("<p onclick=\"x()\">a</p><script>x()</script>"
                                                  "<a href=\"javascript:x()\">l</a><iframe src=\"e\"></iframe>")),
                 QStringLiteral("<p>a</p><a>l</a>"));
    }

    void emptyEditingArea_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("empty paragraph with a break") << "<p><br></p>" << "";
        QTest::newRow("upper case, spaces, self-closing break") << " <P> <BR /> </P>\n" << "";
        QTest::newRow("lone break") << "<br>" << "";
        QTest::newRow("empty division") << "<div><br></div>" << "";
        QTest::newRow("empty paragraph") << "<p></p>" << "";
        // White space is ignored only when deciding whether the area is empty; text that is kept
        // comes back unchanged, inner spaces included.
        QTest::newRow("text stays as written") << "<p> a </p>" << "<p> a </p>";
        // Only a single empty block counts as empty. Two of them are kept as content.
        QTest::newRow("two empty paragraphs stay") << "<p><br></p><p><br></p>" << "<p><br></p><p><br></p>";
        QTest::newRow("white space of every ASCII kind") << "\t<p>\n\v\f\r<br>\r\n</p> " << "";
        QTest::newRow("much white space") << "<p>" + QString(5000, u' ') + "<br></p>" << "";
        const QString noBreak = QStringLiteral("<p>\u00a0</p>");
        QTest::newRow("a no-break space is text") << noBreak << noBreak;
    }
    void emptyEditingArea()
    {
        QFETCH(QString, html);
        QTEST(normalizeVisualHtml(html), "normalized");
    }

    void thousandsAndNotice_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("notice");
        // The casts are needed because a value's type must match its column exactly, and a bare
        // literal would be an int.
        QTest::newRow("e-mail body") << qint64(20000) << "Email body" << "20,000"
                                     << "Email body is limited to 20,000 characters.";
        QTest::newRow("blank label") << qint64(2000) << "   " << "2,000" << "This field is limited to 2,000 characters.";
        QTest::newRow("label trimmed") << qint64(999) << " Question text " << "999"
                                       << "Question text is limited to 999 characters.";
        QTest::newRow("millions") << qint64(1234567) << "x" << "1,234,567" << "x is limited to 1,234,567 characters.";
        QTest::newRow("zero") << qint64(0) << "x" << "0" << "x is limited to 0 characters.";
        QTest::newRow("negative") << qint64(-1234) << "" << "-1,234" << "This field is limited to -1,234 characters.";
    }
    void thousandsAndNotice()
    {
        QFETCH(qint64, value);
        QFETCH(QString, label);
        QTEST(formatThousands(value), "digits");
        // The notice takes an int, so the values in these rows must fit one; the 64-bit extreme
        // has its own test below.
        QTEST(visualLengthNotice(label, int(value)), "notice");
    }

    void smallestNumberHasThousands()
    {
        // Its positive counterpart is one more than qint64 can hold, so the digits cannot be found
        // by simply negating the value.
        QCOMPARE(formatThousands(std::numeric_limits<qint64>::min()), QStringLiteral("-9,223,372,036,854,775,808"));
    }

    void scriptStrings_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("script");
        // A null QString stands for a command without a value, and the script must then have no
        // second argument at all.
        QTest::newRow("bold") << "bold" << QString() << "document.execCommand('bold');";
        QTest::newRow("link") << "createLink" << "https://" << "document.execCommand('createLink', 'https://');";
        QTest::newRow("apostrophe and backslash") << "x" << "it's a \\ path"
                                                  << "document.execCommand('x', 'it\\'s a \\\\ path');";
    }
    void scriptStrings()
    {
        QFETCH(QString, command);
        QFETCH(QString, value);
        // Test columns hold plain strings, so null is turned into "no value" here; an empty but
        // non-null string would still be passed as a value.
        const auto optionalValue = value.isNull() ? std::nullopt : std::optional<QString>(value);
        QTEST(execCommandScript(command, optionalValue), "script");
    }

    void split_data()
    {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<bool>("known");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("top");
        QTest::addColumn<QPointF>("editor");
        QTest::addColumn<QPointF>("parent");
        // In every row the two parts add up to the whole step, so no movement is lost or counted
        // twice. Here the range of 0 must not be read as "no room", because it has not been
        // reported yet.
        QTest::newRow("not reported yet: all to the page") << QPointF(3, 40) << false << 0.0 << 0.0 << QPointF(3, 40)
                                                           << QPointF(0, 0);
        QTest::newRow("room enough") << QPointF(0, 40) << true << 500.0 << 100.0 << QPointF(0, 40) << QPointF(0, 0);
        QTest::newRow("at the bottom, down: all to the parent")
            << QPointF(0, 40) << true << 500.0 << 500.0 << QPointF(0, 0) << QPointF(0, 40);
        // Half a pixel is left, which is too little to scroll, so the parent gets the whole step
        // and not a split of 0.5 and 39.5.
        QTest::newRow("less than 1 px from the bottom counts as the bottom")
            << QPointF(0, 40) << true << 500.0 << 499.5 << QPointF(0, 0) << QPointF(0, 40);
        QTest::newRow("at the bottom, up: to the page")
            << QPointF(0, -40) << true << 500.0 << 500.0 << QPointF(0, -40) << QPointF(0, 0);
        // There are 500 - 460 = 40 px left below; the page takes these and the parent the other
        // 60.
        QTest::newRow("step past the end is split") << QPointF(0, 100) << true << 500.0 << 460.0 << QPointF(0, 40)
                                                    << QPointF(0, 60);
        QTest::newRow("step past the top is split") << QPointF(0, -100) << true << 500.0 << 30.0 << QPointF(0, -30)
                                                    << QPointF(0, -70);
        QTest::newRow("at the top, up: all to the parent")
            << QPointF(0, -10) << true << 500.0 << 0.5 << QPointF(0, 0) << QPointF(0, -10);
        // The vertical range is 0, yet the page still gets the sideways step, since the limits
        // apply to the vertical part alone.
        QTest::newRow("horizontal always to the page") << QPointF(25, 0) << true << 0.0 << 0.0 << QPointF(25, 0)
                                                       << QPointF(0, 0);
        // A top of 900 is taken as 100, the end of the range, so a downward step finds no room.
        QTest::newRow("top outside the range is clamped") << QPointF(0, 50) << true << 100.0 << 900.0 << QPointF(0, 0)
                                                          << QPointF(0, 50);
        QTest::newRow("negative range is none") << QPointF(0, 5) << true << -20.0 << 0.0 << QPointF(0, 0)
                                                << QPointF(0, 5);
    }
    void split()
    {
        QFETCH(QPointF, delta);
        QFETCH(bool, known);
        QFETCH(double, max);
        QFETCH(double, top);
        QFETCH(QPointF, editor);
        QFETCH(QPointF, parent);
        const EditorScrollSplit result = splitEditorScroll(delta, known, max, top);
        QCOMPARE(result.editorDelta, editor);
        QCOMPARE(result.parentDelta, parent);
    }

    void pageAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<MaybeMetrics>("metrics");
        // The answer holds the top first and the range second, in the order that
        // noteEditorScroll() also takes them.
        QTest::newRow("plain") << "120,480" << MaybeMetrics({120, 480});
        QTest::newRow("quoted, spaced, decimals") << "\" 12.5 , 300 \"" << MaybeMetrics({12.5, 300});
        QTest::newRow("negative range becomes 0") << "0,-4" << MaybeMetrics({0, 0});
        QTest::newRow("no answer") << QString() << MaybeMetrics();
        QTest::newRow("one part") << "120" << MaybeMetrics();
        QTest::newRow("three parts") << "1,2,3" << MaybeMetrics();
        QTest::newRow("not a number") << "a,2" << MaybeMetrics();
        // Qt's number parsing accepts "inf", so a successful conversion is not enough and the
        // value must be checked for being finite as well.
        QTest::newRow("infinite") << "inf,2" << MaybeMetrics();
    }
    void pageAnswers()
    {
        QFETCH(QString, answer);
        QTEST(parseEditorMetrics(answer), "metrics");
    }

    void numbersInScripts()
    {
        // Infinity and NaN as Qt prints them would be unknown names in JavaScript and break the
        // script, so they turn into 0.
        QCOMPARE(jsNum(std::numeric_limits<double>::infinity()), QStringLiteral("0"));
        QCOMPARE(jsNum(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0"));
        QCOMPARE(jsNum(-12.5), QStringLiteral("-12.5"));
        QCOMPARE(jsNum(40), QStringLiteral("40"));
        QVERIFY(editorScrollScript(QPointF(0, -12.5)).contains(QStringLiteral("b.scrollBy(0, -12.5);")));
        // Without a step the script must not scroll at all.
        QVERIFY(!editorScrollScript(std::nullopt).contains(QStringLiteral("scrollBy")));
    }

    // Two quick steps: the page's answer to the first and a scroll report in between must not
    // move the predicted top; the answer to the second sets it.
    void quickStepsKeepThePrediction()
    {
        EditorScrollState state;
        state.noteEditorScroll(0, 1000);
        // take() moves the predicted top at once, without waiting for the page: 0, then 100, then
        // 200. The second step is thus measured from where the first will end.
        const auto first = state.take(QPointF(0, 100));
        const auto second = state.take(QPointF(0, 100));
        QVERIFY(first.command && second.command);
        QCOMPARE(state.top(), 200.0);
        // The second step has its own epoch, so a late answer to the first can be told apart and
        // ignored.
        QVERIFY(!state.isCurrent(first.command->epoch));
        state.noteEditorScroll(60, 900); // a report of the page while both steps are pending
        QCOMPARE(state.top(), 200.0);
        // The range is taken over even while steps are pending; only the top is held back.
        QCOMPARE(state.max(), 900.0);
        // The answer carries the epoch of the latest step, so its 210 replaces the predicted 200
        // and ends the waiting.
        state.noteEditorScroll(210, 900, second.command->epoch);
        QCOMPARE(state.top(), 210.0);
        state.noteEditorScroll(180, 900); // nothing pending: reports set the top again
        QCOMPARE(state.top(), 180.0);
    }

    void takingNothingRunsNoCommand()
    {
        EditorScrollState state;
        // The top equals the range, so the view is at the bottom and a downward step has no room;
        // the whole 30 px comes back as leftover.
        state.noteEditorScroll(500, 500);
        const auto step = state.take(QPointF(0, 30));
        QVERIFY(!step.command);
        QCOMPARE(step.leftover, QPointF(0, 30));
    }

    void aNewPageForgetsTheOldOne()
    {
        EditorScrollState state;
        state.noteEditorScroll(0, 1000);
        // There is room for 50 px, so this step has a command, whose epoch is needed after the
        // reset.
        const auto step = state.take(QPointF(0, 50));
        state.reset();
        QVERIFY(!state.known());
        QCOMPARE(state.top(), 0.0);
        // An answer from the old page that arrives late must not count for the new one, so reset()
        // has to make earlier epochs invalid.
        QVERIFY(!state.isCurrent(step.command->epoch));
        // Before the new page reports, everything goes to it.
        QCOMPARE(state.take(QPointF(0, 70)).leftover, QPointF(0, 0));
    }

    // The content never enters the page's source, and only script with this load's nonce runs.
    void pagePolicy()
    {
        const QString nonce = newScriptNonce();
        QVERIFY(nonce.size() >= 22);
        // Each call must give a new value, since a nonce that repeats would let script from an
        // earlier load match.
        QVERIFY(nonce != newScriptNonce());
        const QString policy = visualEditorContentSecurityPolicy(nonce);
        QVERIFY(policy.contains(QStringLiteral("script-src 'nonce-") + nonce + QLatin1Char('\'')));
        QVERIFY(policy.contains(QStringLiteral("default-src 'none'")));
        QVERIFY(!policy.contains(QStringLiteral("unsafe-eval")));
        // Only the part between "script-src" and the next ";" is examined, so "unsafe-inline" in
        // another directive does not fail the test.
        const QString scriptSources = policy.section(QStringLiteral("script-src"), 1).section(QLatin1Char(';'), 0, 0);
        QVERIFY(!scriptSources.contains(QStringLiteral("unsafe-inline")));

        const QString page = visualDocument(nonce, QStringLiteral("/*channel*/"));
        QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
        // A policy in a meta element does not cover what stands before it, so it has to come ahead
        // of the first script.
        QVERIFY(page.indexOf(QStringLiteral("Content-Security-Policy")) < page.indexOf(QStringLiteral("<script")));
        // The editing area is empty in the source; the content has to be put in after the page has
        // loaded.
        QVERIFY(page.contains(QStringLiteral("<div id=\"ed\" contenteditable=\"true\"></div>")));
        static const QRegularExpression scriptTag(QStringLiteral("<script\\b([^>]*)>"));
        int scripts = 0;
        for (const auto &match : scriptTag.globalMatch(page)) {
            // The nonce must be the tag's only attribute, so a script with a src, or one without a
            // nonce, fails here.
            QCOMPARE(match.captured(1), QStringLiteral(" nonce=\"%1\"").arg(nonce));
            ++scripts;
        }
        // The fixed number also catches a pattern that matches nothing, where the loop would check
        // nothing. Adding a script to the page means changing it.
        QCOMPARE(scripts, 2);
    }
};

// No window is needed, but sourceFolder() does need the application object for
// applicationDirPath().
QTEST_GUILESS_MAIN(HtmlEditorRulesTest)
#include "tst_html_editor_rules.moc"
