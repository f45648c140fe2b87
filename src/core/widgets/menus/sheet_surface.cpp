/*
 * Paints a bottom sheet's background and drag handle and keeps the page below the handle band.
 * Measuring and layout use the same split: the preferred height adds the band to the page's
 * height, and resizeEvent takes it off again.
 */
#include "core/widgets/menus/sheet_surface.h"

#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/dialog_rules.h"
#include "core/widgets/base/kit_sizing.h"

#include <QPainter>
#include <QPainterPath>

namespace vardek {

AppSheetSurface::AppSheetSurface(QWidget *page, QWidget *parent) : QWidget(parent), page_(page)
{
    page_->setParent(this);
}

int AppSheetSurface::preferredHeight(int width) const
{
    return AppSheetMetrics::handleBandHeight + preferredHeightFor(page_, width);
}

QRect AppSheetSurface::handleRect() const
{
    using namespace AppSheetMetrics;
    // A sheet 400 px wide with the 32 × 4 handle in its 48 px band gets the handle at x 184, y 22.
    return QRect((width() - handleWidth) / 2, (handleBandHeight - handleHeight) / 2, handleWidth, handleHeight);
}

QSize AppSheetSurface::sizeHint() const
{
    // The width is capped before the height is asked for, because a page may need more height at a
    // smaller width.
    const int width = std::min(page_->sizeHint().width(), AppSheetMetrics::maxWidth);
    return QSize(width, preferredHeight(width));
}

void AppSheetSurface::paintEvent(QPaintEvent *)
{
    using namespace AppSheetMetrics;
    const AppColorScheme scheme = AppTheme::colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Only the top corners are rounded: the rounded rectangle runs past the bottom edge.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, topRadius), topRadius, topRadius);
    painter.setClipRect(rect());
    painter.fillPath(path, scheme.surface);
    painter.setBrush(AppColorMath::withOpacity(scheme.onSurfaceVariant, handleOpacity));
    painter.drawRoundedRect(handleRect(), handleHeight / 2.0, handleHeight / 2.0);
}

void AppSheetSurface::resizeEvent(QResizeEvent *)
{
    // A sheet shorter than the band gives the page height 0, not a negative one.
    page_->setGeometry(0, AppSheetMetrics::handleBandHeight, width(),
                       std::max(0, height() - AppSheetMetrics::handleBandHeight));
}

} // namespace vardek
