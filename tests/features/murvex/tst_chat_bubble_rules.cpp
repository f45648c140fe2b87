// The bubble's rules without a view: initials, clock and status labels, text direction, the
// classification that decides a bubble's look, its menus and where the desktop menu opens, the
// draft card's buttons and the chat button's badge.

#include "features/murvex/domain/chat_bubble_rules.h"
#include "features/murvex/domain/chat_labels.h"

#include <QTest>

using namespace vardek::murvex;

// Feeds hand-built messages, attachments and plain values to the chat rule functions and compares
// what they return, so no window, service or event loop is involved. Small builders make the
// inputs, and tables hold the cases, one row for each boundary worth keeping. Results with several
// parts, such as a bubble's look or a menu, are flattened to strings so that a failing row shows
// the whole difference at once. The metatype declaration lets a message be a table column.
Q_DECLARE_METATYPE(vardek::murvex::MurvexMessage)

namespace {

// The storage key is derived from the name, so attachments with the same name also share a key.
MurvexAttachment attachment(const QString &kind, const QString &mime, const QString &name = QStringLiteral("f"))
{
    MurvexAttachment a;
    a.kind = kind;
    a.mimeType = mime;
    a.name = name;
    a.storageKey = QStringLiteral("k/") + name;
    return a;
}

MurvexAttachment photo() { return attachment(QStringLiteral("image"), QStringLiteral("image/jpeg"), QStringLiteral("p.jpg")); }
// The type stays application/pdf whatever name is passed, so a row naming b.zip tests the name and
// the count, not another file type.
MurvexAttachment pdf(const QString &name = QStringLiteral("a.pdf"))
{
    return attachment(QStringLiteral("file"), QStringLiteral("application/pdf"), name);
}
MurvexAttachment video() { return attachment(QStringLiteral("video"), QStringLiteral("video/mp4"), QStringLiteral("v.mp4")); }

// Builds a message with the fixed id m1 and sender Ada. Two messages made here therefore count as
// the same message until a test changes the id, which the draft update test relies on. Whether a
// message is the viewer's own is not stored in it but passed to the rules.
MurvexMessage message(const QString &content, QList<MurvexAttachment> attachments = {})
{
    MurvexMessage m;
    m.id = QStringLiteral("m1");
    m.content = content;
    m.senderName = QStringLiteral("Ada");
    m.attachments = std::move(attachments);
    return m;
}

// Reduces a menu to its entry values in order. Delete also carries its label, because its wording
// changes with the bubble: it reads "Delete" for a text and "Delete message" for a bubble of two
// files.
QStringList values(const QList<ChatMenuEntry> &entries)
{
    QStringList out;
    for (const ChatMenuEntry &e : entries) {
        out << (e.value == QLatin1String("delete") ? e.value + QLatin1Char('=') + e.label : e.value);
    }
    return out;
}

} // namespace

class TestChatBubbleRules : public QObject {
    Q_OBJECT

private slots:
    // Times built without a zone are local time. Fixing the zone before the first test keeps them
    // the same on every machine.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // With several words the initials come from the first and the last, so Byron is skipped in
        // the next row. Outer and repeated spaces do not count as words.
        QTest::newRow("padded two words") << "  ada   lovelace " << "AL";
        QTest::newRow("three words") << "Ada Byron Lovelace" << "AL";
        // A single word gives its first two characters, or one if it has no more. A name with
        // nothing to show falls back to a question mark.
        QTest::newRow("one word") << "ada" << "AD";
        QTest::newRow("one letter") << "a" << "A";
        QTest::newRow("blank") << "   " << "?";
        QTest::newRow("empty") << "" << "?";
        // The student emoji is several code points joined into one visible character. Cutting by
        // code unit would split it, so the rule has to count whole clusters: the emoji is the
        // first and x the second.
        QTest::newRow("emoji word keeps whole clusters") << "👩‍🎓x" << "👩‍🎓X";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(initialsFor(name), initials);
    }

    void clock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("h24");
        QTest::addColumn<QString>("label");
        QTest::newRow("after midnight 24") << QTime(0, 7) << true << "00:07";
        // In the 12-hour form hour 0 is written as 12 AM and noon stays 12 PM, while 13 becomes 1
        // with no leading zero. The 24-hour form pads the hour, as in 09:05.
        QTest::newRow("after midnight 12") << QTime(0, 7) << false << "12:07 AM";
        QTest::newRow("half past noon") << QTime(12, 30) << false << "12:30 PM";
        QTest::newRow("one pm") << QTime(13, 0) << false << "1:00 PM";
        QTest::newRow("morning 24") << QTime(9, 5) << true << "09:05";
    }
    void clock()
    {
        QFETCH(QTime, time);
        QFETCH(bool, h24);
        QFETCH(QString, label);
        QCOMPARE(clockLabel(QDateTime(QDate(2026, 3, 2), time), h24), label);
    }

    void metaLabel_data()
    {
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("label");
        QTest::newRow("failed") << true << true << false << false << false << "14:02 · Failed";
        // Without a time the status stands alone, with no separator in front of it.
        QTest::newRow("pending without time") << false << false << true << false << false << "Sending…";
        // Deletion hides the edited mark, so a message that was edited and then deleted shows just
        // its time.
        QTest::newRow("edited then deleted") << true << false << false << true << true << "14:02";
        QTest::newRow("edited") << true << false << false << true << false << "14:02 · Edited";
        QTest::newRow("nothing") << false << false << false << false << false << "";
    }
    void metaLabel()
    {
        QFETCH(bool, withTime);
        QFETCH(bool, failed);
        QFETCH(bool, pending);
        QFETCH(bool, edited);
        QFETCH(bool, deleted);
        QFETCH(QString, label);
        MurvexMessage m = message(QStringLiteral("x"));
        const QDateTime at(QDate(2026, 3, 2), QTime(14, 2));
        // Fields are set only when the row asks for them, since an absent date is what tells the
        // rule that there is no time, edit or deletion.
        if (withTime) {
            m.createdAt = at;
        }
        m.failed = failed;
        m.pending = pending;
        if (edited) {
            m.editedAt = at;
        }
        if (deleted) {
            m.deletedAt = at;
        }
        QCOMPARE(chatMetaLabel(m, true), label);
    }

    void direction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rtl");
        // The first strongly directional letter decides. Digits and emoji have no strong direction
        // and are passed over, so "123" before Hebrew gives right to left, while "hello" before
        // Hebrew gives left to right.
        QTest::newRow("digits then Hebrew") << QStringLiteral("123 שלום") << true;
        QTest::newRow("Latin then Hebrew") << QStringLiteral("hello שלום") << false;
        QTest::newRow("emoji then Arabic") << QStringLiteral("😀 مرحبا") << true;
        QTest::newRow("empty") << QString() << false;
        // This Arabic ligature lies in the presentation forms, outside the main Arabic block, and
        // must still count as right to left.
        QTest::newRow("presentation form") << QStringLiteral("\uFEFB") << true;
        // The override character is a control, not a letter, so the Latin text after it decides.
        QTest::newRow("bidi override then Latin") << QStringLiteral("\u202Eabc") << false;
    }
    void direction()
    {
        QFETCH(QString, text);
        QFETCH(bool, rtl);
        QCOMPARE(chatTextDirection(text), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    }

    void classification_data()
    {
        QTest::addColumn<MurvexMessage>("m");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<QString>("look"); // fill/border/shadow/tail(at run end)
        // The deleted message keeps its photo on purpose: deletion has to win over the transparent
        // look that a photo alone would get.
        MurvexMessage deleted = message(QStringLiteral("gone"), {photo()});
        deleted.deletedAt = QDateTime::currentDateTimeUtc();
        MurvexMessage failed = message(QStringLiteral("hi"));
        failed.failed = true;
        MurvexMessage tutor = message(QStringLiteral("hello"));
        tutor.role = QStringLiteral("assistant");
        QTest::newRow("deleted") << deleted << true << false << "deleted/deleted/shadow/tail";
        // A caption of one space counts as no text, so the bubble is still a photo-only one. It
        // keeps its tail although its fill is transparent.
        QTest::newRow("photo only") << message(QStringLiteral(" "), {photo(), photo()}) << true << false
                                    << "transparent/none/flat/tail";
        // A video stays transparent even with text beside it, unlike a photo, which gets a filled
        // bubble once it has a caption.
        QTest::newRow("video") << message(QStringLiteral("look"), {video()}) << false << false << "transparent/none/flat/-";
        // Two files lose the bubble's fill, shadow and tail, while a single file, in the next row,
        // keeps a normal one.
        QTest::newRow("file batch") << message(QString(), {pdf(), pdf(QStringLiteral("b.zip"))}) << false << false
                                    << "transparent/none/flat/-";
        QTest::newRow("one file") << message(QString(), {pdf()}) << false << false << "surface/none/shadow/tail";
        QTest::newRow("own text") << message(QStringLiteral("hi")) << true << false << "own/none/shadow/tail";
        // Highlighting the viewer's own message changes its border and removes the shadow but
        // leaves the fill. An incoming message takes the highlighted fill too.
        QTest::newRow("own highlighted keeps own fill") << message(QStringLiteral("hi")) << true << true
                                                        << "own/highlighted/flat/tail";
        QTest::newRow("incoming highlighted") << message(QStringLiteral("hi")) << false << true
                                              << "highlighted/highlighted/flat/tail";
        QTest::newRow("own failed") << failed << true << false << "own/failed/shadow/tail";
        QTest::newRow("tutor") << tutor << false << false << "surface/none/shadow/tail";
        QTest::newRow("photo with caption") << message(QStringLiteral("see"), {photo()}) << true << false
                                            << "own/none/shadow/tail";
    }
    void classification()
    {
        QFETCH(MurvexMessage, m);
        QFETCH(bool, mine);
        QFETCH(bool, highlighted);
        QFETCH(QString, look);
        const ChatBubbleClass c = classifyChatBubble(m, mine);
        // The enum values are used as indexes into these lists, so the names must stay in the
        // order in which the enums are declared. Reordering an enum without its list would make
        // rows fail with misleading names.
        static const QStringList fills{"deleted", "transparent", "own", "highlighted", "surface"};
        static const QStringList borders{"none", "deleted", "highlighted", "failed"};
        const QString got = fills.at(int(chatBubbleFill(c, highlighted))) + QLatin1Char('/')
                            + borders.at(int(chatBubbleBorder(c, highlighted))) + QLatin1Char('/')
                            + (chatBubbleHasShadow(c, highlighted) ? "shadow" : "flat") + QLatin1Char('/')
                            + (chatBubbleHasTail(c, true) ? "tail" : "-");
        QCOMPARE(got, look);
    }

    void blankMessageTakesNoSpaceAndNamesFollowRuns()
    {
        // Spaces and line breaks alone make a message empty, but an attachment makes it count even
        // without text.
        QVERIFY(classifyChatBubble(message(QStringLiteral("  \n")), false).empty);
        QVERIFY(!classifyChatBubble(message(QString(), {pdf()}), false).empty);
        MurvexMessage tutor = message(QStringLiteral("hello"));
        tutor.role = QStringLiteral("assistant");
        const ChatBubbleClass t = classifyChatBubble(tutor, false);
        // The assistant role sets the displayed name, overriding the sender name Ada that the
        // builder gave.
        QCOMPARE(t.displayName, QStringLiteral("Tutor"));
        QVERIFY(chatBubbleHoverSuppressed(tutor));
        // The same tutor message is tried with three pairs of flags, and the name shows for false
        // and true alone. Changing either flag hides it.
        QVERIFY(chatBubbleShowsName(t, false, true));
        QVERIFY(!chatBubbleShowsName(t, false, false));
        QVERIFY(!chatBubbleShowsName(t, true, true));
        MurvexMessage anonymous = message(QStringLiteral("x"));
        anonymous.senderName.reset();
        // The flags are those that showed the tutor's name, so the missing sender name is what
        // hides it here.
        QVERIFY(!chatBubbleShowsName(classifyChatBubble(anonymous, false), false, true));
        // A voice note alone is not a document.
        MurvexAttachment voice = attachment(QStringLiteral("audio"), QStringLiteral("AUDIO/MP4"), QStringLiteral("voice-1.m4a"));
        // The MIME type is in upper case, which must not turn the recording into a document.
        QVERIFY(!classifyChatBubble(message(QString(), {voice}), false).documentOnly);
    }

    void menus_data()
    {
        QTest::addColumn<MurvexMessage>("m");
        QTest::addColumn<bool>("photoMenu");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<QStringList>("expected");
        MurvexMessage deleted = message(QStringLiteral("x"));
        deleted.deletedAt = QDateTime::currentDateTimeUtc();
        const QList<MurvexAttachment> twoFiles{pdf(), pdf(QStringLiteral("b.pdf"))};
        QTest::newRow("text") << message(QStringLiteral("hi")) << false << false
                              << QStringList{"reactions", "reply", "select", "edit", "copy", "delete=Delete"};
        // The text is still in the message, yet copy is not offered once it is deleted.
        QTest::newRow("deleted offers only select") << deleted << false << false << QStringList{"select"};
        QTest::newRow("selecting offers nothing") << message(QStringLiteral("hi")) << false << true << QStringList{};
        // Removing the sole photo of a message without text would leave nothing, so the photo's
        // menu deletes the whole message. With a caption or a second attachment something remains,
        // and the next two rows get delete-photo instead.
        QTest::newRow("lone photo menu deletes the message") << message(QString(), {photo()}) << true << false
                                                             << QStringList{"reactions", "reply", "select", "edit", "delete=Delete"};
        QTest::newRow("photo with text removes the photo") << message(QStringLiteral("cap"), {photo()}) << true << false
                                                           << QStringList{"reactions", "reply", "select", "edit", "copy", "delete-photo"};
        QTest::newRow("second attachment removes the photo") << message(QString(), {photo(), pdf()}) << true << false
                                                             << QStringList{"reactions", "reply", "select", "edit", "delete-photo"};
        QTest::newRow("bubble of two files") << message(QString(), twoFiles) << false << false
                                             << QStringList{"reactions", "reply", "select", "edit", "delete=Delete message"};
    }
    void menus()
    {
        QFETCH(MurvexMessage, m);
        QFETCH(bool, photoMenu);
        QFETCH(bool, selecting);
        QFETCH(QStringList, expected);
        // The page gives no reply, edit, delete or reaction for a deleted message.
        const bool gone = m.isDeleted();
        // All five permissions follow from the one deletion state, so the table rows differ
        // through the message and the two menu flags.
        const ChatBubbleActions actions{!gone, !gone, !gone, !gone, !gone};
        QCOMPARE(values(chatBubbleMenu(m, actions, photoMenu, selecting)), expected);
    }

    void menuLeavesOutWhatIsNotGiven()
    {
        // With no permission given, select and copy remain, as they do not depend on any. The
        // expected list is in parentheses because the macro would otherwise split it at its comma.
        QCOMPARE(values(chatBubbleMenu(message(QStringLiteral("x")), ChatBubbleActions{}, false)),
                 (QStringList{"select", "copy"}));
        // A mention shows as plain text; copy is offered for visible text only.
        QCOMPARE(values(chatBubbleMenu(message(QString(), {pdf()}), ChatBubbleActions{}, false)), QStringList{"select"});
        // A reaction travels as a menu value with the prefix "react:" followed by the emoji. The
        // bare prefix and other menu values give no reaction.
        QCOMPARE(chatReactionOfChoice(QStringLiteral("react:👍")), std::optional<QString>(QStringLiteral("👍")));
        QCOMPARE(chatReactionOfChoice(QStringLiteral("react:")), std::nullopt);
        QCOMPARE(chatReactionOfChoice(QStringLiteral("reply")), std::nullopt);
        // The heart must carry its variation selector, which asks for the coloured emoji form.
        // Without it the string is a different one and would not compare equal.
        QCOMPARE(chatQuickReactions().at(1), QString::fromUtf16(u"\u2764\uFE0F"));
    }

    void menuPlacement_data()
    {
        QTest::addColumn<QRectF>("bubble");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QSizeF>("overlay");
        QTest::addColumn<QPointF>("topLeft");
        // Pill (52) and four items (reply, select, copy, delete; 4 × 42): 220 high.
        QTest::newRow("below an incoming bubble") << QRectF(40, 100, 300, 60) << false << QSizeF(1280, 800) << QPointF(40, 166);
        // The menu is 200 wide, so its left edge is the bubble's right edge less that: 700 + 300 -
        // 200 = 800. The top is 6 below the bubble: 100 + 60 + 6 = 166.
        QTest::newRow("own: right edges line up") << QRectF(700, 100, 300, 60) << true << QSizeF(1280, 800) << QPointF(800, 166);
        // Below, the menu would end at 766 + 220 = 986, past the 800 available. It goes above with
        // the same gap: 700 - 6 - 220 = 474.
        QTest::newRow("near the bottom: above") << QRectF(40, 700, 300, 60) << false << QSizeF(1280, 800) << QPointF(40, 474);
        // Below it would end at 386 and above it would start at -126, neither of which fits in
        // 240. It is then held 8 from the bottom edge: 240 - 8 - 220 = 12.
        QTest::newRow("fits neither: held inside") << QRectF(40, 100, 300, 60) << false << QSizeF(1280, 240) << QPointF(40, 12);
        // Starting at the bubble's left edge the menu would run past the overlay, so it moves left
        // to 1280 - 8 - 200 = 1072.
        QTest::newRow("near the right edge") << QRectF(1200, 100, 70, 40) << false << QSizeF(1280, 800) << QPointF(1072, 146);
        // Keeping 8 free on the right would put the left edge at 150 - 8 - 200 = -58. The left
        // inset of 8 wins, and the menu overflows on the right.
        QTest::newRow("too narrow: left inset") << QRectF(0, 100, 70, 40) << false << QSizeF(150, 800) << QPointF(8, 146);
    }
    void menuPlacement()
    {
        QFETCH(QRectF, bubble);
        QFETCH(bool, mine);
        QFETCH(QSizeF, overlay);
        QFETCH(QPointF, topLeft);
        const QList<ChatMenuEntry> entries = chatBubbleMenu(message(QStringLiteral("x")), ChatBubbleActions{true, false, true, false, true}, false);
        // Every expected position assumes this height, so it is checked first: 52 + 4 × 42 = 220.
        // If the menu's entries change, this fails before the positions do.
        QCOMPARE(chatMenuHeight(entries), 220.0);
        QCOMPARE(chatMenuPosition(bubble, overlay, ChatInsets{}, mine, entries), topLeft);
    }

    void reactionChips()
    {
        // A single reaction shows no number; counts appear from the second on.
        QCOMPARE(chatReactionChipText(QStringLiteral("👍"), 1), QStringLiteral("👍"));
        QCOMPARE(chatReactionChipText(QStringLiteral("👍"), 3), QStringLiteral("👍 3"));
        QCOMPARE(chatReactionChipTooltip({}), QString());
        QCOMPARE(chatReactionChipTooltip({QStringLiteral("Ada"), QStringLiteral("Bo")}), QStringLiteral("Ada, Bo"));
    }

    void draftCard_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("send");
        QTest::addColumn<bool>("discard");
        // Sending needs text other than white space and a draft that is not busy. Discarding
        // depends on busy alone, so a cleared draft can still be thrown away.
        QTest::newRow("ready") << false << "Answer" << true << true;
        QTest::newRow("cleared") << false << "" << false << true;
        QTest::newRow("spaces only") << false << "   \n" << false << true;
        QTest::newRow("busy") << true << "Answer" << false << false;
    }
    void draftCard()
    {
        QFETCH(bool, busy);
        QFETCH(QString, text);
        QFETCH(bool, send);
        QFETCH(bool, discard);
        QCOMPARE(chatDraftButtons(busy, text), (ChatDraftButtons{send, discard}));
    }

    void draftLinesAndUpdates()
    {
        MurvexReply reply;
        reply.senderName = QStringLiteral("Ada");
        reply.snippet = QStringLiteral("Why?");
        QCOMPARE(chatDraftQuoteLine(reply), QStringLiteral("Ada: Why?"));
        reply.deletedAt = QDateTime::currentDateTimeUtc();
        // Once the quoted message is deleted its snippet is left out, and with it the colon, so
        // just the sender's name remains.
        QCOMPARE(chatDraftQuoteLine(reply), QStringLiteral("Ada"));
        // Blank names are skipped before joining, so they leave no stray commas, and a list made
        // up of them gives an empty line.
        QCOMPARE(chatDraftAttachmentLine({pdf(QStringLiteral(" ")), pdf(QString())}), QString());
        QCOMPARE(chatDraftAttachmentLine({pdf(QStringLiteral("a.pdf")), pdf(QStringLiteral(" ")), pdf(QStringLiteral("b.zip"))}),
                 QStringLiteral("a.pdf, b.zip"));

        MurvexMessage shown = message(QStringLiteral("old"));
        MurvexMessage next = message(QStringLiteral("new"));
        // The field still equals the text shown before, so the user has not edited it and it takes
        // the new text. In the next line it differs, and the user's own wording is kept.
        QCOMPARE(chatDraftFieldAfterUpdate(shown, next, QStringLiteral("old")), QStringLiteral("new"));
        QCOMPARE(chatDraftFieldAfterUpdate(shown, next, QStringLiteral("mine")), QStringLiteral("mine"));
        next.id = QStringLiteral("m2");
        // Under another id the update is a different draft, so its text replaces even an edited
        // field.
        QCOMPARE(chatDraftFieldAfterUpdate(shown, next, QStringLiteral("mine")), QStringLiteral("new"));
    }

    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("atLeast");
        QTest::addColumn<bool>("hasAny");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("semantics");
        QTest::newRow("zero") << 0 << false << false << false << "" << "Open course chat";
        QTest::newRow("seven") << 7 << false << false << true << "7" << "Open course chat, 7 unread";
        // An exact count of 50 is shown as it is; the plus sign depends on the atLeast flag and
        // not on the number.
        QTest::newRow("fifty") << 50 << false << false << true << "50" << "Open course chat, 50 unread";
        // With atLeast set the label is a fixed 50+, and the count of 3 is ignored.
        QTest::newRow("at least") << 3 << true << false << true << "50+" << "Open course chat, 50+ unread";
        // Unread messages without a known count give a badge with an empty label, and the spoken
        // text says "new messages" in place of a number.
        QTest::newRow("dot") << 0 << false << true << true << "" << "Open course chat, new messages";
    }
    void badge()
    {
        QFETCH(int, count);
        QFETCH(bool, atLeast);
        QFETCH(bool, hasAny);
        QFETCH(bool, shown);
        QFETCH(QString, label);
        QFETCH(QString, semantics);
        const CourseChatUnread unread{count, atLeast, hasAny};
        QCOMPARE(chatCornerBadge(unread), (ChatCornerBadge{shown, label}));
        QCOMPARE(chatButtonSemantics(unread), semantics);
    }
};

// The rules work on plain values and geometry, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestChatBubbleRules)
#include "tst_chat_bubble_rules.moc"
