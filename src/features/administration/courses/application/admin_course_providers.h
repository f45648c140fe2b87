#pragma once

// Course authoring — stand-ins until it lands, and the administrators' edit mode.

#include "core/state/providers.h"
#include "core/state/stand_in.h"

#include <QString>

#include <optional>
#include <tuple>

namespace vardek::admin_courses {

using TemplateKey = std::tuple<std::optional<QString>, QString>; // course id or none, template kind

inline const state::Provider<state::StandIn> adminCourseListControllerProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "adminCourseListControllerProvider"}};
inline const state::Provider<state::StandIn> courseCategoryOptionsProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "courseCategoryOptionsProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> adminCourseByIdProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "adminCourseByIdProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> courseSectionsProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "courseSectionsProvider"}};
inline const state::ProviderFamily<QString, state::StandIn> sectionLessonsProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "sectionLessonsProvider"}};
inline const state::Provider<state::StandIn> courseEmailCourseOptionsProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.name = "courseEmailCourseOptionsProvider"}};
inline const state::ProviderFamily<TemplateKey, state::StandIn> courseEmailTemplateProvider{
    [](state::Ref &, const TemplateKey &) { return state::StandIn{}; }, {.name = "courseEmailTemplateProvider"}};

// Whether an administrator has switched the student course screens into edit mode (off at start).
inline const state::StateProvider<bool> adminContentEditModeProvider{
    [](state::Ref &) { return false; }, {.name = "adminContentEditModeProvider"}};

} // namespace vardek::admin_courses
