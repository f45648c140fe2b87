/*
 * Grabs a view and paints each visible dialog that is not closing over it, shifted from screen to
 * view coordinates: a route at (140, 90) over a view at (100, 50) lands at (40, 40).
 */
#include "dialog_grab.h"

#include "core/widgets/dialogs/dialog_route.h"

#include <QApplication>
#include <QPainter>

namespace vardek::screenshots {

QPixmap grabWithDialogs(QWidget &view)
{
    QPixmap picture = view.grab();
    QPainter painter(&picture);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(widget);
        if (route && route->isVisible() && !route->isClosing()) {
            const QPoint at = route->mapToGlobal(QPoint(0, 0)) - view.mapToGlobal(QPoint(0, 0));
            // Alpha 138 of 255 darkens what lies beneath by about 54 percent.
            painter.fillRect(QRect(at, route->size()), QColor(0, 0, 0, 138));
            if (QWidget *surface = route->surface()) {
                painter.drawPixmap(at + surface->pos(), surface->grab());
            }
        }
    }
    return picture;
}

} // namespace vardek::screenshots
