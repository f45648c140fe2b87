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
    return !route || !route->isClosing();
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
