#pragma once

// The completion mark of a section or lesson, the hover area of rows and links, and the card
// frame, as views and as paint functions for the painted lists (the module list, the lesson rows
// of the module page).
//
// CourseStatusMark, 16 × 16: done, a pale green disc with a green check; partial, a brand ring
// with a dot; none, an empty ring in the strong border colour. With a tap callback it reacts to
// taps (a splash of radius 18) and calls it.
// CourseCardHover: a hover-aware area whose background fades over 200 ms to the hover colour
// (the given one, else hoverFill) while the pointer is over it; a tap calls its callback.
// BorderedSurface: fill, corner radius (16 unless given) and shadows behind the child, and a
// 1.5 px border in front of it, so a band that reaches the edge never hides the border.

#include "features/course_content/domain/course_card_rules.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace vardek::course_content {

// Paints a mark into a 16 × 16 box at `topLeft`.
void paintCourseStatusMark(QPainter &painter, QPointF topLeft, CourseMarkState state, const QWidget *context);

struct SurfaceShadow {
    QColor color;
    QPointF offset;
    double blur = 0;
};

// The card frame around `rect`: shadows and fill (call before the content), and the border (call
// after it).
void paintSurfaceBehind(QPainter &painter, const QRectF &rect, const QColor &fill, double radius,
                        const QList<SurfaceShadow> &shadows = {});
void paintSurfaceBorder(QPainter &painter, const QRectF &rect, const QColor &borderColor, double radius);

class CourseStatusMark : public QWidget {
    Q_OBJECT
public:
    explicit CourseStatusMark(CourseMarkState state, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    CourseMarkState state() const { return state_; }
    void setState(CourseMarkState state);
    bool isTappable() const { return static_cast<bool>(onTap_); }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CourseMarkState state_;
    std::function<void()> onTap_;
};

class CourseCardHover : public QWidget {
    Q_OBJECT
public:
    CourseCardHover(QWidget *child, double radius, std::function<void()> onTap, QWidget *parent = nullptr);
    ~CourseCardHover() override;

    QWidget *child() const { return child_; }
    bool isHovered() const { return hovered_; }
    void setHoverColor(std::optional<QColor> color) { hoverColor_ = color; }
    // The background painted now (transparent when not hovered, once the fade has ended).
    QColor currentFill() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fadeTo(double target);

    QWidget *child_;
    double radius_;
    std::function<void()> onTap_;
    std::optional<QColor> hoverColor_;
    bool hovered_ = false;
    double amount_ = 0;
    QVariantAnimation *fade_;
};

class BorderedSurface : public QWidget {
    Q_OBJECT
public:
    BorderedSurface(QWidget *child, QColor fill, QColor borderColor, std::optional<double> radius = std::nullopt,
                    QList<SurfaceShadow> shadows = {}, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    QColor fill() const { return fill_; }
    QColor borderColor() const { return border_; }
    double radius() const { return radius_; }
    void setColors(const QColor &fill, const QColor &borderColor);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Border;
    QWidget *child_;
    QColor fill_;
    QColor border_;
    double radius_;
    QList<SurfaceShadow> shadows_;
    QWidget *borderLayer_;
};

} // namespace vardek::course_content
