// How message text is shown: the emoji-only rule, the Markdown source with its hard breaks and its
// bounded cache, the choice of form, and the rendered documents, also for hostile assistant text
// (raw HTML, an image of a local file, thousands of nested quotes, bidi overrides): nothing is
// loaded, nothing runs away, and links keep their targets for the opener to judge.

#include "features/murvex/domain/chat_markdown_rules.h"
#include "features/murvex/domain/chat_text_spans.h"
#include "features/murvex/presentation/chat/chat_markdown.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextList>

using namespace vardek::murvex;

namespace {

int loads = 0;

class CountingDocument : public ChatTextDocument {
public:
    QVariant loadResource(int type, const QUrl &name) override
    {
        ++loads;
        return ChatTextDocument::loadResource(type, name);
    }
};

// Lets chatTextForm choose the form, as the markdown flag alone does not decide it: a mention or
// an emoji-only text overrides it. The caller owns the document, laid out for the given width.
std::unique_ptr<ChatTextDocument> render(const QString &text, bool markdown, double width = 320)
{
    return chatTextDocument(text, chatTextForm(text, markdown), Qt::black, Qt::blue, QFont(), QStringLiteral("u1"), width);
}

// Paints the document once, as the transcript does.
void paintOnce(const QTextDocument &doc)
{
    // The image must be declared before the painter: locals are destroyed in reverse order, and a
    // painter has to end before its device goes.
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paintChatDocument(painter, doc, Qt::black);
}

} // namespace

class TestChatMarkdown : public QObject {
    Q_OBJECT

private slots:
    void emojiOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("emojiOnly");
        QTest::addColumn<QString>("line");
        // Whitespace neither spoils the emoji-only answer nor reaches the line, so the two faces
        // end up side by side.
        QTest::newRow("two faces with a space") << QStringLiteral("😀 😀") << true << QStringLiteral("😀😀");
        QTest::newRow("keycap digit") << QStringLiteral("1\uFE0F\u20E3") << true << QStringLiteral("1\uFE0F\u20E3");
        QTest::newRow("keycap without selector") << QStringLiteral("#\u20E3") << true << QStringLiteral("#\u20E3");
        // Unicode gives digits, # and * the Emoji property too, so a test of that property alone
        // would wrongly accept this. A digit counts only as part of a keycap sequence ending in
        // U+20E3.
        QTest::newRow("lone digit") << QStringLiteral("1") << false << QString();
        QTest::newRow("lone number sign") << QStringLiteral("#") << false << QString();
        // Nothing here is a non-emoji character, yet the answer is false: at least one emoji is
        // needed.
        QTest::newRow("blank") << QStringLiteral("  \n ") << false << QString();
        // The two functions answer different questions: the cluster list still picks the face out
        // of mixed text that is not emoji-only.
        QTest::newRow("face and word") << QStringLiteral("😀 hi") << false << QStringLiteral("😀");
        // The zero-width joiners must stay in the result, or the family would fall apart into
        // three separate people.
        QTest::newRow("family sequence") << QStringLiteral("👨‍👩‍👧") << true << QStringLiteral("👨‍👩‍👧");
        QTest::newRow("heart with selector") << QStringLiteral("\u2764\uFE0F") << true << QStringLiteral("\u2764\uFE0F");
    }
    void emojiOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, emojiOnly);
        QFETCH(QString, line);
        QCOMPARE(chatTextIsEmojiOnly(text), emojiOnly);
        QCOMPARE(chatEmojiClusters(text).join(QString()), line);
    }

    void source_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        // Markdown joins single line breaks into one paragraph; two spaces before the newline keep
        // the break visible.
        QTest::newRow("two lines get a hard break") << "Hello\nWorld" << "Hello  \nWorld";
        // No spaces are added before a line that starts a block of its own, since the list item
        // already begins on a new line.
        QTest::newRow("paragraph then list") << "Steps:\n- one\n- two" << "Steps:\n- one\n- two";
        QTest::newRow("two paragraphs") << "One\n\nTwo" << "One\n\nTwo";
        // Lines inside a fence stay untouched, because added spaces would become part of the code.
        QTest::newRow("fence then text") << "```\na\nb\n```\nafter" << "```\na\nb\n```\nafter";
        // A fence may be indented and use tildes. Its end must be noticed as well: x and y stay as
        // they are, while z, outside again, gets its hard break.
        QTest::newRow("indented fence") << "  ~~~\nx\ny\n  ~~~\nz\nw" << "  ~~~\nx\ny\n  ~~~\nz  \nw";
        QTest::newRow("heading and quote") << "# T\nline\n> q\nmore" << "# T\nline\n> q\nmore";
        QTest::newRow("numbered item") << "a\n2. b" << "a\n2. b";
        // Without a space after the dash this is ordinary text, so the line before it gets the
        // break.
        QTest::newRow("not a list without space") << "a\n-b" << "a  \n-b";
    }
    void source()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QCOMPARE(chatMarkdownSource(text), source);
    }

    // The cache is shared by the whole process and may already hold entries from other tests. The
    // first text plus 200 more makes 201, which still fits; one further text pushes out the
    // oldest.
    void cacheKeepsTheNewest201()
    {
        const QString first = QStringLiteral("cache-first\nline");
        chatMarkdownSource(first);
        for (int i = 0; i < 200; ++i) {
            chatMarkdownSource(QStringLiteral("cache-%1").arg(i));
        }
        QVERIFY(chatMarkdownCacheHolds(first));
        QVERIFY(chatMarkdownCacheSize() <= kChatMarkdownCacheLimit);
        // The check that the first text is held must not count as a use of it, since this new
        // entry still evicts it.
        chatMarkdownSource(QStringLiteral("cache-202nd"));
        QVERIFY(!chatMarkdownCacheHolds(first));
        // An evicted text is simply built again with the same result and takes a place in the
        // cache, whose size stays at the limit.
        QCOMPARE(chatMarkdownSource(first), QStringLiteral("cache-first  \nline"));
        QVERIFY(chatMarkdownCacheHolds(first));
        QCOMPARE(chatMarkdownCacheSize(), kChatMarkdownCacheLimit);
    }

    void formChoice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<int>("form");
        QTest::newRow("assistant") << "**bold**" << true << int(ChatTextForm::markdown);
        QTest::newRow("student asterisks stay") << "**bold**" << false << int(ChatTextForm::plain);
        // A mention forces the plain form even for an assistant, so the asterisks in this text are
        // not read as Markdown.
        QTest::newRow("assistant with mention") << "Hi @[Ada](vardek:u1) **x**" << true << int(ChatTextForm::plain);
        // The emoji rule comes before the Markdown flag.
        QTest::newRow("emoji wins") << "🎉" << true << int(ChatTextForm::emojiLine);
    }
    void formChoice()
    {
        QFETCH(QString, text);
        QFETCH(bool, markdown);
        QFETCH(int, form);
        QCOMPARE(int(chatTextForm(text, markdown)), form);
    }

    void markdownShowsBreaksListsAndStyles()
    {
        auto twoLines = render(QStringLiteral("Hello\nWorld"), true);
        // Two lines, not "Hello World" on one.
        QVERIFY(!twoLines->toPlainText().contains(QStringLiteral("Hello World")));
        // A hard break may show up as a newline or as the line separator U+2028, so both are
        // accepted; either way two pieces must result.
        QCOMPARE(twoLines->toPlainText().split(QRegularExpression(QStringLiteral("[\\n\\x{2028}]"))).size(), 2);
        auto list = render(QStringLiteral("Steps:\n- one\n- two"), true);
        QCOMPARE(list->blockCount(), 3);
        QVERIFY(list->findBlockByNumber(1).textList());
        // A count of 2 shows that both items belong to one list, not to two lists of one item
        // each.
        QCOMPARE(list->findBlockByNumber(1).textList()->count(), 2);
        auto student = render(QStringLiteral("a **b** c"), false);
        QCOMPARE(student->toPlainText(), QStringLiteral("a **b** c"));
        auto heading = render(QStringLiteral("# Big"), true);
        // The first fragment of the first block carries the heading's style. Its size is stored in
        // pixels, so it is read as a property and not as a point size.
        const QTextCharFormat h = heading->begin().begin().fragment().charFormat();
        QCOMPARE(h.intProperty(QTextFormat::FontPixelSize), 20);
        QCOMPARE(h.fontWeight(), 700);
        auto emoji = render(QStringLiteral("😀 😀"), false);
        QCOMPARE(emoji->toPlainText(), QStringLiteral("😀😀"));
        // An emoji line sets its size on the whole document. In mixed text only the emoji fragment
        // is enlarged, to 18, so the words keep their own size.
        QCOMPARE(emoji->defaultFont().pixelSize(), 24);
        auto mixed = render(QStringLiteral("😀 hi"), false);
        QCOMPARE(mixed->begin().begin().fragment().charFormat().intProperty(QTextFormat::FontPixelSize), 18);
    }

    void imagesShowTheirTextAndLoadNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("alt text") << "See ![chart](https://example.org/c.png)" << "See chart";
        QTest::newRow("local file") << "![x](file:///etc/passwd)" << "x";
        // The replacement text is chosen in order: the alt text, then the title, then the word
        // Image when both are missing.
        QTest::newRow("title only") << "![](a.png \"Plot\")" << "Plot";
        QTest::newRow("nothing") << "![](a.png)" << "Image";
        QTest::newRow("raw html stays text") << "<img src=\"file:///etc/passwd\"><b>hi</b>" << "<img src=\"file:///etc/passwd\"><b>hi</b>";
    }
    void imagesShowTheirTextAndLoadNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        loads = 0;
        CountingDocument probe;
        auto doc = render(text, true);
        QCOMPARE(doc->toPlainText(), shown);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // An image in a Qt document is a fragment with an image format, so going through the
            // fragments finds one even where the plain text looks right.
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                QVERIFY(!it.fragment().charFormat().isImageFormat());
            }
        }
        paintOnce(*doc);
        QCOMPARE(loads, 0);
    }

    void hostileTextStaysBounded()
    {
        // Ten thousand quote levels, each indented, would push the text far to the right. The
        // width may exceed the requested 320 by only 10, and the text itself must survive.
        QString nested(10000, QLatin1Char('>'));
        nested += QStringLiteral(" deep");
        auto quotes = render(nested, true);
        QVERIFY(quotes->toPlainText().contains(QStringLiteral("deep")));
        QVERIFY2(quotes->size().width() <= 330, qPrintable(QString::number(quotes->size().width())));
        paintOnce(*quotes);

        QString lists;
        // Each item is indented two spaces more than the last, up to 798 for the final one, which
        // asks for 400 nested lists. The bound here is looser than for quotes, 600 for a requested
        // 320.
        for (int i = 0; i < 400; ++i) {
            lists += QString(i * 2, QLatin1Char(' ')) + QStringLiteral("- x\n");
        }
        auto deepList = render(lists, true);
        QVERIFY2(deepList->size().width() <= 600, qPrintable(QString::number(deepList->size().width())));

        const QString bidi = QStringLiteral("\u202Eevil\u202C \u2066x\u2069 **b**");
        auto overrides = render(bidi, true);
        QVERIFY(overrides->toPlainText().contains(QStringLiteral("evil")));
        paintOnce(*overrides);
    }

    void linksKeepTheirTargetsForTheOpener_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opens");
        QTest::newRow("markdown https") << "[site](https://example.org)" << true << "https://example.org" << true;
        // The brackets inside the target are balanced, so only the last one closes the link and
        // the whole script text is kept. Refusing it is left to chatLinkAllowed.
        QTest::newRow("markdown script") << "[x](javascript:alert(1))" << true << "javascript:alert(1)" << false;
        QTest::newRow("markdown file") << "[x](file:///etc/passwd)" << true << "file:///etc/passwd" << false;
        QTest::newRow("markdown ftp") << "[x](ftp://example.org/a)" << true << "ftp://example.org/a" << false;
        // The target keeps the capitals as typed. It is still allowed because QUrl turns the
        // scheme into lower case when it parses the text.
        QTest::newRow("plain capitals") << "HTTPS://EXAMPLE.ORG/x" << false << "HTTPS://EXAMPLE.ORG/x" << true;
    }
    void linksKeepTheirTargetsForTheOpener()
    {
        QFETCH(QString, text);
        QFETCH(bool, markdown);
        QFETCH(QString, target);
        QFETCH(bool, opens);
        auto doc = render(text, markdown, 400);
        const QRectF first = doc->documentLayout()->blockBoundingRect(doc->begin());
        // Each text starts with its link, so a point 4 pixels in from the left edge and halfway
        // down the first block lies on it.
        const auto hit = chatDocumentLinkAt(*doc, QPointF(first.left() + 4, first.center().y()));
        // This check must come first, since the target is dereferenced below.
        QVERIFY(hit);
        QCOMPARE(hit, std::optional<QString>(target));
        QCOMPARE(chatLinkAllowed(QUrl(*hit)), opens);
    }

    void viewSignalsTheLinkAndFollowsDirection()
    {
        ChatMarkdown view(QStringLiteral("[site](ftp://example.org)"), Qt::black, true);
        // The view is never shown, so it gets its size by hand; the height for a width of 300
        // makes room for all the text.
        view.resize(300, view.heightForWidth(300));
        QCOMPARE(view.form(), ChatTextForm::markdown);
        QString got;
        connect(&view, &ChatMarkdown::linkActivated, this, [&](const QString &t) { got = t; });
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(4, 6));
        // The view passes on even an ftp target, which chatLinkAllowed refuses, so whoever
        // receives the signal has to check it before opening.
        QCOMPARE(got, QStringLiteral("ftp://example.org"));
        ChatMarkdown hebrew(QStringLiteral("שלום"), Qt::black, false);
        // The direction comes from the text itself: nothing here sets it, and Hebrew letters run
        // right to left.
        QCOMPARE(hebrew.layoutDirection(), Qt::RightToLeft);
    }
};

// The view is a widget and the documents need fonts, so these tests need the full QApplication,
// not the guiless one.
QTEST_MAIN(TestChatMarkdown)
#include "tst_chat_markdown.moc"
