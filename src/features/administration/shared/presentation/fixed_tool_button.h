#pragma once

// A tool button that keeps its own fixed size under the app's style sheet, which gives every tool
// button the 40 px of an icon button (a swatch, an answer's mark, a compact photo button).

#include <QSize>
#include <QString>
#include <QToolButton>

namespace vardek::admin_shared {

inline void keepToolButtonSize(QToolButton *button, QSize size)
{
    button->setStyleSheet(QStringLiteral("QToolButton { min-width: %1px; max-width: %1px; min-height: %2px; "
                                         "max-height: %2px; padding: 0px; }")
                              .arg(size.width())
                              .arg(size.height()));
    button->setFixedSize(size);
}

} // namespace vardek::admin_shared
