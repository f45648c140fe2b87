#include "core/widgets/feedback/progress_bar.h"

#include "core/theme/app_theme.h"

#include <QPainter>

#include <algorithm>

namespace vardek {

double progressFillWidth(double value, double width)
{
    return std::clamp(value, 0.0, 1.0) * width;
}

AppProgressBar::AppProgressBar(double value, int height, QWidget *parent)
    : QWidget(parent), value_(value), height_(height)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height_);
}

void AppProgressBar::setValue(double value)
{
    value_ = value;
    update();
}

void AppProgressBar::setBarHeight(int height)
{
    height_ = height;
    setFixedHeight(height_);
}

void AppProgressBar::setColor(std::optional<QColor> color)
{
    color_ = std::move(color);
    update();
}

void AppProgressBar::setTrackColor(std::optional<QColor> color)
{
    trackColor_ = std::move(color);
    update();
}

QColor AppProgressBar::color() const
{
    return color_.value_or(AppTheme::colorScheme().primary);
}

QColor AppProgressBar::trackColor() const
{
    return trackColor_.value_or(AppColorMath::withOpacity(AppTheme::colorScheme().onSurface, 0.1));
}

QSize AppProgressBar::sizeHint() const
{
    return {100, height_};
}

void AppProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), trackColor());
    painter.fillRect(QRectF(0, 0, progressFillWidth(value_, width()), height()), color());
}

} // namespace vardek
