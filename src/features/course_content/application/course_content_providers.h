#pragma once

// Course content (outline, progress, lessons, document headers) — stand-ins until the course
// player lands.

#include "core/state/providers.h"
#include "core/state/session_rank.h"
#include "core/state/stand_in.h"

#include <QString>

#include <tuple>

namespace vardek::course_content {

using CourseLessonKey = std::tuple<QString, QString>; // course id, lesson id

inline const state::ProviderFamily<QString, state::StandIn> courseOutlineProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "courseOutlineProvider", .sessionRank = state::session_rank::coursePlayer + 1}};
inline const state::ProviderFamily<QString, state::StandIn> courseProgressProvider{
    [](state::Ref &, const QString &) { return state::StandIn{}; }, {.name = "courseProgressProvider", .sessionRank = state::session_rank::coursePlayer + 2}};
inline const state::ProviderFamily<CourseLessonKey, state::StandIn> lessonDetailProvider{
    [](state::Ref &, const CourseLessonKey &) { return state::StandIn{}; }, {.name = "lessonDetailProvider", .sessionRank = state::session_rank::coursePlayer + 3}};
inline const state::Provider<state::StandIn> documentAuthHeadersProvider{
    [](state::Ref &) { return state::StandIn{}; }, {.autoDispose = true, .name = "documentAuthHeadersProvider", .sessionRank = state::session_rank::coursePlayer + 5}};

// Raises the embed cache's generation and empties the cache of embedded player pages and the
// table of their downloads in flight.
void clearHotlinkedEmbedDocumentCache();
// The embed cache's generation (raised by every clear).
int hotlinkedEmbedCacheGeneration();

} // namespace vardek::course_content
