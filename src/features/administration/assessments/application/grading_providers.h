#pragma once

// Question bank and grading — stand-ins until the administration of assessments lands.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

#include <QString>

#include <tuple>

namespace vardek::grading {

using PendingKey = std::tuple<QString, bool>; // id, pending only

inline const state::ProviderFamily<PendingKey, state::StandIn> assignmentSubmissionsProvider{
    [](state::Ref &, const PendingKey &) { return state::StandIn{}; },
    {.name = "assignmentSubmissionsProvider (grading)"}};
inline const state::ProviderFamily<QString, state::StandIn> assignmentIdForLessonProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "assignmentIdForLessonProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> quizIdForGradingProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "quizIdForGradingProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> quizQuestionsProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "quizQuestionsProvider"}};
inline const state::Provider<state::StandIn> questionBankListControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "questionBankListControllerProvider"}};
inline const state::ProviderFamily<PendingKey, state::StandIn> quizAttemptsProvider{
    [](state::Ref &, const PendingKey &) { return state::StandIn{}; }, {.name = "quizAttemptsProvider"}};

} // namespace vardek::grading
