/*
 * Maps a seed to one of a fixed set of tones and works out where the diagonal mark lies for a
 * given size. The tone is found by hashing the seed, reducing the hash to an index and reading the
 * table; the mark depends on the size alone.
 */
#include "features/catalog/presentation/course_thumbnail_cover.h"

#include <algorithm>

namespace vardek {

const std::array<CoverTone, 6> &coverTones()
{
    // Position in the table decides which seeds get a tone, so reordering or adding entries
    // recolours existing courses.
    static const std::array<CoverTone, 6> tones{{
        {QColor::fromRgba(0xFF4A453C), QColor::fromRgba(0xFF2A261F), QColor::fromRgba(0x3DF4F1EC)},
        {QColor::fromRgba(0xFF3A4046), QColor::fromRgba(0xFF1A1D20), QColor::fromRgba(0x33FFFFFF)},
        {QColor::fromRgba(0xFF5A4636), QColor::fromRgba(0xFF2C2118), QColor::fromRgba(0x38EDE6DC)},
        {QColor::fromRgba(0xFF3D4A40), QColor::fromRgba(0xFF1C241E), QColor::fromRgba(0x30E8F0EA)},
        {QColor::fromRgba(0xFF3E3648), QColor::fromRgba(0xFF1E1A24), QColor::fromRgba(0x32E8E4F0)},
        {QColor::fromRgba(0xFF4A4A38), QColor::fromRgba(0xFF24241C), QColor::fromRgba(0x36F5F2EA)},
    }};
    return tones;
}

std::uint32_t coverSeedHash(const QString &seed)
{
    // Unsigned arithmetic makes the overflow in the mixing steps wrap in a defined way.
    std::uint32_t h = 0;
    for (const QChar c : seed) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFF;
    return h == 0 ? 1 : h;
}

int coverToneIndex(const QString &seed)
{
    // "abc" hashes to 756227931, which leaves 3: the fourth tone.
    return static_cast<int>(coverSeedHash(seed) % coverTones().size());
}

CoverTone CoverTone::fromSeed(const QString &seed)
{
    return coverTones()[coverToneIndex(seed)];
}

double coverMarkMargin(QSizeF size)
{
    // The cap takes over once the shorter side exceeds 225.
    return std::min(0.08 * std::min(size.width(), size.height()), 18.0);
}

QLineF coverMarkLine(QSizeF size)
{
    const double m = coverMarkMargin(size);
    return QLineF(m, size.height() - m, size.width() - m, m);
}

} // namespace vardek
