#pragma once

// Gives a chat transcript its media views: a media library over the chat service (the shared
// caches, libmpv players, the desktop's launcher and wake lock, the run's private folder), and
// the actions of a press on an attachment (open the photo or video viewer, play, seek or speed up
// a voice note, download and open a file).

#include "features/murvex/presentation/chat/media/chat_media_library.h"

class QWidget;

namespace vardek::state {
class Container;
}

namespace vardek::murvex {

class ChatTranscriptList;

// The library belongs to the transcript.
ChatMediaLibrary *attachChatMedia(ChatTranscriptList *transcript, state::Container &container);
// The same with given services (tests, screenshots, benchmarks).
ChatMediaLibrary *attachChatMedia(ChatTranscriptList *transcript, ChatMediaLibrary::Services services);

} // namespace vardek::murvex
