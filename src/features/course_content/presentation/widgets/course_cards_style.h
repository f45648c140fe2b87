#pragma once

// CourseCardsStyle: the one visual vocabulary of the course outline, module list, module page,
// curriculum and assessments: the themed tones (a light and a dark member each), the washes that
// the service's colour keys give modules and sections, the badge colours, the derived hover and
// border blends, the text styles and the page padding. The course authoring screens use the
// colour tables too.

#include "core/theme/app_text_style.h"

#include <QColor>
#include <QMargins>
#include <QString>

#include <optional>

class QWidget;

namespace vardek::course_content {

class CourseCardsStyle {
public:
    CourseCardsStyle() = delete;

    // Whether the context's theme is dark (its window colour is dark); false without a context.
    static bool isDark(const QWidget *context);

    // --- tones
    static QColor ink(const QWidget *context);
    static QColor muted(const QWidget *context);
    static QColor faint(const QWidget *context);
    static QColor brand(const QWidget *context);
    static QColor brandSoft(const QWidget *context);
    static QColor onBrand(const QWidget *context);
    static QColor surface(const QWidget *context);
    static QColor alt(const QWidget *context);
    static QColor hoverFill(const QWidget *context);
    static QColor border(const QWidget *context);
    static QColor borderStrong(const QWidget *context);
    static QColor sectionPaper(const QWidget *context);

    // --- blends (Color lerp of all four channels)
    static QColor lerp(const QColor &from, const QColor &to, double t);
    // The colour itself (light); the blend from 0xFF1E1E20 towards it by 0.34 (dark).
    static QColor wash(const QWidget *context, const QColor &color);
    static QColor moduleHeaderHover(const QWidget *context, const QColor &color);
    static QColor sectionBlockHover(const QWidget *context, const QColor &color);
    static QColor sectionBlockBorder(const QWidget *context, const QColor &color);

    // --- colour keys
    // The module wash of moduleColorKey(key, index); always a colour.
    static QColor moduleBackground(const QWidget *context, const std::optional<QString> &key, int index = 0);
    // The section wash of a known key, or none.
    static std::optional<QColor> sectionBackground(const QWidget *context, const std::optional<QString> &key);
    // The badge colour of a known key (not "beige"), or none; the same in both themes.
    static std::optional<QColor> badgeColor(const std::optional<QString> &key);

    // --- text styles
    static AppTextStyle title(const QWidget *context, bool compact);
    static AppTextStyle meta(const QWidget *context);
    static AppTextStyle moduleTitle(const QWidget *context);
    static AppTextStyle kicker(const QWidget *context);
    static AppTextStyle pagerLabel(const QWidget *context);
    static AppTextStyle cardTitle(const QWidget *context);
    static AppTextStyle cardSubline(const QWidget *context);
    static AppTextStyle badge(const QWidget *context);
    static AppTextStyle chip(const QWidget *context);
    static AppTextStyle more(const QWidget *context);
    static AppTextStyle empty(const QWidget *context);
    static AppTextStyle sectionName(const QWidget *context);
    static AppTextStyle count(const QColor &color);
    static AppTextStyle hitTitle(const QWidget *context);
    static AppTextStyle hitWhere(const QWidget *context);
    static AppTextStyle blockTitle(const QWidget *context);
    static AppTextStyle lessonTitle(const QWidget *context);

    // 32 / 28 / 32 / 64 from a width of 820, else 12 / 16 / 12 / 48 (left, top, right, bottom).
    static QMargins pagePadding(int width);
};

// The compact arrangement of the outline page below this content width.
inline constexpr int outlineCompactWidth = 820;
// The content column of the outline and module pages.
inline constexpr int courseContentMaxWidth = 1240;

} // namespace vardek::course_content
