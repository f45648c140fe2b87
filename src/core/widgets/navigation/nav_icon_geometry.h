#pragma once

// The poses of the navigation icons along their animation. Progress runs from 0 (the rest pose)
// to 1 and is clamped to that range; the icon's owner runs the animation.
//
// Glyph icons move as a whole: a scale and a turn about the centre of their square, and a lift.
// Painted icons (dashboard, chart, book) are laid out on a 24 × 24 grid whose parts move one
// after another; their shapes below are in grid units.

#include "core/widgets/navigation/nav_icon_kind.h"

#include <QLineF>
#include <QRectF>
#include <QTransform>

namespace vardek {

inline constexpr double railIconGrid = 24.0;

double clampRailIconProgress(double progress);

// sin(π · c) with c = (progress − start) / (end − start) clamped to 0..1: 0 up to start, 1 halfway,
// 0 again from end on.
double railIconBump(double progress, double start, double end);

struct RailGlyphPose {
    double scale = 1.0;
    double turn = 0.0; // radians, clockwise
    double lift = 0.0; // logical pixels upwards
    bool operator==(const RailGlyphPose &) const = default;
};

// The pose of a glyph icon of `size` pixels; painted icons always have the rest pose here.
RailGlyphPose railGlyphPose(RailIconKind kind, double progress, double size);

// Maps the icon's square (0,0)-(size,size) to where the posed glyph is drawn; the identity at rest.
QTransform railGlyphTransform(const RailGlyphPose &pose, double size);

// Dashboard tile `index` (0 to 3: top left, top right, bottom left, bottom right).
QRectF dashboardTileRect(int index, double progress);
inline constexpr double dashboardTileRadius = 1.8;

// Chart bar `index` (0 to 2, left to right), standing on y = 20.
QRectF chartBarRect(int index, double progress);
inline constexpr double chartBarRadius = 1.2;

// The whole book (pages and spine) moves up and scales about the grid's centre.
QTransform bookTransform(double progress);
// Text line `index` (0 to 3) on the right page: full length at rest, shrinking to a quarter and
// growing back (moving right while short) during its own window of the run.
QLineF bookTextLine(int index, double progress);

} // namespace vardek
