/*
 * Builds a chat transcript's media library and routes signals between the two. The first overload
 * collects the services from the container and the platform registry and passes them to the
 * second, which creates the library, puts it in the transcript's paint context and makes the
 * connections. From then on the library's signals reach the transcript as a media change, a
 * repaint or a snack bar, while presses come back as a message id and an attachment index. The
 * handlers look those up in the transcript model afresh on every signal, because rows can shift or
 * vanish between two presses.
 */
#include "features/murvex/presentation/chat/media/chat_media_wiring.h"

#include "core/async/clock_provider.h"
#include "core/errors/snack_bar.h"
#include "core/system/platform_services.h"
#include "features/murvex/application/chat_composer_providers.h"
#include "features/murvex/application/chat_file_opener.h"
#include "features/murvex/application/chat_voice_playback.h"
#include "features/murvex/application/course_chat_providers.h"
#include "features/murvex/domain/chat_media_rules.h"
#include "features/murvex/presentation/chat/chat_transcript_view.h"
#include "features/murvex/presentation/chat/media/chat_attachment_views.h"
#include "features/murvex/presentation/chat/media/chat_media_viewers.h"
#include "platform/display_wake_lock.h"
#include "platform/media_engine.h"
#include "platform/mpv_media_player.h"
#include "platform/url_launcher.h"

namespace vardek::murvex {

// Reads the providers once, at this call, so a provider that changes later does not reach a
// library already made.
ChatMediaLibrary *attachChatMedia(ChatTranscriptList *transcript, state::Container &container)
{
    ChatMediaLibrary::Services services;
    const std::shared_ptr<MurvexRepository> repository = container.read(murvexRepositoryProvider);
    const std::shared_ptr<MurvexClient> client = container.read(murvexClientProvider);
    // These lambdas own a share of the repository and the client, so both stay alive for as long
    // as the services do.
    services.fetch = [repository](QString key) { return repository->fetchStorage(std::move(key)); };
    services.fetchRange = [client](QString key, qint64 first, qint64 last) {
        return client->getStorageRange(std::move(key), first, last);
    };
    services.clock = container.read(clockProvider);
    services.players = container.read(chatMediaPlayersProvider);
    // A platform role may be absent, and then its field keeps its default. The press handlers
    // below test the launcher and the warm-up function before using them.
    if (hasPlatformServices()) {
        const PlatformServices &platform = platformServices();
        if (platform.contains(ServiceRole::urlLauncher)) {
            services.launcher = platform.get<ServiceRole::urlLauncher>();
        }
        if (platform.contains(ServiceRole::displayWakeLock)) {
            services.wakeLock = platform.get<ServiceRole::displayWakeLock>();
        }
        if (platform.contains(ServiceRole::mediaEngine)) {
            // The engine is looked up now and kept in the closure, but warmUp() runs only when
            // something playable is pressed.
            services.warmUpPlayers = [engine = platform.get<ServiceRole::mediaEngine>()] { engine->warmUp(); };
        }
    }
    services.folder = chatRunFolder();
    return attachChatMedia(transcript, std::move(services));
}

// Call it once per transcript: a second call would replace the library in the paint context but
// leave the first one connected, so one press would be handled twice. The returned pointer does
// not own the library, which goes with its parent.
ChatMediaLibrary *attachChatMedia(ChatTranscriptList *transcript, ChatMediaLibrary::Services services)
{
    auto *library = new ChatMediaLibrary(std::move(services), transcript);
    transcript->paintContext().media = library;
    QObject::connect(library, &ChatMediaLibrary::resized, transcript, &ChatTranscriptList::mediaChanged);
    // The scroll area paints on its viewport, so that is the widget to update. qOverload<> picks
    // the update() without arguments.
    QObject::connect(library, &ChatMediaLibrary::updated, transcript->viewport(), qOverload<>(&QWidget::update));
    QObject::connect(library, &ChatMediaLibrary::fileFailed, transcript, [transcript](const QString &message) {
        SnackBarContent content;
        content.message = message;
        SnackBarHost::of(*transcript).show(content);
    });
    // A press on something that plays opens the media engine while the press lasts.
    QObject::connect(transcript, &ChatTranscriptList::playableMediaPressed, library, [library] {
        if (library->services().warmUpPlayers) {
            library->services().warmUpPlayers();
        }
    });
    QObject::connect(transcript, &ChatTranscriptList::attachmentActivated, library,
                     [transcript, library](const QString &messageId, int index, int part, double fraction) {
                         // A press on a message that has since left the list gives a negative row
                         // and does nothing.
                         const int row = transcript->transcriptModel()->rowOfMessage(messageId);
                         if (row < 0) {
                             return;
                         }
                         const MurvexMessage &message = transcript->transcriptModel()->entryAt(row).message;
                         if (index < 0 || index >= message.attachments.size()) {
                             return;
                         }
                         // A copy, so the calls below can work with the attachment even if the
                         // model changes meanwhile.
                         const MurvexAttachment attachment = message.attachments.at(index);
                         switch (chatAttachmentView(attachment)) {
                         case ChatAttachmentView::photo: {
                             const ChatMediaLibrary::Photo photo = library->photo(attachment.storageKey);
                             const SharedFuture<QByteArray> bytes = library->cachedChatBytes(attachment.storageKey);
                             // The viewer opens only once the picture is ready and its bytes have
                             // arrived without error; before that, or after a failure, the press
                             // does nothing. isReady() comes first because the result is read at
                             // once, without waiting.
                             if (photo.status == ChatMediaLibrary::PhotoStatus::ready && bytes.isReady() && !bytes.hasError()) {
                                 openChatPhotoViewer(transcript, bytes.value(), photo.pixels);
                             }
                             break;
                         }
                         case ChatAttachmentView::video:
                             // The viewer shows the tile's length until the player knows its own.
                             openChatVideoViewer(transcript, library, attachment,
                                                 chatVideoDurationLabel(attachment, message.content));
                             break;
                         case ChatAttachmentView::audio: {
                             ChatVoicePlayback *note = library->voice(attachment, true);
                             switch (ChatAttachments::Part(part)) {
                             case ChatAttachments::Part::waveform:
                                 // A tap on the waveform is a whole scrub in one go: the same seek
                                 // and end that a drag spreads over its two signals below.
                                 note->seek(fraction);
                                 note->endScrub();
                                 break;
                             case ChatAttachments::Part::speed:
                                 // The speed part acts only while the note plays; on a paused note
                                 // the press is ignored.
                                 if (note->playing()) {
                                     note->cycleRate();
                                 }
                                 break;
                             default:
                                 // A press on any other part of the note lands here.
                                 note->toggle();
                                 break;
                             }
                             break;
                         }
                         case ChatAttachmentView::file:
                             // Without a launcher the press stops here, before the library is
                             // asked for the file.
                             if (library->services().launcher) {
                                 library->file(attachment, true)->open();
                             }
                             break;
                         }
                     });
    // A drag along a voice note's waveform scrubs it: each move seeks, the end finishes the scrub.
    const auto noteOf = [transcript, library](const QString &messageId, int index) -> ChatVoicePlayback * {
        // Runs again for every move of a drag, so the scrub simply stops having an effect if the
        // message disappears halfway.
        const int row = transcript->transcriptModel()->rowOfMessage(messageId);
        if (row < 0) {
            return nullptr;
        }
        const MurvexMessage &message = transcript->transcriptModel()->entryAt(row).message;
        // The range test must stay in front: it keeps at(index) from being reached with a bad
        // index.
        if (index < 0 || index >= message.attachments.size()
            || chatAttachmentView(message.attachments.at(index)) != ChatAttachmentView::audio) {
            return nullptr;
        }
        return library->voice(message.attachments.at(index), true);
    };
    // noteOf is copied into both scrub handlers, since the local itself is gone when this function
    // returns.
    QObject::connect(transcript, &ChatTranscriptList::waveformScrubbed, library,
                     [noteOf](const QString &messageId, int index, double fraction) {
                         if (ChatVoicePlayback *note = noteOf(messageId, index)) {
                             note->seek(fraction);
                         }
                     });
    QObject::connect(transcript, &ChatTranscriptList::waveformScrubEnded, library, [noteOf](const QString &messageId, int index) {
        if (ChatVoicePlayback *note = noteOf(messageId, index)) {
            note->endScrub();
        }
    });
    return library;
}

} // namespace vardek::murvex
