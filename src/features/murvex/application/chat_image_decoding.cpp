/*
 * Wraps the bytes in a read-only buffer and asks the image reader for the header's size first, so
 * input without a usable size is turned away before pixels are decoded.
 */
#include "features/murvex/application/chat_image_decoding.h"

#include <QBuffer>
#include <QImageReader>

namespace vardek::murvex {

namespace {

// Decoding a picture never takes more than this (Qt refuses larger allocations).
constexpr int kAllocationLimitMiB = 192;

} // namespace

std::optional<QSize> chatImagePixelSize(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

QImage decodeChatImage(const QByteArray &bytes, int targetWidth)
{
    if (bytes.isEmpty() || targetWidth < 1) {
        return {};
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMiB);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return {};
    }
    if (size.width() > targetWidth) {
        // A 4000 × 3000 picture at width 720 gets height 3000 * 720 / 4000 = 540. The product is
        // 64-bit because it can exceed int, and the floor of 1 keeps a very flat picture from
        // rounding to height 0.
        const int height = std::max(1, int(qint64(size.height()) * targetWidth / size.width()));
        reader.setScaledSize(QSize(targetWidth, height));
    }
    QImage image = reader.read();
    return image;
}

} // namespace vardek::murvex
