#pragma once

// Quiz attempts of the signed-in user — stand-ins until quizzes land.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

#include <QString>

#include <optional>
#include <tuple>

namespace vardek::quizzes {

using CourseLessonKey = std::tuple<QString, QString>;
using AttemptKey = std::tuple<QString, QString, std::optional<QString>>; // course, lesson, reviewed attempt

inline const state::ProviderFamily<CourseLessonKey, state::StandIn> quizAttemptHistoryProvider{
    [](state::Ref &, const CourseLessonKey &) { return state::StandIn{}; },
    {.autoDispose = true, .name = "quizAttemptHistoryProvider"}};
inline const state::ProviderFamily<AttemptKey, state::StandIn> quizAttemptControllerProvider{
    [](state::Ref &, const AttemptKey &) { return state::StandIn{}; },
    {.autoDispose = true, .name = "quizAttemptControllerProvider"}};

} // namespace vardek::quizzes
