#pragma once

// The geometry of the side rail as pure functions of the expand progress t (0 collapsed,
// 1 expanded) and of the window width, and the content width that pages give their column.

#include <QRectF>

class QWidget;

namespace vardek {

struct AppSideRailDimens {
    static constexpr double collapsedWidth = 64;
    static constexpr double expandedWidth = 200;
    // From this window width on the shells show the side rail; below it the bottom bar.
    static constexpr double railMinWindowWidth = 900;
    // Expand and collapse run over this time on an ease-in-out cubic curve.
    static constexpr int toggleDurationMs = 260;
    // A rail item's icon animation after a tap (linear; the icon shapes it).
    static constexpr int itemTapDurationMs = 780;
    // Labels stay invisible up to this progress, then fade in over the rest.
    static constexpr double labelFadeStart = 0.42;
    // Items show their label as a tooltip while the label opacity is at most this.
    static constexpr double tooltipMaxLabelOpacity = 0.85;
    // The brand logo takes pointer input only from this opacity on.
    static constexpr double logoPointerMinOpacity = 0.05;
    // The identity footer shows name and subtitle from this width on; the avatar alone below.
    static constexpr double footerDetailsMinWidth = 80;
    static constexpr double defaultContentMaxWidth = 1440;

    // The pane's width: 64 + 136 · t (t clamped to 0..1).
    static double paneWidth(double t);
    // The opacity of labels, brand logo and tooltips: 0 up to t = 0.42, then
    // ease-out-cubic((t − 0.42) / 0.58).
    static double labelOpacity(double t);
    // The brand mark's opacity: 1 − label opacity, clamped to 0..1.
    static double markOpacity(double labelOpacity);
    static bool showsTooltip(double labelOpacity) { return labelOpacity <= tooltipMaxLabelOpacity; }
    static bool logoTakesPointer(double labelOpacity) { return labelOpacity >= logoPointerMinOpacity; }

    static bool showsRail(double windowWidth) { return windowWidth >= railMinWindowWidth; }
    static bool footerShowsDetails(double availableWidth)
    {
        return availableWidth >= footerDetailsMinWidth;
    }

    // The collapse tab: a 28 px circle straddling the pane's right border, 32 px from the top.
    static QRectF collapseTabRect(double paneWidth) { return {paneWidth - 14, 32, 28, 28}; }

    // The maximum width of a page's content column: min(maxWidth, w − 200) in a window of 900 px
    // or more (where the rail is shown), else min(maxWidth, w). The result does not depend on
    // whether the rail is collapsed or expanded, so the column keeps its width when it toggles.
    static double stableContentWidth(double windowWidth, double maxWidth = defaultContentMaxWidth);
    // The same for the window that shows `context` (see windowWidthOf).
    static double stableContentWidth(const QWidget *context, double maxWidth = defaultContentMaxWidth);
};

} // namespace vardek
