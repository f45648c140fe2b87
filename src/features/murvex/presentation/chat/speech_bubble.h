#pragma once

// The outline of the last bubble of a run, with its small curved tail at the bottom corner (right
// for the viewer's own messages, left for everyone else's), and the painter that shadows, fills
// and outlines it.

#include "core/widgets/base/stamped_shape.h"

#include <QColor>
#include <QPainterPath>
#include <QSizeF>

#include <optional>

class QPainter;

namespace vardek::murvex {

QPainterPath speechBubblePath(QSizeF size, bool outgoing);

struct SpeechBubblePainter {
    QColor fill;
    bool outgoing = false;
    std::optional<QColor> borderColor;
    double borderWidth = 0;
    std::optional<QColor> shadowColor;

    // Paints the outline of `size` with its top left at the painter's origin.
    void paint(QPainter &painter, QSizeF size) const;
    // The same bubble as a stamped shape, for painting many of them on one background.
    StampedShape stamp() const;
    bool shouldRepaint(const SpeechBubblePainter &previous) const { return !(*this == previous); }
    friend bool operator==(const SpeechBubblePainter &, const SpeechBubblePainter &) = default;
};

} // namespace vardek::murvex
