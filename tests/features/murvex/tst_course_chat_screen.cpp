// The course chat page against the fake chat service: the course look-up and the hidden and
// unavailable chats, sending from the composer and the live answer, the unread divider and the
// new-messages chip, the published course and conversation, and the read cursor saved on leave.

#include "features/catalog/application/catalog_providers.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/data/chat_local_store.h"
#include "core/router/navigator.h"
#include "core/router/router_provider.h"
#include "core/widgets/dialogs/dialog_route.h"
#include "core/widgets/buttons/app_button.h"
#include "features/murvex/presentation/chat/chat_chrome.h"
#include "features/murvex/presentation/chat/chat_draft_card.h"
#include "features/murvex/presentation/chat/chat_emoji_panel.h"
#include "features/murvex/presentation/chat/chat_message_menu.h"
#include "features/murvex/presentation/chat/course_chat_action.h"
#include "features/murvex/presentation/chat/chat_search_dialog.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"
#include "features/murvex/application/chat_page_reactions.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "core/widgets/feedback/state_views.h"
#include "core/widgets/feedback/state_views_skeletons.h"
#include "core/widgets/base/motion.h"
#include "support/catalog_module.h"
#include "support/chat_test_app.h"
#include "support/fake_platform_services.h"
#include "core/errors/snack_bar.h"
#include "core/network/server_clock.h"
#include "core/notifications/course_chat_notification_id.h"
#include "support/manual_clock.h"
#include "support/open_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QToolButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QEnterEvent>
#include <QJsonArray>
#include <QTest>

using namespace vardek;
using namespace vardek::murvex;
using namespace vardek::test;

namespace {

// Builds a message in the service's JSON shape, sent by a fixed classmate, so the page treats it
// as someone else's. It is dated now in UTC, which puts it at the newest end of a chat. Callers
// that need another sender, age or attachments overwrite or add keys with `insert` on the returned
// object.
QJsonObject classmateMessage(const QString &id, const QString &content)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("senderUserId"), QStringLiteral("murvex-classmate")},
                       {QStringLiteral("senderName"), QStringLiteral("Bo Lind")},
                       {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
}

// Puts one chat page on screen for a test and reads its state through the thread and the
// transcript model. The page works on the container of the `ChatTestApp` it was given, so declare
// that app first: locals are destroyed in reverse order and the page must go before the container.
struct ChatPage {
    // The course has to be registered with the fake service before this runs, since the page is
    // built and shown here and starts looking it up. The fixed size gives the transcript a real
    // viewport, which the tests on offsets, dividers and chips depend on.
    explicit ChatPage(ChatTestApp &t, const QString &courseId = QStringLiteral("c1"))
        : screen(std::make_unique<CourseChatScreen>(t.c(), courseId))
    {
        screen->resize(800, 600);
        screen->show();
    }
    // Null until the course has been read and its chat opened, and it stays null for a hidden or
    // unavailable chat. Wait for it with `QTRY_VERIFY(page.thread())` before calling
    // `transcript()`, `messageIds()` or `unreadRow()`, which dereference it unchecked.
    CourseChatThread *thread() const { return screen->thread(); }
    ChatTranscriptList *transcript() const { return thread()->transcript(); }
    // Ids in transcript order, oldest first, so `last()` is the newest message. Day chips and the
    // unread divider are skipped, while tutor drafts count as messages: two messages and two
    // drafts give four ids. An index into this list is therefore not a row of the model.
    QStringList messageIds() const
    {
        QStringList ids;
        for (const ChatEntry &e : transcript()->transcriptModel()->entries()) {
            if (e.isMessage()) {
                ids << e.message.id;
            }
        }
        return ids;
    }
    // Model row of the unread divider, or -1 when there is none. The row counts day chips too, so
    // the first unread message is `entries.at(unreadRow() + 1)` and must not be looked up in
    // `messageIds()` with this number.
    int unreadRow() const
    {
        const auto &entries = transcript()->transcriptModel()->entries();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).kind == ChatEntry::Kind::unread) {
                return i;
            }
        }
        return -1;
    }
    // Held by pointer so that a test can destroy the page midway and look at what leaving does.
    // After `screen.reset()` the accessors above must not be called.
    std::unique_ptr<CourseChatScreen> screen;
};

// Registers a course with the fake catalog. `groupId` is a JSON value rather than a string so that
// a test can pass null for a course without a chat. The title "Algebra course" differs from the
// group's "Algebra I", which shows whether a header took its title from the course or from the
// group.
void addCourse(ChatTestApp &t, const QString &id, const QJsonValue &groupId, const QString &status = QStringLiteral("PUBLISHED"))
{
    // Starts from the module's standard course and replaces the two keys that decide whether the
    // chat opens: the group it points to and its publication status.
    QJsonObject course = CatalogModule::courseJson(id, QStringLiteral("Algebra course"));
    course.insert(QStringLiteral("murvexGroupId"), groupId);
    course.insert(QStringLiteral("status"), status);
    t.app.service.module<CatalogModule>()->addCourse(course);
}


// Signs the student in to a course "c1" whose chat (group "g1") holds `messages` messages;
// answers the student's id.
QString studentWithChat(ChatTestApp &t, int messages)
{
    // Signing in comes first because the group needs the student's id as a member.
    const QString me = t.signInStudent();
    t.groupWith(QStringLiteral("g1"), me, messages);
    addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
    return me;
}

// The app's navigation around the chat page: "/home" and the chat route, the page shown by a
// Navigator over the router that the page itself reads.
struct RoutedChat {
    // Takes the path to start on, so a test can begin at "/home" and push the chat or begin with
    // the chat as the sole page. The chat route's builder keeps a reference to `t`, which
    // therefore has to outlive this object.
    explicit RoutedChat(ChatTestApp &t, const QString &start)
        : router(std::make_shared<Router>(
              QList<RouteDefinition>{
                  {QStringLiteral("/home"), [](const RouteMatch &) { return new QLabel(QStringLiteral("Home")); }},
                  {QStringLiteral("/courses/:courseId/chat"),
                   [&t](const RouteMatch &match) { return new CourseChatScreen(t.c(), match.param(QStringLiteral("courseId"))); }}},
              start, Router::Redirect()))
    {
        // The override has to be in place before `start()` builds the first page, because the chat
        // page reads its router from the container. Without it the page would navigate a different
        // router from the one whose location the tests check.
        t.c().overrideWithValue(routerProvider, router);
        navigator = std::make_unique<Navigator>(*router);
        // Started after the navigator exists, so the navigator is there to show the page of the
        // starting path. With "/courses/c1/chat" as the start, that page is the chat itself.
        router->start();
        navigator->resize(900, 700);
        navigator->show();
    }
    // The navigator works on a reference to the router and owns the shown pages, so it goes first.
    // The explicit reset keeps that order even if the two members below are ever declared the
    // other way round.
    ~RoutedChat()
    {
        navigator.reset();
    }
    // Null while another page is current, such as the "Home" label, because the cast fails. Tests
    // check it before they use `thread()`, which can itself still be null while the course loads.
    CourseChatScreen *screen() const { return dynamic_cast<CourseChatScreen *>(navigator->currentPage()); }
    QString location() const { return router->currentLocation().path; }
    std::shared_ptr<Router> router;
    std::unique_ptr<Navigator> navigator;
};

} // namespace

// Qt Test runs the private slots as test functions and feeds those that have a `_data` partner one
// row at a time. Tests of the page build their own `ChatTestApp`, so messages, scripts and saved
// cursors do not carry over. `QTRY_` checks wait for work that finishes in the event loop; a plain
// `QVERIFY` or `QCOMPARE` after an action requires the effect to be there already.
class TestCourseChatScreen : public QObject {
    Q_OBJECT

private slots:
    // Follows one visit from opening to leaving. The page is held by pointer because the last part
    // destroys it and then reads what it left behind in the local store and in the two providers
    // that publish the open chat.
    void sendLiveAnswerAndReadCursorOnLeave()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        FakeChatService::Group &group = t.groupWith(QStringLiteral("g1"), me, 30);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));

        auto page = std::make_unique<ChatPage>(t);
        QTRY_VERIFY(page->thread());
        QTRY_COMPARE(page->messageIds().size(), 30);
        // The title is the group's "Algebra I", not the course's "Algebra course", which shows
        // that the header reads the loaded conversation.
        QCOMPARE(page->thread()->header()->title(), QStringLiteral("Algebra I"));
        // The page publishes its course and its conversation separately, and both arrive through
        // the event loop, hence the waits. The same two providers are checked again at the end,
        // when they have to be empty.
        QTRY_COMPARE(t.c().read(openCourseChatCourseIdProvider), std::optional<QString>(QStringLiteral("c1")));
        QTRY_COMPARE(t.c().read(openCourseChatConversationProvider), std::optional<QString>(group.conversationId));
        QVERIFY(page->thread()->scrollModel().nearBottom());
        // The event emitted further down needs a connected stream, so the test waits until the
        // controller reports itself live. Emitting earlier would make the result depend on timing.
        QTRY_VERIFY(t.c().read(courseChatControllerProvider(QStringLiteral("g1"))).valueOrNull()->live);

        // Enter sends; the field empties at once and the service's copy replaces the local one.
        CourseChatComposer *composer = page->thread()->composer();
        QTest::keyClicks(composer->field(), QStringLiteral("  Hello there "));
        // The typed text has two spaces in front and one behind. The message stored below is
        // "Hello there", so sending trims the ends and keeps the space in the middle.
        QTest::keyClick(composer->field(), Qt::Key_Return);
        // Checked without waiting: the field has to be empty as soon as the key is handled, before
        // the service has answered.
        QCOMPARE(composer->field()->toPlainText(), QString());
        QTRY_VERIFY(t.app.service.server().count("POST", QStringLiteral("/api/groups/g1/messages")) == 1);
        // A message on its way carries an id that starts with "local-". Once the service's copy
        // has taken its place the last id no longer has that prefix, and there is still one entry
        // for it at the end.
        QTRY_VERIFY(!page->messageIds().last().startsWith(QLatin1String("local-")));
        QCOMPARE(page->transcript()->transcriptModel()->entries().last().message.content, QStringLiteral("Hello there"));

        // A live answer lands at the newest end; the reader stays there.
        t.chat.emitEvent(group.conversationId, QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("type"), QStringLiteral("message.new")},
                                     {QStringLiteral("conversationId"), group.conversationId},
                                     {QStringLiteral("message"), classmateMessage(QStringLiteral("answer-1"), QStringLiteral("Welcome!"))}});
        QTRY_COMPARE(page->messageIds().last(), QStringLiteral("answer-1"));
        // Offsets are measured from the newest end, so 0 means the latest message is in view. A
        // reader who is there keeps following, and for that reason the chip that counts new
        // messages stays empty in the next check.
        QTRY_COMPARE(page->transcript()->offset(), 0.0);
        QCOMPARE(page->thread()->jumpChipText(), QString());

        // Leaving saves the newest message read.
        QTRY_COMPARE(page->thread()->readCursor(), std::optional<QString>(QStringLiteral("answer-1")));
        // Destroying the page is what leaving means here. The saved cursor is compared right
        // afterwards without a wait, so the save has to happen during destruction and must not be
        // left to a later turn of the event loop.
        page.reset();
        auto store = t.c().read(chatLocalStoreProvider);
        QCOMPARE(store->readLastRead(me, QStringLiteral("g1")), std::optional<QString>(QStringLiteral("answer-1")));
        // The published conversation and course are cleared a little later than the cursor is
        // saved, so these two checks wait. The empty optional stands for "no chat open".
        QTRY_COMPARE(t.c().read(openCourseChatConversationProvider), std::optional<QString>());
        QTRY_COMPARE(t.c().read(openCourseChatCourseIdProvider), std::optional<QString>());
    }

    // Covers a reader who returns with unread messages and then scrolls away from the newest end.
    // It needs a saved read cursor before the page opens, a live stream before events are sent,
    // and enough messages to scroll by 500 px.
    void unreadDividerAndNewMessagesChip()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        FakeChatService::Group &group = t.groupWith(QStringLiteral("g1"), me, 40);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        // Saved before the page exists, because the divider is placed from the cursor found on
        // opening. The ids count from g1-m0000 to g1-m0039, so with g1-m0020 read the divider
        // belongs before g1-m0021, with 19 messages after it.
        t.c().read(chatLocalStoreProvider)->saveLastRead(me, QStringLiteral("g1"), QStringLiteral("g1-m0020"));

        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_VERIFY(page.unreadRow() > 0);
        QTRY_VERIFY(t.c().read(courseChatControllerProvider(QStringLiteral("g1"))).valueOrNull()->live);
        const auto &entries = page.transcript()->transcriptModel()->entries();
        QCOMPARE(entries.at(page.unreadRow() + 1).message.id, QStringLiteral("g1-m0021"));
        // Unread messages do not change where the page opens: it still starts at the newest end,
        // not at the divider.
        QTRY_COMPARE(page.transcript()->offset(), 0.0);

        // 500 px up, new messages are counted instead of followed.
        QTRY_VERIFY(page.transcript()->maxExtent() > 600);
        page.transcript()->setOffset(500);
        // The test goes on once the scroll model has noticed the move. Until then an arriving
        // message would be followed instead of counted.
        QTRY_VERIFY(!page.thread()->scrollModel().nearBottom());
        QVERIFY(page.thread()->latestButtonShown());
        // New messages join at the newest end, below the divider, so its row number does not
        // change. Keeping the number from before the events makes the later check notice a divider
        // that has moved.
        const int dividerBefore = page.unreadRow();
        // The loop waits for one message to arrive before it sends the next, so the order is fixed
        // and the chip has seen three separate arrivals when it is read.
        for (int i = 0; i < 3; ++i) {
            t.chat.emitEvent(group.conversationId, QStringLiteral("message.new"),
                             QJsonObject{{QStringLiteral("conversationId"), group.conversationId},
                                         {QStringLiteral("message"), classmateMessage(QStringLiteral("new-%1").arg(i), QStringLiteral("hi"))}});
            QTRY_COMPARE(page.messageIds().last(), QStringLiteral("new-%1").arg(i));
        }
        QTRY_COMPARE(page.thread()->jumpChipText(), QStringLiteral("3 new messages"));
        // The reader's place is kept while three rows are added. The offset is a floating-point
        // value, so less than one pixel of difference is accepted.
        QVERIFY(qAbs(page.transcript()->offset() - 500) < 1);
        // The divider stays where the visit began.
        QCOMPARE(page.transcript()->transcriptModel()->entries().at(dividerBefore + 1).message.id, QStringLiteral("g1-m0021"));

        // The jump glides back to the newest end.
        page.thread()->jumpToLatest();
        // The count is cleared as soon as the jump starts, while the list may still be travelling
        // towards offset 0.
        QCOMPARE(page.thread()->jumpChipText(), QString());
        // With reduced motion the list goes to the end without a glide, so either state is
        // accepted here and the wait below covers both.
        QVERIFY(page.transcript()->isGliding() || shouldReduceMotion());
        QTRY_COMPARE(page.transcript()->offset(), 0.0);
        QVERIFY(page.thread()->scrollModel().nearBottom());
    }

    // Loads a chat of 120 messages in pages of 50: the newest 50 on opening, then 50 older ones
    // when the reader reaches the far end, which makes 100 and leaves 20 unloaded.
    void scrollingUpLoadsEarlierPages()
    {
        ChatTestApp t;
        studentWithChat(t, 120);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 50);
        // Remembered so that the test can tell that the second page was put before the loaded
        // messages and did not replace them.
        const QString newest = page.messageIds().last();
        // The largest offset is the oldest loaded message, the place where the next older page is
        // asked for.
        page.transcript()->setOffset(page.transcript()->maxExtent());
        QTRY_COMPARE(page.messageIds().size(), 100);
        // What the reader sees does not move: the offset from the newest end is kept.
        QCOMPARE(page.messageIds().last(), newest);
        // Fifty more rows raise `maxExtent()` while the offset keeps its value. The reader is then
        // well over 100 px away from the new top, where before the load the distance was zero.
        QVERIFY(page.transcript()->offset() < page.transcript()->maxExtent() - 100);
    }

    // Takes one message of the student's through its life: sent as a reply, edited, deleted for
    // everyone. The stages build on each other, because the id from the reply and the text
    // "Agreed" are used by the later ones.
    void replyEditAndDelete()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        FakeChatService::Group &group = t.groupWith(QStringLiteral("g1"), me, 3);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 3);
        CourseChatThread *thread = page.thread();

        // Someone else's message: reply and copy, no edit or delete.
        QCOMPARE(thread->messageActions(QStringLiteral("g1-m0002")), (QStringList{"Reply", "Select", "Copy"}));
        thread->runMessageAction(QStringLiteral("g1-m0002"), QStringLiteral("Reply"));
        // Choosing Reply hands the message to the composer, which keeps it as the target until the
        // next send.
        QCOMPARE(thread->composer()->replyTarget()->id, QStringLiteral("g1-m0002"));
        QTest::keyClicks(thread->composer()->field(), QStringLiteral("Agreed"));
        QTest::keyClick(thread->composer()->field(), Qt::Key_Return);
        // The id is read after the service's copy has replaced the local one. The edit and the
        // deletion below address the message by that id, so a "local-" id would be of no use to
        // them.
        QTRY_VERIFY(!page.messageIds().last().startsWith(QLatin1String("local-")));
        const QString mine = page.messageIds().last();
        const auto posts = t.app.service.server().requests("POST", QStringLiteral("/api/groups/g1/messages"));
        QCOMPARE(posts.size(), 1);
        // The link to the answered message travels in the request body. Checking the number of
        // posts first makes `first()` valid and shows that one Return sent one message.
        QCOMPARE(QJsonDocument::fromJson(posts.first().body).object()[u"replyToMessageId"].toString(), QStringLiteral("g1-m0002"));
        // Sending also drops the reply target, so the next message does not answer g1-m0002 by
        // accident.
        QVERIFY(!thread->composer()->replyTarget());

        // The own message: edit, then delete for everyone.
        QCOMPARE(thread->messageActions(mine), (QStringList{"Reply", "Select", "Edit", "Copy", "Delete"}));
        // Text that is waiting in the field when an edit starts. The composer has to put it aside,
        // since the edit needs the same field for "Agreed".
        QTest::keyClicks(thread->composer()->field(), QStringLiteral("half-written"));
        thread->runMessageAction(mine, QStringLiteral("Edit"));
        QCOMPARE(thread->composer()->field()->toPlainText(), QStringLiteral("Agreed"));
        // Selecting the text first makes the typed words replace "Agreed"; without it they would
        // be inserted next to the old text.
        thread->composer()->field()->selectAll();
        QTest::keyClicks(thread->composer()->field(), QStringLiteral("Agreed, thanks"));
        QTest::keyClick(thread->composer()->field(), Qt::Key_Return);
        QTRY_COMPARE(page.transcript()->transcriptModel()->entries().last().message.content, QStringLiteral("Agreed, thanks"));
        // After the edit is handed over, the text written before it returns to the field.
        QCOMPARE(thread->composer()->field()->toPlainText(), QStringLiteral("half-written"));

        QList<bool> offeredEveryone;
        // Stands in for the dialog so that no window has to be operated. It notes whether deleting
        // for everyone was offered and then chooses it. The coroutine writes into
        // `offeredEveryone`, which lives to the end of the test.
        thread->setDeleteDialog([&offeredEveryone](QString, bool everyone) -> QCoro::Task<std::optional<ChatDeleteScope>> {
            offeredEveryone << everyone;
            co_return ChatDeleteScope::everyone;
        });
        await(thread->confirmDelete(mine));
        QTRY_VERIFY(page.transcript()->transcriptModel()->entries().last().message.isDeleted());
        QCOMPARE(offeredEveryone, QList<bool>{true});
        // Looks at the service's own copy as well: the message remains in its list and gains a
        // `deletedAt` time, so a deletion that changed just the page would not pass.
        QVERIFY(t.chat.group(group.id)->messages.last()[u"deletedAt"].isString());

        // Deleting someone else's message is hiding it, through a selection only; for me hides it.
        thread->setDeleteDialog([](QString, bool) -> QCoro::Task<std::optional<ChatDeleteScope>> { co_return ChatDeleteScope::me; });
        await(thread->confirmDelete(QStringLiteral("g1-m0001")));
        QTRY_VERIFY(!page.messageIds().contains(QStringLiteral("g1-m0001")));
    }

    // Walks through selection mode in order: entering it, the changed header, toggling by a row
    // click, copying, and the two ways out. The title seen before is kept to check that the header
    // returns to it.
    void selectionModeCopiesAndCloses()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 3);
        CourseChatThread *thread = page.thread();
        ChatHeader *header = thread->header();
        const QString title = header->title();

        // The first message is selected through its menu, which is what starts the mode. The rest
        // are added by toggling, giving three of three.
        thread->runMessageAction(page.messageIds().at(0), QStringLiteral("Select"));
        for (const QString &id : page.messageIds().mid(1)) {
            thread->toggleSelection(id);
        }
        QCOMPARE(header->title(), QStringLiteral("3 selected"));
        // The same button serves two purposes: its tooltip is "Close" during a selection and
        // "Back" otherwise. The composer and the search button are hidden for as long as the mode
        // lasts.
        QCOMPARE(header->backButton()->toolTip(), QStringLiteral("Close"));
        QVERIFY(header->copyButton()->isVisibleTo(header) && header->deleteButton()->isVisibleTo(header));
        QVERIFY(!header->searchButton()->isVisibleTo(header));
        QVERIFY(!thread->composer()->isVisibleTo(thread));
        // While selecting, the bubbles offer no menu; a click on a row toggles it.
        QVERIFY(thread->messageActions(page.messageIds().at(0)).isEmpty());
        // Emits the signal of a click on a row in place of the click. The message was already
        // selected, so the toggle removes it and the count goes from 3 to 2.
        emit thread->transcript()->selectionToggled(page.messageIds().at(1));
        QCOMPARE(header->title(), QStringLiteral("2 selected"));

        // The copy follows the order of selection, and the selection stays.
        const QStringList ids = page.messageIds();
        // Starts afresh and selects the third message before the first. The expected text,
        // "message 2" and then "message 0", differs from transcript order, which tells the two
        // orders apart.
        thread->clearSelection();
        thread->toggleSelection(ids.at(2));
        thread->toggleSelection(ids.at(0));
        // Emptied first so that text left on the clipboard by something else cannot satisfy the
        // check.
        QGuiApplication::clipboard()->clear();
        header->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("message 2\nmessage 0"));
        QCOMPARE(thread->selectedIds(), (QStringList{ids.at(2), ids.at(0)}));
        QCOMPARE(header->title(), QStringLiteral("2 selected"));
        QVERIFY(SnackBarHost::of(*page.screen).current());
        QCOMPARE(SnackBarHost::of(*page.screen).current()->content().message, QStringLiteral("Copied"));
        thread->clearSelection();
        QCOMPARE(header->title(), title);
        QVERIFY(header->searchButton()->isVisibleTo(header));
        QVERIFY(thread->composer()->isVisibleTo(thread));

        // Starts a second selection to test the other way out: the header's button in its "Close"
        // role ends the mode and stays on the page.
        thread->toggleSelection(page.messageIds().at(0));
        header->backButton()->click();
        QVERIFY(thread->selectedIds().isEmpty());
        QCOMPARE(header->backButton()->toolTip(), QStringLiteral("Back"));
    }

    // One dialog for the whole selection; what may not be deleted for everyone when the deletion
    // runs stays selected.
    void deletingASelection_data()
    {
        // `own` and `ageSeconds` describe the same messages by position, so they need equal
        // lengths. `deleted`, `hidden` and `stillSelected` hold positions in those lists. In the
        // rows below the ages run from oldest to newest, which the test relies on when it compares
        // the transcript's order with the ids.
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QList<bool>>("own");
        QTest::addColumn<QList<int>>("ageSeconds");
        QTest::addColumn<int>("answer"); // ChatDeleteScope
        QTest::addColumn<int>("waitSeconds");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("everyoneOffered");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QList<int>>("stillSelected");
        constexpr int hour = 3600;
        const int me = int(ChatDeleteScope::me);
        const int everyone = int(ChatDeleteScope::everyone);
        // One message of 13 hours is past the 12 hours in which a student may delete their own
        // message for everyone. That is enough to withdraw the offer for the whole selection,
        // although the other two are 120 and 60 seconds old.
        QTest::newRow("three own, one 13 h old: only for me")
            << false << QList<bool>{true, true, true} << QList<int>{13 * hour, 120, 60} << me << 0
            << QStringLiteral("Delete 3 messages") << false << QList<int>{} << QList<int>{0, 1, 2} << QList<int>{};
        // Both messages are within 12 hours when the dialog opens, by 60 and by 180 seconds. After
        // 120 seconds the first is 60 seconds over the limit and the second has 60 seconds left,
        // so the second is deleted and the first stays selected.
        QTest::newRow("two own just under 12 h, chosen two minutes later")
            << false << QList<bool>{true, true} << QList<int>{12 * hour - 60, 12 * hour - 180} << everyone << 120
            << QStringLiteral("Delete 2 messages") << true << QList<int>{1} << QList<int>{} << QList<int>{0};
        // A student cannot delete another person's message for everyone, however new it is, so the
        // choice is not offered and the message is hidden for the student alone.
        QTest::newRow("someone else's message: hidden for me")
            << false << QList<bool>{false} << QList<int>{60} << me << 0 << QStringLiteral("Delete message") << false
            << QList<int>{} << QList<int>{0} << QList<int>{};
        // For staff neither the sender nor the age counts: a classmate's message of 30 days and an
        // own one of 20 hours both go for everyone.
        QTest::newRow("staff delete anyone's old message")
            << true << QList<bool>{false, true} << QList<int>{30 * 24 * hour, 20 * hour} << everyone << 0
            << QStringLiteral("Delete 2 messages") << true << QList<int>{0, 1} << QList<int>{} << QList<int>{};
    }
    // Runs one row: builds messages of known age, selects them all, answers the dialog after a
    // delay, and compares the service's records, the remaining selection and the notice with the
    // row.
    void deletingASelection()
    {
        QFETCH(bool, staff);
        QFETCH(QList<bool>, own);
        QFETCH(QList<int>, ageSeconds);
        QFETCH(int, answer);
        QFETCH(int, waitSeconds);
        QFETCH(QString, title);
        QFETCH(bool, everyoneOffered);
        QFETCH(QList<int>, deleted);
        QFETCH(QList<int>, hidden);
        QFETCH(QList<int>, stillSelected);

        // Server time is the test's own: no Date header moves it while the dialog is open.
        ManualClock serverDevice(QDateTime::currentDateTimeUtc());
        ChatTestApp t;
        // Responses carry no Date header, so they cannot correct the server clock. The ages then
        // depend solely on `serverDevice`.
        t.app.service.server().setDateHeader(DateHeader::absent());
        ServerClock::resetForTests();
        // `ServerClock` is shared by the whole process, so it is cleared first and then pointed at
        // the test's clock.
        ServerClock::setDeviceClock(&serverDevice);
        // Puts the shared clock back however the test ends, including a failed check that returns
        // early. The guard is declared after `serverDevice` and so runs before that clock is
        // destroyed, which keeps a dangling pointer out of later tests.
        const auto restore = qScopeGuard([] { ServerClock::resetForTests(); });
        const QString me = t.signInStudent();
        // The group starts without messages, since the ones that matter are added below with
        // chosen ages. The last argument makes the student staff.
        t.groupWith(QStringLiteral("g1"), me, 0, staff);
        QStringList ids;
        for (int i = 0; i < own.size(); ++i) {
            const QString id = QStringLiteral("s%1").arg(i);
            ids << id;
            QJsonObject m = classmateMessage(id, QStringLiteral("text %1").arg(i));
            // The helper's message comes from a classmate; for an own message the sender is
            // replaced by the signed-in student. The page tells own from others' by this user id.
            if (own.at(i)) {
                m.insert(QStringLiteral("senderUserId"), me);
                m.insert(QStringLiteral("senderName"), QStringLiteral("Amara Okafor"));
            }
            // Ages are counted back from the manual clock and not from the real one, so a message
            // of 12 hours less 60 seconds is exactly that when the dialog opens.
            m.insert(QStringLiteral("createdAt"), serverDevice.nowUtc().addSecs(-ageSeconds.at(i)).toString(Qt::ISODateWithMs));
            t.chat.addMessage(QStringLiteral("g1"), m);
        }
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        // Compares the ids themselves and not just their number, so positions in the row's lists
        // are known to match positions in the transcript.
        QTRY_COMPARE(page.messageIds(), ids);
        CourseChatThread *thread = page.thread();
        for (const QString &id : ids) {
            thread->toggleSelection(id);
        }

        QString askedTitle;
        bool askedEveryone = false;
        thread->setDeleteDialog([&](QString title, bool everyone) -> QCoro::Task<std::optional<ChatDeleteScope>> {
            askedTitle = title;
            askedEveryone = everyone;
            // Lets time pass while the dialog is open. Title and offer were settled before this
            // call, whereas the right to delete is judged again afterwards, with the later time.
            serverDevice.advance(std::chrono::seconds(waitSeconds));
            // The row stores the choice as an integer, and here it becomes a scope again. The same
            // body can therefore answer "for me" and "for everyone".
            co_return ChatDeleteScope(answer);
        });
        await(thread->confirmDeleteSelected());
        QCOMPARE(askedTitle, title);
        QCOMPARE(askedEveryone, everyoneOffered);

        const FakeChatService::Group *group = t.chat.group(QStringLiteral("g1"));
        // Hidden messages are recorded per user and apart from the messages, which stay unchanged.
        // So a message hidden for the student has an entry here and no `deletedAt`.
        const QJsonArray hides = t.providerModule->hides.value(t.app.student().id);
        for (int i = 0; i < ids.size(); ++i) {
            // Compared for the messages on both sides: one listed in `deleted` must have the time
            // and one that is not listed must not have it.
            QCOMPARE(group->messages.at(i)[u"deletedAt"].isString(), deleted.contains(i));
            bool isHidden = false;
            for (const QJsonValue &h : hides) {
                isHidden = isHidden || h[u"messageId"].toString() == ids.at(i);
            }
            QCOMPARE(isHidden, hidden.contains(i));
        }
        QStringList expectedSelection;
        for (int i : stillSelected) {
            expectedSelection << ids.at(i);
        }
        // Messages that were dealt with leave the selection and refused ones remain in it, so the
        // user can still choose to hide them.
        QCOMPARE(thread->selectedIds(), expectedSelection);
        AppSnackBar *bar = SnackBarHost::of(*page.screen).current();
        // With nothing refused there may be no snack bar, or one about something else; it just
        // must not be the notice about refused messages. With something refused that notice has to
        // be there.
        if (stillSelected.isEmpty()) {
            QVERIFY(!bar || bar->content().message != QStringLiteral("Some messages can only be deleted for you."));
        } else {
            QVERIFY(bar);
            QCOMPARE(bar->content().message, QStringLiteral("Some messages can only be deleted for you."));
        }
    }

    // Follows the emoji popover of the composer: opening, inserting into the text, the recent
    // list, searching and closing. The reports to the page are collected throughout, so an extra
    // or missing one shows up in the final comparison.
    void emojiPopoverInsertsAndRemembers()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        CourseChatComposer *composer = page.thread()->composer();
        QList<std::pair<bool, double>> reports;
        // Connected before the first click, so the list holds the reports from the very start. The
        // second value is 0 in both reports, since the desktop popover takes no room from the
        // page.
        connect(composer, &CourseChatComposer::layoutReported, this,
                [&reports](bool open, double held) { reports.append({open, held}); });

        // The Emoji button opens the popover; on desktop the page is told (true, 0).
        QTest::mouseClick(composer->emojiButton(), Qt::LeftButton);
        // The composer counts as open at once, while the popover itself may take a turn of the
        // event loop to appear and is waited for.
        QVERIFY(composer->emojiOpen());
        QTRY_VERIFY(composer->emojiAnchor()->showing());
        QCOMPARE(composer->emojiButton()->toolTip(), QStringLiteral("Keyboard"));
        QCOMPARE(reports, (QList<std::pair<bool, double>>{{true, 0.0}}));

        // A pick replaces the selection and goes to the front of the saved recent list.
        QTest::keyClicks(composer->field(), QStringLiteral("hello"));
        QTextCursor cursor = composer->field()->textCursor();
        // Selects positions 1 to 4 of "hello", the letters "ell". The inserted emoji takes their
        // place and gives "h👍o".
        cursor.setPosition(1);
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        composer->field()->setTextCursor(cursor);
        composer->insertEmoji(QStringLiteral("👍"));
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("h👍o"));
        // The thumb is two UTF-16 units long, so the cursor goes from 1 to 3, behind the whole
        // emoji and not into the middle of it.
        QCOMPARE(composer->field()->textCursor().position(), 3);
        composer->insertEmoji(QStringLiteral("🎉"));
        // Picking the thumb again moves it to the front without listing it twice: after 👍, 🎉, 👍
        // the recent list is 👍, 🎉.
        composer->insertEmoji(QStringLiteral("👍"));
        QCOMPARE(composer->recentEmoji(), (QStringList{QStringLiteral("👍"), QStringLiteral("🎉")}));
        // The composer's list and the saved one have to agree after a pick, because a later page
        // takes the recent emoji from the store.
        QCOMPARE(t.c().read(chatLocalStoreProvider)->readRecentEmoji(), composer->recentEmoji());
        QCOMPARE(composer->emojiAnchor()->panel()->shownEmoji().mid(0, 2), composer->recentEmoji());

        // Searching filters by keyword, the recent emoji first.
        composer->emojiAnchor()->panel()->searchField()->setText(QStringLiteral("party"));
        // Both emoji match "party". The one used recently comes first, ahead of the match that has
        // not been picked.
        QCOMPARE(composer->emojiAnchor()->panel()->shownEmoji(), (QStringList{QStringLiteral("🎉"), QStringLiteral("🥳")}));

        // Closing: the popover goes, (false, 0) reported once.
        composer->toggleEmoji();
        QVERIFY(!composer->emojiAnchor()->showing());
        QCOMPARE(composer->emojiButton()->toolTip(), QStringLiteral("Emoji"));
        // The panel is already closed here, so this second request must not add a report. The list
        // keeps one entry for opening and one for closing.
        composer->collapseEmoji();
        QCOMPARE(reports, (QList<std::pair<bool, double>>{{true, 0.0}, {false, 0.0}}));
    }

    // Covers the two choices staff have for a tutor's draft. There are two drafts because
    // approving and discarding each use one up.
    void staffApproveAndDiscardTutorDrafts()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        // The last argument makes the student staff of the group, which is what brings the draft
        // choices.
        t.groupWith(QStringLiteral("g1"), me, 2, true);
        // A message becomes a draft through its status `pending_approval` together with the role
        // `assistant`. It has no sender id, unlike the messages of people.
        for (const QString &id : {QStringLiteral("draft-1"), QStringLiteral("draft-2")}) {
            t.chat.addMessage(QStringLiteral("g1"), QJsonObject{{QStringLiteral("id"), id},
                                                                {QStringLiteral("content"), QStringLiteral("Try factoring first.")},
                                                                {QStringLiteral("role"), QStringLiteral("assistant")},
                                                                {QStringLiteral("status"), QStringLiteral("pending_approval")}});
        }
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 4);
        CourseChatThread *thread = page.thread();
        // Answers the kind of a message's entry as an integer, or -1 when the message has no row,
        // so a missing message fails the comparison instead of reading an invalid row.
        const auto kindOf = [&page](const QString &id) {
            const int row = page.transcript()->transcriptModel()->rowOfMessage(id);
            return row < 0 ? -1 : int(page.transcript()->transcriptModel()->entryAt(row).kind);
        };
        QCOMPARE(kindOf(QStringLiteral("draft-1")), int(ChatEntry::Kind::draft));
        QCOMPARE(thread->messageActions(QStringLiteral("draft-1")), (QStringList{"Send to group", "Discard"}));

        thread->runMessageAction(QStringLiteral("draft-1"), QStringLiteral("Send to group"));
        // Approval is addressed to the conversation, not to the group or the message.
        QTRY_COMPARE(t.app.service.server().count("POST", QStringLiteral("/api/conversations/conversation-g1/approve")), 1);

        bool asked = false;
        // Replaces the question before discarding and answers yes. The flag shows that the
        // question was put, since the draft would also disappear if it were skipped.
        thread->setConfirmDiscard([&asked]() -> QCoro::Task<bool> {
            asked = true;
            co_return true;
        });
        await(thread->discardDraft(QStringLiteral("draft-2")));
        QVERIFY(asked);
        QTRY_VERIFY(!page.messageIds().contains(QStringLiteral("draft-2")));
    }

    // Checks the editable card that lies over a draft's row: its position, its growth with the
    // text, and that the edited text is what gets approved.
    void staffEditTheDraftOnItsCard()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 2, true);
        t.chat.addMessage(QStringLiteral("g1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("draft-1")},
                                                            {QStringLiteral("content"), QStringLiteral("Try factoring first.")},
                                                            {QStringLiteral("role"), QStringLiteral("assistant")},
                                                            {QStringLiteral("status"), QStringLiteral("pending_approval")}});
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        // The card is a widget made for the row, so it can appear later than the message does in
        // the model. The test waits for it and then for its visibility before it measures.
        QTRY_VERIFY(page.transcript()->draftCard(QStringLiteral("draft-1")));
        ChatDraftCard *card = page.transcript()->draftCard(QStringLiteral("draft-1"));
        QTRY_VERIFY(card->isVisible());
        // The card lies over its row, beside the Tutor's avatar.
        const int row = page.transcript()->transcriptModel()->rowOfMessage(QStringLiteral("draft-1"));
        const QRect rowRect = page.transcript()->visualRect(page.transcript()->transcriptModel()->index(row, 0));
        QVERIFY(rowRect.contains(card->geometry()));
        // The height with the one-line text. The two-line text set next has to make the row itself
        // grow, otherwise the card would cover the message below.
        const int before = rowRect.height();
        card->field()->setPlainText(QStringLiteral("Factor out x,\nthen solve each part."));
        QTRY_VERIFY(page.transcript()->visualRect(page.transcript()->transcriptModel()->index(row, 0)).height() > before);

        QTest::mouseClick(card->sendButton(), Qt::LeftButton);
        QTRY_COMPARE(t.app.service.server().count("POST", QStringLiteral("/api/conversations/conversation-g1/approve")), 1);
        // The wait for a count of 1 on the line before is what makes `last()` valid to
        // dereference. The body must hold the edited text and not the tutor's original wording.
        const QJsonObject body = t.app.service.server().last("POST", QStringLiteral("/api/conversations/conversation-g1/approve"))->jsonObject();
        QCOMPARE(body[u"messageId"].toString(), QStringLiteral("draft-1"));
        QCOMPARE(body[u"content"].toString(), QStringLiteral("Factor out x,\nthen solve each part."));
        // Once reloaded the approved message is a bubble and its card is gone.
        QTRY_COMPARE(int(page.transcript()->transcriptModel()->entryAt(
                             page.transcript()->transcriptModel()->rowOfMessage(QStringLiteral("draft-1"))).kind),
                     int(ChatEntry::Kind::bubble));
        QTRY_VERIFY(!page.transcript()->draftCard(QStringLiteral("draft-1")));
    }

    void aCourseAlreadyReadOpensItsChat()
    {
        // As from the outline, which has read the course before the chat page opens.
        ChatTestApp t;
        studentWithChat(t, 3);
        // Reads the course and keeps the subscription for the whole test, so the value is still
        // held when the page opens.
        const auto watch = t.c().listen(catalog::courseDetailProvider(QStringLiteral("c1")), [](const auto *, const auto &) {});
        QTRY_VERIFY(t.c().read(catalog::courseDetailProvider(QStringLiteral("c1"))).isData());
        ChatPage page(t);
        // Checked without waiting: with the course at hand, the thread must exist as soon as the
        // page is built, with no loading state in between.
        QVERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 3);
    }

    // Opening the page and returning to the app both clear the course's notification. The fake
    // platform is declared before the app, so it is in place when the app starts and outlives it.
    void notificationsOfTheCourseClearOnOpenAndOnReturn()
    {
        FakePlatformServices platform;
        ChatTestApp t;
        studentWithChat(t, 3);
        // The fake records the ids of one close request as a list. Counting this one-element list
        // therefore counts requests for exactly the course's own notification.
        const QList<int> summary{courseChatCourseNotificationId(QStringLiteral("c1"))};
        ChatPage page(t);
        QTRY_COMPARE(platform.notifier->closeRequests().count(summary), 1);
        // Back in the foreground the course's notifications go again; leaving the app does nothing.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        // Two requests for this course and two in total together show that going inactive added
        // none; the second one came from the return to the foreground.
        QTRY_COMPARE(platform.notifier->closeRequests().count(summary), 2);
        QCOMPARE(platform.notifier->closeRequests().size(), 2);
        // A page that has gone clears nothing.
        page.screen.reset();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        // Nothing is expected to happen, so there is no condition to wait for. The short run of
        // the event loop gives a late request the chance to appear before the count is read.
        processEventsFor(std::chrono::milliseconds(20));
        QCOMPARE(platform.notifier->closeRequests().size(), 2);
    }

    // Varies the answer of the permission request and the status of the registration. The last
    // column is the number of registration requests expected, which depends on the token and not
    // on the status.
    void openingAsksForPushPermission_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("registrations");
        QTest::newRow("no token, as on this desktop build") << QString() << 200 << 0;
        QTest::newRow("an empty token") << QStringLiteral("") << 200 << 0;
        QTest::newRow("a token registers") << QStringLiteral("device-token-1") << 200 << 1;
        // The service refuses with 500, yet the request was made once, so the expected count stays
        // 1. This row also proves that a refusal is neither repeated nor shown.
        QTest::newRow("a refused registration is ignored") << QStringLiteral("device-token-1") << 500 << 1;
    }
    void openingAsksForPushPermission()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(int, registrations);
        ChatTestApp t;
        studentWithChat(t, 3);
        int asked = 0;
        // A null string stands for a request that gave no token and becomes an empty optional. The
        // other rows pass their string on as it is.
        const std::optional<QString> answer = token.isNull() ? std::nullopt : std::optional<QString>(token);
        // Replaces the platform's request before the page is built, because the page asks while it
        // opens. The counter shows that one opening asks once.
        t.c().overrideWithValue(courseChatNotificationPermissionProvider,
                                CourseChatPermissionRequest([&asked, answer]() -> QCoro::Task<std::optional<QString>> {
                                    ++asked;
                                    co_return answer;
                                }));
        if (status != 200) {
            t.app.service.script("PUT", QStringLiteral("/push-tokens"),
                                 FakeProviderService::failure(status, QStringLiteral("INTERNAL"), QStringLiteral("Down.")));
        }
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 3);
        QCOMPARE(asked, 1);
        // First waits for the expected number, then lets the event loop run and compares again.
        // The second check catches a repeated registration, and in the rows with 0 it catches one
        // that comes late.
        QTRY_COMPARE(t.app.service.count("PUT", QStringLiteral("/push-tokens")), registrations);
        processEventsFor(std::chrono::milliseconds(20));
        QCOMPARE(t.app.service.count("PUT", QStringLiteral("/push-tokens")), registrations);
        if (registrations > 0) {
            const QJsonObject body = t.app.service.last("PUT", QStringLiteral("/push-tokens"))->jsonObject();
            QCOMPARE(body[u"token"].toString(), token);
            QCOMPARE(body[u"platform"].toString(), QStringLiteral("ANDROID"));
            // The token is kept for the sign-out's removal, whatever the service answered.
            QCOMPARE(t.c().read(chatLocalStoreProvider)->readPushToken(), std::optional<QString>(token));
        }
        // Nothing about it is shown.
        QVERIFY(!SnackBarHost::of(*page.screen).current());
    }

    // Counts how often the mutes are read when two chat pages open one after the other. The inner
    // block ends the first page before the second is made.
    void openingRefreshesTheMutes()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        // The mutes stay loaded for the run; a chat page opened later reads them again.
        const auto watch = t.c().listen(chatMutesProvider, [](const auto *, const auto &) {});
        {
            ChatPage first(t);
            QTRY_VERIFY(first.thread());
            QTRY_COMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 1);
        }
        processEventsFor(std::chrono::milliseconds(20));
        // Closing the first page must not cause another read, so the count is still 1. The second
        // read has to come from opening the next page.
        QCOMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 1);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(t.app.service.count("GET", QStringLiteral("/chat/mutes")), 2);
    }

    // Shows the page in two states that have no messages: the course still loading, and a loaded
    // chat that is empty. The group is set up by hand because the usual helper is used here for
    // chats with messages.
    void placeholdersWhileLoadingAndAnEmptyChat()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        FakeChatService::Group &group = t.chat.addGroup(QStringLiteral("g1"), QStringLiteral("Algebra I"));
        t.chat.addMember(QStringLiteral("g1"), me, QStringLiteral("Amara Okafor"));
        (void)group;
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        // While the course loads: a header titled "Chat" over the pulsing placeholder.
        t.app.service.script("GET", QStringLiteral("/courses/c1"), FakeResponse::hang());
        auto page = std::make_unique<ChatPage>(t);
        QWidget *pulse = nullptr;
        // The placeholder is looked up again on each attempt of the wait, since it may not exist
        // at the first one. The assignment inside the condition keeps the widget for the checks
        // that follow.
        QTRY_VERIFY((pulse = page->screen->findChild<QWidget *>(QStringLiteral("chat-skeleton-pulse"))) && pulse->isVisible());
        QVERIFY(static_cast<SkeletonPulse *>(pulse)->isAnimating() || shouldReduceMotion());
        const auto headers = page->screen->findChildren<ChatHeader *>();
        // One header, so the loading state has not been stacked on top of another page's header.
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first()->title(), QStringLiteral("Chat"));
        // Without messages the transcript says so.
        t.app.service.clearScripts();
        // The new page is built before the assignment destroys the old one. It is the new one that
        // finds the course route answering again, since the scripts were cleared first.
        page = std::make_unique<ChatPage>(t);
        QTRY_VERIFY(page->thread());
        ChatEmptyView *empty = nullptr;
        QTRY_VERIFY((empty = page->thread()->findChild<ChatEmptyView *>()) && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No messages yet"));
        // The empty view takes the transcript's place; the two are not shown together.
        QVERIFY(!page->transcript()->isVisible());
    }

    // The day of the topmost messages is shown in a chip that sticks to the top, and the list has
    // day chips of its own. The test moves the second day's row around the top edge to check that
    // the same place does not show two chips.
    void stickyDayGivesWayToTheDayChipOfTheList()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.chat.addGroup(QStringLiteral("g1"), QStringLiteral("Algebra I"));
        t.chat.addMember(QStringLiteral("g1"), me, QStringLiteral("Amara Okafor"));
        // Fixed dates make two groups of 20: messages 0 to 19 on 10 January from 09:00 to 09:19
        // UTC, and messages 20 to 39 on 11 January from 09:20 to 09:39 UTC.
        const QDateTime first = QDateTime(QDate(2026, 1, 10), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < 40; ++i) {
            const QDateTime at = i < 20 ? first.addSecs(i * 60) : first.addDays(1).addSecs(i * 60);
            t.chat.addMessage(QStringLiteral("g1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("m%1").arg(i)},
                                                                {QStringLiteral("content"), QStringLiteral("message %1").arg(i)},
                                                                {QStringLiteral("senderUserId"), QStringLiteral("murvex-classmate")},
                                                                {QStringLiteral("senderName"), QStringLiteral("Bo Lind")},
                                                                {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)}});
        }
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 40);
        ChatTranscriptList *transcript = page.transcript();
        int secondDay = -1;
        const auto &entries = transcript->transcriptModel()->entries();
        // Keeps the last day entry found, which is the chip of the second day. The check below
        // that it is above 0 makes sure that the first day lies before it.
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).kind == ChatEntry::Kind::day) {
                secondDay = i;
            }
        }
        QVERIFY(secondDay > 0);
        const QString secondLabel = entries.at(secondDay).label;
        // Puts the second day's row with its top at `top` (viewport coordinates).
        const auto place = [&](int top) {
            // The offset grows towards older messages, and a larger offset moves rows down. A row
            // at 300 that should be at -2 needs the offset lowered by 302. Later passes measure
            // again and correct what is left after the move.
            for (int pass = 0; pass < 4; ++pass) {
                const QRect rect = transcript->visualRect(transcript->transcriptModel()->index(secondDay, 0));
                transcript->setOffset(transcript->offset() - (rect.top() - top));
            }
            QCoreApplication::processEvents();
        };
        // The list's chip stands where the sticky chip would: the sticky one gives way.
        place(-2);
        QTRY_VERIFY(page.thread()->stickyDayLabel().has_value());
        // With the row at -2 the sticky label is still that of the day before. A label can
        // therefore exist while the chip is hidden, which is why text and visibility are checked
        // separately.
        QVERIFY(page.thread()->stickyDayLabel() != secondLabel);
        QTRY_VERIFY(!page.thread()->stickyDayShown());
        // Once the list's chip has gone above the top, its day is the sticky one.
        place(-60);
        QTRY_COMPARE(page.thread()->stickyDayLabel(), std::optional<QString>(secondLabel));
        // At -60 the list's own chip is above the viewport, so the sticky one can take its place
        // and show the second day.
        QTRY_VERIFY(page.thread()->stickyDayShown());
    }

    // At rest the sticky day does not lie over the bubbles: it shows while the list moves and
    // goes a moment after.
    void stickyDayShowsWhileTheListMoves()
    {
        // The app runs on this clock, so the time the chip lingers passes only when the test
        // advances it. It is declared first because the app keeps using it until it is destroyed.
        ManualClock clock(QDateTime::currentDateTimeUtc());
        ChatTestApp t(&clock);
        studentWithChat(t, 40);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 40);
        QTRY_VERIFY(page.thread()->stickyDayLabel().has_value());
        // Opening the page may count as movement, so the full linger time is let pass first. The
        // test then begins from a hidden chip.
        clock.advance(CourseChatThread::kStickyDayLinger);
        QVERIFY(!page.thread()->stickyDayShown());
        page.transcript()->setOffset(page.transcript()->offset() + 120);
        QTRY_VERIFY(page.thread()->stickyDayShown());
        // Moves again halfway through the linger time. After another three quarters, 1.25 times
        // the linger has passed since the first move but 0.75 since the second, so the chip must
        // still show. The last quarter completes the time and hides it.
        clock.advance(CourseChatThread::kStickyDayLinger / 2);
        page.transcript()->setOffset(page.transcript()->offset() + 40);
        clock.advance(CourseChatThread::kStickyDayLinger * 3 / 4);
        QVERIFY(page.thread()->stickyDayShown());
        clock.advance(CourseChatThread::kStickyDayLinger / 4);
        QVERIFY(!page.thread()->stickyDayShown());
    }

    // Covers the two controls that lead back to the newest message: the round button, shown while
    // the reader is away from the end, and the chip above it that counts arrivals.
    void latestButtonAndJumpChip()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        FakeChatService::Group &group = t.groupWith(QStringLiteral("g1"), me, 40);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        // The controller may have no value yet while it loads, so the value is checked before
        // `live` is read. The wait is needed because the event further down travels over the live
        // stream.
        QTRY_VERIFY([&] {
            const auto value = t.c().read(courseChatControllerProvider(QStringLiteral("g1")));
            return value.valueOrNull() && value.valueOrNull()->live;
        }());
        QTRY_VERIFY(page.transcript()->maxExtent() > 600);
        page.transcript()->setOffset(500);
        QTRY_VERIFY(page.thread()->latestButtonShown());
        ChatLatestButton *latest = page.thread()->latestButton();
        QCOMPARE(latest->toolTip(), QStringLiteral("Latest messages"));
        QCOMPARE(latest->cursor().shape(), Qt::PointingHandCursor);
        // Its fill follows the pointer.
        const QColor resting = latest->fillColor();
        // The enter event is sent to the button directly, so the test does not depend on where the
        // real pointer is. The leave event that follows has to bring back the resting colour.
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), latest->mapToGlobal(QPointF(20, 20)));
        QApplication::sendEvent(latest, &enter);
        QVERIFY(latest->fillColor() != resting);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(latest, &leave);
        QCOMPARE(latest->fillColor(), resting);
        // One new message reads in the singular; the chip sits 8 px above the button.
        t.chat.emitEvent(group.conversationId, QStringLiteral("message.new"),
                         QJsonObject{{QStringLiteral("conversationId"), group.conversationId},
                                     {QStringLiteral("message"), classmateMessage(QStringLiteral("new-1"), QStringLiteral("hi"))}});
        // One arrival reads "1 new message", as against the plural "3 new messages" in the test of
        // the unread divider.
        QTRY_COMPARE(page.thread()->jumpChipText(), QStringLiteral("1 new message"));
        ChatJumpChip *chip = page.thread()->jumpChip();
        // Both end at the transcript's side inset (the button's 40 px circle sits 2 px inside it).
        QCOMPARE(chip->x() + chip->width(), latest->x() + 42);
        QVERIFY(chip->y() + chip->height() <= latest->y() + 8);
        chip->click();
        // Clicking the chip clears it and hides the button at once; the list may take longer to
        // reach offset 0, so that is waited for.
        QCOMPARE(page.thread()->jumpChipText(), QString());
        QVERIFY(!page.thread()->latestButtonShown());
        QTRY_COMPARE(page.transcript()->offset(), 0.0);
    }

    // Types a mention step by step and checks the menu after each step: loading, one match, the
    // wider list, the choice of a row, and a query without matches. The student is staff here,
    // which brings the "@all" row.
    void mentionMenuOffersTheGroup()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 3, true);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_VERIFY(t.c().read(courseChatControllerProvider(QStringLiteral("g1"))).valueOrNull());
        CourseChatComposer *composer = page.thread()->composer();
        CourseChatMentionMenu *menu = composer->mentionMenu();
        // While the members load and nothing matches yet: "Loading people…".
        t.app.service.script("GET", QStringLiteral("/chat/groups/g1/members"), FakeResponse::fromRoute().withDelay(std::chrono::milliseconds(300)));
        // Typed while the answer with the members is held back for 300 ms, which leaves time to
        // see the loading state.
        QTest::keyClicks(composer->field(), QStringLiteral("Hi @B"));
        QTRY_VERIFY(menu->isVisible() && menu->loading());
        QCOMPARE(menu->loadingText(), QStringLiteral("Loading people…"));
        // Staff see "@all" only for a query it starts with; here the classmate alone.
        QTRY_COMPARE(menu->count(), 1);
        QCOMPARE(menu->rows().first().title, QStringLiteral("Bo Lind"));
        // Removes the "B", leaving a bare "@". The menu then has two rows: "@all" first and the
        // classmate second, which is why row 1 is clicked below.
        QTest::keyClick(composer->field(), Qt::Key_Backspace);
        QTRY_COMPARE(menu->count(), 2);
        QCOMPARE(menu->rows().first().title, QStringLiteral("@all"));
        QCOMPARE(menu->rows().first().subtitle, QStringLiteral("Notify everyone"));
        // A click on a row inserts that member.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(1).center().toPoint());
        // The choice replaces the "@" that was typed and keeps the words before it. It ends in a
        // space, so typing can go on behind the name.
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("Hi @Bo Lind "));
        QVERIFY(!menu->isVisible());
        // A query that matches nobody shows no menu.
        QTest::keyClicks(composer->field(), QStringLiteral("@zzz"));
        // The menu must stay hidden, so there is nothing to wait for; the event loop gets a moment
        // in which a wrongly opened menu could appear.
        processEventsFor(std::chrono::milliseconds(20));
        QVERIFY(!menu->isVisible());
    }

    // The strip above the field shows what is being answered. One page is used for the three cases
    // in turn, so the test also notices a thumbnail or an icon left over from the previous target.
    void replyStripShowsTheCaptionIconOrThePhoto()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 1);
        // Photo and voice note have no text, so the strip has to describe them by their
        // attachment.
        QJsonObject photo = classmateMessage(QStringLiteral("photo-1"), QString());
        photo.insert(QStringLiteral("attachments"), QJsonArray{QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("k1")},
                                                                           {QStringLiteral("kind"), QStringLiteral("image")},
                                                                           {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                                                           {QStringLiteral("name"), QStringLiteral("lake.png")}}});
        t.chat.addMessage(QStringLiteral("g1"), photo);
        QJsonObject note = classmateMessage(QStringLiteral("voice-1"), QString());
        note.insert(QStringLiteral("attachments"), QJsonArray{QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("k2")},
                                                                          {QStringLiteral("kind"), QStringLiteral("audio")},
                                                                          {QStringLiteral("mimeType"), QStringLiteral("audio/mp4")},
                                                                          {QStringLiteral("name"), QStringLiteral("voice.m4a")}}});
        t.chat.addMessage(QStringLiteral("g1"), note);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 3);
        CourseChatComposer *composer = page.thread()->composer();
        // The last argument names one attachment of the message; -1 means that the message as a
        // whole was chosen.
        page.thread()->chooseMessageAction(QStringLiteral("photo-1"), QStringLiteral("reply"), -1);
        QVERIFY(composer->quoteStrip()->isVisible());
        QVERIFY(composer->quoteThumb()->isVisible());
        QVERIFY(!composer->quoteIcon()->isVisible());
        page.thread()->chooseMessageAction(QStringLiteral("voice-1"), QStringLiteral("reply"), -1);
        QVERIFY(!composer->quoteThumb()->isVisible());
        QVERIFY(composer->quoteIcon()->isVisible());
        QCOMPARE(composer->quoteIcon()->property("glyph").toInt(), int(KitGlyph::mic));
        page.thread()->chooseMessageAction(QStringLiteral("g1-m0000"), QStringLiteral("reply"), -1);
        // An ordinary text message brings the reply icon back after the microphone of the voice
        // note.
        QCOMPARE(composer->quoteIcon()->property("glyph").toInt(), int(KitGlyph::reply));
    }

    // Tests the header by itself, without an app or a chat. At 320 px neither text is meant to be
    // shown on more than one line.
    void headerCutsALongTitleOnOneLine()
    {
        ChatHeader header;
        header.resize(320, 60);
        header.setTitle(QStringLiteral("Leading hybrid teams through a year of change, with case studies"));
        header.setSubtitle(QStringLiteral("Dr Maren Vale and two others are typing…"), std::nullopt);
        header.show();
        // The label has its final width once the window has been laid out and shown. Measuring
        // earlier would compare the text with a provisional width.
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        const QLabel *title = nullptr;
        for (const QLabel *label : header.findChildren<QLabel *>()) {
            // The title has no accessor for its label, so it is recognised by its font size of 16
            // px. Changing that size in the header makes the `QVERIFY` below fail.
            if (label->font().pixelSize() == 16) {
                title = label;
            }
        }
        QVERIFY(title);
        QVERIFY(title->text().endsWith(QStringLiteral("…")));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
        // The shortening affects what is painted and not what is stored: `title()` still returns
        // the full text, so a later resize can work from it.
        QCOMPARE(header.title(), QStringLiteral("Leading hybrid teams through a year of change, with case studies"));
        QCOMPARE(header.subtitle(), QStringLiteral("Dr Maren Vale and two others are typing…"));
    }

    // Presses the button twice, so the test sees both directions. The request count, 1 and then 2,
    // shows that one click sends one request.
    void muteButtonTogglesTheGroup()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        ChatIconButton *mute = page.thread()->header()->muteButton();
        QTRY_VERIFY(mute->isVisibleTo(page.screen.get()));
        QCOMPARE(mute->toolTip(), QStringLiteral("Mute"));
        mute->click();
        QTRY_COMPARE(t.app.service.count("PUT", QStringLiteral("/chat/mutes")), 1);
        QCOMPARE(t.app.service.last("PUT", QStringLiteral("/chat/mutes"))->jsonObject()[u"muted"].toBool(), true);
        // The tooltip names what the next click will do. It is waited for before the second click,
        // so that click starts from the muted state.
        QTRY_COMPARE(mute->toolTip(), QStringLiteral("Unmute"));
        mute->click();
        QTRY_COMPARE(t.app.service.count("PUT", QStringLiteral("/chat/mutes")), 2);
        QTRY_COMPARE(mute->toolTip(), QStringLiteral("Mute"));
        // Selecting hides it with the search.
        page.thread()->toggleSelection(page.messageIds().first());
        QVERIFY(!mute->isVisibleTo(page.screen.get()));
    }

    // Operates the message menu by clicking at the rectangles it reports, on a classmate's
    // message. Replying and reacting are checked by their effect on the composer and on the
    // reactions.
    void menuChoicesAct()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 3);
        CourseChatThread *thread = page.thread();
        const QString theirs = page.messageIds().at(1);
        ChatMessageMenu *menu = thread->openMessageMenu(theirs);
        QVERIFY(menu);
        // Row 0 is Reply, the first of the choices offered for a message.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionRects().at(0).center().toPoint());
        QCOMPARE(thread->composer()->replyTarget()->id, theirs);

        // A quick reaction of the menu is the user's own at once.
        menu = thread->openMessageMenu(theirs);
        QVERIFY(!menu->pillRect().isNull());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->reactionRects().at(1).center().toPoint());
        // Read straight after the click, without a wait: the badge must appear before the service
        // has answered. It is marked as the user's own, and there is just the one.
        const QList<ChatReactionBadge> badges = thread->reactions()->reactionBadges().value(theirs);
        QCOMPARE(badges.size(), 1);
        QCOMPARE(badges.first().emoji, QStringLiteral("❤️"));
        QVERIFY(badges.first().mine);
        // A selection in progress leaves the menu empty.
        thread->toggleSelection(theirs);
        QVERIFY(!thread->openMessageMenu(theirs));
    }

    // Opens the menu on the second photo of an own message. The choices then concern that photo,
    // so "edit" and the deletion of the whole message are missing and "delete-photo" takes their
    // place.
    void photoMenuDeletesOnlyThatPhoto()
    {
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 1);
        QJsonObject photos{{QStringLiteral("id"), QStringLiteral("p1")},
                           {QStringLiteral("content"), QStringLiteral("Two photos")},
                           {QStringLiteral("senderUserId"), me},
                           {QStringLiteral("senderName"), QStringLiteral("Amara Okafor")},
                           {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("attachments"),
                            QJsonArray{QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("k1")},
                                                   {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                                   {QStringLiteral("kind"), QStringLiteral("image")},
                                                   {QStringLiteral("name"), QStringLiteral("a.png")}},
                                       QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("k2")},
                                                   {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                                   {QStringLiteral("kind"), QStringLiteral("image")},
                                                   {QStringLiteral("name"), QStringLiteral("b.png")}}}}};
        t.chat.addMessage(QStringLiteral("g1"), photos);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_VERIFY(page.messageIds().contains(QStringLiteral("p1")));
        CourseChatThread *thread = page.thread();
        QStringList values;
        // The 1 is the position of the photo in the message, counted from 0. The same number is
        // passed to `chooseMessageAction` below, and it leads to the storage key "k2".
        for (const ChatMenuEntry &e : thread->messageMenu(QStringLiteral("p1"), 1)) {
            values << e.value;
        }
        QCOMPARE(values, (QStringList{QString::fromLatin1(kChatReactionRow), "reply", "select", "copy", "delete-photo"}));
        QString asked;
        // Records the title and chooses "for me". That choice is what turns the deletion into a
        // hide request instead of a change to the message itself.
        thread->setDeleteDialog([&asked](QString title, bool) -> QCoro::Task<std::optional<ChatDeleteScope>> {
            asked = title;
            co_return ChatDeleteScope::me;
        });
        thread->chooseMessageAction(QStringLiteral("p1"), QStringLiteral("delete-photo"), 1);
        QTRY_COMPARE(asked, QStringLiteral("Delete this photo"));
        QTRY_COMPARE(t.app.service.count("PUT", QStringLiteral("/chat/groups/g1/messages/p1/hides")), 1);
        // The request names the photo by its storage key. Without the key it would not say which
        // of the two photos to hide.
        QCOMPARE(t.app.service.last("PUT", QStringLiteral("/chat/groups/g1/messages/p1/hides"))->jsonObject()[u"storageKey"].toString(),
                 QStringLiteral("k2"));
    }

    // Finds an old message through the search panel and jumps to it. With 160 messages the page
    // holds the newest 50, from g1-m0110 on, so the message found is not loaded when the jump
    // begins.
    void searchAndJump()
    {
        ChatTestApp t;
        studentWithChat(t, 160);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 50);
        QVERIFY(page.thread()->header()->searchButton()->isVisibleTo(page.screen.get()));

        auto repository = t.c().read(murvexRepositoryProvider);
        // The panel gets its search as a function, so it can be tried here without the dialog
        // around it. The function searches the same group that the page shows.
        ChatSearchPanel panel([repository](QString q) { return repository->searchMessages(QStringLiteral("g1"), std::move(q)); });
        panel.field()->setText(QStringLiteral("   "));
        // Spaces alone are no query, so the panel must not claim that nothing was found.
        await(panel.runSearch());
        QVERIFY(!panel.showsNothingFound());
        panel.field()->setText(QStringLiteral("message 12"));
        await(panel.runSearch());
        // The text "message 12" also occurs in messages 120 to 129, so the number of results is
        // left open and the first one is checked by its id.
        QVERIFY(panel.results()->count() >= 1);
        const QString found = panel.results()->item(0)->data(Qt::UserRole).toString();
        QCOMPARE(found, QStringLiteral("g1-m0012"));
        panel.field()->setText(QStringLiteral("no such words"));
        await(panel.runSearch());
        QVERIFY(panel.showsNothingFound());

        // The jump loads around the message and brings it into view, highlighted.
        await(page.thread()->jumpToMessage(found));
        // The messages around the target have been loaded by the time the awaited jump ends.
        // Scrolling can still be under way, so visibility is waited for separately.
        QVERIFY(page.messageIds().contains(found));
        QCOMPARE(page.transcript()->paintContext().highlightedId, std::optional<QString>(found));
        // True when part of the message's row lies in the viewport. The row is looked up anew on
        // each call, since loading and scrolling change both its number and its place.
        const auto shown = [&] {
            const QRect row = page.transcript()->visualRect(
                page.transcript()->transcriptModel()->index(page.transcript()->transcriptModel()->rowOfMessage(found), 0));
            return page.transcript()->viewport()->rect().intersects(row);
        };
        QTRY_VERIFY(shown() && !page.transcript()->isGliding());

        // A message with neither text nor sender name still needs a readable result: the title
        // falls back to "Attachment", and the role `assistant` gives "Tutor".
        MurvexMessage tutor;
        tutor.role = QStringLiteral("assistant");
        QCOMPARE(ChatSearchPanel::resultTitle(tutor), QStringLiteral("Attachment"));
        QCOMPARE(ChatSearchPanel::resultSubtitle(tutor), QStringLiteral("Tutor"));
    }

    void searchAnswerForms_data()
    {
        // The service may answer a search in more than one shape. The first two rows must both
        // give results; the third must be reported as an error.
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("hits");
        QTest::addColumn<bool>("failed");
        QTest::newRow("object") << int(FakeChatService::SearchForm::object) << true << false;
        QTest::newRow("bare list") << int(FakeChatService::SearchForm::list) << true << false;
        // An answer that is not JSON is the dialog's error, not "No messages found.".
        QTest::newRow("not JSON") << int(FakeChatService::SearchForm::malformed) << false << true;
    }
    // Runs the same search twice on one panel: first with the shape of the row, then with the
    // ordinary object, to see that a failure does not block what follows.
    void searchAnswerForms()
    {
        QFETCH(int, form);
        QFETCH(bool, hits);
        QFETCH(bool, failed);
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 20);
        t.chat.searchForm = FakeChatService::SearchForm(form);
        auto repository = t.c().read(murvexRepositoryProvider);
        ChatSearchPanel panel([repository](QString q) { return repository->searchMessages(QStringLiteral("g1"), std::move(q)); });
        panel.field()->setText(QStringLiteral("message 12"));
        await(panel.runSearch());
        QCOMPARE(panel.results()->count() >= 1, hits);
        // "Nothing found" belongs to a search that succeeded without results. A failed search
        // shows its error text instead, never both.
        QCOMPARE(panel.showsNothingFound(), !hits && !failed);
        QCOMPARE(!panel.errorText().isEmpty(), failed);
        // The dialog stays usable: the next search runs.
        t.chat.searchForm = FakeChatService::SearchForm::object;
        // Repeats the query still in the field. Results have to appear and the error of the
        // earlier run has to be gone.
        await(panel.runSearch());
        QVERIFY(panel.results()->count() >= 1);
        QVERIFY(panel.errorText().isEmpty());
    }

    // Places four buttons in a plain window to see which of them show, then opens and leaves the
    // chat to check that the unread state is read again. No chat page is built, so the requests
    // counted come from the buttons.
    void chatButtonShowsTheBadgeAndReadsItAgainAfterTheChat()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        addCourse(t, QStringLiteral("c2"), QStringLiteral("g1"), QStringLiteral("ARCHIVED"));
        addCourse(t, QStringLiteral("c3"), QString());
        QWidget window;
        window.resize(800, 600);
        // The window owns the buttons as their parent and deletes them. It is declared after the
        // app, so the buttons are gone before the container they listen to.
        auto *open = new CourseChatAction(t.c(), QStringLiteral("c1"), false, &window);
        auto *archived = new CourseChatAction(t.c(), QStringLiteral("c2"), false, &window);
        auto *noGroup = new CourseChatAction(t.c(), QStringLiteral("c3"), false, &window);
        // Points to the same open chat as the first button; the third argument alone keeps it
        // hidden.
        auto *hidden = new CourseChatAction(t.c(), QStringLiteral("c1"), true, &window);
        window.show();
        QTRY_VERIFY(open->isVisibleTo(&window));
        // Checked right after the first button has appeared, so the others have had the same
        // chance to show: an archived course, one without a group, and one told to hide.
        QVERIFY(!archived->isVisibleTo(&window) && !noGroup->isVisibleTo(&window) && !hidden->isVisibleTo(&window));
        QCOMPARE(open->objectName(), QStringLiteral("course-chat-open-c1"));
        QVERIFY(open->labelled());
        // Nothing read yet and incoming messages: a dot.
        QTRY_COMPARE(open->badge(), (ChatCornerBadge{true, QString()}));
        QCOMPARE(open->accessibleName(), QStringLiteral("Open course chat, new messages"));

        auto router = t.c().read(routerProvider);
        const QString list = QStringLiteral("/api/groups/g1/messages");
        // The button reacts to a chat page being left, so the test sets a known page below the
        // chat before opening it.
        router->go(QStringLiteral("/courses/c1"));
        open->openCourseChat();
        QTRY_COMPARE(router->currentLocation().path, QStringLiteral("/courses/c1/chat"));
        // The count is taken while the chat is open. The comparison below then measures just what
        // leaving it causes, whatever was read before.
        const int before = t.app.service.server().count("GET", list);
        // Leaving the chat page.
        router->go(QStringLiteral("/courses/c1"));
        QTRY_COMPARE(t.app.service.server().count("GET", list), before + 1);
        // The wait above ends at the first extra request. Running the event loop once more and
        // comparing again shows that leaving causes one read and not two.
        QCoreApplication::processEvents();
        QCOMPARE(t.app.service.server().count("GET", list), before + 1);
    }

    // Checks which links reach the system's launcher and what the reader is told otherwise. The
    // fake launcher records the addresses, so nothing is opened for real.
    void linksOpenOnlyForTheWebAndMail()
    {
        FakePlatformServices platform;
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 3);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        page.thread()->openChatLink(QStringLiteral("https://a.example/notes"));
        QCOMPARE(platform.urlLauncher->opened, QList<QUrl>{QUrl(QStringLiteral("https://a.example/notes"))});
        page.thread()->openChatLink(QStringLiteral("javascript:alert(1)"));
        // Still one: the script link is turned away before it reaches the launcher, and the reader
        // gets a message instead.
        QCOMPARE(platform.urlLauncher->opened.size(), 1);
        AppSnackBar *bar = SnackBarHost::of(*page.screen).current();
        QVERIFY(bar);
        QCOMPARE(bar->content().message, QStringLiteral("Couldn\u2019t open that link."));
        // From here the launcher reports failure. The mail link is of an accepted kind, so it does
        // reach the launcher, which raises the count to 2, and the failure has to be told as well.
        platform.urlLauncher->succeeds = false;
        // Takes away the message of the refused link, so the check at the end cannot be met by the
        // old one.
        SnackBarHost::of(*page.screen).hideCurrent();
        page.thread()->openChatLink(QStringLiteral("mailto:bo@a.example"));
        QCOMPARE(platform.urlLauncher->opened.size(), 2);
        QVERIFY(SnackBarHost::of(*page.screen).current());
    }

    void theChatAloneGoesBackHome_data()
    {
        // Both forms of the page have a header of their own: the open conversation and the notice
        // that the chat is hidden. The row decides which one the back button is tried on.
        QTest::addColumn<bool>("open");
        QTest::newRow("its conversation") << true;
        QTest::newRow("\"Chat is hidden\"") << false;
    }

    // After signing in again (or from a notification) the chat route can be the only page: its
    // back button still leaves, to home.
    void theChatAloneGoesBackHome()
    {
        QFETCH(bool, open);
        ChatTestApp t;
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 3);
        // A null group leads to the hidden chat, which has no thread, so its header has to be
        // found in the page itself.
        addCourse(t, QStringLiteral("c1"), open ? QJsonValue(QStringLiteral("g1")) : QJsonValue(QJsonValue::Null));
        RoutedChat routed(t, QStringLiteral("/courses/c1/chat"));
        // One page in the router means there is nothing beneath it to return to. That is the
        // condition under which leaving has to go to "/home".
        QCOMPARE(routed.router->pages().size(), 1);
        QVERIFY(routed.screen());
        ChatHeader *header = nullptr;
        // While loading, the page already shows a header, titled "Chat". For the hidden chat the
        // test waits for the course's title, so it does not take hold of the loading header, which
        // is about to be replaced.
        QTRY_VERIFY((header = open ? (routed.screen()->thread() ? routed.screen()->thread()->header() : nullptr)
                                   : firstShown<ChatHeader>(*routed.screen())) != nullptr
                    && (open || header->title() == QStringLiteral("Algebra course")));
        header->backButton()->click();
        QCOMPARE(routed.location(), QStringLiteral("/home"));
    }

    void backRequestsCloseThePanelAndTheSelectionFirst_data()
    {
        // The three ways of asking to go back: by code, by the mouse's back button, and by the
        // keyboard. They have to give the same sequence of steps.
        QTest::addColumn<QString>("request");
        QTest::newRow("the navigator's back") << "call";
        QTest::newRow("the mouse's back button over the transcript") << "mouse";
        QTest::newRow("Alt+Left") << "keys";
    }

    // A back request with messages selected clears the selection, with the emoji panel open it
    // closes the panel (and only that), and only then leaves the page.
    void backRequestsCloseThePanelAndTheSelectionFirst()
    {
        QFETCH(QString, request);
        ChatTestApp t;
        studentWithChat(t, 3);
        RoutedChat routed(t, QStringLiteral("/home"));
        // Pushed on top of "/home", so there is a page to return to once the chat lets go.
        routed.router->push(QStringLiteral("/courses/c1/chat"));
        QTRY_VERIFY(routed.screen() && routed.screen()->thread());
        CourseChatThread *thread = routed.screen()->thread();
        // Three messages and the chip of their day make four rows.
        QTRY_COMPARE(thread->transcript()->transcriptModel()->rowCount(), 4);
        QVERIFY(QTest::qWaitForWindowExposed(routed.navigator.get()));
        // Sends the back request in the form of the current row. The keyboard form first activates
        // the window and focuses the transcript, because a key press goes to the focused window
        // and its shortcuts.
        const auto back = [&] {
            if (request == QLatin1String("call")) {
                routed.navigator->pop();
            } else if (request == QLatin1String("mouse")) {
                QTest::mouseClick(thread->transcript()->viewport(), Qt::BackButton, Qt::NoModifier, QPoint(40, 40));
            } else {
                routed.navigator->activateWindow();
                thread->transcript()->setFocus();
                QTest::keySequence(routed.navigator.get(), QKeySequence::Back);
            }
        };
        const QString first = thread->transcript()->transcriptModel()->entries().last().message.id;

        // Selection and panel are both active before the first request, so the order in which they
        // are given up becomes visible.
        thread->toggleSelection(first);
        thread->composer()->toggleEmoji();
        QVERIFY(thread->composer()->emojiOpen());
        QVERIFY(thread->composerPanelOpen());
        back();
        QVERIFY(!thread->composer()->emojiOpen());
        // The first request closes the panel and leaves the selection as it was. The second clears
        // the selection, and with nothing left to close the third one leaves for "/home".
        QCOMPARE(thread->selectedIds(), QStringList{first});
        QCOMPARE(routed.location(), QStringLiteral("/courses/c1/chat"));
        back();
        QVERIFY(thread->selectedIds().isEmpty());
        QCOMPARE(routed.location(), QStringLiteral("/courses/c1/chat"));
        back();
        QCOMPARE(routed.location(), QStringLiteral("/home"));
    }

    // The header's back button with the emoji panel open closes the panel and leaves after it.
    void headerBackClosesThePanelThenLeaves()
    {
        // Unlike the back requests tested above, one click is enough here: it closes the panel and
        // goes on to leave the page.
        ChatTestApp t;
        studentWithChat(t, 3);
        RoutedChat routed(t, QStringLiteral("/home"));
        routed.router->push(QStringLiteral("/courses/c1/chat"));
        QTRY_VERIFY(routed.screen() && routed.screen()->thread());
        CourseChatThread *thread = routed.screen()->thread();
        thread->composer()->toggleEmoji();
        thread->header()->backButton()->click();
        QVERIFY(!thread->composer()->emojiOpen());
        // Right after the click the panel is closed but the page is still the chat. Leaving
        // follows a little later, so it is waited for.
        QCOMPARE(routed.location(), QStringLiteral("/courses/c1/chat"));
        QTRY_COMPARE(routed.location(), QStringLiteral("/home"));
    }

    // The connection line under the title goes while messages are selected and comes back after.
    void headerSubtitleFollowsTheSelection()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        // Set before the page opens, so that its live stream is refused from the start. This is
        // what puts a line about the connection under the title.
        t.chat.sse.status = 503;
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_COMPARE(page.messageIds().size(), 3);
        ChatHeader *header = page.thread()->header();
        QTRY_VERIFY(!header->subtitle().isEmpty());
        // The wording is taken from the header and not written into the test, which compares
        // before and after and does not depend on the text itself.
        const QString connection = header->subtitle();
        page.thread()->toggleSelection(page.messageIds().first());
        QCOMPARE(header->subtitle(), QString());
        page.thread()->clearSelection();
        QCOMPARE(header->subtitle(), connection);
    }

    // Deleting one photo for everyone that fails says so in the page's words, like a message.
    void deletingOneAttachmentForEveryoneThatFails()
    {
        // Sets up an own message with two photos and lets the deletion of the second one fail at
        // the service.
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 1);
        QJsonObject photos{{QStringLiteral("id"), QStringLiteral("p1")},
                           {QStringLiteral("content"), QStringLiteral("Two photos")},
                           {QStringLiteral("senderUserId"), me},
                           {QStringLiteral("senderName"), QStringLiteral("Amara Okafor")},
                           {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("attachments"),
                            QJsonArray{QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("k1")},
                                                   {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                                   {QStringLiteral("kind"), QStringLiteral("image")},
                                                   {QStringLiteral("name"), QStringLiteral("a.png")}},
                                       QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("k2")},
                                                   {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                                   {QStringLiteral("kind"), QStringLiteral("image")},
                                                   {QStringLiteral("name"), QStringLiteral("b.png")}}}}};
        t.chat.addMessage(QStringLiteral("g1"), photos);
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_VERIFY(page.messageIds().contains(QStringLiteral("p1")));
        // Chooses "for everyone" if that is offered and cancels otherwise. If the offer were
        // missing, no request would be sent, no message would appear, and the wait below would
        // fail.
        page.thread()->setDeleteDialog([](QString, bool everyone) -> QCoro::Task<std::optional<ChatDeleteScope>> {
            co_return everyone ? std::optional<ChatDeleteScope>(ChatDeleteScope::everyone) : std::nullopt;
        });
        // The service's answer has a text of its own, "Storage is down.". The snack bar is
        // expected to show the page's wording and not this text.
        t.chat.server().script("PATCH", QStringLiteral("/api/groups/:group/messages/:message"),
                               FakeResponse::json(500, QJsonObject{{QStringLiteral("message"), QStringLiteral("Storage is down.")}}));
        page.thread()->chooseMessageAction(QStringLiteral("p1"), QStringLiteral("delete-photo"), 1);
        QTRY_VERIFY(SnackBarHost::of(*page.screen).current());
        QCOMPARE(SnackBarHost::of(*page.screen).current()->content().message,
                 QStringLiteral("Couldn\u2019t delete this message for everyone."));
    }

    void deletingAndLinksLetGoOfTheTypingFocus_data()
    {
        // Two rows open a dialog and one opens a link. The message and the photo use the same menu
        // call with a different action.
        QTest::addColumn<QString>("what");
        QTest::newRow("a message") << "message";
        QTest::newRow("a photo") << "photo";
        QTest::newRow("a link") << "link";
    }

    // Every delete dialog and a link's opening take the keyboard from the message field.
    void deletingAndLinksLetGoOfTheTypingFocus()
    {
        // The delete dialog is not replaced here, since the test is about what a real dialog does
        // to the focus.
        QFETCH(QString, what);
        FakePlatformServices platform;
        ChatTestApp t;
        const QString me = t.signInStudent();
        t.groupWith(QStringLiteral("g1"), me, 1);
        t.chat.addMessage(QStringLiteral("g1"),
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                                      {QStringLiteral("content"), QStringLiteral("A photo")},
                                      {QStringLiteral("senderUserId"), me},
                                      {QStringLiteral("senderName"), QStringLiteral("Amara Okafor")},
                                      {QStringLiteral("createdAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                                      {QStringLiteral("attachments"),
                                       QJsonArray{QJsonObject{{QStringLiteral("storageKey"), QStringLiteral("k1")},
                                                              {QStringLiteral("mimeType"), QStringLiteral("image/png")},
                                                              {QStringLiteral("kind"), QStringLiteral("image")},
                                                              {QStringLiteral("name"), QStringLiteral("a.png")}}}}});
        addCourse(t, QStringLiteral("c1"), QStringLiteral("g1"));
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        QTRY_VERIFY(page.messageIds().contains(QStringLiteral("p1")));
        QPlainTextEdit *field = page.thread()->composer()->field();
        field->setFocus();
        // Makes sure the field really had the focus before the action; otherwise the check at the
        // end would prove nothing.
        QCOMPARE(page.screen->focusWidget(), field);
        if (what == QLatin1String("link")) {
            page.thread()->openChatLink(QStringLiteral("https://a.example/notes"));
            QCOMPARE(platform.urlLauncher->opened.size(), 1);
        } else {
            page.thread()->chooseMessageAction(QStringLiteral("p1"), what == QLatin1String("photo") ? QStringLiteral("delete-photo")
                                                                                                  : QStringLiteral("delete"),
                                               0);
            // The dialog opens through the event loop, so the focus is examined after it has
            // appeared.
            QTRY_VERIFY(openDialogRoute());
        }
        QVERIFY(page.screen->focusWidget() != field);
        // Closes the dialog without a choice, so that no open question outlives the page. In the
        // link row no dialog is open and this is skipped.
        if (AppModalRoute *route = openDialogRoute()) {
            route->closeWith();
        }
    }

    // The search dialog opens with the focus in its field, and its Search button waits for the
    // search it runs.
    void searchDialogTypesAtOnceAndWaitsForItsSearch()
    {
        ChatTestApp t;
        studentWithChat(t, 3);
        ChatPage page(t);
        QTRY_VERIFY(page.thread());
        // The search stays unanswered until the test fulfils this promise. That holds the dialog
        // in its waiting state for as long as the checks need.
        SharedPromise<QList<MurvexMessage>> answer;
        QString asked;
        // The dialog's result is kept as a future and read at the end. The search function writes
        // to `asked` and waits for `answer`, both of which are declared before it and live until
        // the dialog has closed.
        auto shown = showChatSearchDialog(page.screen.get(), [&](QString query) -> QCoro::Task<QList<MurvexMessage>> {
            asked = query;
            const SharedFuture<QList<MurvexMessage>> pending = answer.future();
            co_return co_await pending;
        });
        AppModalRoute *route = nullptr;
        QTRY_VERIFY((route = openDialogRoute(QStringLiteral("Search messages"))));
        auto *panel = route->findChild<ChatSearchPanel *>();
        QVERIFY(panel);
        QTRY_COMPARE(route->focusWidget(), static_cast<QWidget *>(panel->field()));
        // The keys go to whatever has the focus in the dialog, not to the field by name. The text
        // arriving in the field therefore shows that the focus was there from the beginning.
        QTest::keyClicks(route->focusWidget(), QStringLiteral("message 1"));
        QCOMPARE(panel->field()->text(), QStringLiteral("message 1"));
        AppButton *search = buttonLabelled(route, QStringLiteral("Search"));
        QVERIFY(search && search->isEnabled());
        search->click();
        QCOMPARE(asked, QStringLiteral("message 1"));
        // The button is disabled while its search runs, so the same search cannot be started again
        // by a second click.
        QVERIFY(!search->isEnabled());
        // An empty result ends the wait: the button works again and the panel says that nothing
        // was found.
        answer.trySetValue(QList<MurvexMessage>());
        QTRY_VERIFY(search->isEnabled());
        QVERIFY(panel->showsNothingFound());
        route->closeWith();
        // Closed without picking a result, the dialog answers an empty optional, which tells the
        // caller not to jump anywhere.
        QCOMPARE(await(std::move(shown)), std::optional<QString>());
    }

    void chatsThatDoNotOpen_data()
    {
        QTest::addColumn<QJsonValue>("groupId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        // The first two rows are known from the course alone: it has no group, or it is archived
        // although its group exists. In the third the course names a group that the service does
        // not know, and the page then says "unavailable" instead of "hidden".
        QTest::newRow("no group") << QJsonValue(QJsonValue::Null) << QStringLiteral("PUBLISHED") << QStringLiteral("Chat is hidden");
        QTest::newRow("archived") << QJsonValue(QStringLiteral("g1")) << QStringLiteral("ARCHIVED") << QStringLiteral("Chat is hidden");
        QTest::newRow("unknown group") << QJsonValue(QStringLiteral("g-missing")) << QStringLiteral("PUBLISHED")
                                       << QStringLiteral("Chat is unavailable");
    }
    void chatsThatDoNotOpen()
    {
        QFETCH(QJsonValue, groupId);
        QFETCH(QString, status);
        QFETCH(QString, title);
        ChatTestApp t;
        // The group "g1" exists and the student is a member in all rows, so the archived course is
        // refused for its status and not for a missing group.
        t.groupWith(QStringLiteral("g1"), t.signInStudent(), 3);
        addCourse(t, QStringLiteral("c1"), groupId, status);
        ChatPage page(t);
        // Title of the first empty state that can be seen in the page, or an empty string when
        // there is none. Hidden views are passed over, since the page can contain views that are
        // not the current one.
        auto shownTitle = [&page] {
            for (EmptyStateView *view : page.screen->findChildren<EmptyStateView *>()) {
                if (view->isVisibleTo(page.screen.get())) {
                    return view->title();
                }
            }
            return QString();
        };
        QTRY_COMPARE(shownTitle(), title);
    }
};

// Creates the application object and runs the slots. The include after it brings in the
// meta-object code, which is needed here because the class with `Q_OBJECT` is defined in a source
// file and not in a header.
QTEST_MAIN(TestCourseChatScreen)
#include "tst_course_chat_screen.moc"
