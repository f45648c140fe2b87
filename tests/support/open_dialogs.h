#pragma once

// The dialogs a test has open: the app's modal routes are windows of their own.

#include <QString>

class QWidget;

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

} // namespace vardek::test
