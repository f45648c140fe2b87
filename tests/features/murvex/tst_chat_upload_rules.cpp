// The rules of chat attachments: content types by extension, what a batch accepts, the pending
// strip's file texts and clocks, and the live recording wave's geometry.

#include "features/murvex/domain/chat_upload_rules.h"
#include "features/murvex/domain/murvex_message.h"

#include <QTest>

using namespace vardek::murvex;

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without that
// ending then runs once for each row, so renaming one of a pair breaks the link. The rules under
// test are free functions called with plain values, so rows share no state and may be reordered or
// added to freely. Slots without a table, such as clocks and waveGeometry, hold their numbers in
// place.
class TestChatUploadRules : public QObject {
    Q_OBJECT

private slots:
    // A given extension wins over the name, and a null one falls back to the part after the name's
    // last full stop. Matching ignores case, and a type the rule cannot tell becomes
    // application/octet-stream.
    void contentType_data()
    {
        // Columns have to be declared before the first row, and each row must stream its values in
        // this same order and with these types. A bare string literal is stored as a QString.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("capital .PDF, no extension given") << QString() << "Notes.PDF" << "application/pdf";
        QTest::newRow(".tar.gz: only gz counts") << QString() << "backup.tar.gz" << "application/octet-stream";
        QTest::newRow("ends with a full stop") << QString() << "report." << "application/octet-stream";
        QTest::newRow("no full stop") << QString() << "README" << "application/octet-stream";
        QTest::newRow("given in capitals with spaces") << " JPG " << "x.bin" << "image/jpeg";
        // The given extension is trimmed and lowered but keeps its dot, so ".jpg" matches nothing.
        // The name x.jpg does not rescue it: once an extension is given, the name is not
        // consulted.
        QTest::newRow("given with its dot") << ".jpg" << "x.jpg" << "application/octet-stream";
        QTest::newRow("recorded voice") << QString() << "voice.m4a" << "audio/mp4";
        QTest::newRow("mov film") << QString() << "clip.mov" << "video/quicktime";
        QTest::newRow("csv sheet") << QString() << "marks.csv" << "application/vnd.ms-excel";
        QTest::newRow("docx as the older type") << QString() << "a.docx" << "application/msword";
        QTest::newRow("heif as heic") << QString() << "p.heif" << "image/heic";
        QTest::newRow("7z as zip") << QString() << "a.7z" << "application/zip";
        QTest::newRow("webm") << QString() << "v.webm" << "video/webm";
    }
    void contentType()
    {
        // QFETCH finds the column by the variable's name, so variable and column must be renamed
        // together, and the types must agree.
        QFETCH(QString, extension);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(chatContentTypeFor(extension, name), type);
    }

    // The kind follows the family before the slash, with "file" for the rest. The pasted name has
    // its own endings for png, gif and webp and falls back to jpg, even for types that are no
    // image.
    void kindAndPastedName_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("png") << "image/png" << "image" << "pasted.png";
        QTest::newRow("gif") << "image/gif" << "image" << "pasted.gif";
        QTest::newRow("webp") << "image/webp" << "image" << "pasted.webp";
        QTest::newRow("jpeg") << "image/jpeg" << "image" << "pasted.jpg";
        QTest::newRow("audio") << "audio/mp4" << "audio" << "pasted.jpg";
        QTest::newRow("video") << "video/mp4" << "video" << "pasted.jpg";
        QTest::newRow("other") << "application/pdf" << "file" << "pasted.jpg";
    }
    void kindAndPastedName()
    {
        QFETCH(QString, mime);
        QFETCH(QString, kind);
        QFETCH(QString, pasted);
        QCOMPARE(kindForMime(mime), kind);
        QCOMPARE(pastedImageName(mime), pasted);
    }

    // The accepted column holds positions in the sizes list, not sizes, so the caller can pick the
    // matching files from its own list.
    void acceptance_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QList<int>>("accepted");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("refusal");
        // 25 × 1024 × 1024 bytes. The limit itself still passes, and one byte more does not.
        const qint64 limit = 26'214'400;
        QTest::newRow("25 MiB exactly is accepted") << QList<qint64>{limit} << 0 << QList<int>{0} << QString() << QString();
        QTest::newRow("one byte more is refused") << QList<qint64>{limit + 1} << 0 << QList<int>{} << QString()
                                                  << "Each file must be 25MB or smaller.";
        // Six pending leave two places. Position 0 is too large and uses up no place, 1 and 2 take
        // the two places, and 3 finds none. Each reason is told once, size before count.
        QTest::newRow("too large and too many") << QList<qint64>{limit + 1, 1, 2, 3} << 6 << QList<int>{1, 2}
                                                << "Each file must be 25MB or smaller. You can attach up to 8 files."
                                                << QString();
        QTest::newRow("eight pending") << QList<qint64>{1} << 8 << QList<int>{} << QString()
                                       << "You can attach up to 8 files.";
        // An empty batch is reported as unreadable even though the strip is already full, so that
        // check comes before the count of places.
        QTest::newRow("no file given") << QList<qint64>{} << 8 << QList<int>{} << QString() << "Could not read this file.";
    }
    void acceptance()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, pending);
        QFETCH(QList<int>, accepted);
        QFETCH(QString, notes);
        QFETCH(QString, refusal);
        const ChatUploadAcceptance a = acceptChatUploads(sizes, pending);
        QCOMPARE(a.accepted, accepted);
        // The reasons reach the user by one of two ways: as the refusal when nothing was accepted,
        // or as notes beside the accepted files. Each row is therefore compared on the one that
        // applies.
        if (accepted.isEmpty()) {
            QCOMPARE(a.refusal(), refusal);
        } else {
            QCOMPARE(a.notes.join(QLatin1Char(' ')), notes);
        }
    }

    void unreadableNotice()
    {
        QCOMPARE(unreadableFilesNotice({QStringLiteral("notes.pdf"), QStringLiteral("scan.png")}),
                 QStringLiteral("Could not read notes.pdf, scan.png."));
    }

    // Below 1024 the bytes are shown as they are. Above that, values under 10 units get one
    // decimal and larger ones none. The unit is chosen before rounding: 10239 is 9.999 KB and
    // reads 10.0 KB, and 1048575 is 1023.999 KB and reads 1024 KB, not 1.0 MB.
    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("10239") << qint64(10'239) << "10.0 KB";
        QTest::newRow("10240") << qint64(10'240) << "10 KB";
        QTest::newRow("1048575") << qint64(1'048'575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1'048'576) << "1.0 MB";
        QTest::newRow("15728640") << qint64(15'728'640) << "15 MB";
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatFileSize(bytes), text);
    }

    // Known families share a badge, as pptx gives PPT and ods gives XLS. An extension outside them
    // is shown in capitals, like WEBM, with the plain kind File, but the five-letter jsonl falls
    // back to FILE. With no extension, as for scan, the content type decides.
    void badgeAndKind_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Notes.DOCX") << "" << "Notes.DOCX" << "DOC" << "Word";
        QTest::newRow("scan, a PDF by type") << "application/pdf" << "scan" << "PDF" << "PDF";
        QTest::newRow("clip.webm") << "video/webm" << "clip.webm" << "WEBM" << "File";
        QTest::newRow("archive.tar.gz") << "" << "archive.tar.gz" << "GZ" << "File";
        QTest::newRow("data.jsonl") << "" << "data.jsonl" << "FILE" << "File";
        QTest::newRow("README") << "" << "README" << "FILE" << "File";
        QTest::newRow("report.") << "" << "report." << "FILE" << "File";
        QTest::newRow("slides.pptx") << "" << "slides.pptx" << "PPT" << "PowerPoint";
        QTest::newRow("marks.ods") << "" << "marks.ods" << "XLS" << "Excel";
        QTest::newRow("a.rar") << "" << "a.rar" << "ZIP" << "ZIP";
    }
    void badgeAndKind()
    {
        QFETCH(QString, mime);
        QFETCH(QString, name);
        QFETCH(QString, badge);
        QFETCH(QString, kind);
        QCOMPARE(chatFileBadgeText(mime, name), badge);
        QCOMPARE(chatFileKindName(mime, name), kind);
    }

    // The chip leaves the minutes unpadded and gives no text for a length that is unknown or
    // negative, while the recording clock pads both parts. Minutes come from whole division: 725
    // is 12 × 60 + 5.
    void clocks()
    {
        QCOMPARE(voiceChipClock(0), std::optional<QString>(QStringLiteral("0:00")));
        QCOMPARE(voiceChipClock(7), std::optional<QString>(QStringLiteral("0:07")));
        QCOMPARE(voiceChipClock(725), std::optional<QString>(QStringLiteral("12:05")));
        QVERIFY(!voiceChipClock(-1));
        QVERIFY(!voiceChipClock(std::nullopt));
        QCOMPARE(recordingClockText(0), QStringLiteral("00:00"));
        QCOMPARE(recordingClockText(59), QStringLiteral("00:59"));
        QCOMPARE(recordingClockText(60), QStringLiteral("01:00"));
        QCOMPARE(recordingClockText(65), QStringLiteral("01:05"));
        QCOMPARE(recordingClockText(2700), QStringLiteral("45:00"));
    }

    // A bar and its gap take 5.5 px: 40 / 5.5 gives 7 whole bars, 3000 would give 545 but is
    // capped at 400, and 2 px still gets one bar.
    void wave_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("bars");
        QTest::newRow("40 wide") << 40.0 << 7;
        QTest::newRow("3000 wide") << 3000.0 << 400;
        QTest::newRow("2 wide") << 2.0 << 1;
    }
    void wave()
    {
        QFETCH(double, width);
        QFETCH(int, bars);
        QCOMPARE(recordingWaveBarCount(width), bars);
    }

    void waveGeometry()
    {
        // Ten bars (52.5 px) centred in 100 px start at 23.75; in 20 px they start at 0 and run past.
        QList<QRectF> rects = recordingWaveRects({}, 10, 100, 22);
        QCOMPARE(rects.size(), 10);
        QCOMPARE(rects.first().left(), 23.75);
        QCOMPARE(rects.at(1).left() - rects.first().left(), 5.5);
        QCOMPARE(rects.first().width(), 3.0);
        rects = recordingWaveRects({}, 10, 20, 22);
        QCOMPARE(rects.first().left(), 0.0);
        // The bars keep their 3 px width and 5.5 px step in a narrow strip: the last one ends at 9
        // × 5.5 + 3 = 52.5, beyond the 20 px.
        QVERIFY(rects.last().right() > 20);
        // Before any level every bar rests at 0.18; 1.0 fills 22 px, 0 draws 4 px, centred.
        QCOMPARE(rects.first().height(), 4 + 0.18 * 18);
        // Height is 4 + level × 18, and top is half of what remains of the 22 px: (22 - 4) / 2 = 9
        // for silence, 0 for full level.
        rects = recordingWaveRects({0.0, 1.0}, 2, 100, 22);
        QCOMPARE(rects.at(0).height(), 4.0);
        QCOMPARE(rects.at(0).top(), 9.0);
        QCOMPARE(rects.at(1).height(), 22.0);
        QCOMPARE(rects.at(1).top(), 0.0);
    }

    // One pulse lasts 1800 ms, with its peak in the middle. At 450 ms the opacity is halfway up,
    // 0.45 + 0.55 / 2 = 0.725, compared with a tolerance for rounding.
    void dotPulse()
    {
        QCOMPARE(recordingDotOpacity(0), 0.45);
        QCOMPARE(recordingDotOpacity(900), 1.0);
        QCOMPARE(recordingDotOpacity(1800), 0.45);
        QVERIFY(qAbs(recordingDotOpacity(450) - 0.725) < 1e-9);
    }
};

QTEST_MAIN(TestChatUploadRules)
#include "tst_chat_upload_rules.moc"
