#pragma once

// Decoding of chat pictures at the size they are shown: the pixel size from the header only, and
// the picture decoded at a target width (JPEG scales while it decodes). Bytes that are truncated,
// empty, not a picture, or that claim a size beyond the allocation limit give none, never a crash.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace vardek::murvex {

// Widths at which pictures are decoded: in a bubble, in the photo viewer, in a quote.
inline constexpr int kChatBubbleDecodeWidth = 720;
inline constexpr int kChatViewerDecodeWidth = 1440;
inline constexpr int kChatQuoteDecodeWidth = 96;

// The first frame's pixel size, from the header; none when it cannot be read.
std::optional<QSize> chatImagePixelSize(const QByteArray &bytes);
// The picture, decoded no wider than targetWidth (a smaller picture keeps its size); a null image
// when it does not decode.
QImage decodeChatImage(const QByteArray &bytes, int targetWidth);

} // namespace vardek::murvex
