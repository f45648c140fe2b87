/*
 * Turns an animation progress into positions, sizes and transforms for the navigation icons. The
 * functions keep no state, so the same input gives the same pose and frames may be asked for in
 * any order. Glyph icons get one pose that railGlyphTransform() turns into a matrix, while the
 * dashboard, chart and book shapes are computed part by part. The parts rest on railIconBump(),
 * which gives each one a rise and fall within its own time window.
 */
#include "core/widgets/navigation/nav_icon_geometry.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vardek {

namespace {

constexpr double pi = std::numbers::pi;

// Simple motions shared by several glyphs; motionPose() holds their formulas.
enum class GlyphMotion { lift, pulse, sway };

double clamp01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// sin(π t) that is exactly 0 at both ends, so a finished run is exactly the rest pose.
double arch(double t)
{
    return t <= 0.0 || t >= 1.0 ? 0.0 : std::sin(pi * t);
}

// The clamp holds the curve at its first value before its window and at its last value after it,
// so callers can pass times outside 0..1.
double eased(QEasingCurve::Type type, double t)
{
    return QEasingCurve(type).valueForProgress(clamp01(t));
}

// Swings past 1 and settles there, so it suits a growth that stays, unlike arch(), which returns
// to 0.
double elasticOut(double t)
{
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1.0);
    curve.setPeriod(0.4);
    return curve.valueForProgress(clamp01(t));
}

RailGlyphPose motionPose(GlyphMotion motion, double p, double size)
{
    switch (motion) {
    case GlyphMotion::lift:
        // Halfway through, a 20 px icon is 1.08 times its size and raised by 1.2 px.
        return {1.0 + 0.08 * arch(p), 0.0, 0.06 * size * arch(p)};
    case GlyphMotion::pulse:
        return {1.0 + 0.1 * arch(p), 0.0, 0.0};
    case GlyphMotion::sway:
        // Two full swings that fade out: the first peak, at p = 0.125, is 0.22 * 0.875 = 0.1925
        // radians, and the factor 1 - p brings the last one to rest.
        return {1.0, 0.22 * (1.0 - p) * std::sin(4.0 * pi * p), 0.0};
    }
    return {};
}

} // namespace

QString railIconKindName(RailIconKind kind)
{
    switch (kind) {
    case RailIconKind::home: return QStringLiteral("home");
    case RailIconKind::explore: return QStringLiteral("explore");
    case RailIconKind::book: return QStringLiteral("book");
    case RailIconKind::dashboard: return QStringLiteral("dashboard");
    case RailIconKind::chart: return QStringLiteral("chart");
    case RailIconKind::play: return QStringLiteral("play");
    case RailIconKind::bell: return QStringLiteral("bell");
    case RailIconKind::person: return QStringLiteral("person");
    case RailIconKind::people: return QStringLiteral("people");
    case RailIconKind::quiz: return QStringLiteral("quiz");
    case RailIconKind::settings: return QStringLiteral("settings");
    case RailIconKind::devices: return QStringLiteral("devices");
    case RailIconKind::shapes: return QStringLiteral("shapes");
    case RailIconKind::audit: return QStringLiteral("audit");
    case RailIconKind::more: return QStringLiteral("more");
    }
    return {};
}

bool isPaintedRailIcon(RailIconKind kind)
{
    // These kinds must match the cases with their own paint function in paintRailPieceIcon(); the
    // rest are drawn from glyph art.
    return kind == RailIconKind::dashboard || kind == RailIconKind::chart || kind == RailIconKind::book;
}

double clampRailIconProgress(double progress)
{
    // NaN has to be caught first, because clamping does not turn it into a number.
    return std::isnan(progress) ? 0.0 : clamp01(progress);
}

double railIconBump(double progress, double start, double end)
{
    // start and end must differ, or this divides by zero. For a window of 0.1 to 0.6, progress
    // 0.35 is halfway and gives 1.
    return arch((progress - start) / (end - start));
}

RailGlyphPose railGlyphPose(RailIconKind kind, double progress, double size)
{
    const double p = clampRailIconProgress(progress);
    if (p == 0.0) {
        return {};
    }
    switch (kind) {
    case RailIconKind::home:
    case RailIconKind::person:
        return motionPose(GlyphMotion::lift, p, size);
    case RailIconKind::bell:
        return motionPose(GlyphMotion::sway, p, size);
    case RailIconKind::play:
    case RailIconKind::devices:
    case RailIconKind::shapes:
    case RailIconKind::audit:
    case RailIconKind::more:
    case RailIconKind::quiz:
        return motionPose(GlyphMotion::pulse, p, size);
    case RailIconKind::settings:
        // A quarter turn maps the gear onto itself, since its eight teeth stand 45 degrees apart.
        return {1.0 + 0.08 * arch(p), pi / 2.0 * eased(QEasingCurve::OutCubic, p), 0.0};
    case RailIconKind::explore: {
        // The full spin takes the first 78% of the run; at p = 0.39 it has done half a turn.
        const double spin = 2.0 * pi * eased(QEasingCurve::InOutCubic, std::min(p / 0.78, 1.0));
        // Stays 0 until p = 0.78, as eased() clamps the negative time, then adds a small extra
        // turn.
        const double overshoot = 0.18 * eased(QEasingCurve::OutBack, (p - 0.78) / 0.22);
        return {1.0 + 0.1 * arch(p), spin + overshoot, 0.0};
    }
    case RailIconKind::people: {
        const double grow = elasticOut((p - 0.05) / 0.95);
        return {1.0 + 0.14 * grow * (1.0 - 0.25 * p), 0.0, 0.06 * size * arch(p)};
    }
    case RailIconKind::dashboard:
    case RailIconKind::chart:
    case RailIconKind::book:
        return {};
    }
    return {};
}

QTransform railGlyphTransform(const RailGlyphPose &pose, double size)
{
    // The exact comparison gives a resting glyph a true identity, with no rounding from the steps
    // below.
    if (pose == RailGlyphPose{}) {
        return {};
    }
    const double centre = size / 2.0;
    // Read from the last call to the first: about the centre, scale, then turn, then lift.
    QTransform transform;
    // y grows downwards, so the lift is subtracted: with size 20 and lift 1.2 the centre moves
    // from (10, 10) to (10, 8.8).
    transform.translate(centre, centre - pose.lift);
    transform.rotateRadians(pose.turn);
    transform.scale(pose.scale, pose.scale);
    transform.translate(-centre, -centre);
    return transform;
}

QRectF dashboardTileRect(int index, double progress)
{
    static constexpr QRectF tiles[] = {
        QRectF(QPointF(3, 3), QPointF(11, 13)),
        QRectF(QPointF(13, 3), QPointF(21, 9)),
        QRectF(QPointF(3, 15), QPointF(11, 21)),
        QRectF(QPointF(13, 11), QPointF(21, 21)),
    };
    const QRectF rest = tiles[std::clamp(index, 0, 3)];
    const double p = clampRailIconProgress(progress);
    // Each tile starts 0.1 after the one before and moves for 0.5, so tile 3 runs from 0.3 to 0.8.
    const double bump = railIconBump(p, 0.1 * index, 0.1 * index + 0.5);
    const double scale = 1.0 + 0.14 * bump;
    QRectF posed(0, 0, rest.width() * scale, rest.height() * scale);
    // Resizing moves the centre, so it is set again here. At p = 0.25 tile 0 grows from 8 × 10 to
    // 9.12 × 11.4 and its centre rises from y = 8 to 6.9.
    posed.moveCenter(rest.center() - QPointF(0, 1.1 * bump));
    return posed;
}

QRectF chartBarRect(int index, double progress)
{
    static constexpr double centres[] = {5, 11, 17};
    static constexpr double heights[] = {10, 16, 7};
    const int i = std::clamp(index, 0, 2);
    const double p = clampRailIconProgress(progress);
    const double height = heights[i] + 4.5 * railIconBump(p, 0.12 * i, 0.12 * i + 0.55);
    // The top is derived from the height, so the foot stays on y = 20. Bar 0 at p = 0.275 is 14.5
    // high and reaches up to y = 5.5.
    return QRectF(centres[i] - 2.2, 20.0 - height, 4.4, height);
}

QTransform bookTransform(double progress)
{
    const double p = clampRailIconProgress(progress);
    // The lift lasts slightly longer than the scaling, 0.75 against 0.7 of the run.
    const double lift = 1.4 * railIconBump(p, 0.0, 0.75);
    const double scale = 1.0 + 0.06 * railIconBump(p, 0.0, 0.7);
    const double centre = railIconGrid / 2.0;
    QTransform transform;
    transform.translate(centre, centre - lift);
    transform.scale(scale, scale);
    transform.translate(-centre, -centre);
    return transform;
}

QLineF bookTextLine(int index, double progress)
{
    const double p = clampRailIconProgress(progress);
    const double bump = railIconBump(p, 0.08 + 0.1 * index, 0.58 + 0.1 * index);
    const double y = 7.8 + 2.7 * index;
    const double start = 14.0 + 1.2 * bump;
    return QLineF(start, y, start + 5.0 * (1.0 - 0.75 * bump), y);
}

} // namespace vardek
