// The media views' rules: view choice, sizes for a window width, the voice player's length, rate,
// clock and bars, the file badges, and the naming and launching of opened files.

#include "features/murvex/domain/chat_media_rules.h"

#include <QTest>

using namespace vardek::murvex;
using namespace std::chrono_literals;

namespace {

// Builds an attachment in which kind, mime type and name vary between tests. The storage key is a
// fixed "k", because the rules tested here do not tell attachments apart by key.
MurvexAttachment attachment(QString kind, QString mime, QString name)
{
    MurvexAttachment a;
    a.storageKey = QStringLiteral("k");
    a.kind = std::move(kind);
    a.mimeType = std::move(mime);
    a.name = std::move(name);
    return a;
}

} // namespace

// Qt Test runs the private slots as tests and pairs them by name: a slot ending in _data fills a
// table first, then its partner runs once per row. Renaming one of a pair without the other leaves
// the test with no rows to fetch.
class TestChatMediaRules : public QObject {
    Q_OBJECT
private slots:
    void viewChoice_data()
    {
        // A row must supply its values in the order the columns are added, and QFETCH finds them
        // by these names. The view enum is stored as int on both sides of the comparison.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("view");
        const int photo = int(ChatAttachmentView::photo), audio = int(ChatAttachmentView::audio),
                  video = int(ChatAttachmentView::video), file = int(ChatAttachmentView::file);
        // The kind decides by itself: the mime type is empty and ".bin" says nothing about a
        // picture.
        QTest::newRow("image kind") << "image" << "" << "a.bin" << photo;
        // An image mime type makes a photo even when the kind is "file", and its letter case does
        // not matter.
        QTest::newRow("upper-case image mime") << "file" << "IMAGE/PNG" << "x" << photo;
        QTest::newRow("audio kind") << "audio" << "application/octet-stream" << "a" << audio;
        QTest::newRow("VOICE.M4A") << "file" << "" << "VOICE.M4A" << audio;
        // A voice file is also known by its name. "voice" may start the name or follow a slash or
        // an underscore, which is why "myvoice.m4a" below stays a plain file.
        QTest::newRow("notes/voice.m4a") << "file" << "" << "notes/voice.m4a" << audio;
        QTest::newRow("123_voice.m4a") << "file" << "" << "123_voice.m4a" << audio;
        QTest::newRow("myvoice.m4a") << "file" << "" << "myvoice.m4a" << file;
        QTest::newRow("video kind") << "video" << "" << "clip" << video;
        // A video mime type does not turn a "file" into a video view, unlike the image mime type
        // above. Someone who sends a clip as a file gets a file card.
        QTest::newRow("file with video mime") << "file" << "video/mp4" << "clip.mp4" << file;
        QTest::newRow("pdf") << "file" << "application/pdf" << "a.pdf" << file;
    }
    void viewChoice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, mime);
        QFETCH(QString, name);
        QFETCH(int, view);
        QCOMPARE(int(chatAttachmentView(attachment(kind, mime, name))), view);
    }

    void replyPhoto()
    {
        MurvexMessage quoted;
        quoted.id = QStringLiteral("m1");
        // The PDF comes first on purpose: a rule that took the first attachment, whatever its
        // kind, would return "a.pdf" and fail.
        quoted.attachments = {attachment("file", "application/pdf", "a.pdf"), attachment("image", "image/png", "p.png")};
        MurvexReply reply;
        reply.id = QStringLiteral("m1");
        QCOMPARE(replyPhotoAttachment({quoted}, reply)->name, QStringLiteral("p.png"));
        reply.id = QStringLiteral("elsewhere");
        QVERIFY(!replyPhotoAttachment({quoted}, reply));
        // An empty reply id finds no photo, just like an id that matches no message and a message
        // that is no reply.
        reply.id.clear();
        QVERIFY(!replyPhotoAttachment({quoted}, reply));
        QVERIFY(!replyPhotoAttachment({quoted}, std::nullopt));
    }

    // One table serves several size rules. What the numbers in "in" mean depends on the rule:
    // "photo" ends with the picture's height and width, in that order, and "opened" starts with
    // them and ends with the window's height and width.
    void sizes_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QList<double>>("in");
        QTest::addColumn<QSizeF>("expected");
        // The picture is 4 wide and 2 high. Its longer side is raised to 48, a factor of 12, so
        // the height becomes 24 and the shape is kept.
        QTest::newRow("tiny photo grows to 48") << "photo" << QList<double>{330, 330, 2, 4} << QSizeF(48, 24);
        QTest::newRow("small photo enlarged to the cap") << "photo" << QList<double>{330, 330, 50, 100} << QSizeF(330, 165);
        // The width meets the cap first: 330 / 6000 is 0.055, and 4000 × 0.055 gives 220.
        QTest::newRow("6000x4000 at the cap") << "photo" << QList<double>{330, 330, 4000, 6000} << QSizeF(330, 220);
        QTest::newRow("zero pixels read as 1x1") << "photo" << QList<double>{330, 330, 0, 0} << QSizeF(48, 48);
        // The box is 78 % of the window, 1123.2 × 702. At 3:2 the height is the limit, so the
        // width is 702 × 1.5 = 1053.
        QTest::newRow("opened 6000x4000 on 1440x900") << "opened" << QList<double>{4000, 6000, 900, 1440} << QSizeF(1053, 702);
        QTest::newRow("opened unknown size fills the box") << "opened" << QList<double>{0, 0, 900, 1440} << QSizeF(1123.2, 702);
        QTest::newRow("video cap 599") << "videoCap" << QList<double>{599} << QSizeF(483, 420);
        QTest::newRow("video cap 1440") << "videoCap" << QList<double>{1440} << QSizeF(460, 520);
        // The very narrow 20x400 poster is not used for the shape. The tile falls back to 16:9 at
        // the 460 cap: 460 × 9 / 16 = 258.75.
        QTest::newRow("tile ignores a 20x400 poster") << "tile" << QList<double>{1440, 20, 400} << QSizeF(460, 258.75);
        // This 1:2 poster is used. The height cap of 520 is the limit here, which leaves a width
        // of 260.
        QTest::newRow("tile with a 400x800 poster") << "tile" << QList<double>{1440, 400, 800} << QSizeF(260, 520);
        // The width is 88 % of 1440, and an unknown video size is taken as 16:9: 1267.2 × 9 / 16 =
        // 712.8.
        QTest::newRow("viewer 1440x900, size unknown") << "viewer" << QList<double>{1440, 900} << QSizeF(1267.2, 712.8);
        QTest::newRow("viewer below 900 has no margins") << "viewer" << QList<double>{800, 600} << QSizeF(800, 450);
        // The second number is a flag: 0 is a photo still loading, 1 a failed one. A failed box is
        // lower, 132 against 148, and in a 300 px window the width drops to 210, which is 70 % of
        // it.
        QTest::newRow("loading box") << "placeholder" << QList<double>{1440, 0} << QSizeF(220, 148);
        QTest::newRow("failed box, narrow") << "placeholder" << QList<double>{300, 1} << QSizeF(210, 132);
    }
    void sizes()
    {
        QFETCH(QString, rule);
        QFETCH(QList<double>, in);
        QFETCH(QSizeF, expected);
        QSizeF got;
        if (rule == u"photo") {
            got = chatPhotoDisplaySize(in[0], in[1], in[2], in[3]);
        } else if (rule == u"opened") {
            got = chatOpenedMediaSize(in[0], in[1], in[2], in[3]);
        } else if (rule == u"videoCap") {
            got = chatVideoCap(in[0]);
        } else if (rule == u"tile") {
            got = chatVideoFrame(in[0], int(in[1]), int(in[2]));
        } else if (rule == u"viewer") {
            got = chatVideoViewerSize(QSizeF(in[0], in[1]), std::nullopt, std::nullopt);
        } else {
            // Any rule name not listed above ends here, so a misspelt name in the table is
            // measured as a placeholder and not reported as unknown.
            got = chatPhotoPlaceholderSize(in[0], in[1] != 0);
        }
        // The tolerance absorbs rounding, since values such as 1267.2 have no exact binary form.
        // On failure the message prints the size that was returned.
        QVERIFY2(qAbs(got.width() - expected.width()) < 0.01 && qAbs(got.height() - expected.height()) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2").arg(got.width()).arg(got.height())));
    }

    void widths_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("photoCap");
        QTest::addColumn<double>("voice");
        QTest::addColumn<double>("file");
        QTest::newRow("1440") << 1440.0 << 330.0 << 248.0 << 360.0;
        // The photo cap does not simply grow with the window: 500 gives 350, which is 70 % of it,
        // while 1440 gives 330.
        QTest::newRow("500") << 500.0 << 350.0 << 248.0 << 375.84;
        // In a very narrow window the voice note shrinks with the photo, both to 70 % of 200, and
        // the file card takes 80 %.
        QTest::newRow("200") << 200.0 << 140.0 << 140.0 << 160.0;
    }
    void widths()
    {
        QFETCH(double, window);
        QFETCH(double, photoCap);
        QFETCH(double, voice);
        QFETCH(double, file);
        QVERIFY(qAbs(chatPhotoCap(window) - photoCap) < 0.01);
        QVERIFY(qAbs(chatVoiceWidth(window) - voice) < 0.01);
        QVERIFY(qAbs(chatFileWidth(window) - file) < 0.01);
    }

    void clocks_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("positionUs");
        QTest::addColumn<qint64>("lengthUs");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty note, idle") << false << qint64(0) << qint64(0) << "0:00";
        // While playing, the clock shows the position, cut down to whole seconds, so 1.2 s reads
        // "0:01". It does not need to know the length.
        QTest::newRow("playing at 1.2 s, length unknown") << true << qint64(1'200'000) << qint64(0) << "0:01";
        QTest::newRow("idle shows the length") << false << qint64(0) << qint64(75'000'000) << "1:15";
        // A paused note keeps showing its position. The length appears when the note is idle at
        // zero, as in the row above.
        QTest::newRow("paused mid-way shows the position") << false << qint64(7'000'000) << qint64(75'000'000) << "0:07";
        QTest::newRow("ten minutes") << false << qint64(0) << qint64(600'000'000) << "10:00";
        QTest::newRow("negative time") << true << qint64(-5) << qint64(10) << "0:00";
    }
    void clocks()
    {
        QFETCH(bool, playing);
        QFETCH(qint64, positionUs);
        QFETCH(qint64, lengthUs);
        QFETCH(QString, label);
        QCOMPARE(voiceClockLabel(playing, microseconds(positionUs), microseconds(lengthUs)), label);
    }

    void voiceRules()
    {
        // Length: player, then durationSec, then the waveform (at least 1 s).
        QCOMPARE(voiceNoteLength(3s, 9s, 5), microseconds(3s));
        // The third argument is durationSec and the second is the waveform's length. With no
        // length from the player, the 5 s of durationSec wins over the waveform's 9 s.
        QCOMPARE(voiceNoteLength(0s, 9s, 5), microseconds(5s));
        // With the waveform as the last source, 400 ms is raised to 1 s. The next line shows that
        // a waveform of zero length is not raised and stays 0.
        QCOMPARE(voiceNoteLength(0s, 400ms, std::nullopt), microseconds(1s));
        QCOMPARE(voiceNoteLength(0s, 0s, 0), microseconds(0));
        // Rates and their labels.
        QCOMPARE(nextVoiceRate(1.0), 1.5);
        QCOMPARE(nextVoiceRate(1.5), 2.0);
        QCOMPARE(nextVoiceRate(2.0), 1.0);
        // A rate outside the 1, 1.5, 2 cycle goes back to 1.
        QCOMPARE(nextVoiceRate(1.25), 1.0);
        QCOMPARE(voiceRateLabel(1.0), QStringLiteral("1×"));
        QCOMPARE(voiceRateLabel(1.5), QStringLiteral("1.5×"));
        QCOMPARE(voiceRateLabel(2.0), QStringLiteral("2×"));
        // While a start is pending the shown position never goes back.
        QCOMPARE(voicePlayPosition(1s, true, 0s, 2s), microseconds(2s));
        // The same positions without a pending start: the 1 s stands, although 2 s was passed as
        // well.
        QCOMPARE(voicePlayPosition(1s, false, 0s, 2s), microseconds(1s));
        QCOMPARE(voicePlayPosition(3s, true, 0s, 2s), microseconds(3s));
        // The fraction 1.5 is held to the end of the track, and the playhead stops 4 px short of
        // the full width: 100 - 4 = 96.
        QCOMPARE(voicePlayheadLeft(1.5, 100), 96.0);
        QCOMPARE(voiceProgress(5s, 10s), 0.5);
        // A length of zero gives no progress instead of a division by zero.
        QCOMPARE(voiceProgress(5s, 0s), 0.0);
        // Play starts over when the video is almost at its end: 300 ms before it counts as the
        // end, 500 ms does not. A video of unknown length, given as 0 s, does not restart.
        QCOMPARE(chatVideoPlayRestarts(9700ms, 10s), true);
        QCOMPARE(chatVideoPlayRestarts(9500ms, 10s), false);
        QCOMPARE(chatVideoPlayRestarts(0ms, 0s), false);
    }

    void bars_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        // Even a width too small for a normal row still gets one bar.
        QTest::newRow("2 px") << 2.0 << 1;
        QTest::newRow("5 px") << 5.0 << 1;
        QTest::newRow("100 px") << 100.0 << 28;
        QTest::newRow("400 px") << 400.0 << 80;
    }
    void bars()
    {
        QFETCH(double, width);
        QFETCH(int, count);
        QCOMPARE(packedBarWidgets(width), count);
        // Without recorded levels the bars are flat at 0.35. The round brackets mean "count copies
        // of 0.35"; curly ones would list two elements.
        QCOMPARE(voicePackedBars({}, count), QList<double>(count, 0.35));
    }

    void packedBarsResample()
    {
        const QList<double> levels{0.1, 0.2, 0.3, 0.4};
        // The levels are taken in pairs and the louder of each pair is kept: 0.1 and 0.2 give 0.2,
        // where a mean would give 0.15. The extra round brackets stop the macro from splitting the
        // list at its commas.
        QCOMPARE(voicePackedBars(levels, 2), (QList<double>{0.2, 0.4}));
        // With more bars than levels, each level is repeated and nothing is blended between
        // neighbours.
        QCOMPARE(voicePackedBars(levels, 8), (QList<double>{0.1, 0.1, 0.2, 0.2, 0.3, 0.3, 0.4, 0.4}));
        QVERIFY(voicePackedBars(levels, 0).isEmpty());
    }

    void labelsAndExtensions()
    {
        MurvexAttachment v = attachment("video", "video/mp4", "v.mp4");
        v.durationSec = 75;
        QCOMPARE(chatVideoDurationLabel(v, {}), QStringLiteral("1:15"));
        v.durationSec = 7;
        QCOMPARE(chatVideoDurationLabel(v, {}), QStringLiteral("0:07"));
        v.durationSec = std::nullopt;
        // Without durationSec, a text that holds no duration gives no label at all, not "0:00".
        QVERIFY(!chatVideoDurationLabel(v, QStringLiteral("Hello")));
        QCOMPARE(chatAudioFileExtension(QStringLiteral("audio/x-wav")), QStringLiteral("wav"));
        QCOMPARE(chatAudioFileExtension(QStringLiteral("audio/mpeg")), QStringLiteral("mp3"));
        QCOMPARE(chatAudioFileExtension(QStringLiteral("audio/mp4")), QStringLiteral("m4a"));
    }

    void badgeColors_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("title");
        QTest::addColumn<quint32>("color");
        QTest::newRow("no dot") << "" << "README" << quint32(0xFF3D4F66);
        // The mime type decides the colour when the title has no extension to go by.
        QTest::newRow("no dot, pdf mime") << "application/pdf" << "scan" << quint32(0xFFE5252A);
        QTest::newRow("Report.PDF") << "" << "Report.PDF" << quint32(0xFFE5252A);
        // A ".gz" title gets the same fallback colour as a title without a dot, although ".7z"
        // below has a colour of its own.
        QTest::newRow("data.tar.gz") << "" << "data.tar.gz" << quint32(0xFF3D4F66);
        QTest::newRow("slides.pptx") << "" << "slides.pptx" << quint32(0xFFD24726);
        QTest::newRow("notes.odt") << "" << "notes.odt" << quint32(0xFF2B579A);
        QTest::newRow("sheet.csv") << "" << "sheet.csv" << quint32(0xFF217346);
        QTest::newRow("bundle.7z") << "" << "bundle.7z" << quint32(0xFF5F6B7A);
    }
    void badgeColors()
    {
        QFETCH(QString, mime);
        QFETCH(QString, title);
        QFETCH(quint32, color);
        QCOMPARE(chatFileBadgeColor(mime, title), color);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // Each reserved character becomes one underscore, so the "*?" before the dot turns into
        // two.
        QTest::newRow("reserved characters") << "a/b:c*?.pdf" << "a_b_c__.pdf";
        QTest::newRow("empty") << "" << "file";
        // "." and ".." name directories, so they are replaced as a whole, like the empty title.
        QTest::newRow("dot") << "." << "file";
        QTest::newRow("dot dot") << ".." << "file";
        // A leading dot would make the saved file a hidden one on Unix systems.
        QTest::newRow("leading dot") << ".bashrc" << "_bashrc";
        QTest::newRow("newline and tab") << "a\nb\tc.txt" << "a_b_c.txt";
        // U+202E turns the reading direction round, so this name would be displayed as "xexe.pdf"
        // while it ends in ".exe". The one character becomes one underscore, not one for each of
        // its three UTF-8 bytes.
        QTest::newRow("bidi override") << QString::fromUtf8("x\u202Efdp.exe") << "x_fdp.exe";
        QTest::newRow("plain") << "Lecture notes.pdf" << "Lecture notes.pdf";
    }
    void safeFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(chatSafeFileName(title), name);
    }

    void longNamesKeepTheirExtension()
    {
        // The limit counts UTF-8 bytes, not characters: "é" takes two, so this name is 604 bytes
        // long before the cut. The stem is shortened and the extension survives.
        const QString cut = chatSafeFileName(QString(300, QChar(0x00E9)) + QStringLiteral(".pdf"));
        QVERIFY(cut.toUtf8().size() <= 200);
        QVERIFY(cut.endsWith(QStringLiteral(".pdf")));
        // Emoji are never split in half.
        const QString emoji = chatSafeFileName(QString::fromUtf8("😀").repeated(80) + QStringLiteral(".zip"));
        QVERIFY(emoji.toUtf8().size() <= 200);
        QVERIFY(emoji.endsWith(QStringLiteral(".zip")));
        // An emoji is two QChars. A cut between them would leave half a pair, which toUtf8()
        // writes as the replacement character EF BF BD.
        QVERIFY(!emoji.toUtf8().contains("\xEF\xBF\xBD"));
    }

    void launchAllowList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("launch");
        // The extension is compared without regard to letter case.
        QTest::newRow("pdf") << "a.PDF" << true;
        QTest::newRow("docx") << "a.docx" << true;
        QTest::newRow("zip") << "a.zip" << true;
        QTest::newRow("txt") << "a.txt" << true;
        QTest::newRow("mp4") << "a.mp4" << true;
        QTest::newRow("shell script") << "setup.sh" << false;
        QTest::newRow("desktop entry") << "app.desktop" << false;
        QTest::newRow("executable") << "tool.exe" << false;
        QTest::newRow("appimage") << "tool.AppImage" << false;
        QTest::newRow("html") << "page.html" << false;
        QTest::newRow("no extension") << "binary" << false;
        // This is an allow list: an extension it does not know is refused, just like a name
        // without one.
        QTest::newRow("unknown") << "thing.xyz" << false;
    }
    void launchAllowList()
    {
        QFETCH(QString, name);
        QFETCH(bool, launch);
        QCOMPARE(chatFileMayLaunch(name), launch);
    }

    void contentRanges_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("first"); // -1: not a range
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("total"); // -1: unknown ("*")
        // The LL suffix matters: the columns are qint64, and Qt Test rejects a plain int in them
        // at run time.
        QTest::newRow("a block") << QByteArray("bytes 0-1023/28898") << 0LL << 1023LL << 28898LL;
        QTest::newRow("the last bytes") << QByteArray("bytes 28672-28897/28898") << 28672LL << 28897LL << 28898LL;
        QTest::newRow("length unknown") << QByteArray(" bytes 5-9/* ") << 5LL << 9LL << -1LL;
        // Positions count from 0 and the last one is included, so a total of 10 ends at 9 and a
        // last byte of 10 is refused.
        QTest::newRow("past the total") << QByteArray("bytes 0-10/10") << -1LL << 0LL << 0LL;
        QTest::newRow("backwards") << QByteArray("bytes 9-5/10") << -1LL << 0LL << 0LL;
        QTest::newRow("unsatisfied") << QByteArray("bytes */10") << -1LL << 0LL << 0LL;
        QTest::newRow("another unit") << QByteArray("items 0-1/2") << -1LL << 0LL << 0LL;
        QTest::newRow("signs") << QByteArray("bytes -1-5/10") << -1LL << 0LL << 0LL;
        // This total would still fit into a qint64, so the refusal comes from a limit on the
        // number's length and not from an overflow.
        QTest::newRow("too long a number") << QByteArray("bytes 0-1/1234567890123456789") << -1LL << 0LL << 0LL;
        QTest::newRow("empty") << QByteArray() << -1LL << 0LL << 0LL;
    }
    void contentRanges()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, total);
        const std::optional<ChatByteRange> range = parseChatContentRange(header);
        // Rows with -1 as the first byte expect no range at all. Their last and total values are
        // fillers that are not compared.
        QCOMPARE(range.has_value(), first >= 0);
        if (range) {
            QCOMPARE(range->first, first);
            QCOMPARE(range->last, last);
            QCOMPARE(range->total.value_or(-1), total);
        }
    }
};

// No application object is created, so the rules under test have to work without one.
QTEST_APPLESS_MAIN(TestChatMediaRules)
#include "tst_chat_media_rules.moc"
