#pragma once

// The navigation icons shared by the side rail and the bottom bar.

#include <QString>

#include <array>

namespace vardek {

enum class RailIconKind {
    home,
    explore,
    book,
    dashboard,
    chart,
    play,
    bell,
    person,
    people,
    quiz,
    settings,
    devices,
    shapes,
    audit,
    more,
};

inline constexpr std::array<RailIconKind, 15> allRailIconKinds{
    RailIconKind::home,     RailIconKind::explore, RailIconKind::book,   RailIconKind::dashboard,
    RailIconKind::chart,    RailIconKind::play,    RailIconKind::bell,   RailIconKind::person,
    RailIconKind::people,   RailIconKind::quiz,    RailIconKind::settings, RailIconKind::devices,
    RailIconKind::shapes,   RailIconKind::audit,   RailIconKind::more,
};

// The member's name ("home", "explore" …), for logs, tests and the gallery.
QString railIconKindName(RailIconKind kind);

// Dashboard, book and chart are painted from simple shapes; the others are glyphs that move,
// scale or turn as a whole.
bool isPaintedRailIcon(RailIconKind kind);

} // namespace vardek
