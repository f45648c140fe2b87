#pragma once

// What a scene of the app's pictures needs: waiting for a condition, a view grabbed with the
// dialogs open over it, and saving it at the two picture sizes (1280 × 800 and 700 × 900).

#include "core/widgets/dialogs/dialog_route.h"
#include "support/await.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

#include <chrono>

namespace vardek::screenshots {

inline const QList<QSize> kSceneSizes{QSize(1280, 800), QSize(700, 900)};

inline QTextStream &sceneErrors()
{
    static QTextStream stream(stderr);
    return stream;
}

template <typename F>
bool waitForScene(F done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The view with any open dialog drawn over it (a dialog is a window of its own).
inline QPixmap grabSceneWithDialogs(QWidget &view)
{
    QPixmap picture = view.grab();
    QPainter painter(&picture);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *route = qobject_cast<AppModalRoute *>(widget);
        if (route && route->isVisible() && !route->isClosing()) {
            const QPoint at = route->mapToGlobal(QPoint(0, 0)) - view.mapToGlobal(QPoint(0, 0));
            painter.fillRect(QRect(at, route->size()), QColor(0, 0, 0, 138));
            if (QWidget *surface = route->surface()) {
                painter.drawPixmap(at + surface->pos(), surface->grab());
            }
        }
    }
    return picture;
}

// Saves "<name>-<w>x<h>.png" at each size; `settle` runs after each resize.
template <typename Settle>
bool saveScene(QWidget &window, const QDir &out, const QString &name, Settle settle)
{
    bool saved = true;
    for (const QSize &size : kSceneSizes) {
        window.resize(size);
        settle();
        const QString file = out.filePath(QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        if (!grabSceneWithDialogs(window).save(file)) {
            sceneErrors() << "app-screenshots: cannot write " << file << '\n';
            saved = false;
        }
    }
    return saved;
}

} // namespace vardek::screenshots
