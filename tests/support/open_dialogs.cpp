/*
 * Searches the widget tree for open dialogs and their buttons, and checks whether a widget can
 * really be seen. The lookups return the first match or null, and those that look for routes pass
 * over closing ones, so a dialog on its way out is not taken for an open one.
 */
#include "support/open_dialogs.h"

#include "core/widgets/buttons/app_button.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/dialog_route.h"

#include <QApplication>
#include <QLabel>

namespace vardek::test {

bool isShownAndLive(const QWidget *widget)
{
    if (!widget || !widget->isVisible()) {
        return false;
    }
    const AppModalRoute *route = AppModalRoute::of(widget);
    // A visible widget outside any route counts as live; one inside a closing route does not, even
    // while still visible.
    return !route || !route->isClosing();
}

bool isShownWhole(const QWidget *widget)
{
    if (!widget || !widget->isVisible()) {
        return false;
    }
    const QSize wanted = widget->sizeHint();
    if (wanted.isValid() && widget->height() < wanted.height()) {
        return false;
    }
    const QSize least = widget->minimumSizeHint();
    if (least.isValid() && widget->width() < least.width()) {
        return false;
    }
    // Inside every widget above it, up to its window.
    QRect rect = widget->rect();
    const QWidget *child = widget;
    // Moves the rectangle into each parent's coordinates in turn. A child 20 high at y 90 in a
    // parent 100 high sticks out below, so the answer is false.
    for (const QWidget *up = widget->parentWidget(); up && !child->isWindow(); child = up, up = up->parentWidget()) {
        rect.translate(child->pos());
        if (!up->rect().contains(rect)) {
            return false;
        }
    }
    return true;
}

AppModalRoute *openDialogRoute(const QString &withTitle)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(widget);
        if (!route || !route->isVisible() || route->isClosing()) {
            continue;
        }
        if (withTitle.isEmpty()) {
            return route;
        }
        for (auto *frame : route->findChildren<AppDialogFrame *>()) {
            // The frame must belong to this route and not to one nested in it. The title is
            // matched in escaped form, so "Q&A" is looked up as "Q&amp;A".
            if (AppModalRoute::of(frame) == route && !frame->isHidden() &&
                frame->titleLabel()->text().contains(withTitle.toHtmlEscaped())) {
                return route;
            }
        }
    }
    return nullptr;
}

AppButton *dialogButton(const QString &label)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // findChildren leaves out the widget itself, so a route that is a top-level window is
        // added separately.
        QList<AppModalRoute *> routes = top->findChildren<AppModalRoute *>();
        if (auto *route = qobject_cast<AppModalRoute *>(top)) {
            routes.append(route);
        }
        for (AppModalRoute *route : routes) {
            if (!route->isVisible() || route->isClosing()) {
                continue;
            }
            for (AppButton *button : route->findChildren<AppButton *>()) {
                if (button->label() == label && button->isVisible()) {
                    return button;
                }
            }
        }
    }
    return nullptr;
}

AppModalRoute *openDialogRouteIn(QWidget *window)
{
    for (AppModalRoute *route : window->findChildren<AppModalRoute *>()) {
        // Visibility is not checked here, so a hidden route can be returned.
        if (!route->isClosing()) {
            return route;
        }
    }
    return nullptr;
}

AppButton *buttonLabelled(QWidget *root, const QString &label)
{
    for (AppButton *button : root->findChildren<AppButton *>()) {
        if (button->label() == label && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

} // namespace vardek::test
