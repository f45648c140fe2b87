#include "pdf/page_paper.h"

#include <QPainter>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vardek::pdf {

namespace {

// One straight ARGB32 pixel on white (what qPremultiply gives, plus 255 − alpha per channel).
inline std::uint32_t pixelOnWhite(std::uint32_t pixel)
{
    const std::uint32_t alpha = pixel >> 24;
    std::uint32_t redBlue = (pixel & 0xff00ffu) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    std::uint32_t green = ((pixel >> 8) & 0xffu) * alpha;
    green = (green + ((green >> 8) & 0xffu) + 0x80u) & 0xff00u;
    return 0xff000000u | ((redBlue | green) + (255 - alpha) * 0x010101u);
}

void lineOnWhite(std::uint32_t *line, int width)
{
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in a 16-bit lane: c × a, divided by 255 with the same
    // rounding ((t + (t >> 8) + 128) >> 8), plus 255 − a; the alpha lane becomes 255.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xff);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const auto onWhite = [&](__m128i channels) {
        // Alpha is lane 3 of each pixel's four.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xff), 0xff);
        __m128i t = _mm_mullo_epi16(channels, alpha);
        t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
        return _mm_add_epi16(t, _mm_sub_epi16(full, alpha));
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + x));
        const __m128i low = onWhite(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = onWhite(_mm_unpackhi_epi8(pixels, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(line + x), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
#endif
    for (; x < width; ++x) {
        line[x] = pixelOnWhite(line[x]);
    }
}

} // namespace

QImage onWhitePaper(QImage page, QSize pixelSize)
{
    if (page.format() != QImage::Format_ARGB32 || page.size() != pixelSize) {
        QImage paper(pixelSize, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        painter.drawImage(0, 0, page);
        return paper;
    }
    const int width = page.width();
    for (int y = 0; y < page.height(); ++y) {
        lineOnWhite(reinterpret_cast<std::uint32_t *>(page.scanLine(y)), width);
    }
    page.reinterpretAsFormat(QImage::Format_RGB32);
    return page;
}

} // namespace vardek::pdf
