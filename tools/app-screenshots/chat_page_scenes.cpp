// The course chat page's pictures, against the demo service: the demo student's chat with its
// media, a reply, reactions, the day chip and the unread divider; the mention menu while "@B" is
// typed; the emoji popover; the message search with its results; the delete dialog of a fresh own
// message; and, signed in as the administrator, a Tutor draft awaiting approval.

#include "chat_page_scenes.h"

#include "scene_capture.h"
#include "scene_session.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/data/chat_local_store.h"
#include "features/murvex/presentation/chat/chat_search_dialog.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "support/await.h"
#include "support/fake_chat_service.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>

using namespace std::chrono_literals;

namespace vardek::screenshots {

namespace {

// These ids serve as message senders, and the staff one also appears in the reactions.
const QString kStaff = QStringLiteral("murvex-staff");
const QString kClassmate = QStringLiteral("murvex-classmate");

// Answers null when the sign-in fails, so callers must check before using the container.
std::unique_ptr<state::Container> signedIn(test::FakeProviderService &service, const QString &email, const QString &password,
                                           const QString &appData)
{
    // Each scene's keychain is a new computer to the service; the earlier scenes took their places.
    if (test::FakeUser *user = service.userByEmail(email)) {
        // Raises the limit to at least 50 and leaves a higher one alone.
        user->maxDevices = std::max(user->maxDevices, 50);
    }
    auto container = sceneContainer(service, appData);
    // Has to be set before anything reads the provider.
    container->overrideWithValue(murvex::murvexBaseUrlProvider, service.origin());
    if (!signInForScene(*container, email, password)) {
        return nullptr;
    }
    return container;
}

// The demo group that holds the chat's media (photos, voice notes, files).
QString mediaGroup(test::FakeChatService &chat)
{
    // The order is a preference: course 2 wins when both groups hold media. A group counts as soon
    // as one message has attachments, and an empty string means that neither does.
    for (const QString &id : {QStringLiteral("group-course-002"), QStringLiteral("group-course-001")}) {
        if (const test::FakeChatService::Group *group = chat.group(id)) {
            for (const QJsonObject &m : group->messages) {
                if (!m[u"attachments"].toArray().isEmpty()) {
                    return id;
                }
            }
        }
    }
    return QString();
}

// Takes the first message whose text matches exactly and answers an empty object when there is
// none. The group itself must exist; the caller's id comes from mediaGroup, which has already
// found it. The result is a copy, so messages added later do not touch it.
QJsonObject findMessage(test::FakeChatService &chat, const QString &groupId, const QString &content)
{
    for (const QJsonObject &m : chat.group(groupId)->messages) {
        if (m[u"content"].toString() == content) {
            return m;
        }
    }
    return {};
}

// Works on its own copy of the message and answers it with the quote added. The target must be a
// message the chat has already stored, because its id goes into the quote. The snippet stops at
// 140 characters.
QJsonObject replyTo(QJsonObject message, const QJsonObject &target)
{
    message.insert(QStringLiteral("replyTo"),
                   QJsonObject{{QStringLiteral("id"), target[u"id"]},
                               {QStringLiteral("senderName"), target[u"senderName"]},
                               {QStringLiteral("senderExternalSubject"), target[u"senderUserId"]},
                               {QStringLiteral("snippet"), target[u"content"].toString().left(140)}});
    return message;
}

// Builds a message without an id. To reply or react to it, use the object that addMessage answers,
// not this one.
QJsonObject said(const QString &sender, const QString &name, const QString &content, const QDateTime &at)
{
    return QJsonObject{{QStringLiteral("content"), content},
                       {QStringLiteral("senderUserId"), sender},
                       {QStringLiteral("senderName"), name},
                       {QStringLiteral("createdAt"), at.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("role"), sender == QLatin1String("bot-tutor") ? QStringLiteral("assistant")
                                                                                      : QStringLiteral("user")}};
}

// One row stands for one emoji on one message. The ids and names are parallel lists, so both need
// the same people in the same order.
QJsonObject reaction(const QJsonObject &message, const QString &emoji, const QStringList &ids, const QStringList &names)
{
    return QJsonObject{{QStringLiteral("messageId"), message[u"id"]},
                       {QStringLiteral("emoji"), emoji},
                       {QStringLiteral("userIds"), QJsonArray::fromStringList(ids)},
                       {QStringLiteral("names"), QJsonArray::fromStringList(names)}};
}

// Waits up to 15 s for the thread and for a loaded chat with at least one message, so that no
// picture shows an empty list. On a timeout it answers null even if the thread widget exists.
murvex::CourseChatThread *openedThread(murvex::CourseChatScreen &screen, state::Container &container, const QString &groupId)
{
    murvex::CourseChatThread *thread = nullptr;
    const bool ready = waitForScene(
        [&] {
            thread = screen.thread();
            const auto value = container.read(murvex::courseChatControllerProvider(groupId));
            return thread && value.valueOrNull() && !value.valueOrNull()->messages.isEmpty();
        },
        15s);
    return ready ? thread : nullptr;
}

// Handed to saveScene as the pause it makes for a picture, giving layout, images and animations
// time to come to rest.
void settle()
{
    test::processEventsFor(1500ms);
}

// Dialogs are top-level widgets here, not children of the screen, so they are searched for across
// the application. A route that is already closing is passed over, so a scene does not pick up the
// dialog of the one before it.
AppModalRoute *openRoute()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(widget);
        if (route && route->isVisible() && !route->isClosing()) {
            return route;
        }
    }
    return nullptr;
}

} // namespace

// Answers the number of failed pictures, or 1 when the chat, the sign-in or the screen is not
// available. The scenes share one screen and run in a fixed order, so each has to put back what it
// changed before the next begins.
int shootChatPageScenes(test::FakeProviderService &service, test::FakeChatService &chat, const QString &studentData,
                        const QString &only, const QDir &out)
{
    const QString groupId = mediaGroup(chat);
    if (groupId.isEmpty()) {
        sceneErrors() << "app-screenshots: no demo chat holds media\n";
        return 1;
    }
    // The course id is the group id without its prefix: "group-course-002" gives "course-002".
    const QString courseId = groupId.mid(QStringLiteral("group-").size());
    // May be null, in which case the messages are added without reactions.
    auto *provider = service.module<test::ChatProviderModule>();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int failures = 0;

    // Recent talk after the media: a classmate's photo with reactions, and a staff reply to it.
    const QJsonObject photo = findMessage(chat, groupId, QStringLiteral("Field trip photos from Saturday"));
    // Used further down as the last message read. If it is not found, no read position is saved.
    const QJsonObject files = findMessage(chat, groupId, QStringLiteral("Reading for this week"));
    // Without the photo message there are no attachments to reuse, so the extra talk is left out
    // and the scenes run on the chat as it is.
    if (!photo.isEmpty()) {
        // Sent 40 minutes ago and the reply 30 minutes ago, which puts them in the right order.
        QJsonObject boat = said(kClassmate, QStringLiteral("Bo Lind"), QStringLiteral("The view from the boat \U0001F305"),
                                now.addSecs(-2400));
        boat.insert(QStringLiteral("attachments"), photo[u"attachments"]);
        // Replaced by the stored message, whose id the reply and the reactions below refer to.
        boat = chat.addMessage(groupId, boat);
        chat.addMessage(groupId, replyTo(said(kStaff, QStringLiteral("Dr Maren Vale"),
                                              QStringLiteral("Lovely light on the lake. Bring it to Thursday's session!"),
                                              now.addSecs(-1800)),
                                         boat));
        if (provider) {
            // value() answers a copy, or an empty list for a group without reactions. The rows are
            // added to that copy and written back, which keeps the reactions already there.
            QJsonArray rows = provider->reactions.value(groupId);
            rows.append(reaction(boat, QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F"), {kStaff, QStringLiteral("murvex-user-student-1")},
                                 {QStringLiteral("Dr Maren Vale"), QStringLiteral("Amara Okafor")}));
            rows.append(reaction(boat, QString::fromUtf8("\xF0\x9F\x98\xAE"), {kStaff}, {QStringLiteral("Dr Maren Vale")}));
            provider->reactions.insert(groupId, rows);
        }
    }

    bool student = false;
    // The sign-in and the screen are costly, so they are skipped unless at least one of these
    // pictures is wanted. A new student scene must be added to this list as well as below, or
    // asking for it alone would do nothing.
    for (const char *name : {"chat-student", "chat-mention-menu", "chat-emoji-popover", "chat-search", "chat-delete-dialog"}) {
        student = student || pictureWanted(only, QLatin1String(name));
    }
    if (student) {
        auto container = signedIn(service, QStringLiteral("student@halvora.example"), QStringLiteral("Student#2026"), studentData);
        if (!container) {
            return 1;
        }
        // The last visit ended at the reading list: the divider stands before what came after it.
        const QString viewer = test::FakeChatService::chatUserIdFor(QStringLiteral("user-student-1"));
        // Written before the screen is built, so that the position is in place when the chat
        // opens. The store is keyed by the chat's own id for the user, hence the conversion above.
        if (!files.isEmpty()) {
            container->read(murvex::chatLocalStoreProvider)->saveLastRead(viewer, groupId, files[u"id"].toString());
        }
        // Declared after the container and therefore destroyed before it, also on the early return
        // below.
        murvex::CourseChatScreen screen(*container, courseId);
        screen.resize(kSceneSizes.first());
        screen.show();
        murvex::CourseChatThread *thread = openedThread(screen, *container, groupId);
        if (!thread) {
            sceneErrors() << "app-screenshots: the student's course chat did not open\n";
            return 1;
        }
        murvex::CourseChatComposer *composer = thread->composer();
        if (pictureWanted(only, QStringLiteral("chat-student"))) {
            failures += saveScene(screen, out, QStringLiteral("chat-student"), settle) ? 0 : 1;
        }

        if (pictureWanted(only, QStringLiteral("chat-mention-menu"))) {
            composer->field()->setFocus();
            composer->field()->insertPlainText(QStringLiteral("Thanks @B"));
            // The menu must have entries and be visible, as suggestions may arrive after the
            // typing. The result is not checked: after 10 s the picture is taken anyway.
            waitForScene([&] { return composer->mentionMenu()->count() > 0 && composer->mentionMenu()->isVisible(); }, 10s);
            failures += saveScene(screen, out, QStringLiteral("chat-mention-menu"), settle) ? 0 : 1;
            // Leaves the field empty for the scenes that follow.
            composer->field()->clear();
        }

        if (pictureWanted(only, QStringLiteral("chat-emoji-popover"))) {
            composer->toggleEmoji();
            failures += saveScene(screen, out, QStringLiteral("chat-emoji-popover"), settle) ? 0 : 1;
            // Undoes the toggle, so the popover is not in the later pictures.
            composer->collapseEmoji();
        }

        if (pictureWanted(only, QStringLiteral("chat-search"))) {
            (void)thread->openSearch();
            murvex::ChatSearchPanel *panel = nullptr;
            // The dialog opens through the event loop, so its panel is looked up again in each
            // round until it exists. After a timeout the pointer is still null, which counts as a
            // failure below.
            waitForScene(
                [&] {
                    AppModalRoute *route = openRoute();
                    panel = route ? route->findChild<murvex::ChatSearchPanel *>() : nullptr;
                    return panel != nullptr;
                },
                5s);
            if (panel) {
                panel->field()->setText(QStringLiteral("quiz"));
                (void)panel->runSearch();
                // Both parts matter: a finished search may have no rows, and rows may be there
                // while a search is still running. A query without hits uses up the 10 s and is
                // then saved as it stands.
                waitForScene([&] { return !panel->isSearching() && panel->results()->count() > 0; }, 10s);
                failures += saveScene(screen, out, QStringLiteral("chat-search"), settle) ? 0 : 1;
            } else {
                sceneErrors() << "app-screenshots: the search dialog did not open\n";
                ++failures;
            }
            // Looked up again instead of kept from the wait above, and closed even when no panel
            // was found in it.
            if (AppModalRoute *route = openRoute()) {
                route->closeWith();
            }
            // Gives the closing dialog time to disappear before the next scene.
            test::processEventsFor(400ms);
        }

        if (pictureWanted(only, QStringLiteral("chat-delete-dialog"))) {
            auto &controller = state::notifierOf(*container, murvex::courseChatControllerProvider(groupId));
            const QString text = QStringLiteral("See you all at the lab on Thursday!");
            test::await(controller.send({}, text, std::nullopt));
            QString own;
            waitForScene(
                [&] {
                    // Kept in a variable because the state pointer below is taken from it and has
                    // to stay valid while the messages are checked.
                    const auto value = container->read(murvex::courseChatControllerProvider(groupId));
                    const murvex::CourseChatState *state = value.valueOrNull();
                    // A sent message may first appear as a local copy. The id is taken once the
                    // last message has the sent text and is no longer local, since the dialog is
                    // meant for a message the service knows.
                    if (state && !state->messages.isEmpty() && state->messages.last().content == text
                        && !state->messages.last().isLocal()) {
                        own = state->messages.last().id;
                    }
                    return !own.isEmpty();
                },
                10s);
            (void)thread->confirmDelete(own);
            waitForScene([] { return openRoute() != nullptr; }, 5s);
            failures += saveScene(screen, out, QStringLiteral("chat-delete-dialog"), settle) ? 0 : 1;
            // Closes the dialog without an answer, as the picture needs just its open state.
            if (AppModalRoute *route = openRoute()) {
                route->closeWith();
            }
            test::processEventsFor(400ms);
        }
    }

    // The screen and the container are gone by now; events they left in the queue are handled
    // before the caller goes on.
    test::processEventsFor(100ms);
    return failures;
}

} // namespace vardek::screenshots
