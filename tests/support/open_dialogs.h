#pragma once

// The dialogs a test has open: the app's modal routes are windows of their own.

#include <QApplication>
#include <QString>
#include <QWidget>

namespace vardek {
class AppButton;
class AppModalRoute;
} // namespace vardek

namespace vardek::test {

// The shown route that is not closing (one that closes may still exist while its exit plays);
// with a title, the one whose own frame's title contains it (routes opened from a route are its
// children, their frames do not count for it). Null when there is none.
AppModalRoute *openDialogRoute(const QString &withTitle = {});

// The visible button of that label in any open dialog, or null.
AppButton *dialogButton(const QString &label);

// The first route under the window that is not closing, shown or not yet, or null.
AppModalRoute *openDialogRouteIn(QWidget *window);

// The visible button of that label under root, or null.
AppButton *buttonLabelled(QWidget *root, const QString &label);

// Whether a widget is visible and not in a route that is closing (a closed dialog stays visible
// while its exit plays, maybe beside the next one opened, and takes no input).
bool isShownAndLive(const QWidget *widget);

// Whether the whole widget can be seen: visible, at least as large as it asks to be, and not cut
// by any widget above it (a scroll area's viewport, a frame that kept its size).
bool isShownWhole(const QWidget *widget);

// The first widget of type T (with that object name, when one is given) under root that is
// shown and live, or null.
template <typename T>
T *firstShown(const QObject &root, const QString &name = {})
{
    for (T *candidate : root.findChildren<T *>(name)) {
        if (isShownAndLive(candidate)) {
            return candidate;
        }
    }
    return nullptr;
}

// The same under every top-level widget.
template <typename T>
T *firstShownAnywhere(const QString &name = {})
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (T *found = firstShown<T>(*top, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace vardek::test
