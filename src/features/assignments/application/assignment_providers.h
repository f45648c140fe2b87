#pragma once

// The assignment pane's submissions and text draft — stand-ins until assignments land.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

#include <QString>

#include <tuple>

namespace vardek::assignments {

using CourseLessonKey = std::tuple<QString, QString>;

inline const state::ProviderFamily<CourseLessonKey, state::StandIn> assignmentSubmissionsProvider{
    [](state::Ref &, const CourseLessonKey &) { return state::StandIn{}; },
    {.autoDispose = true, .name = "assignmentSubmissionsProvider (assignments)"}};
// The assignment text being typed, per course and lesson (initially empty).
inline const state::StateProviderFamily<CourseLessonKey, QString> assignmentTextDraftProvider{
    [](state::Ref &, const CourseLessonKey &) { return QString(); }, {.name = "assignmentTextDraftProvider"}};

} // namespace vardek::assignments
