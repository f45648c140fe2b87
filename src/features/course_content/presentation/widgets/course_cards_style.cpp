/*
 * Supplies the colours, text styles and page margins of the course cards, choosing light or dark
 * from the palette of the widget passed in. Fixed colours come from light and dark pairs; coloured
 * backgrounds start from a table of light tints looked up by key and are mixed towards a dark base
 * in dark mode. Hover and border shades are then mixed from the resulting background, so callers
 * pass the finished background to them. Nothing is cached per theme: results are plain values, to
 * be asked for again after a palette change.
 */
#include "features/course_content/presentation/widgets/course_cards_style.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "features/course_content/domain/course_card_rules.h"

#include <QHash>
#include <QPalette>
#include <QWidget>

namespace vardek::course_content {

namespace {

// One colour for each theme as 0xAARRGGBB; the brace pairs below list light first, then dark.
struct Tone {
    quint32 light;
    quint32 dark;
};

QColor pick(const QWidget *context, Tone tone)
{
    return argbColor(CourseCardsStyle::isDark(context) ? tone.dark : tone.light);
}

// Light-mode tints for a module and for a section under the same key. They differ for blue, teal,
// sand and lavender and are equal for the other keys.
struct ContentWash {
    quint32 module;
    quint32 section;
};

// Built on the first call and shared afterwards. A lookup of an unknown key yields zeros rather
// than an error, so callers check the key or make sure that it is in the table.
const QHash<QString, ContentWash> &washes()
{
    static const QHash<QString, ContentWash> table{
        {"blue", {0xFFD6E6F6, 0xFFD9E5F2}},     {"teal", {0xFFD5EBE7, 0xFFD5EBE4}},
        {"sand", {0xFFF6E6D4, 0xFFF3E4CC}},     {"lavender", {0xFFE6DDF6, 0xFFE6DDF2}},
        {"rose", {0xFFF3E0E3, 0xFFF3E0E3}},     {"sage", {0xFFDDEBD6, 0xFFDDEBD6}},
        {"clay", {0xFFF0E2D6, 0xFFF0E2D6}},     {"sky", {0xFFD5EAF0, 0xFFD5EAF0}},
        {"indigo", {0xFFE0DFF2, 0xFFE0DFF2}},   {"gold", {0xFFF0E8D4, 0xFFF0E8D4}},
        {"beige", {0xFFF7F3EC, 0xFFF7F3EC}},
    };
    return table;
}

// Has no entry for "beige", so a beige section gets a background but no badge colour.
const QHash<QString, quint32> &badges()
{
    static const QHash<QString, quint32> table{
        {"blue", 0xFF8AA8C8}, {"teal", 0xFF7AADA0}, {"sand", 0xFFC4A57A},   {"lavender", 0xFFA894C4},
        {"rose", 0xFFC4A0A6}, {"sage", 0xFF8FB08A}, {"clay", 0xFFC4A894},   {"sky", 0xFF7AABB4},
        {"indigo", 0xFF9494C4}, {"gold", 0xFFC4B48A},
    };
    return table;
}

// A style of the cards: size in logical pixels (fractions allowed), weight, tone, letter
// spacing and line height.
AppTextStyle cardStyle(double size, int weight, const QColor &color, std::optional<qreal> letterSpacing = std::nullopt,
                       std::optional<qreal> lineHeight = std::nullopt)
{
    // The theme function is given a whole size, so a fractional one is cut off here and set again
    // below: 12.5 goes in as 12, then becomes 12.5 × 0.75 = 9.375 pt.
    AppTextStyle style = AppTheme::ui(int(size), weight, color, lineHeight, letterSpacing);
    if (size != double(int(size))) {
        // 1 pt = 4/3 logical px.
        style.font.setPointSizeF(size * 0.75);
    }
    return style;
}

} // namespace

// Judges by the window colour's lightness on a 0 to 255 scale, so it follows the widget's actual
// palette. A null context counts as light.
bool CourseCardsStyle::isDark(const QWidget *context)
{
    return context && context->palette().color(QPalette::Window).lightness() < 128;
}

QColor CourseCardsStyle::ink(const QWidget *c) { return pick(c, {0xFF171717, 0xFFF5F5F5}); }
QColor CourseCardsStyle::muted(const QWidget *c) { return pick(c, {0xFF6B6B6B, 0xFFA1A1AA}); }
QColor CourseCardsStyle::faint(const QWidget *c) { return pick(c, {0xFF8A8A8A, 0xFF71717A}); }
QColor CourseCardsStyle::brand(const QWidget *c) { return pick(c, {0xFF1C65B4, 0xFF579BE5}); }
QColor CourseCardsStyle::brandSoft(const QWidget *c) { return pick(c, {0xFFEDF2F8, 0xFF16283B}); }
QColor CourseCardsStyle::onBrand(const QWidget *c) { return pick(c, {0xFFFFFFFF, 0xFF0F0F10}); }
QColor CourseCardsStyle::surface(const QWidget *c) { return pick(c, {0xFFFFFFFF, 0xFF171718}); }
QColor CourseCardsStyle::alt(const QWidget *c) { return pick(c, {0xFFF3F2F0, 0xFF1E1E20}); }
QColor CourseCardsStyle::hoverFill(const QWidget *c) { return pick(c, {0xFFFAFAF9, 0xFF262628}); }
QColor CourseCardsStyle::border(const QWidget *c) { return pick(c, {0xFFE7E5E2, 0xFF29292B}); }
QColor CourseCardsStyle::borderStrong(const QWidget *c) { return pick(c, {0xFFD9D6D2, 0xFF3F3F42}); }

QColor CourseCardsStyle::sectionPaper(const QWidget *c)
{
    // In dark mode 18% of the paper colour is mixed into the dark base: red goes from 30 towards
    // 247 and ends at 69.
    return isDark(c) ? lerp(argbColor(0xFF1E1E20), argbColor(0xFFF7F3EC), 0.18) : argbColor(0xFFF7F3EC);
}

// Mixes each channel, alpha included, and rounds to the nearest integer. Keep t between 0 and 1,
// since beyond that a channel can leave 0 to 255 and make the colour invalid.
QColor CourseCardsStyle::lerp(const QColor &from, const QColor &to, double t)
{
    const auto channel = [t](int a, int b) { return int(qRound(a + (b - a) * t)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                  channel(from.alpha(), to.alpha()));
}

// Light mode returns the tint unchanged. Dark mode keeps 34% of it over the dark base, so a red of
// 214 becomes 30 + 184 × 0.34, rounded to 93.
QColor CourseCardsStyle::wash(const QWidget *c, const QColor &color)
{
    return isDark(c) ? lerp(argbColor(0xFF1E1E20), color, 0.34) : color;
}

// Darkens by 7% towards a near-black in both themes: a light red of 214 moves towards 58 and ends
// at 203.
QColor CourseCardsStyle::moduleHeaderHover(const QWidget *c, const QColor &color)
{
    return lerp(color, argbColor(isDark(c) ? 0xFF070605 : 0xFF3A342E), 0.07);
}

QColor CourseCardsStyle::sectionBlockHover(const QWidget *c, const QColor &color)
{
    // The target is lighter than the usual dark base, so hovering tends to lift a dark block,
    // whereas in light mode it pulls the tint towards a neutral grey.
    return lerp(color, argbColor(isDark(c) ? 0xFF262628 : 0xFFE7E5E2), 0.22);
}

QColor CourseCardsStyle::sectionBlockBorder(const QWidget *c, const QColor &color)
{
    return lerp(color, argbColor(isDark(c) ? 0xFF3F3F42 : 0xFFD9D6D2), 0.28);
}

QColor CourseCardsStyle::moduleBackground(const QWidget *c, const std::optional<QString> &key, int index)
{
    // Relies on moduleColorKey returning a key of the table, because there is no fallback here for
    // a missing one.
    return wash(c, argbColor(washes().value(moduleColorKey(key, index)).module));
}

// Without a key, or with an unknown one, the result is empty and the caller chooses the
// background; a module instead has its index to derive a key from.
std::optional<QColor> CourseCardsStyle::sectionBackground(const QWidget *c, const std::optional<QString> &key)
{
    if (!key || !washes().contains(*key)) {
        return std::nullopt;
    }
    return wash(c, argbColor(washes().value(*key).section));
}

// Takes no widget because badge colours are the same in light and dark mode. An absent or unknown
// key gives an empty result instead of the zero colour the lookup would return.
std::optional<QColor> CourseCardsStyle::badgeColor(const std::optional<QString> &key)
{
    if (!key || !badges().contains(*key)) {
        return std::nullopt;
    }
    return argbColor(badges().value(*key));
}

AppTextStyle CourseCardsStyle::title(const QWidget *c, bool compact)
{
    // The last two arguments are letter spacing, then line height as a factor; the compact form
    // reduces size and tightening together.
    return cardStyle(compact ? 30 : 36, 800, ink(c), compact ? -0.7 : -0.9, 1.1);
}
AppTextStyle CourseCardsStyle::meta(const QWidget *c) { return cardStyle(13, 600, muted(c)); }
AppTextStyle CourseCardsStyle::moduleTitle(const QWidget *c) { return cardStyle(30, 800, ink(c), -0.7, 1.15); }
AppTextStyle CourseCardsStyle::kicker(const QWidget *c) { return cardStyle(12, 700, muted(c), 0.96); }
AppTextStyle CourseCardsStyle::pagerLabel(const QWidget *c) { return cardStyle(14, 700, ink(c)); }
AppTextStyle CourseCardsStyle::cardTitle(const QWidget *c) { return cardStyle(16, 700, ink(c), -0.3, 1.3); }
AppTextStyle CourseCardsStyle::cardSubline(const QWidget *c) { return cardStyle(12.5, 600, muted(c)); }
AppTextStyle CourseCardsStyle::badge(const QWidget *c) { return cardStyle(14, 800, brand(c)); }
AppTextStyle CourseCardsStyle::chip(const QWidget *c) { return cardStyle(11, 700, brand(c), 0.22); }
AppTextStyle CourseCardsStyle::more(const QWidget *c) { return cardStyle(13, 700, ink(c)); }
AppTextStyle CourseCardsStyle::empty(const QWidget *c) { return cardStyle(13.5, 500, muted(c)); }
AppTextStyle CourseCardsStyle::sectionName(const QWidget *c) { return cardStyle(14, 600, ink(c)); }
// Takes a finished colour instead of a widget, so the count can match whatever it is drawn on.
AppTextStyle CourseCardsStyle::count(const QColor &color) { return cardStyle(12, 600, color); }
AppTextStyle CourseCardsStyle::hitTitle(const QWidget *c) { return cardStyle(14.5, 600, ink(c)); }
AppTextStyle CourseCardsStyle::hitWhere(const QWidget *c) { return cardStyle(12, 600, muted(c)); }
AppTextStyle CourseCardsStyle::blockTitle(const QWidget *c) { return cardStyle(15, 700, ink(c), -0.2); }
AppTextStyle CourseCardsStyle::lessonTitle(const QWidget *c) { return cardStyle(14.5, 600, ink(c)); }

QMargins CourseCardsStyle::pagePadding(int width)
{
    // The margins run left, top, right, bottom. A width exactly at the limit already gets the wide
    // ones.
    return width >= outlineCompactWidth ? QMargins(32, 28, 32, 64) : QMargins(12, 16, 12, 48);
}

} // namespace vardek::course_content
