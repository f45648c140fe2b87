#pragma once

// How far two pictures are apart: the largest difference of one colour channel over all pixels
// (256 when their sizes differ). Pictures of other formats are compared as 32-bit ARGB.

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace vardek::test {

inline int largestChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size()) {
        return 256;
    }
    const auto wide = [](const QImage &image) {
        return image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage left = wide(a);
    const QImage right = wide(b);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(lineA[x]) - qRed(lineB[x])), std::abs(qGreen(lineA[x]) - qGreen(lineB[x])),
                                std::abs(qBlue(lineA[x]) - qBlue(lineB[x]))});
        }
    }
    return largest;
}

} // namespace vardek::test
