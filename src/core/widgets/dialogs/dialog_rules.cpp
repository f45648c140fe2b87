/*
 * Turns window and button sizes into the limits, paddings and rectangles of dialogs and sheets.
 * The functions share no state and need no order of calls: each result depends on the arguments
 * and the metrics constants alone. Dialog limits that would come out negative are raised to 0.
 */
#include "core/widgets/dialogs/dialog_rules.h"

#include <algorithm>
#include <cmath>

namespace vardek {

int appDialogWidthLimit(int windowWidth, std::optional<int> maxWidth)
{
    using namespace AppDialogMetrics;
    const int base = maxWidth ? *maxWidth : (windowWidth >= wideWindowWidth ? wideBaseWidth : narrowBaseWidth);
    // A window 500 wide takes the narrow base of 520, which the two insets cut to 452; one 30 wide
    // gives -18 here, and the clamp makes it 0.
    const int limit = std::min(base, windowWidth - 2 * windowInset);
    return std::clamp(limit, 0, std::max(windowWidth, 0));
}

int appDialogHeightLimit(int windowHeight, double heightFactor)
{
    return std::max(0, static_cast<int>(std::floor(windowHeight * heightFactor)));
}

QMargins appDialogPadding(bool dense)
{
    const int side = dense ? 16 : 24;
    return QMargins(side, side, side, 16);
}

int appDialogHeaderGap(bool dense)
{
    return dense ? 12 : 16;
}

QList<QRect> appDialogActionRuns(const QList<QSize> &sizes, int width, int *height)
{
    using namespace AppDialogMetrics;
    QList<QRect> rects(sizes.size());
    int top = 0;
    int index = 0;
    while (index < sizes.size()) {
        // Collect one run: at least one button, then as many as fit.
        int end = index;
        int runWidth = 0;
        int runHeight = 0;
        while (end < sizes.size()) {
            const int extra = (end == index ? 0 : actionSpacing) + sizes[end].width();
            // The first button of a run is taken even when it is wider than the row, so the outer
            // loop always moves on. With width 200, buttons 90, 90 and 60 wide make runs of 188
            // and 60.
            if (end > index && runWidth + extra > width) {
                break;
            }
            runWidth += extra;
            runHeight = std::max(runHeight, sizes[end].height());
            ++end;
        }
        int x = width - runWidth;
        for (int i = index; i < end; ++i) {
            rects[i] = QRect(QPoint(x, top + (runHeight - sizes[i].height()) / 2), sizes[i]);
            x += sizes[i].width() + actionSpacing;
        }
        // Spacing goes between runs only, so the total ends at the last run and is 0 for no
        // buttons.
        top += runHeight + (end < sizes.size() ? actionRunSpacing : 0);
        index = end;
    }
    if (height) {
        *height = top;
    }
    return rects;
}

QRect appSheetGeometry(QSize window, int preferredHeight)
{
    const int width = std::min(window.width(), AppSheetMetrics::maxWidth);
    const int height = std::clamp(preferredHeight, 0, std::max(window.height(), 0));
    return QRect((window.width() - width) / 2, window.height() - height, width, height);
}

} // namespace vardek
