#pragma once

// The three small lesson views, as widgets and as paint functions:
// LessonTypeIcon: a square with 6 px corners in the type's colour at 12 %, the type's glyph
//   centred in the type's colour (video: a play triangle in a circle; PDF: stacked sheets marked
//   PDF; slides: a slide frame with a play triangle; quiz: a sheet with a question mark before a
//   second sheet; assignment: a clipboard with lines; text and anything else: an article page).
// LessonTypeTile: a 28 × 28 square with 8 px corners and a 16 px line glyph (quiz: a list;
//   video: a screen with a play triangle; every other type: a page with a folded corner). Without
//   an accent: brand on surface when active, muted on alt when not; with an accent: the accent on
//   surface when active, on the blend from white towards the accent by 0.18 when not.
// SectionColorBadge: a 12 × 12 square with 4 px corners in the colour.

#include "features/course_content/domain/lesson_type.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace vardek::course_content {

// The colour of a lesson type's icon.
QColor lessonTypeColor(LessonType type);
void paintLessonTypeIcon(QPainter &painter, const QRectF &square, LessonType type, double glyphSize);

struct TileColors {
    QColor glyph;
    QColor background;
};
TileColors lessonTypeTileColors(bool active, const std::optional<QColor> &accent, const QWidget *context);
void paintLessonTypeTile(QPainter &painter, QPointF topLeft, LessonType type, bool active,
                         const std::optional<QColor> &accent, const QWidget *context);

void paintSectionColorBadge(QPainter &painter, QPointF topLeft, const QColor &color);

class LessonTypeIcon : public QWidget {
    Q_OBJECT
public:
    LessonTypeIcon(LessonType type, int side, double glyphSize, QWidget *parent = nullptr);
    // The wire form: the type read by LessonType::fromWireValue, side 36.
    static LessonTypeIcon *fromWireValue(const QString &wireType, double glyphSize, QWidget *parent = nullptr);

    LessonType type() const { return type_; }
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LessonType type_;
    int side_;
    double glyph_;
};

class LessonTypeTile : public QWidget {
    Q_OBJECT
public:
    LessonTypeTile(LessonType type, bool active, std::optional<QColor> accent = std::nullopt, QWidget *parent = nullptr);

    LessonType type() const { return type_; }
    bool isActive() const { return active_; }
    TileColors colors() const { return lessonTypeTileColors(active_, accent_, this); }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LessonType type_;
    bool active_;
    std::optional<QColor> accent_;
};

class SectionColorBadge : public QWidget {
    Q_OBJECT
public:
    explicit SectionColorBadge(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return color_; }
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};

} // namespace vardek::course_content
