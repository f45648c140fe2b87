#pragma once

// The chat's app-wide media services: the platform audio recorder (the voice library, opened on
// first use; tests override it with a fake), the one voice recorder service of the app and the
// factory of the players of chat media.

#include "core/async/clock_provider.h"
#include "core/state/providers.h"
#include "core/system/audio_recorder.h"
#include "core/system/audio_recorder_library.h"
#include "features/murvex/application/voice_recorder_service.h"
#include "platform/mpv_media_player.h"

#include <memory>

namespace vardek::murvex {

inline const state::Provider<AudioRecorderFactory> audioRecorderFactoryProvider{
    [](state::Ref &) { return audioRecorderFactoryFromLibrary(); }, {.name = "audioRecorderFactoryProvider"}};

// The players of the chat's voice notes, audio and videos (libmpv; tests give fakes).
inline const state::Provider<MediaPlayerFactory> chatMediaPlayersProvider{[](state::Ref &) { return mpvPlayerFactory(); },
                                                                          {.name = "chatMediaPlayersProvider"}};

inline const state::Provider<std::shared_ptr<VoiceRecorderService>> voiceRecorderServiceProvider{
    [](state::Ref &ref) {
        return std::make_shared<VoiceRecorderService>(ref.watch(audioRecorderFactoryProvider), *ref.watch(clockProvider),
                                                      privateVoiceFolder());
    },
    {.name = "voiceRecorderServiceProvider"}};

} // namespace vardek::murvex
