// A voice note's picture read from its bytes: WAV samples, MP4 headers and AAC frames, the
// bucketing and scaling, the live levels, and hostile files (deep nesting, bad sizes, truncation,
// huge tables) that must give no shape or a shape, never a crash or a hang.

#include "features/murvex/domain/voice_shape.h"

#include <QtEndian>
#include <QTest>

using namespace vardek::murvex;

namespace {

// Builds WAV and MP4 files byte by byte and checks the bars and the duration read from them. Small
// helpers encode integers, little-endian for WAV and big-endian for MP4; wav() and box() wrap them
// in headers, and mp4() nests boxes into a file whose chunk offset points at its frames. The first
// tests compare exact heights and durations, and one covers the live recording levels. The hostile
// rows ask only that a shape, if there is one, has 20 bars and no negative duration.
QByteArray le16(int v)
{
    QByteArray b(2, 0);
    qToLittleEndian<qint16>(qint16(v), b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}
// Takes 64 bits so that sizes can be passed in directly, but keeps only the low 32: 2^32 would be
// written as 0.
QByteArray be32(quint64 v)
{
    QByteArray b(4, 0);
    qToBigEndian<quint32>(quint32(v), b.data());
    return b;
}
QByteArray be64(quint64 v)
{
    QByteArray b(8, 0);
    qToBigEndian<quint64>(v, b.data());
    return b;
}

// A declared value replaces only the size in the data chunk's header. The samples and the outer
// RIFF size still follow the real bytes, so a test can make the two disagree.
QByteArray wav(int bits, int channels, quint32 rate, const QByteArray &samples, std::optional<quint32> declared = std::nullopt,
               bool withFmt = true)
{
    // Format 1 is plain PCM. For 16 bits, one channel and 8000 Hz the byte rate is 16000 and a
    // sample frame takes 2 bytes. The fields add up to the 16 bytes declared for this chunk.
    QByteArray fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * quint32(channels * bits / 8)) +
                     le16(channels * bits / 8) + le16(bits);
    QByteArray body = "WAVE";
    if (withFmt) {
        body += "fmt " + le32(16) + fmt;
    }
    body += "data" + le32(declared.value_or(quint32(samples.size()))) + samples;
    // The RIFF size counts from "WAVE" on, without the 8 bytes of the tag and the size itself.
    QByteArray out = "RIFF" + le32(quint32(body.size())) + body;
    // With a fmt chunk the headers alone are 12 + 24 + 8 = 44 bytes, so only a file without one
    // and with fewer than 24 sample bytes is padded.
    while (out.size() < 44) {
        out += char(0);
    }
    return out;
}

// The size includes the 8 header bytes, so an empty box declares 8. The type must have at least
// four characters, as four are read from it.
QByteArray box(const char *type, const QByteArray &body)
{
    return be32(quint64(8 + body.size())) + QByteArray(type, 4) + body;
}

// The version 0 layout: 12 zero bytes for version, flags and two times, then units per second and
// length in units.
QByteArray mdhd(quint32 scale, quint32 units)
{
    return box("mdhd", QByteArray(12, 0) + be32(scale) + be32(units));
}

// An MP4 with the given AAC frames, one chunk holding them all.
QByteArray mp4(const QList<QByteArray> &frames, quint32 scale = 44100, quint32 units = 441000)
{
    QByteArray sizes;
    QByteArray payload;
    for (const QByteArray &f : frames) {
        sizes += be32(quint64(f.size()));
        payload += f;
    }
    const QByteArray ftyp = box("ftyp", "M4A " + QByteArray(4, 0));
    // The offset is always written in 4 bytes, so the length of moov does not depend on its value.
    // That lets a first build with 0 measure the box and a second one fill in the real offset.
    auto build = [&](quint64 offset) {
        const QByteArray stbl = box("stsz", QByteArray(4, 0) + be32(0) + be32(quint64(frames.size())) + sizes)
                                + box("stco", QByteArray(4, 0) + be32(1) + be32(offset))
                                + box("stsc", QByteArray(4, 0) + be32(1) + be32(1) + be32(quint64(frames.size())) + be32(1));
        return box("moov", box("trak", box("mdia", mdhd(scale, units) + box("minf", box("stbl", stbl)))));
    };
    const QByteArray probe = build(0);
    // The frames start after ftyp, moov and the 8 header bytes of mdat. With no frames that is 16
    // + 136 + 8 = 160.
    const quint64 offset = quint64(ftyp.size() + probe.size() + 8);
    return ftyp + build(offset) + box("mdat", payload);
}

// A single channel element with the given global gain, padded with `spread` bytes.
QByteArray sceFrame(int gain, int pad = 6)
{
    // id 0 (3 bits), tag 0 (4 bits), gain (8 bits): 000 0000 gggggggg
    const quint16 bits = quint16(gain << 1);
    // The three fields take 15 of the 16 bits, hence the shift by one: gain 100 gives the bytes 00
    // C8, gain 140 gives 01 18.
    QByteArray f;
    f += char((bits >> 8) & 0xFF);
    f += char(bits & 0xFF);
    f += QByteArray(pad, char(0x55));
    return f;
}

} // namespace

class TestVoiceShape : public QObject {
    Q_OBJECT

private slots:
    void tooShort()
    {
        QVERIFY(!voiceShapeFromBytes(QByteArray(11, 'R')));
        // This is 4 + 4 + 4 + 31 = 43 bytes, one fewer than the 44 of a plain WAV header.
        QVERIFY(!voiceShapeFromWav(QByteArray("RIFF") + le32(35) + "WAVE" + QByteArray(31, 0)));
    }

    void wavSilenceAndLoudness()
    {
        // 8-bit WAV samples are unsigned with their midpoint at 128, so this is silence; 8000 of
        // them at 8000 Hz last one second.
        const auto silent = voiceShapeFromBytes(wav(8, 1, 8000, QByteArray(8000, char(128))));
        QVERIFY(silent);
        QCOMPARE(silent->durationUs, 1'000'000);
        QCOMPARE(silent->bars, QList<double>(20, 0.4));

        QByteArray samples;
        for (int i = 0; i < 4000; ++i) {
            // Each of the 20 bars covers 200 samples: ten silent bars, then ten with sound. The
            // last sample is -32768, whose magnitude does not fit in 16 signed bits.
            samples += le16(i < 2000 ? 0 : (i == 3999 ? -32768 : 1000));
        }
        const auto shape = voiceShapeFromBytes(wav(16, 1, 4000, samples));
        QVERIFY(shape);
        QCOMPARE(shape->durationUs, 1'000'000);
        QCOMPARE(shape->bars.first(), 0.12);
        QCOMPARE(shape->bars.last(), 1.0);
    }

    void wavDataLongerThanTheFile()
    {
        QByteArray samples;
        for (int i = 0; i < 100; ++i) {
            samples += le16(i * 100);
        }
        // The header claims 4,294,967,280 bytes, but 200 are there: 100 samples at 100 Hz. The one
        // second shows that the length comes from the bytes present.
        const auto shape = voiceShapeFromBytes(wav(16, 1, 100, samples, 0xFFFFFFF0u));
        QVERIFY(shape);
        QCOMPARE(shape->durationUs, 1'000'000);
    }

    void mp4Duration()
    {
        // Unreadable frames: the heights are 20 times 0.35.
        const auto shape = voiceShapeFromBytes(mp4({}, 44100, 441000));
        QVERIFY(shape);
        // 441000 units at 44100 a second are 10 seconds.
        QCOMPARE(shape->durationUs, 10'000'000);
        QCOMPARE(shape->bars, QList<double>(20, 0.35));
        // A 64-bit duration that would overflow 64-bit microseconds is computed in 128 bits.
        const QByteArray v1 = box("ftyp", "M4A " + QByteArray(4, 0))
                              + box("moov", box("mdhd", QByteArray(1, 1) + QByteArray(19, 0) + be32(1) + be64(~0ULL)));
        const auto huge = voiceShapeFromBytes(v1);
        QVERIFY(huge);
        // With a scale of 1 the units are 2^64-1 seconds. In microseconds that is beyond 64 bits,
        // so the result stops at the largest value instead of wrapping.
        QCOMPARE(huge->durationUs, std::numeric_limits<std::int64_t>::max());
    }

    void aacGainsAndSpreads()
    {
        QList<QByteArray> loud;
        // Two frames fall to each of the 20 bars, so the first ten bars have gain 100 and the rest
        // 140. The difference of 40 is wide enough for the gains to set the heights.
        for (int i = 0; i < 40; ++i) {
            loud << sceFrame(i < 20 ? 100 : 140);
        }
        const auto shape = voiceShapeFromBytes(mp4(loud));
        QVERIFY(shape);
        QCOMPARE(shape->bars.first(), 0.12);
        QCOMPARE(shape->bars.last(), 1.0);

        // Gains that differ by less than 8 give way to the byte spreads (all equal here: 0.4).
        QList<QByteArray> flat;
        for (int i = 0; i < 40; ++i) {
            flat << sceFrame(i < 20 ? 100 : 104);
        }
        QCOMPARE(voiceShapeFromBytes(mp4(flat))->bars.size(), 20);
    }

    void levels()
    {
        // 0.59 lies midway between the floor 0.18 and the top 1.0; the tolerance allows for
        // rounding.
        QVERIFY(qAbs(voiceLevelFromDb(-26) - 0.59) < 1e-9);
        QCOMPARE(voiceLevelFromDb(-100), 0.18);
        QCOMPARE(voiceLevelFromDb(0), 1.0);
        // NaN compares false with every number, so limits built on comparisons alone could let it
        // through.
        QCOMPARE(voiceLevelFromDb(std::numeric_limits<double>::quiet_NaN()), 0.18);
        // Three levels for five bars: the two missing ones are filled in at the front with the
        // floor, so the newest level stays last.
        QCOMPARE(recordingBars({0.5, 0.6, 0.7}, 5), (QList<double>{0.18, 0.18, 0.5, 0.6, 0.7}));
        QList<double> many;
        for (int i = 0; i < 400; ++i) {
            many << i / 400.0;
        }
        // 400 levels for 30 bars leave the newest 30, from index 370 on.
        QCOMPARE(recordingBars(many, 30), many.mid(370));
        QVERIFY(recordingBars(many, 0).isEmpty());
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 10^6 nested containers, each declaring the rest of the file.
        {
            const int depth = 1'000'000;
            QByteArray deep(qsizetype(depth) * 8, Qt::Uninitialized);
            for (int i = 0; i < depth; ++i) {
                // The sizes fall from 8,000,000 to 8, so each box is valid and ends exactly with
                // the file. A reader that called itself once per level would need a million stack
                // frames.
                qToBigEndian<quint32>(quint32((depth - i) * 8), deep.data() + qsizetype(i) * 8);
                memcpy(deep.data() + qsizetype(i) * 8 + 4, "moov", 4);
            }
            QTest::newRow("nested 10^6 deep") << deep;
        }
        const QByteArray ftyp = box("ftyp", "M4A " + QByteArray(4, 0));
        // In MP4 a size of 0 means that the box runs to the end of the file.
        QTest::newRow("size 0") << ftyp + be32(0) + QByteArray("moov") + mdhd(1000, 5000);
        // 7 is less than the 8-byte header, so a step by this size would land inside the same
        // header.
        QTest::newRow("size 7") << ftyp + be32(7) + QByteArray("moov") + QByteArray(32, 0);
        // A size of 1 says that a 64-bit size follows the type. Added to a position, this one
        // would wrap round.
        QTest::newRow("size 2^64-1") << ftyp + be32(1) + QByteArray("moov") + be64(~0ULL) + QByteArray(32, 0);
        // The cut at 90 bytes comes after a complete mdhd, in the middle of the stsz header.
        QTest::newRow("truncated") << mp4({sceFrame(100), sceFrame(140)}).left(90);
        // The count promises over four billion sizes and none follows, so memory must not be
        // reserved on its word.
        QTest::newRow("stsz count 2^32-1") << ftyp + box("moov", box("stsz", QByteArray(4, 0) + be32(0) + be32(0xFFFFFFFFu)));
        // Size times count is nearly 2^64, more than a signed 64-bit integer holds.
        QTest::newRow("uniform size huge") << ftyp + box("moov", box("stsz", QByteArray(4, 0) + be32(0xFFFFFFFFu) + be32(0xFFFFFFFFu))
                                                                   + box("stco", QByteArray(4, 0) + be32(1) + be32(0xFFFFFFF0u))
                                                                   + box("stsc", QByteArray(4, 0) + be32(1) + be32(1) + be32(0xFFFFFFFFu) + be32(1)));
        // Adding one sample of 16 bytes to this offset would wrap to 15, which looks like a valid
        // place in the file.
        QTest::newRow("co64 offset 2^64-1") << ftyp + box("moov", box("stsz", QByteArray(4, 0) + be32(16) + be32(10))
                                                                    + box("co64", QByteArray(4, 0) + be32(1) + be64(~0ULL))
                                                                    + box("stsc", QByteArray(4, 0) + be32(1) + be32(1) + be32(10) + be32(1)));
        {
            QByteArray entries;
            for (int i = 0; i < 200'000; ++i) {
                // All 200,000 entries name chunk 1 as their first. Searching the whole table anew
                // for each of the 10,000 chunks would take two billion steps.
                entries += be32(1) + be32(1) + be32(1);
            }
            QByteArray offsets;
            for (int i = 0; i < 10'000; ++i) {
                offsets += be32(0);
            }
            QTest::newRow("huge sample-to-chunk table")
                << ftyp + box("moov", box("stsz", QByteArray(4, 0) + be32(4) + be32(10000))
                                        + box("stco", QByteArray(4, 0) + be32(10000) + offsets)
                                        + box("stsc", QByteArray(4, 0) + be32(200000) + entries));
        }
        QTest::newRow("wav 24 bits") << wav(24, 1, 8000, QByteArray(300, 1));
        // Zero bits, like zero channels in the next row, make a sample frame 0 bytes long, which
        // cannot be divided by.
        QTest::newRow("wav 0 bits") << wav(0, 1, 8000, QByteArray(300, 1));
        QTest::newRow("wav 0 channels") << wav(16, 0, 8000, QByteArray(300, 1));
        QTest::newRow("wav without fmt") << wav(16, 1, 8000, QByteArray(300, 1), std::nullopt, false);
        QTest::newRow("wav chunk past the end") << QByteArray("RIFF") + le32(100) + "WAVE" + "JUNK" + le32(0xFFFFFFFFu)
                                                       + QByteArray(40, 0);
        // FF F1 begins an ADTS header, and its length field here is 0, less than the header
        // itself. The explicit 8 is needed because the text would otherwise end at its first zero
        // byte.
        QTest::newRow("adts header only") << mp4({QByteArray("\xFF\xF1\x00\x00\x00\x00\x00\x00", 8)});
    }
    void hostile()
    {
        QFETCH(QByteArray, bytes);
        const auto shape = voiceShapeFromBytes(bytes);
        // Either outcome is accepted, since some rows still hold a readable duration.
        if (shape) {
            QCOMPARE(shape->bars.size(), 20);
            QVERIFY(shape->durationUs >= 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestVoiceShape)
#include "tst_voice_shape.moc"
