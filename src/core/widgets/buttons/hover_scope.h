#pragma once

// HoverScope: a marker on a widget that switches hover off below it. A view inside an inactive
// scope never shows hover; when a scope turns inactive, the views inside are suppressed (see
// HoverReset). The role shells keep their tab pages in scopes so the buttons of hidden tabs never
// show hover.
//
// The nearest marked widget of a view's parent chain (up to its window) decides; without one
// hover is allowed.

#include <QList>

class QStackedWidget;
class QWidget;

namespace vardek {

class HoverScope {
public:
    // Marks `root` as a scope with this flag (only a change is announced to the views inside).
    static void setActive(QWidget *root, bool active);
    // The flag of the nearest scope from `view` up to its window; true when there is none.
    static bool of(const QWidget *view);
};

// Puts each page in a scope that is active only for the page at `activeIndex`.
void hoverScopedChildren(const QList<QWidget *> &pages, int activeIndex);
// Keeps every page of `stack` in a scope that is active only for the current page, now and on
// every change of the current page or of the pages.
void hoverScopedChildren(QStackedWidget *stack);

} // namespace vardek
