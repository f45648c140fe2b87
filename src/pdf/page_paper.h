#pragma once

// A page image put on white paper: the engine renders a page transparent where it shows nothing,
// and the page view paints opaque images.

#include <QImage>

namespace vardek::pdf {

// The page image (straight ARGB32 of pixelSize, as the engine gives it) on white, as an opaque
// RGB32 image, made in place: every channel is its colour premultiplied by the alpha (rounded as
// Qt premultiplies) plus white × (1 − alpha). One pass on the calling thread: Qt's own conversion
// of an image this large is spread over its thread pool, whose sleeping threads the engine
// thread would wake and wait for. An image of another size or format (none, when the engine
// failed) is painted on white paper of pixelSize.
QImage onWhitePaper(QImage page, QSize pixelSize);

} // namespace vardek::pdf
