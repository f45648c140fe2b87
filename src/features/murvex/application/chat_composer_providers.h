#pragma once

// The composer's app-wide services: the platform audio recorder (the voice library, opened on
// first use; tests override it with a fake) and the one voice recorder service of the app.

#include "core/async/clock_provider.h"
#include "core/state/providers.h"
#include "core/system/audio_recorder.h"
#include "core/system/audio_recorder_library.h"
#include "features/murvex/application/voice_recorder_service.h"

#include <memory>

namespace vardek::murvex {

inline const state::Provider<AudioRecorderFactory> audioRecorderFactoryProvider{
    [](state::Ref &) { return audioRecorderFactoryFromLibrary(); }, {.name = "audioRecorderFactoryProvider"}};

inline const state::Provider<std::shared_ptr<VoiceRecorderService>> voiceRecorderServiceProvider{
    [](state::Ref &ref) {
        return std::make_shared<VoiceRecorderService>(ref.watch(audioRecorderFactoryProvider), *ref.watch(clockProvider),
                                                      privateVoiceFolder());
    },
    {.name = "voiceRecorderServiceProvider"}};

} // namespace vardek::murvex
