#pragma once

// A picture of a view with any open dialog drawn over it (a dialog is a window of its own).

#include <QPixmap>
#include <QWidget>

namespace vardek::screenshots {

QPixmap grabWithDialogs(QWidget &view);

} // namespace vardek::screenshots
