#pragma once

// The generated cover of a course without a cover image: a diagonal gradient and one thin
// diagonal line, in one of six tones picked from the course id. The same id always gives the
// same tone, on every run and every screen.

#include <QColor>
#include <QLineF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>

namespace vardek {

struct CoverTone {
    QColor start; // gradient, top-left corner
    QColor end;   // gradient, bottom-right corner
    QColor mark;  // the diagonal line: a light colour at low alpha

    // The tone of coverToneIndex(seed).
    static CoverTone fromSeed(const QString &seed);

    bool operator==(const CoverTone &) const = default;
};

const std::array<CoverTone, 6> &coverTones();

// The 30-bit string hash of a seed over its UTF-16 code units (one-at-a-time mixing); never 0.
// "abc" gives 756227931; an empty seed gives 1.
std::uint32_t coverSeedHash(const QString &seed);

// hash mod 6.
int coverToneIndex(const QString &seed);

// Distance of the mark's ends from the cover's edges: 0.08 × the shorter side, at most 18.
double coverMarkMargin(QSizeF size);

// The mark: from (m, height − m) to (width − m, m).
QLineF coverMarkLine(QSizeF size);

} // namespace vardek
