#pragma once

// What the fuzz entry points share: the input as bytes or text, and a check that stops the run
// when a promise of the code under test is broken (libFuzzer keeps the input as a crash; the
// replay test fails).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace vardek::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as text: UTF-8, unless it begins with the bytes FF FE, in which case the rest is
// UTF-16 (little-endian) taken unit by unit, so that unpaired surrogates reach the code too.
inline QString text(const uint8_t *data, size_t size)
{
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        const size_t units = (size - 2) / 2;
        QString out(qsizetype(units), Qt::Uninitialized);
        for (size_t i = 0; i < units; ++i) {
            out[qsizetype(i)] = QChar(char16_t(data[2 + 2 * i] | (data[3 + 2 * i] << 8)));
        }
        return out;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Splits the input at the first byte 0x00: the part before it and the part after it (empty when
// there is none), for entry points that take two texts.
inline std::pair<QByteArray, QByteArray> split(const QByteArray &input)
{
    const qsizetype cut = input.indexOf('\0');
    if (cut < 0) {
        return {input, QByteArray()};
    }
    return {input.left(cut), input.mid(cut + 1)};
}

[[noreturn]] inline void broken(const char *promise, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, promise);
    std::abort();
}

} // namespace vardek::fuzz

// Stops the run when `promise` does not hold.
#define VARDEK_FUZZ_CHECK(promise)                                                                                     \
    do {                                                                                                               \
        if (!(promise)) {                                                                                              \
            ::vardek::fuzz::broken(#promise, __FILE__, __LINE__);                                                      \
        }                                                                                                              \
    } while (false)
