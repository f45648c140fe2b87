// The Tutor's draft card that staff edit and send or discard: which buttons take presses while
// the text is blank and while sending runs, the text sent as typed, a failed send freeing the card,
// and a newer draft from the service replacing an unedited field but never an edited one.

#include "core/async/shared_future.h"
#include "core/widgets/buttons/app_button.h"
#include "features/murvex/presentation/chat/chat_draft_card.h"
#include "support/await.h"

#include <QPlainTextEdit>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

MurvexMessage draft(const QString &id, const QString &content)
{
    MurvexMessage m;
    m.id = id;
    m.content = content;
    m.role = QStringLiteral("assistant");
    m.status = QStringLiteral("pending_approval");
    return m;
}

struct Sends {
    QStringList texts;
    SharedPromise<void> gate;
    ChatDraftCard::Approve approve()
    {
        return [this](QString text) -> QCoro::Task<> {
            texts << text;
            const SharedFuture<void> done = gate.future();
            co_await done;
        };
    }
};

} // namespace

class TestChatDraftCard : public QObject {
    Q_OBJECT
private slots:
    void buttonsFollowTheTextAndTheSend()
    {
        Sends sends;
        int discards = 0;
        ChatDraftCard card(draft(QStringLiteral("d1"), QStringLiteral("Try factoring first.")), sends.approve(),
                           [&discards]() -> QCoro::Task<> {
                               ++discards;
                               co_return;
                           });
        card.resize(400, card.heightForWidth(400));
        card.show();
        QCOMPARE(card.field()->toPlainText(), QStringLiteral("Try factoring first."));
        QVERIFY(card.sendButton()->hasAction());
        QVERIFY(card.discardButton()->hasAction());

        // Blank text: no sending, discarding stays.
        card.field()->setPlainText(QStringLiteral("   \n "));
        QVERIFY(!card.sendButton()->hasAction());
        QVERIFY(card.discardButton()->hasAction());
        await(card.sendToGroup());
        QVERIFY(sends.texts.isEmpty());

        // While the send runs both buttons are off and the field stays editable; the text goes untrimmed.
        card.field()->setPlainText(QStringLiteral("  Factor out x first. "));
        QTest::mouseClick(card.sendButton(), Qt::LeftButton);
        QCOMPARE(sends.texts, QStringList{QStringLiteral("  Factor out x first. ")});
        QVERIFY(card.busy());
        QVERIFY(!card.sendButton()->hasAction());
        QVERIFY(!card.discardButton()->hasAction());
        QVERIFY(!card.field()->isReadOnly());
        QTest::mouseClick(card.discardButton(), Qt::LeftButton);
        QCOMPARE(discards, 0);
        sends.gate.trySetValue();
        QTRY_VERIFY(!card.busy());
        QVERIFY(card.sendButton()->hasAction());
        QTest::mouseClick(card.discardButton(), Qt::LeftButton);
        QTRY_COMPARE(discards, 1);
    }

    void aFailedSendFreesTheCardAndReachesTheCaller()
    {
        ChatDraftCard card(draft(QStringLiteral("d1"), QStringLiteral("Hint")),
                           [](QString) -> QCoro::Task<> {
                               throw std::runtime_error("approve failed");
                               co_return;
                           },
                           []() -> QCoro::Task<> { co_return; });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(card.sendToGroup()));
        QVERIFY(!card.busy());
        QVERIFY(card.sendButton()->hasAction());
    }

    void aNewerDraftReplacesOnlyAnUneditedField()
    {
        auto none = [](QString) -> QCoro::Task<> { co_return; };
        auto keep = []() -> QCoro::Task<> { co_return; };
        ChatDraftCard untouched(draft(QStringLiteral("d1"), QStringLiteral("First")), none, keep);
        untouched.setMessage(draft(QStringLiteral("d1"), QStringLiteral("Second")));
        QCOMPARE(untouched.field()->toPlainText(), QStringLiteral("Second"));

        ChatDraftCard edited(draft(QStringLiteral("d1"), QStringLiteral("First")), none, keep);
        edited.field()->setPlainText(QStringLiteral("Staff wording"));
        edited.setMessage(draft(QStringLiteral("d1"), QStringLiteral("Second")));
        QCOMPARE(edited.field()->toPlainText(), QStringLiteral("Staff wording"));
        // Another draft in the card's place takes its own text.
        edited.setMessage(draft(QStringLiteral("d2"), QStringLiteral("Other")));
        QCOMPARE(edited.field()->toPlainText(), QStringLiteral("Other"));
    }

    void linesAndHeight()
    {
        MurvexMessage m = draft(QStringLiteral("d1"), QStringLiteral("One line"));
        MurvexReply reply;
        reply.id = QStringLiteral("q1");
        reply.senderName = QStringLiteral("Bo Lind");
        reply.deletedAt = QDateTime::currentDateTimeUtc();
        m.replyTo = reply;
        MurvexAttachment blank;
        blank.name = QStringLiteral("  ");
        m.attachments = {blank};
        ChatDraftCard card(m, [](QString) -> QCoro::Task<> { co_return; }, []() -> QCoro::Task<> { co_return; });
        // A quoted message that was deleted shows its name alone; blank names make an empty line.
        QCOMPARE(card.quoteLine(), QStringLiteral("Bo Lind"));
        QCOMPARE(card.attachmentLine(), QString());
        // The field grows up to six lines, then scrolls.
        const int one = card.heightForWidth(360);
        card.field()->setPlainText(QStringLiteral("a\nb\nc"));
        const int three = card.heightForWidth(360);
        card.field()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        const int many = card.heightForWidth(360);
        card.field()->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6"));
        QVERIFY(three > one);
        QCOMPARE(many, card.heightForWidth(360));
        // A long line wraps in the field as well.
        card.field()->setPlainText(QStringLiteral("Aim for 600 to 800 words. Start from one situation in your own team and what changed."));
        QVERIFY(card.heightForWidth(360) > one);
    }
};

QTEST_MAIN(TestChatDraftCard)
#include "tst_chat_draft_card.moc"
