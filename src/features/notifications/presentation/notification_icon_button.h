#pragma once

#include <QToolButton>

namespace vardek::notifications {

// A compact, flat icon button: the icon at `iconPath` (a monochrome SVG) tinted in the
// on-surface-variant colour, the tooltip, and the click cursor.
QToolButton *notificationIconButton(const QString &iconPath, const QString &tooltip, QWidget *parent = nullptr);

} // namespace vardek::notifications
