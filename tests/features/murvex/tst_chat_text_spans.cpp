// A message text cut into runs: mentions, the everyone mention, links, emoji runs by grapheme
// cluster, the links that may be opened, and hostile texts.

#include "features/murvex/domain/chat_text_spans.h"

#include <QTest>

using namespace vardek::murvex;
using Kind = ChatTextRun::Kind;

namespace {

// Turns the runs into one line, so that a test can compare kind, text and order with a single
// string. A mention of the viewer reads "me" and a link that cannot be tapped reads "inert". No
// runs give an empty string, which the "empty" row relies on.
QString describe(const QList<ChatTextRun> &runs)
{
    QStringList parts;
    for (const ChatTextRun &r : runs) {
        QString kind;
        switch (r.kind) {
        case Kind::plain: kind = QStringLiteral("plain"); break;
        case Kind::emoji: kind = QStringLiteral("emoji"); break;
        case Kind::person: kind = r.addressedToViewer ? QStringLiteral("me") : QStringLiteral("person"); break;
        case Kind::everyone: kind = QStringLiteral("all"); break;
        case Kind::link: kind = r.tappable ? QStringLiteral("link") : QStringLiteral("inert"); break;
        }
        parts << kind + QLatin1Char('(') + r.text + QLatin1Char(')');
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Most tests here send a text through chatContentSpans and check the runs either by their
// description or by joining them back into the text. The first way shows that the cuts are in the
// right places, the second that no character is lost or doubled.
class TestChatTextSpans : public QObject {
    Q_OBJECT

private slots:
    void pictographicPropertyIsSupported()
    {
        // The regular-expression engine knows the property: no ICU fallback is needed.
        QVERIFY(chatPictographic().isValid());
        QVERIFY(chatPictographic().match(QStringLiteral("👍")).hasMatch());
        QVERIFY(chatPictographic().match(QStringLiteral("\u2764")).hasMatch());
        // Digits and "#" can start a keycap emoji but are not pictographic themselves. If they
        // matched, ordinary numbers would turn into emoji runs.
        QVERIFY(!chatPictographic().match(QStringLiteral("a1#")).hasMatch());
    }

    void runs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The link runs on to the next space, so the comma after "x" belongs to it.
        QTest::newRow("comma joins the link") << QStringLiteral("see https://a.example/x, then")
                                              << QStringLiteral("plain(see ) link(https://a.example/x,) plain( then)");
        QTest::newRow("capital scheme") << QStringLiteral("HTTPS://A.EXAMPLE") << QStringLiteral("link(HTTPS://A.EXAMPLE)");
        QTest::newRow("ftp is not a link") << QStringLiteral("ftp://a.example") << QStringLiteral("plain(ftp://a.example)");
        QTest::newRow("mailto") << QStringLiteral("mailto:bo@a.example") << QStringLiteral("link(mailto:bo@a.example)");
        // The mention wins over the link in its name: the whole token becomes one person run, and
        // the address inside cannot be tapped as a link.
        QTest::newRow("link inside a mention")
            << QStringLiteral("@[see https://x.example](vardek:u2) ok")
            << QStringLiteral("person(@see https://x.example) plain( ok)");
        // The spaces around the name are dropped, and the id equals the viewer's, so the run is
        // marked as addressed to them.
        QTest::newRow("own mention") << QStringLiteral("hi @[ Me ](vardek:me)") << QStringLiteral("plain(hi ) me(@Me)");
        QTest::newRow("everyone") << QStringLiteral("@all look") << QStringLiteral("all(@all) plain( look)");
        // Neighbouring clusters share one run, with or without a skin tone.
        QTest::newRow("thumbs") << QStringLiteral("Nice 👍🏽👍") << QStringLiteral("plain(Nice ) emoji(👍🏽👍)");
        // The digit counts as emoji here because of the two code points after it; the next row
        // shows that it stays plain without them.
        QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3") << QStringLiteral("emoji(1\uFE0F\u20E3)");
        QTest::newRow("digit and hash") << QStringLiteral("1 #") << QStringLiteral("plain(1 #)");
        QTest::newRow("empty") << QString() << QString();
    }
    void runs()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(chatContentSpans(text, QStringLiteral("me"))), expected);
    }

    // Thousands of marks of every kind, some inside others: each is found once, in order, and a
    // later kind never inside an earlier one (the marks are kept in one ordered walk).
    void manyMarksInOneText()
    {
        // One unit gives six runs: the person, a space, the everyone mention, a space, the link
        // and " x ". Its address in the name must not add a seventh. With 3000 units that makes
        // 18000 runs.
        const QString unit = QStringLiteral("@[Bo https://x.example](vardek:u2) @all https://b.example/y x ");
        const QString text = unit.repeated(3000);
        const QList<ChatTextRun> runs = chatContentSpans(text, QStringLiteral("me"));
        QString expected;
        for (int i = 0; i < 3; ++i) {
            expected += QStringLiteral("person(@Bo https://x.example) plain( ) all(@all) plain( ) link(https://b.example/y) plain( x ) ");
        }
        QStringList firstRuns;
        for (qsizetype i = 0; i < 18; ++i) {
            firstRuns << describe({runs.at(i)});
        }
        // Joining puts no space after the last run, while the expected text ends with one, hence
        // the added space.
        QCOMPARE(firstRuns.join(QLatin1Char(' ')) + QLatin1Char(' '), expected);
        QCOMPARE(runs.size(), 6 * 3000);
        QString joined;
        for (const ChatTextRun &r : runs) {
            // A person run shows "@" and the name without the brackets and the id, so the original
            // token is put back before comparing. Other runs carry their text unchanged.
            joined += r.kind == Kind::person ? QStringLiteral("@[Bo https://x.example](vardek:u2)") : r.text;
        }
        QCOMPARE(joined, text);
    }

    void linksThatMayOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QStringLiteral("https://a.example") << true;
        QTest::newRow("HTTP") << QStringLiteral("HTTP://a.example") << true;
        QTest::newRow("mailto") << QStringLiteral("mailto:a@b.example") << true;
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    }
    void linksThatMayOpen()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // QUrl turns the scheme to lowercase when parsing, so the "HTTP" row reaches the check as
        // http.
        QCOMPARE(chatLinkAllowed(QUrl(address)), allowed);
    }

    void hostileTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("1000 joiners") << QString(1000, QChar(0x200D));
        // The text ends in a joiner with nothing after it, and the 1000 pairs chain into one very
        // long sequence of 3000 code units.
        QTest::newRow("joined emoji") << QString(QStringLiteral("👍\u200D")).repeated(1000);
        // The halves of a surrogate pair stand apart here, and the last one ends the text, so code
        // that reads a second half without checking would run past the end.
        QTest::newRow("lone surrogates") << QString(QChar(0xD83D)) + QStringLiteral("a") + QChar(0xDC4D) + QChar(0xD83D);
        QTest::newRow("bidi overrides") << QStringLiteral("\u202Egnp.exe\u202C https://a.example/\u202E");
        QTest::newRow("long link") << QStringLiteral("https://") + QString(20000, QLatin1Char('a'));
    }
    void hostileTexts()
    {
        QFETCH(QString, text);
        const QList<ChatTextRun> runs = chatContentSpans(text, QStringLiteral("me"));
        // Nothing is lost: the runs give back the text (marks show their text unchanged here).
        QString joined;
        for (const ChatTextRun &r : runs) {
            joined += r.text;
        }
        // None of these texts holds a mention token, so the run texts can be joined directly,
        // without putting anything back.
        QCOMPARE(joined, text);
    }
};

// Cutting text needs no fonts or windows, so the tests run with a core application and no display.
QTEST_GUILESS_MAIN(TestChatTextSpans)
#include "tst_chat_text_spans.moc"
