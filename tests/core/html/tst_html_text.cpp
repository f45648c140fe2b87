/*
 * Runs tables of HTML snippets and some whole pages through the functions that clean course and
 * email markup for display, and compares the results character by character. Whole pages check the
 * steps together, while the short rows each isolate one rule: tables, image sizes, active markup,
 * references, media addresses, fonts, previews. Two generators build markup nested to a chosen
 * depth, to reach the point where repeated passes stop. The tests share no state, but many
 * expected strings depend on the order in which the functions apply their steps, so reordering
 * those steps shows up here.
 */
#include "core/html/html_text.h"
#include "core/widgets/html/html_editor_rules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace vardek;

namespace {

// A file that cannot be opened gives a marker text with its name, so the comparison fails and
// shows which one it was. Even with both files of a page absent the test fails, because the two
// names differ.
QString fixture(const QString &name)
{
    // The build names sources relative to the build folder, the parent of the tests' folder.
    const QString source = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/.."))
                               .absoluteFilePath(QFileInfo(QStringLiteral(__FILE__)).path());
    // The fixtures lie beside this source file. If __FILE__ is already absolute,
    // absoluteFilePath() returns it unchanged, so both forms lead to the same folder.
    const QString path = source + QStringLiteral("/fixtures/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing fixture %1>").arg(name);
    return QString::fromUtf8(file.readAll());
}

// A script element wrapped in `depth` halves of others: "<scr" + inner + "ipt></script>". Each
// round of removal takes out the innermost element and so assembles the next one.
QString reassemblingScripts(int depth)
{
    // Depth 1 is "<scr<script></script>ipt></script>": the first round takes out the inner element
    // and leaves "<script></script>" for the second. Depth n therefore needs n + 1 rounds.
    QString html = QStringLiteral("<script></script>");
    for (int i = 0; i < depth; ++i)
        html = QStringLiteral("<scr") + html + QStringLiteral("ipt></script>");
    return html;
}

QString nestedSingleCellTables(int depth, const QString &core)
{
    // Depth 0 is the bare core. flattenTables() uses this for the input and for the expected
    // result, so a row needs only two numbers.
    QString html = core;
    for (int i = 0; i < depth; ++i)
        html = QStringLiteral("<table><tr><td>") + html + QStringLiteral("</td></tr></table>");
    return html;
}

} // namespace

// QTest feeds each slot from the function of the same name plus _data. QTEST() looks up the column
// by the name it is given, so renaming an "expected" or "allowed" column means changing the slot
// as well.
class HtmlTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pages of the older course site, through the full clean-up.
    void preparePages_data()
    {
        QTest::addColumn<QString>("page");
        // Each name stands for two fixture files, name.html and name.expected.html, which have to
        // be changed together.
        QTest::newRow("layout tables") << "layout_table";
        QTest::newRow("font tags and inline styles") << "fonts_and_styles";
        QTest::newRow("pasted word processor markup") << "word_paste";
        QTest::newRow("embedded media, scripts and links") << "embedded_media";
    }
    void preparePages()
    {
        QFETCH(QString, page);
        // The qualification is needed because the slots of this class named prepareMoodleHtml and
        // looksLikeHtml hide the free functions of the same names.
        QCOMPARE(vardek::prepareMoodleHtml(fixture(page + ".html")), fixture(page + ".expected.html"));
    }

    void prepareMoodleHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // Tag names match in any case. Spaces are trimmed both inside the cell and around the
        // whole text.
        QTest::newRow("capital single-cell table around a word")
            << "  <TABLE><TR><TD> word </TD></TR></TABLE>  " << "word";
        // References are decoded up front only when the text has no real tag. The next row has a
        // real <b>, so its &lt;p&gt; is something the reader should see and stays as it is.
        QTest::newRow("escaped markup is decoded first") << "&lt;p&gt;Hi&lt;/p&gt;" << "<p>Hi</p>";
        QTest::newRow("escaped text beside real markup stays escaped") << "<b>&lt;p&gt;</b>" << "<b>&lt;p&gt;</b>";
        QTest::newRow("two-row table keeps its rows, loses its sizes")
            << "<table width=\"500\"><tr height=\"20\"><td>a</td></tr><tr><td>b</td></tr></table>"
            << "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>";
        QTest::newRow("two-cell table kept") << "<table><tr><td>a</td><td>b</td></tr></table>"
                                             << "<table><tr><td>a</td><td>b</td></tr></table>";
        // The outer table goes with its tbody, border and styled header cell. The inner one has
        // two cells and is kept, so unwrapping has to work for a cell whose content is itself a
        // table.
        QTest::newRow("single cell around a two-cell table")
            << "<table border=1><tbody><tr><th style=\"width:90px\"><table><tr><td>a</td><td>b</td></tr></table></th></tr></tbody></table>"
            << "<table><tr><td>a</td><td>b</td></tr></table>";
        QTest::newRow("table with a head is no single-cell table")
            << "<table><thead><tr><td>a</td></tr></thead></table>" << "<table><thead><tr><td>a</td></tr></thead></table>";
        QTest::newRow("text between the tags") << "<table><tr>x<td>a</td></tr></table>"
                                               << "<table><tr>x<td>a</td></tr></table>";
        QTest::newRow("cell never closed") << "<table><tr><td>a</tr></table>" << "<table><tr><td>a</tr></table>";
        // "width" is also the end of "max-width", and "height" of "line-height", so a match must
        // start at the beginning of a property name. A removed declaration takes its semicolon
        // along but not the space before the next one.
        QTest::newRow("table styles keep max-width and line-height")
            << "<td style=\"width: 120px; max-width:300px; line-height: 18px; HEIGHT:40px\">x</td>"
            << "<td style=\" max-width:300px; line-height: 18px; \">x</td>";
        // "col" is also the start of "colgroup", so the tag name has to be compared as a whole.
        QTest::newRow("colgroup keeps its width, col loses it")
            << "<colgroup width=\"5\"><col width=\"5\"></colgroup>" << "<colgroup width=\"5\"><col></colgroup>";
        // Without a semicolon the declaration ends at the closing quote. Reading on to a later
        // semicolon would swallow the quote and the text after it.
        QTest::newRow("font-size without a closing semicolon")
            << "<span style=\"font-size: 12pt\">Text</span> <b>after</b>"
            << "<span style=\"\">Text</span> <b>after</b>";
        // The quote that ends the value here is a single one; stopping only at a double quote
        // would run on into the title of the next element.
        QTest::newRow("font-size in single-quoted attribute stops at its end")
            << "<span style='color:red;font-size:2em'>a</span><i title=\"b\">c</i>"
            << "<span style='color:red;'>a</span><i title=\"b\">c</i>";
        // The semicolon inside 'A;B' does not end the declaration. Stopping there would leave "B';
        // color: red" behind.
        QTest::newRow("quoted value holding a semicolon") << "<p style=\"font: 12px 'A;B'; color: red\">x</p>"
                                                          << "<p style=\" color: red\">x</p>";
        // "myfont:" and "x-font:" both end in "font:", so only a declaration that starts after a
        // space, a semicolon or the opening quote may go.
        QTest::newRow("font shorthand needs a boundary before it")
            << "<p style=\"myfont: 1; x-font: 2; font:3\">t</p>" << "<p style=\"myfont: 1; x-font: 2; \">t</p>";
        QTest::newRow("font-size in visible text runs to the next tag")
            << "<p>Use font-size: large here<br>ok</p>" << "<p>Use <br>ok</p>";
        // Vendor prefixes and capitals are covered. The single quotes inside the value do not end
        // it, since the attribute is in double quotes.
        QTest::newRow("prefixed font settings") << "<p style=\"-moz-font-feature-settings:'liga';FONT-VARIATION-SETTINGS: 'wght' 400\">x</p>"
                                                << "<p style=\"\">x</p>";
        QTest::newRow("font tag loses size, keeps face")
            << "<FONT SIZE=\"5\" face=Arial color=red>x</FONT>" << "<FONT face=Arial color=red>x</FONT>";
        // A "<" followed by a space opens no tag, so nothing is decoded or cut.
        QTest::newRow("no match leaves the text unchanged") << "plain words, 3 < 4" << "plain words, 3 < 4";
    }
    void prepareMoodleHtml()
    {
        QFETCH(QString, html);
        QTEST(vardek::prepareMoodleHtml(html), "expected");
    }

    void flattenTables_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("remaining");
        QTest::newRow("one") << 1 << 0;
        QTest::newRow("eight nested") << 8 << 0;
        // Flattening stops after eight levels: 9 - 8 leaves one table and 12 - 8 leaves four.
        QTest::newRow("nine nested lose eight levels") << 9 << 1;
        QTest::newRow("twelve nested lose eight levels") << 12 << 4;
    }
    void flattenTables()
    {
        QFETCH(int, depth);
        QFETCH(int, remaining);
        QCOMPARE(flattenTrivialMoodleTables(nestedSingleCellTables(depth, QStringLiteral("core"))),
                 nestedSingleCellTables(remaining, QStringLiteral("core")));
    }

    void imgDimensions_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The sizes are replaced by their ratio to four places, here 400 / 300 = 1.3333, so the
        // proportions are still known after width and height are gone.
        QTest::newRow("width and height attributes")
            << "<img src=\"a.png\" width=\"400\" height=\"300\">" << "<img src=\"a.png\" data-aspect=\"1.3333\">";
        // A percentage is no pixel count, so there is no ratio, but both attributes are removed
        // all the same.
        QTest::newRow("width in percent gives no aspect")
            << "<img src=\"a.png\" width=\"50%\" height=\"300\">" << "<img src=\"a.png\">";
        // 640 / 480 is 1.3333. The new attribute has to go in front of the slash, and the tag name
        // comes out in small letters.
        QTest::newRow("self-closing keeps its slash")
            << "<IMG src=\"a.png\" width=640 height=480 />" << "<img src=\"a.png\" data-aspect=\"1.3333\" />";
        // Sizes in the style count as well: 300 / 100 = 3.0000. The removed declarations leave
        // their spaces behind.
        QTest::newRow("style pixels go, max-width stays")
            << "<img style=\"width: 300px; max-width: 100%; height:100px\" src=a.png>"
            << "<img style=\" max-width: 100%; \" src=a.png data-aspect=\"3.0000\">";
        // A zero would make the ratio useless, so the search goes on to the style's 20 px: 20 / 10
        // = 2.0000.
        QTest::newRow("zero width is skipped for a later one")
            << "<img width=\"0\" height=\"10\" style=\"width:20px\">" << "<img style=\"\" data-aspect=\"2.0000\">";
        // The attribute's 10 comes before the style's 99, so the ratio is 30 / 10 = 3.0000; both
        // heights are removed.
        QTest::newRow("only the first height counts")
            << "<img height=\"10\" width=\"30\" style=\"height:99px\">" << "<img style=\"\" data-aspect=\"3.0000\">";
        // With max-width not counted there is a height but no width, and so no ratio.
        QTest::newRow("max-width is no width")
            << "<img style=\"max-width:200px\" height=\"100\">" << "<img style=\"max-width:200px\">";
        // The carriage return and line feed become one space in front of the space already there,
        // hence the two spaces before src.
        QTest::newRow("line breaks inside the tag")
            << "<img\r\n src=\"a.png\"\n\n width=\"2\" height=\"1\">" << "<img  src=\"a.png\"  data-aspect=\"2.0000\">";
    }
    void imgDimensions()
    {
        QFETCH(QString, html);
        QTEST(vardek::prepareMoodleHtml(html), "expected");
    }

    void unsafeMarkup_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("script element") << "a<script type=\"text/javascript\">x()</SCRIPT>b" << "ab";
        QTest::newRow("script without a closing tag stays") << "a<script>x()" << "a<script>x()";
        // The name must end after "script"; a longer name that merely begins with it is a
        // different element.
        QTest::newRow("scripts is another tag") << "<scripts>x</script>" << "<scripts>x</script>";
        QTest::newRow("frame") << "<iframe src=\"https://v.example/1\"></iframe>ok" << "ok";
        // The opening and closing names have to agree, in any case. The content of the block goes
        // too, while meta is removed as a single tag.
        QTest::newRow("style block closes with its own name")
            << "<style>p{}</STYLE><meta charset=utf-8>x" << "x";
        QTest::newRow("object block takes the embed inside")
            << "<object data=a><embed src=b></object>x" << "x";
        QTest::newRow("lone plugin tags") << "<embed src=\"b.swf\"/><base href=\"/\">x" << "x";
        // Matching without regard to case under Unicode rules treats U+017F as an "s". HTML folds
        // only ASCII letters, so this is no script element, and the rule must not take it for one.
        QTest::newRow("long s is not an s") << QStringLiteral("<\u017Fcript>x</script>")
                                           << QStringLiteral("<\u017Fcript>x</script>");
        QTest::newRow("event handlers in any quoting")
            << "<p onclick=\"a()\" ONMOUSEOVER='b()' onload=c>x</p>" << "<p>x</p>";
        QTest::newRow("event-handler rule also matches visible text") << "say onward=forward now" << "say now";
        // The address is decoded and trimmed before its scheme is compared: "&#106;" is "j", and
        // the space in front does not count. The whole href goes, and the class beside it stays.
        QTest::newRow("script link with character references")
            << "<a class=\"k\" href=\" &#106;AVASCRIPT:alert(1)\">x</a>" << "<a class=\"k\">x</a>";
        QTest::newRow("data link on any tag") << "<area href='data:text/html,x'>" << "<area>";
        QTest::newRow("vbscript bare value") << "<a href=VBScript:x>y</a>" << "<a>y</a>";
        // Decoding serves only the comparison of the scheme; an address that is kept stays as
        // written, with its "&amp;".
        QTest::newRow("web link stays") << "<a href=\"https://example.org/a?b=1&amp;c=2\">y</a>"
                                        << "<a href=\"https://example.org/a?b=1&amp;c=2\">y</a>";
    }
    void unsafeMarkup()
    {
        QFETCH(QString, html);
        QTEST(stripUnsafeMoodleMarkup(html), "expected");
    }

    // Markup that a removal re-assembles, and attributes after "/": whatever the display clean-up
    // passes on holds no script, frame or event handler.
    void bypassesAreRemoved_data()
    {
        QTest::addColumn<QString>("html");
        // Taking out the inner element joins "<scr" and "ipt>" into a new opening tag, so one pass
        // cannot be enough.
        QTest::newRow("script re-assembled") << "<scr<script></script>ipt>alert(1)</script>";
        QTest::newRow("frame re-assembled") << "<ifr<iframe></iframe>ame src=javascript:alert(1)></iframe>";
        // A slash separates attributes as a space does, so the handler rule has to accept both in
        // front of the name.
        QTest::newRow("handler after a slash") << "<img/src=\"x\"/onerror=alert(1)>";
        QTest::newRow("handler right after the name") << "<p/onclick=\"x\">t</p>";
        QTest::newRow("script re-assembled twice") << "<scr<scr<script></script>ipt>ipt>alert(1)</script>";
        // Removing ' onclick="1"' joins the "o" before it with "nload" after it into onload, so
        // the handler rule has to run again on its own result.
        QTest::newRow("handler re-assembled by a handler") << "<p o onclick=\"1\"nload=alert(1)>x</p>";
        // Here a different rule puts the tag together: without ' onx="1"' the text reads
        // "<script>". The rounds must repeat all the rules, not each rule by itself.
        QTest::newRow("script re-assembled by a handler") << "<scr onx=\"1\"ipt>alert(1)</script>";
        QTest::newRow("script re-assembled by a refused image") << "<scr<img src=\"javascript:x\">ipt>alert(1)</script>";
        QTest::newRow("frame re-assembled by a plug-in tag") << "<ifr<embed src=a>ame src=x></iframe>";
        // A lone surrogate is not valid UTF-16, and QRegularExpression finds no match in such
        // text. It has to be replaced before the patterns run, or none of them would take effect.
        QTest::newRow("handler behind a lone surrogate")
            << QStringLiteral("<img src=x onerror=alert(1)>") + QChar(char16_t(0xD800));
        // The tag is only there after decoding, so the rules have to see the decoded text as well.
        QTest::newRow("escaped, with a surrogate reference") << "&lt;img src=x onerror=alert(1)&gt;&#xD800;";
        // Depth 12 is more than the eight rounds can undo, so what remains must not come out as
        // markup.
        QTest::newRow("re-assembly nested past the rounds") << reassemblingScripts(12);
    }
    void bypassesAreRemoved()
    {
        QFETCH(QString, html);
        // Looks for an opening script or frame tag, or for an "on…=" name after a space or a
        // slash. Markup kept as text passes, because its "<" has become "&lt;".
        static const QRegularExpression unsafe(QStringLiteral("<(script|iframe)|[\\s/]on[a-z]+\\s*="),
                                               QRegularExpression::CaseInsensitiveOption);
        // Every row goes through all five functions, so none of them can drop the clean-up while
        // the others keep it.
        for (const QString &out : {stripUnsafeMoodleMarkup(html), vardek::prepareMoodleHtml(html), prepareEmailHtml(html),
                                   stripInlineDataImages(html), visualPageContent(html)}) {
            QVERIFY2(!out.contains(unsafe), qPrintable(out));
        }
    }

    void bypassOutputs_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("script re-assembled") << "a<scr<script></script>ipt>alert(1)</script>b" << "ab";
        QTest::newRow("frame re-assembled") << "<ifr<iframe></iframe>ame src=javascript:alert(1)></iframe>ok" << "ok";
        // The slash in front of a handler goes with it, while the one between "img" and "src"
        // stays.
        QTest::newRow("handlers after slashes") << "<img/src=\"x\"/onerror=alert(1)><p/onclick=\"x\">t</p>"
                                                << "<img/src=\"x\"><p>t</p>";
        QTest::newRow("link after a slash") << "<a/href=\"javascript:alert(1)\">x</a>" << "<a>x</a>";
        QTest::newRow("honest markup needs one round") << "<p onclick=\"a()\">x</p><script>y</script>" << "<p>x</p>";
        // U+DC00 is the second half of a pair without its first. The handler must be removed from
        // the same text in which the character is replaced.
        QTest::newRow("a lone surrogate becomes U+FFFD")
            << QStringLiteral("<b onclick=x>") + QChar(char16_t(0xDC00)) << QStringLiteral("<b>\uFFFD");
        // Depth 6 needs seven rounds and so ends within the limit of eight. Depth 9 would need
        // ten: eight rounds bring it down to depth 1, and in that rest each "<" is written as
        // "&lt;" while ">" stays.
        QTest::newRow("re-assembly six deep is removed") << "a" + reassemblingScripts(6) + "b" << "ab";
        // Eight rounds leave the innermost level, whose markup is kept as text.
        QTest::newRow("re-assembly nine deep is kept as text")
            << reassemblingScripts(9) << "&lt;scr&lt;script>&lt;/script>ipt>&lt;/script>";
    }
    void bypassOutputs()
    {
        QFETCH(QString, html);
        QTEST(stripUnsafeMoodleMarkup(html), "expected");
    }

    // Single-cell tables among cells of the other kind, as the flattening has always read them
    // (the reproducer of a slow page, "<td>" × k then "</th>" × k, among them).
    void tableShapes_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // Three data cells are opened and three header cells closed, so no opening tag finds its
        // partner. In the second row the added "</td>" closes the outer cell, and all six tags are
        // its content.
        const QString cells = QString(QStringLiteral("<td>")).repeated(3) + QString(QStringLiteral("</th>")).repeated(3);
        QTest::newRow("opened cells closed by the other kind") << cells << cells;
        QTest::newRow("the same in a single-cell table")
            << "<table><tr><td>" + cells + "</td></tr></table>" << cells;
        // A cell ends at the closing tag of its own kind, so the unclosed <td> is plain content of
        // the header cell and stays unclosed.
        QTest::newRow("header cell holding a data cell") << "<table><tr><th>a<td>b</th></tr></table>" << "a<td>b";
        QTest::newRow("data cell holding a header cell") << "<table><tr><td><th>x</td></tr></table>" << "<th>x";
        QTest::newRow("header cell closed inside a data cell")
            << "<table><tr><td>a<th>b</th>c</td></tr></table>" << "a<th>b</th>c";
        // Opened cells are not counted: the first "</td>" ends the outermost cell although two
        // more <td> were opened inside it, and those stay in the result as content.
        QTest::newRow("one closing tag ends every cell of its kind")
            << "<table><tr><td><td><th><td><th>z</th></td></tr></table>" << "<td><th><td><th>z</th>";
        // The inner table is reduced to "in" first, which turns the outer one into a single-cell
        // table in its turn. The stray cells after it belong to no table and stay.
        QTest::newRow("nested table, then stray cells")
            << "<TABLE><TR><TD><table><tr><th>in</th></tr></table></td></tr></table><td></th>" << "in<td></th>";
        QTest::newRow("two tables side by side")
            << "<table><tr><td>a</td></tr></table><table><tr><th> b </th></tr></table>" << "ab";
        // The table is closed before its cell, so the closing tags do not come in the order of a
        // single-cell table and nothing is unwrapped.
        QTest::newRow("cell whose table closes first") << "<table><tr><td>x</table></td></tr></table>"
                                                       << "<table><tr><td>x</table></td></tr></table>";
    }
    void tableShapes()
    {
        QFETCH(QString, html);
        QTEST(flattenTrivialMoodleTables(html), "expected");
    }

    void unescape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named references") << "&lt;b&gt; &quot;x&quot; &#39;y&apos; a&nbsp;b"
                                          << "<b> \"x\" 'y' a b";
        // "&amp;" is decoded after "&lt;" has had its turn, so "&amp;lt;" becomes "&lt;" and goes
        // no further. The other order would turn escaped text into markup.
        QTest::newRow("ampersand decodes after the others") << "&amp;lt;" << "&lt;";
        // The numeric step sees what the ampersand step has produced: "&amp;#65;" becomes "&#65;"
        // and then "A".
        QTest::newRow("numeric references decode after the ampersand") << "&amp;#65;" << "A";
        // "&#x26;" gives "&", which together with "#66;" forms a decimal reference that is decoded
        // to "B". With the two steps swapped, "&#66;" would remain.
        QTest::newRow("hexadecimal before decimal") << "&#x26;#66;" << "B";
        // 1114112 is 0x110000, one past U+10FFFF, so there is no character for it and the
        // reference stays.
        QTest::newRow("beyond the last code point") << "&#1114112;" << "&#1114112;";
        QTest::newRow("capital X is not hexadecimal") << "&#X41;" << "&#X41;";
        // U+1F600 does not fit into one 16-bit QChar, so decoding has to write two.
        QTest::newRow("astral code point as a surrogate pair") << "&#x1F600;" << QStringLiteral("\U0001F600");
        // The number is too large to convert; the text is kept and not cut to some other
        // character.
        QTest::newRow("too many digits") << "&#99999999999999999999999;" << "&#99999999999999999999999;";
        QTest::newRow("no semicolon") << "&#65 &lt" << "&#65 &lt";
    }
    void unescape()
    {
        QFETCH(QString, text);
        QTEST(unescapeHtmlEntities(text), "expected");
    }

    void mediaAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://legacy.example.org/a.png" << true;
        QTest::newRow("http") << "HTTP://legacy.example.org/a.png" << true;
        // Addresses without a scheme are accepted, be they protocol-relative, from the root or
        // relative.
        QTest::newRow("protocol-relative") << "//cdn.example.org/a.png" << true;
        QTest::newRow("root path") << "/pluginfile.php/1/a.png" << true;
        // The colon comes after a slash and so cannot end a scheme; without that rule "./a" would
        // be taken for one.
        QTest::newRow("relative with a colon later") << "./a:b.png" << true;
        QTest::newRow("plain relative") << "images/a.png" << true;
        QTest::newRow("image data") << "data:image/png;base64,AAAA" << true;
        // The data scheme is not accepted as a whole: the image type above passes, the HTML type
        // does not.
        QTest::newRow("other data") << "data:text/html,<b>" << false;
        QTest::newRow("script") << " javascript:alert(1)" << false;
        // The reference is decoded before the scheme is read, as the row above has its leading
        // space trimmed.
        QTest::newRow("script behind references") << "&#106;avascript:x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("other scheme") << "ftp://example.org/a.png" << false;
        QTest::newRow("empty after trimming") << "  " << false;
    }
    void mediaAddress()
    {
        QFETCH(QString, url);
        QTEST(isAllowedMoodleMediaUrl(url), "allowed");
    }

    void disallowedMedia_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The whole image is removed and not just its source, so no empty picture is left between
        // "a" and "b".
        QTest::newRow("script source") << "a<img src=\"javascript:x\">b" << "ab";
        QTest::newRow("file source") << "<IMG SRC='file:///a.png'>" << "";
        // An image with an empty or absent source is left alone, although
        // isAllowedMoodleMediaUrl() refuses a blank address.
        QTest::newRow("empty source and no source set stay") << "<img src=\"\"><img alt=x>" << "<img src=\"\"><img alt=x>";
        // Both addresses would pass, but the last comma leaves an empty candidate, and an empty
        // address is refused.
        QTest::newRow("source set ending with a comma") << "<img src=a.png srcset=\"a.png 1x, b.png 2x,\">" << "";
        // One refused candidate is enough to remove the image; the set is not cut down to its good
        // entries.
        QTest::newRow("source set with a refused candidate")
            << "<img srcset=\"a.png 1x, vbscript:x 2x\">" << "";
        QTest::newRow("good source set") << "<img srcset=\"a.png 1x,  /b.png 2x\">"
                                         << "<img srcset=\"a.png 1x,  /b.png 2x\">";
    }
    void disallowedMedia()
    {
        QFETCH(QString, html);
        QTEST(stripDisallowedMediaSources(html), "expected");
    }

    void emailClean_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The same single-cell table would be unwrapped by prepareMoodleHtml(). In an email the
        // table, width and font sizes are kept, and only the spaces around the text go.
        QTest::newRow("keeps tables, sizes and fonts")
            << " <table width=\"600\"><tr><td><font size=\"2\" style=\"font-size:12px\">Hi</font></td></tr></table> "
            << "<table width=\"600\"><tr><td><font size=\"2\" style=\"font-size:12px\">Hi</font></td></tr></table>";
        QTest::newRow("drops unsafe markup and font settings")
            << "<p style=\"font-feature-settings:'smcp'\" onclick=x>Hi<script>y</script></p>" << "<p style=\"\">Hi</p>";
    }
    void emailClean()
    {
        QFETCH(QString, html);
        QTEST(prepareEmailHtml(html), "expected");
    }

    void typography_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The family list has quotes and a comma in it and must go up to its semicolon, so that
        // the colour after it is left whole.
        QTest::newRow("weights and families")
            << "<p style=\"font-weight:700;font-family:'Comic Sans MS', cursive;color:red\">x</p>"
            << "<p style=\"color:red\">x</p>";
        // The reverse of prepareMoodleHtml(), which takes the size from a font tag and keeps the
        // face.
        QTest::newRow("font face") << "<font face=\"Verdana\" size=3>x</font>" << "<font size=3>x</font>";
    }
    void typography()
    {
        QFETCH(QString, html);
        QTEST(flattenMoodleTypography(html), "expected");
    }

    void preview_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // White space is collapsed before the references are decoded, so the two spaces from
        // "&nbsp;" are not merged into one. The paragraph break becomes a space.
        QTest::newRow("decoded spaces survive the collapsing") << "<p>a</p><p>b&nbsp;&nbsp;c</p>" << "a b  c";
        // Tags are removed before decoding; in the other order "&lt;b&gt;" would become a tag and
        // vanish from the preview.
        QTest::newRow("decoded markup is not removed") << "<p>1 &lt;b&gt; 2</p>" << "1 <b> 2";
        QTest::newRow("line breaks and tabs") << "<p>line\n\n\tnext</p>" << "line next";
        QTest::newRow("word processor page") << fixture("word_paste.html")
                                             << QStringLiteral("Learning outcomes \u00B7  Explain the duty of care  ");
        QTest::newRow("layout page") << fixture("layout_table.html")
                                     << "Week 3: Contract law basics Term Meaning Offer A clear proposal";
    }
    void preview()
    {
        QFETCH(QString, html);
        QTEST(htmlToPlainPreview(html), "expected");
    }

    void looksLikeHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        // A "<" counts only when a tag name, or a slash and a name, follows directly; here a space
        // follows. The rows below show that the name and the closing ">" are both required.
        QTest::newRow("comparison") << "2 < 3 > 1" << false;
        QTest::newRow("closing tag") << "x</b>" << true;
        QTest::newRow("tag without its end") << "<b" << false;
        QTest::newRow("empty brackets") << "<>" << false;
        QTest::newRow("empty paragraph") << "<p></p>" << true;
    }
    void looksLikeHtml()
    {
        QFETCH(QString, text);
        QTEST(vardek::looksLikeHtml(text), "expected");
    }

    void inlineDataImages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        // The image goes first, which leaves its paragraph empty, and then the paragraph goes too.
        // Capitals and spaces around "=" make no difference.
        QTest::newRow("data image and its empty paragraph")
            << "<p><img SRC = 'data:image/png;base64,AA'></p><p>Q1</p>" << "<p>Q1</p>";
        // The paragraph still has text after the image is gone, so it stays, with its trailing
        // space.
        QTest::newRow("placeholder of a file not exported")
            << "<p>See <img src=\"@@pluginfile@@/a.png\"></p>" << "<p>See </p>";
        // A plain paragraph holding only a line break counts as empty. One with attributes is kept
        // even when it is blank.
        QTest::newRow("paragraph with attributes stays") << "<p class=x> </p><P>\n</P>" << "<p class=x> </p>";
        // Line breaks and runs of spaces are part of the expected text, so a change in how much
        // white space a rule takes along shows here.
        QTest::newRow("media page") << fixture("embedded_media.html")
                                    << "<p>Watch the introduction first:</p>\n\n\n\n\n"
                                       "<p><img   src=\"https://legacy.example.org/pluginfile.php/88/mod_page/content/"
                                       "diagram2.png\"   alt=\"Flow\" data-aspect=\"1.3333\" /></p>\n\n"
                                       "<p><a href=\"https://legacy.example.org/mod/resource/view.php?id=12\">Slides "
                                       "(PDF)</a> <a target=\"_blank\">Print</a></p>\n";
    }
    void inlineDataImages()
    {
        QFETCH(QString, html);
        QTEST(stripInlineDataImages(html), "expected");
    }
};

// No widgets are needed, but a QCoreApplication is: fixture() asks it for the program's folder.
QTEST_GUILESS_MAIN(HtmlTextTest)
#include "tst_html_text.moc"
