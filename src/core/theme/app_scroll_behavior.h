#pragma once

// Where scrollbars appear. Inside popup menus, dialogs and sheets, and in windows narrower than
// 600 px, scroll areas show no scrollbar (they still scroll by wheel, keys and touch); elsewhere
// the bar shows when the content overflows. The decision is taken again whenever the window is
// resized, so resizing a window across 600 px shows or hides the bars.

class QAbstractScrollArea;
class QApplication;
class QWidget;

namespace vardek {

class AppScrollBehavior {
public:
    static constexpr int minWidthForScrollbars = 600;

    // The decision itself: no scrollbar inside a popup, dialog or sheet, nor below 600 px.
    static bool hideScrollbar(int windowWidth, bool insidePopup);

    // Whether `widget` lives in a popup menu, a dialog or a sheet: its window is a popup or a
    // dialog, or it or an ancestor in its window was marked with markAsPopup.
    static bool isInsidePopup(const QWidget *widget);
    // Marks an in-window overlay (a sheet, an inline dialog) as a popup for the decision.
    static void markAsPopup(QWidget *widget, bool popup = true);

    // Applies the decision to `area` now and again whenever its window is resized or it moves to
    // another window (both orientations: always-off or as-needed).
    static void apply(QAbstractScrollArea *area);
    // Excludes `area` from the decision (it keeps the policies its owner gives it).
    static void setManaged(QAbstractScrollArea *area, bool managed);

    // Applies the decision to every scroll area of the application as it is polished.
    static void install(QApplication &application);
};

} // namespace vardek
