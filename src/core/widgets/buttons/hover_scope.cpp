/*
 * Stores an active flag as a dynamic property on widgets, finds the nearest flag up the parent
 * chain, and keeps a set of pages flagged so that only the one at the current index is active.
 */
#include "core/widgets/buttons/hover_scope.h"

#include "core/widgets/buttons/hover_reset.h"

#include <QStackedWidget>
#include <QVariant>

namespace vardek {

namespace {

constexpr char scopeProperty[] = "vardekHoverScopeActive";
constexpr char scopedStackProperty[] = "vardekHoverScopedStack";

void syncStack(QStackedWidget *stack)
{
    for (int i = 0; i < stack->count(); ++i) {
        HoverScope::setActive(stack->widget(i), i == stack->currentIndex());
    }
}

} // namespace

void HoverScope::setActive(QWidget *root, bool active)
{
    const QVariant previous = root->property(scopeProperty);
    // A repeated false returns here and does not suppress the views again.
    if (previous.isValid() && previous.toBool() == active) {
        return;
    }
    root->setProperty(scopeProperty, active);
    if (!active) {
        HoverReset::suppressWithin(root);
    }
}

bool HoverScope::of(const QWidget *view)
{
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        const QVariant active = w->property(scopeProperty);
        if (active.isValid()) {
            return active.toBool();
        }
        // The window itself has been checked by now, so a scope around a dialog's parent has no
        // say inside the dialog.
        if (w->isWindow()) {
            break;
        }
    }
    return true;
}

void hoverScopedChildren(const QList<QWidget *> &pages, int activeIndex)
{
    for (int i = 0; i < pages.size(); ++i) {
        HoverScope::setActive(pages[i], i == activeIndex);
    }
}

void hoverScopedChildren(QStackedWidget *stack)
{
    syncStack(stack);
    // A marked stack is already connected: a second call syncs the pages but adds no second pair
    // of connections.
    if (stack->property(scopedStackProperty).toBool()) {
        return;
    }
    stack->setProperty(scopedStackProperty, true);
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, [stack] { syncStack(stack); });
    QObject::connect(stack, &QStackedWidget::widgetRemoved, stack, [stack] { syncStack(stack); });
}

} // namespace vardek
