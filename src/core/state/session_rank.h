#pragma once

// The order of the session reset (core/state/session_scope.h), by group. A session-scoped
// provider's rank is its group plus its place in the group ({.sessionRank =
// session_rank::studentHome + 1}); the reset runs in ascending rank. docs/architecture.md ("The
// session reset") lists the whole order.

namespace vardek::state::session_rank {

inline constexpr int studentHome = 100;
inline constexpr int coursePlayer = 200;
inline constexpr int quizzesAndAssignments = 300;
inline constexpr int gradingAndPeople = 400;
inline constexpr int catalogAndSearch = 500;
inline constexpr int administration = 600;
inline constexpr int shells = 700;
inline constexpr int courseChat = 800;

} // namespace vardek::state::session_rank
