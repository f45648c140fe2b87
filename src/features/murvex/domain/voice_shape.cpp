/*
 * Turns the bytes of a recording into a duration and bar heights. voiceShapeFromBytes tries the
 * WAV reader first and the MP4 reader when that gives nothing. The WAV path measures sample peaks
 * itself; the MP4 path walks the boxes into one Mp4Facts, has aacLevels turn its tables into a
 * level per readable frame and buckets those. Both bring measured bars to height with
 * scaleVoiceBars. The byte readers le and be check no range, so their callers must.
 */
#include "features/murvex/domain/voice_shape.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vardek::murvex {

namespace {

using u8 = std::uint8_t;
using u64 = std::uint64_t;

// Cap on the sample sizes and chunk offsets kept. A table with one uniform size can claim billions
// of samples without storing them, so the file's length alone would not bound the list.
constexpr u64 kMaxKept = 10'000;

const u8 *data(const QByteArray &b)
{
    return reinterpret_cast<const u8 *>(b.constData());
}

// Little-endian and big-endian reads at a checked position.
bool fits(u64 size, u64 at, u64 length)
{
    // Compares length with what is left, since at + length could wrap around. With size 10, at 8
    // and length 4, only 2 bytes are left and the answer is false.
    return at <= size && length <= size - at;
}

u64 le(const QByteArray &b, u64 at, int bytes)
{
    u64 v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | data(b)[at + u64(i)];
    }
    return v;
}

u64 be(const QByteArray &b, u64 at, int bytes)
{
    u64 v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | data(b)[at + u64(i)];
    }
    return v;
}

bool tag(const QByteArray &b, u64 at, const char *four)
{
    return fits(u64(b.size()), at, 4) && std::equal(four, four + 4, b.constData() + at);
}

// units × 1,000,000 / scale, rounded half away from zero, in 128 bits; clamped to int64.
std::int64_t microseconds(u64 units, u64 scale)
{
    if (scale == 0) {
        return 0;
    }
    const unsigned __int128 numerator = static_cast<unsigned __int128>(units) * 1'000'000u;
    // Half the scale is added before the division to round: 1 unit at scale 44,100 gives
    // (1,000,000 + 22,050) / 44,100 = 23.
    const unsigned __int128 rounded = (numerator + scale / 2) / scale;
    if (rounded > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(rounded);
}

// Reads from the highest bit of each byte down, the order AAC uses. It borrows the buffer, which
// must outlive it.
class Bits {
public:
    Bits(const u8 *bytes, u64 size) : bytes_(bytes), size_(size) {}
    std::optional<u64> read(int n)
    {
        if (n < 1) {
            return 0;
        }
        if (bit_ + u64(n) > size_ * 8) {
            return std::nullopt;
        }
        u64 v = 0;
        for (int i = 0; i < n; ++i) {
            const u64 at = bit_ + u64(i);
            v = (v << 1) | ((bytes_[at / 8] >> (7 - at % 8)) & 1u);
        }
        bit_ += u64(n);
        return v;
    }

private:
    const u8 *bytes_;
    u64 size_;
    u64 bit_ = 0;
};

// Steps over the window description in an AAC channel pair. The tests on read ask whether bits
// were left, not whether they were set.
bool readWindowInfo(Bits &bits)
{
    if (!bits.read(1)) {
        return false;
    }
    const auto sequence = bits.read(2);
    if (!sequence || !bits.read(1)) {
        return false;
    }
    if (*sequence == 2) {
        return bits.read(4) && bits.read(7);
    }
    if (!bits.read(6)) {
        return false;
    }
    const auto predictor = bits.read(1);
    if (!predictor) {
        return false;
    }
    if (*predictor == 1) {
        const auto extra = bits.read(1);
        return extra && *extra == 0;
    }
    return true;
}

// Gets the 8-bit gain of the first audio element without decoding it. From bytes 0x01 0x40 the id
// takes 3 zero bits, 4 more are skipped, and the next 8, 10100000, give 160.
std::optional<double> frameGain(const u8 *frame, u64 size)
{
    u64 skip = 0;
    if (size > 7 && frame[0] == 0xFF && (frame[1] & 0xF0) == 0xF0) {
        // An ADTS header is 7 bytes long, or 9 when the low bit of the second byte is 0 and a
        // checksum follows.
        skip = (frame[1] & 1) ? 7 : 9;
        if (size <= skip) {
            return std::nullopt;
        }
    }
    Bits bits(frame + skip, size - skip);
    const auto id = bits.read(3);
    if (!id) {
        return std::nullopt;
    }
    if (*id == 0) {
        if (!bits.read(4)) {
            return std::nullopt;
        }
    } else if (*id == 1) {
        if (!bits.read(4)) {
            return std::nullopt;
        }
        const auto common = bits.read(1);
        if (!common) {
            return std::nullopt;
        }
        if (*common == 1 && (!readWindowInfo(bits) || !bits.read(2))) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    const auto gain = bits.read(8);
    return gain ? std::optional<double>(double(*gain)) : std::nullopt;
}

// Mean distance of the bytes from their average, the level used when the gains will not do: 10 and
// 20 average 15 and give 5, equal bytes give 0.
double byteSpread(const u8 *frame, u64 size)
{
    if (size == 0) {
        return 0;
    }
    double sum = 0;
    for (u64 i = 0; i < size; ++i) {
        sum += frame[i];
    }
    const double mean = sum / double(size);
    double deviation = 0;
    for (u64 i = 0; i < size; ++i) {
        deviation += std::abs(double(frame[i]) - mean);
    }
    return deviation / double(size);
}

struct Mp4Facts {
    std::optional<u64> timeScale;
    std::optional<u64> durationUnits;
    std::vector<u64> sizes;
    std::vector<u64> offsets;
    std::vector<std::pair<u64, u64>> chunkRuns; // first chunk, samples per chunk
};

bool isContainer(const QByteArray &b, u64 at)
{
    for (const char *name : {"moov", "trak", "mdia", "minf", "stbl", "edts"}) {
        if (tag(b, at, name)) {
            return true;
        }
    }
    return false;
}

// The caller has checked 20 bytes, enough for version 0. Version 1 stores 8-byte times and an
// 8-byte duration and needs 32. Anything else leaves facts unchanged.
void readHeaderBox(const QByteArray &b, u64 s, u64 length, Mp4Facts &facts)
{
    const u8 version = data(b)[s];
    if (version == 0) {
        facts.timeScale = be(b, s + 12, 4);
        facts.durationUnits = be(b, s + 16, 4);
    } else if (version == 1 && length >= 32) {
        facts.timeScale = be(b, s + 20, 4);
        facts.durationUnits = be(b, s + 24, 8);
    }
}

void readLeaf(const QByteArray &b, u64 type, u64 s, u64 length, Mp4Facts &facts)
{
    auto is = [&](const char *four) { return tag(b, type, four); };
    if (is("mdhd") && length >= 20) {
        readHeaderBox(b, s, length, facts);
    } else if (is("mvhd") && length >= 20) {
        // The movie header fills in only while no time scale is known; a track's mdhd overwrites
        // whatever is there.
        if (!facts.timeScale) {
            readHeaderBox(b, s, length, facts);
        }
    } else if (is("stsz") && length >= 12) {
        const u64 uniform = be(b, s + 4, 4);
        const u64 count = be(b, s + 8, 4);
        facts.sizes.clear();
        if (uniform > 0) {
            facts.sizes.assign(std::size_t(std::min(count, kMaxKept)), uniform);
        } else {
            const u64 held = (length - 12) / 4;
            // The declared count is bounded by the entries the box has room for, so the reads stay
            // inside it: a body of 20 bytes holds (20 - 12) / 4 = 2 sizes.
            const u64 n = std::min({count, held, kMaxKept});
            facts.sizes.reserve(std::size_t(n));
            for (u64 i = 0; i < n; ++i) {
                facts.sizes.push_back(be(b, s + 12 + i * 4, 4));
            }
        }
    } else if ((is("stco") || is("co64")) && length >= 8) {
        const int width = is("co64") ? 8 : 4;
        const u64 count = be(b, s + 4, 4);
        const u64 held = (length - 8) / u64(width);
        const u64 n = std::min({count, held, kMaxKept});
        facts.offsets.clear();
        facts.offsets.reserve(std::size_t(n));
        for (u64 i = 0; i < n; ++i) {
            facts.offsets.push_back(be(b, s + 8 + i * u64(width), width));
        }
    } else if (is("stsc") && length >= 8) {
        const u64 count = be(b, s + 4, 4);
        const u64 held = (length - 8) / 12;
        const u64 n = std::min(count, held);
        facts.chunkRuns.clear();
        facts.chunkRuns.reserve(std::size_t(n));
        for (u64 i = 0; i < n; ++i) {
            facts.chunkRuns.emplace_back(be(b, s + 8 + i * 12, 4), be(b, s + 12 + i * 12, 4));
        }
    }
}

// The box walk with an explicit stack: a container opens a new range on top of the one it sits
// in; a range that is done is popped and its parent goes on after the container. Deeper than
// 32 levels the container is passed over like an unknown box.
void walkBoxes(const QByteArray &b, Mp4Facts &facts)
{
    struct Range {
        u64 position;
        u64 end;
    };
    std::vector<Range> stack;
    stack.push_back(Range{0, u64(b.size())});
    while (!stack.empty()) {
        Range &range = stack.back();
        const u64 p = range.position;
        if (range.end < 8 || p > range.end - 8) {
            stack.pop_back();
            continue;
        }
        u64 size = be(b, p, 4);
        u64 header = 8;
        // Size 1 announces a 64-bit size after the type, size 0 a box that reaches the end of its
        // range.
        if (size == 1 && range.end >= 16 && p <= range.end - 16) {
            size = be(b, p + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = range.end - p;
        }
        // A box that is too small or leaves its range ends that range, and the parent goes on.
        // Past this check size is at least 8, so every round moves forward and the walk ends.
        if (size < header || size > range.end - p) {
            stack.pop_back();
            continue;
        }
        const u64 bodyStart = p + header;
        const u64 boxEnd = p + size;
        // Set before the push below, which can reallocate the stack and leave range dangling.
        range.position = boxEnd;
        if (isContainer(b, p + 4)) {
            if (stack.size() < std::size_t(kVoiceBoxDepthLimit)) {
                stack.push_back(Range{bodyStart, boxEnd});
            }
        } else {
            readLeaf(b, p + 4, bodyStart, boxEnd - bodyStart, facts);
        }
    }
}

// Lays the samples out over the file chunk by chunk. gains and spreads grow in step, and one of
// them is the source of the whole result, so the two scales never mix.
std::optional<QList<double>> aacLevels(const QByteArray &b, const Mp4Facts &facts)
{
    if (facts.sizes.empty() || facts.offsets.empty() || facts.chunkRuns.empty()) {
        return std::nullopt;
    }
    const u64 fileSize = u64(b.size());
    QList<std::optional<double>> gains;
    QList<double> spreads;
    // The samples of a chunk come from the last entry, in table order, whose first chunk is at
    // most the chunk's number (entries of 0 samples do not count). The entries that qualify only
    // grow with the chunk number, so one pass over them sorted by first chunk serves all chunks.
    std::vector<std::pair<u64, std::size_t>> byFirst;
    for (std::size_t e = 0; e < facts.chunkRuns.size(); ++e) {
        if (facts.chunkRuns[e].second > 0) {
            byFirst.emplace_back(facts.chunkRuns[e].first, e);
        }
    }
    std::sort(byFirst.begin(), byFirst.end());
    std::size_t nextEntry = 0;
    std::optional<std::size_t> newest;
    std::size_t sample = 0;
    for (std::size_t j = 0; j < facts.offsets.size() && sample < facts.sizes.size(); ++j) {
        const u64 chunk = u64(j) + 1;
        // Runs (1, 3) and (4, 1) give chunks 1 to 3 three samples each and chunk 4 onwards one.
        // newest keeps the highest table index seen, not the latest in sorted order.
        while (nextEntry < byFirst.size() && byFirst[nextEntry].first <= chunk) {
            newest = std::max(newest.value_or(0), byFirst[nextEntry].second);
            ++nextEntry;
        }
        const u64 perChunk = newest ? facts.chunkRuns[*newest].second : facts.chunkRuns.front().second;
        u64 position = facts.offsets[j];
        for (u64 k = 0; k < perChunk && sample < facts.sizes.size(); ++k, ++sample) {
            const u64 size = facts.sizes[sample];
            if (size > 0 && fits(fileSize, position, size)) {
                const u8 *frame = data(b) + position;
                gains.append(frameGain(frame, size));
                spreads.append(byteSpread(frame, size));
            }
            // A position past the file stays past it: saturate instead of wrapping.
            position = size > std::numeric_limits<u64>::max() - position ? std::numeric_limits<u64>::max() : position + size;
        }
    }
    if (spreads.isEmpty()) {
        return std::nullopt;
    }
    qsizetype withGain = 0;
    double lowest = std::numeric_limits<double>::max();
    double highest = std::numeric_limits<double>::lowest();
    for (const auto &g : gains) {
        if (g) {
            ++withGain;
            lowest = std::min(lowest, *g);
            highest = std::max(highest, *g);
        }
    }
    // Gains win when at least four fifths of the samples have one and they differ by 8 or more. Of
    // 100 samples 80 are enough (400 >= 400), 79 are not. Samples without a gain then count as 0.
    if (withGain * 5 >= gains.size() * 4 && withGain > 0 && highest - lowest >= 8) {
        QList<double> levels;
        levels.reserve(gains.size());
        for (const auto &g : gains) {
            levels.append(g.value_or(0));
        }
        return levels;
    }
    return spreads;
}

} // namespace

QList<double> bucketVoiceLevels(const QList<double> &levels)
{
    const qsizetype n = levels.size();
    QList<double> bars(kVoiceBarCount, 0.0);
    for (int i = 0; i < kVoiceBarCount; ++i) {
        const qsizetype from = qsizetype(i) * n / kVoiceBarCount;
        // Each bar covers at least one position, so short input repeats: with 5 levels, bars 0 to
        // 3 all show level 0. With 50, bar 1 takes levels 2 to 4. Empty input leaves the bars at
        // 0.
        const qsizetype to = std::max(from + 1, qsizetype(i + 1) * n / kVoiceBarCount);
        for (qsizetype k = from; k < to && k < n; ++k) {
            bars[i] = std::max(bars[i], levels.at(k));
        }
    }
    // The copy keeps the smoothing from feeding on bars already smoothed. A lone 8 between zeros
    // becomes (0 + 16 + 0) / 4 = 4; the first and last bar stay as they are.
    const QList<double> before = bars;
    for (int i = 1; i < kVoiceBarCount - 1; ++i) {
        bars[i] = (before[i - 1] + 2 * before[i] + before[i + 1]) / 4;
    }
    return bars;
}

QList<double> scaleVoiceBars(const QList<double> &bars)
{
    if (bars.isEmpty()) {
        return QList<double>(kVoiceBarCount, 0.35);
    }
    const auto [lo, hi] = std::minmax_element(bars.begin(), bars.end());
    const double lowest = *lo;
    const double highest = *hi;
    // Also keeps the division below away from zero. Otherwise the lowest bar gets 0.12 and the
    // highest 1.0: 10, 20, 30 become 0.12, 0.56, 1.0.
    if (highest - lowest <= 0.0001) {
        return QList<double>(bars.size(), 0.4);
    }
    QList<double> heights;
    heights.reserve(bars.size());
    for (double bar : bars) {
        heights.append(std::clamp(0.12 + 0.88 * (bar - lowest) / (highest - lowest), 0.12, 1.0));
    }
    return heights;
}

std::optional<VoiceShape> voiceShapeFromWav(const QByteArray &b)
{
    const u64 size = u64(b.size());
    if (size < 44 || !tag(b, 0, "RIFF") || !tag(b, 8, "WAVE")) {
        return std::nullopt;
    }
    std::optional<u64> channels, rate, bitsPerSample, dataStart, dataLength;
    u64 p = 12;
    while (p <= size - 8) {
        const u64 chunkSize = le(b, p + 4, 4);
        const u64 body = p + 8;
        // A chunk that claims more than the file holds is cut, so a data chunk with an oversized
        // length is still read to the end of the file.
        const u64 cut = std::min(chunkSize, size - body);
        if (tag(b, p, "fmt ") && cut >= 16) {
            channels = le(b, body + 2, 2);
            rate = le(b, body + 4, 4);
            bitsPerSample = le(b, body + 14, 2);
        } else if (tag(b, p, "data")) {
            dataStart = body;
            dataLength = cut;
        }
        // RIFF pads chunks to an even length: a size of 5 moves on by 6.
        const u64 step = chunkSize + (chunkSize & 1);
        if (step > size - body) {
            break;
        }
        p = body + step;
    }
    if (!channels || !rate || !dataStart || *channels < 1 || *rate < 1 || (*bitsPerSample != 8 && *bitsPerSample != 16)) {
        return std::nullopt;
    }
    const u64 bytesPerSample = *bitsPerSample / 8;
    const u64 frameSize = *channels * bytesPerSample;
    if (*dataLength < frameSize) {
        return std::nullopt;
    }
    // A partial last frame is dropped. 176,400 bytes of 16-bit stereo are 44,100 frames, one
    // second at 44,100 Hz.
    const u64 frames = *dataLength / frameSize;
    VoiceShape shape;
    shape.durationUs = microseconds(frames, *rate);
    QList<double> bars;
    const u64 span = std::max<u64>(1, frames / kVoiceBarCount);
    for (int i = 0; i < kVoiceBarCount; ++i) {
        const u64 first = static_cast<u64>(static_cast<unsigned __int128>(frames) * u64(i) / kVoiceBarCount);
        double peak = 0;
        for (u64 f = first; f < first + span && f < frames; ++f) {
            // This is the frame's first channel; the others do not count towards the peak.
            const u64 at = *dataStart + f * frameSize;
            if (!fits(size, at, bytesPerSample)) {
                break;
            }
            if (bytesPerSample == 1) {
                peak = std::max(peak, std::abs(double(data(b)[at]) - 128.0));
            } else {
                const auto sample = static_cast<std::int16_t>(le(b, at, 2));
                peak = std::max(peak, std::abs(double(sample)));
            }
        }
        bars.append(peak);
    }
    shape.bars = scaleVoiceBars(bars);
    return shape;
}

std::optional<VoiceShape> voiceShapeFromMp4(const QByteArray &b)
{
    if (u64(b.size()) < 8 || !(tag(b, 4, "ftyp") || isContainer(b, 4))) {
        return std::nullopt;
    }
    Mp4Facts facts;
    walkBoxes(b, facts);
    VoiceShape shape;
    if (facts.timeScale && facts.durationUnits && *facts.timeScale >= 1 && *facts.durationUnits >= 1) {
        shape.durationUs = microseconds(*facts.durationUnits, *facts.timeScale);
    }
    const std::optional<QList<double>> levels = aacLevels(b, facts);
    // Either a duration or levels is enough for a shape. Without levels the bars are a flat 0.35.
    if (shape.durationUs == 0 && !levels) {
        return std::nullopt;
    }
    shape.bars = levels ? scaleVoiceBars(bucketVoiceLevels(*levels)) : QList<double>(kVoiceBarCount, 0.35);
    return shape;
}

std::optional<VoiceShape> voiceShapeFromBytes(const QByteArray &bytes)
{
    if (bytes.size() < 12) {
        return std::nullopt;
    }
    if (auto wav = voiceShapeFromWav(bytes)) {
        return wav;
    }
    return voiceShapeFromMp4(bytes);
}

double voiceLevelFromDb(double decibels)
{
    if (!std::isfinite(decibels)) {
        return 0.18;
    }
    // -46 dB and below give 0.18, -6 dB and above 1.0; -26 dB lies halfway at 0.59.
    const double t = std::clamp((decibels + 46) / 40, 0.0, 1.0);
    return 0.18 + (1 - 0.18) * t;
}

// Returns exactly count bars with the newest at the right end: more levels lose their oldest,
// fewer are padded on the left with 0.18.
QList<double> recordingBars(const QList<double> &levels, int count)
{
    if (count < 1) {
        return {};
    }
    if (levels.isEmpty()) {
        return QList<double>(count, 0.18);
    }
    if (levels.size() >= count) {
        return levels.mid(levels.size() - count);
    }
    QList<double> bars(count - levels.size(), 0.18);
    bars.append(levels);
    return bars;
}

} // namespace vardek::murvex
