// The chat page as the demo administrator sees it, signed in through the demo service: the Tutor's
// draft card as staff see it, and an archived course whose chat is hidden.

#include "chat_screen_scenes.h"

#include "scene_capture.h"
#include "scene_session.h"

#include "core/device/device_providers.h"
#include "core/network/network_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_controller.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/presentation/chat/chat_draft_card.h"
#include "features/murvex/presentation/chat/chat_emoji_panel.h"
#include "features/murvex/presentation/chat/chat_search_dialog.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/course_chat_composer.h"
#include "features/murvex/presentation/chat/course_chat_screen.h"
#include "support/await.h"
#include "support/catalog_module.h"
#include "support/fake_device_info_source.h"
#include "support/memory_keychain.h"
#include "core/widgets/feedback/state_views.h"

#include <QTest>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>

using namespace std::chrono_literals;

namespace vardek::screenshots {

namespace {

// The page is opened by course id, while openChat() watches the controller by group id. The two
// ids must name the same demo course, or the wait would look at a conversation the page does not
// show.
const QString kCourse = QStringLiteral("course-002");
const QString kGroup = QStringLiteral("group-course-002");

// Builds a container over the demo service and signs the account in. The chat's base address is
// set before signing in, so whatever reads it afterwards gets the demo service's origin. A failed
// sign-in gives null, which the caller must check before it builds a page.
std::unique_ptr<state::Container> signedIn(test::FakeProviderService &service, const QString &appData, const QString &email,
                                           const QString &password)
{
    auto container = sceneContainer(service, appData);
    container->overrideWithValue(murvex::murvexBaseUrlProvider, service.origin());
    if (!signInForScene(*container, email, password)) {
        return nullptr;
    }
    return container;
}

// The chat's page with its conversation loaded.
bool openChat(murvex::CourseChatScreen &screen, state::Container &container)
{
    // The first scene size is set before show(), so the page is laid out once at a real picture
    // size while it loads.
    screen.resize(kSceneSizes.first());
    screen.show();
    return waitForScene(
        [&] {
            // Three things must hold: the page has built its thread, the controller has a value,
            // and that value has at least one message. A conversation that loads empty therefore
            // counts as not opened once the 20 s are over.
            const auto value = container.read(murvex::courseChatControllerProvider(kGroup));
            return screen.thread() && value.valueOrNull() && !value.valueOrNull()->messages.isEmpty();
        },
        20s);
}

void settle()
{
    // A fixed time rather than a condition: the event loop keeps running, so pending layout,
    // scrolling and image loads get their turn before the picture.
    test::processEventsFor(1500ms);
}

} // namespace

int shootChatScreenScenes(test::FakeProviderService &service, const test::FakeUser &admin, const QString &adminData,
                          const QString &only, const QDir &out)
{
    if (!pictureWanted(only, QStringLiteral("chat-"))) {
        return 0;
    }
    int failures = 0;
    // Both pictures share one signed-in container, so the account signs in once. A failed sign-in
    // counts as one failure, even when both were wanted.
    if (pictureWanted(only, QStringLiteral("chat-admin")) || pictureWanted(only, QStringLiteral("chat-hidden"))) {
        auto container = signedIn(service, adminData, admin.email, admin.password);
        if (!container) {
            return failures + 1;
        }
        if (pictureWanted(only, QStringLiteral("chat-admin"))) {
            // The page lives in this inner block, so it is destroyed before the container it was
            // built on.
            murvex::CourseChatScreen screen(*container, kCourse);
            if (!openChat(screen, *container)) {
                sceneErrors() << "app-screenshots: the administrator's course chat did not open\n";
                return failures + 1;
            }
            murvex::ChatTranscriptList *transcript = screen.thread()->transcript();
            murvex::ChatDraftCard *card = nullptr;
            waitForScene(
                [&] {
                    // The entries are read afresh on each try, because the draft may arrive after
                    // the first messages. The loop does not stop at a match: with two drafts, the
                    // card of the later one is kept. The card stays null as long as the transcript
                    // has none for that entry.
                    for (const murvex::ChatEntry &entry : transcript->transcriptModel()->entries()) {
                        if (entry.kind == murvex::ChatEntry::Kind::draft) {
                            card = transcript->draftCard(entry.message.id);
                        }
                    }
                    return card != nullptr;
                },
                10s);
            if (!card) {
                sceneErrors() << "app-screenshots: the Tutor's draft did not show\n";
                ++failures;
            } else {
                failures += saveScene(screen, out, QStringLiteral("chat-admin-draft"), [&] {
                    settle();
                    // The row is looked up by message id when the lambda runs, as rows can shift
                    // while the page settles. The second settle() lets the scroll finish before
                    // the picture.
                    const int row = transcript->transcriptModel()->rowOfMessage(card->message().id);
                    transcript->scrollToRow(row, 0.5);
                    settle();
                }) ? 0 : 1;
            }
        }
        if (pictureWanted(only, QStringLiteral("chat-hidden"))) {
            QString archived;
            // Takes the first archived course that has a chat group. An archived course without a
            // group is passed over, since it has no chat that could be hidden.
            for (const QJsonValue &course : service.module<test::CatalogModule>()->courses()) {
                if (course[u"status"].toString() == QLatin1String("ARCHIVED") && !course[u"murvexGroupId"].toString().isEmpty()) {
                    archived = course[u"id"].toString();
                    break;
                }
            }
            murvex::CourseChatScreen screen(*container, archived);
            screen.resize(kSceneSizes.first());
            screen.show();
            waitForScene([&] { return screen.findChild<EmptyStateView *>() != nullptr; }, 10s);
            failures += saveScene(screen, out, QStringLiteral("chat-hidden"), settle) ? 0 : 1;
        }
    }
    return failures;
}

} // namespace vardek::screenshots
