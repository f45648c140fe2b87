// Handing a file's clean pages back: what the smaps text says, which mappings may go, and that a
// real mapping's pages go and come back from the file while a page of the process's own stays.

#include "core/system/resident_file_pages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace vardek;

namespace {

constexpr qsizetype kPage = 4096;
// 64 pages of 4096 bytes are 262144 bytes, so the checks on a fully resident file expect 256 kB.
constexpr qsizetype kPages = 64;

qint64 residentKbOf(const QString &path)
{
    return residentFileKb({path});
}

// A file of kPages pages, page i filled with the byte 'a' + i % 26.
QString makeFile(const QTemporaryDir &directory)
{
    const QString path = directory.filePath(QStringLiteral("pages.bin"));
    QFile file(path);
    // An empty path makes the open in mapAndTouch fail, so the test stops at its check of the
    // returned pointer.
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    for (qsizetype i = 0; i < kPages; ++i) {
        // The letter tells the pages apart: page 0 holds 'a', page 3 'd', page 25 'z', page 26 'a'
        // again and the last one, page 63, 'l' (63 % 26 = 11).
        file.write(QByteArray(kPage, char('a' + i % 26)));
    }
    // On disk, as a library's pages are (pages not yet written out count as dirty).
    file.flush();
    ::fsync(file.handle());
    return path;
}

// Maps the file privately with `protection` and touches every page.
char *mapAndTouch(const QString &path, int protection)
{
    // Read access is enough even for a writable mapping: with MAP_PRIVATE a write goes to the
    // process's own copy of the page, never to the file. The mapping also outlives the descriptor,
    // which can be closed right after mmap.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        return nullptr;
    }
    void *address = ::mmap(nullptr, kPages * kPage, protection, MAP_PRIVATE, fd, 0);
    ::close(fd);
    // mmap reports failure with MAP_FAILED, which is not null; callers here check for null only.
    if (address == MAP_FAILED) {
        return nullptr;
    }
    auto *bytes = static_cast<char *>(address);
    // Mapping alone need not bring a page into memory, reading it does. The volatile sum keeps the
    // compiler from dropping these reads, without which the resident size could stay below 256 kB.
    volatile char sum = 0;
    for (qsizetype i = 0; i < kPages; ++i) {
        sum = sum + bytes[i * kPage];
    }
    return bytes;
}

// Looks at the first and last byte of each page, so a page that came back empty, shifted or from
// another place in the file is noticed. The reading itself makes the pages resident again.
bool pagesRead(const char *bytes)
{
    for (qsizetype i = 0; i < kPages; ++i) {
        if (bytes[i * kPage] != char('a' + i % 26) || bytes[i * kPage + kPage - 1] != char('a' + i % 26)) {
            return false;
        }
    }
    return true;
}

} // namespace

class ResidentFilePagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsTheMappingsOfSmaps()
    {
        // A header line opens a mapping and the sizes after it belong to that mapping. The sample
        // mixes in a path with a space, a mapping without a path, a stray line, a header with
        // unreadable addresses and a last line without a line break.
        const QByteArray smaps =
            "7f10a0000000-7f10a0200000 r-xp 00001000 08:01 131 /usr/lib/libengine.so.6\n"
            "Size:               2048 kB\n"
            "Rss:                1500 kB\n"
            "Private_Dirty:         0 kB\n"
            "Anonymous:             0 kB\n"
            "Swap:                  0 kB\n"
            "VmFlags: rd ex mr mw me sd\n"
            "7f10a0200000-7f10a0210000 r--p 00200000 08:01 131 /opt/with space/lib.so (deleted)\n"
            "Rss:                  64 kB\n"
            "Private_Dirty:        16 kB\n"
            "Anonymous:            16 kB\n"
            "THPeligible:    0\n"
            "55d0c0000000-55d0c0021000 rw-p 00000000 00:00 0\n"
            "Rss:                 132 kB\n"
            "not a line of smaps\n"
            "zz-qq r-xp 0 0:0 0 /broken\n"
            "Rss:                 999 kB\n"
            "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0                          [stack]\n"
            "Rss:                  12 kB";
        const QList<FileMapping> mappings = parseFileMappings(smaps);
        // Five lines look like headers; the one starting with "zz-qq" yields no mapping.
        QCOMPARE(mappings.size(), 4);
        QCOMPARE(mappings[0].start, quintptr(0x7f10a0000000));
        QCOMPARE(mappings[0].end, quintptr(0x7f10a0200000));
        QCOMPARE(mappings[0].permissions, QByteArray("r-xp"));
        QCOMPARE(mappings[0].path, QStringLiteral("/usr/lib/libengine.so.6"));
        QCOMPARE(mappings[0].residentKb, 1500);
        // The path runs to the end of the line, with its space and the kernel's "(deleted)" mark.
        QCOMPARE(mappings[1].path, QStringLiteral("/opt/with space/lib.so (deleted)"));
        QCOMPARE(mappings[1].privateDirtyKb, 16);
        QCOMPARE(mappings[1].anonymousKb, 16);
        QCOMPARE(mappings[2].path, QString());
        // Neither the stray line after this size nor the 999 kB under the broken header changed
        // it.
        QCOMPARE(mappings[2].residentKb, 132);
        // The broken header's sizes went with it.
        QCOMPARE(mappings[3].path, QStringLiteral("[stack]"));
        QCOMPARE(mappings[3].residentKb, 12);
    }

    void whatMayBeHandedBack_data()
    {
        QTest::addColumn<QByteArray>("permissions");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("privateDirtyKb");
        QTest::addColumn<qint64>("anonymousKb");
        QTest::addColumn<qint64>("swapKb");
        QTest::addColumn<bool>("mayGo");
        const QString library = QStringLiteral("/usr/lib/libengine.so.6");
        // The values are written as 0LL because a test row accepts only the exact type of its
        // column, and qint64 is long long.
        QTest::newRow("code") << QByteArray("r-xp") << library << 0LL << 0LL << 0LL << true;
        QTest::newRow("read-only data") << QByteArray("r--p") << library << 0LL << 0LL << 0LL << true;
        // The permissions look like the row above, but 4 kB were written by the process; dropping
        // them would bring back the file's bytes without the relocations.
        QTest::newRow("relocated, then read-only") << QByteArray("r--p") << library << 4LL << 4LL << 0LL << false;
        // The dirty and anonymous sizes are both zero here, so only the swap size shows that a
        // page has content the file lacks.
        QTest::newRow("a page swapped out") << QByteArray("r--p") << library << 0LL << 0LL << 4LL << false;
        // No page has been written yet, but the process may write one at any time.
        QTest::newRow("writable") << QByteArray("rw-p") << library << 0LL << 0LL << 0LL << false;
        QTest::newRow("shared") << QByteArray("r--s") << library << 0LL << 0LL << 0LL << false;
        QTest::newRow("anonymous") << QByteArray("r--p") << QString() << 0LL << 0LL << 0LL << false;
        // Everything but the path equals the "code" row: a bracketed name stands for no file to
        // read the pages from again.
        QTest::newRow("the kernel's") << QByteArray("r-xp") << QStringLiteral("[vdso]") << 0LL << 0LL << 0LL << false;
    }
    void whatMayBeHandedBack()
    {
        QFETCH(QByteArray, permissions);
        QFETCH(QString, path);
        QFETCH(qint64, privateDirtyKb);
        QFETCH(qint64, anonymousKb);
        QFETCH(qint64, swapKb);
        QFETCH(bool, mayGo);
        FileMapping mapping;
        // A made-up range of one page, 0x1000 bytes, which agrees with the 4 kB resident below.
        mapping.start = 0x1000;
        mapping.end = 0x2000;
        mapping.permissions = permissions;
        mapping.path = path;
        mapping.residentKb = 4;
        mapping.privateDirtyKb = privateDirtyKb;
        mapping.anonymousKb = anonymousKb;
        mapping.swapKb = swapKb;
        QCOMPARE(holdsOnlyFilePages(mapping), mayGo);
    }

    // A read-only mapping's pages go and are read again from the file.
    void aFilesCleanPagesGoAndComeBack()
    {
        QTemporaryDir directory;
        const QString path = makeFile(directory);
        char *bytes = mapAndTouch(path, PROT_READ);
        QVERIFY(bytes);
        QVERIFY(mappedFiles().contains(path));
        QCOMPARE(residentKbOf(path), kPages * kPage / 1024);

        QCOMPARE(releaseFilePages({path}), kPages * kPage / 1024);
        // Must be asked before pagesRead, which touches the pages and so loads them again.
        QCOMPARE(residentKbOf(path), 0);
        QVERIFY(pagesRead(bytes));
        ::munmap(bytes, kPages * kPage);
    }

    // A mapping holding a page written by the process (copied on write, then made read-only, as
    // the loader does with relocated data) keeps all its pages, the written one with its bytes.
    void aMappingWithAPageOfItsOwnStays()
    {
        QTemporaryDir directory;
        const QString path = makeFile(directory);
        char *bytes = mapAndTouch(path, PROT_READ | PROT_WRITE);
        QVERIFY(bytes);
        // This write gives the process its own copy of page 3; the file keeps its 'd' there.
        bytes[3 * kPage] = '!';
        // From here on the permissions are those of an untouched read-only mapping, so only the
        // sizes give the written page away.
        QVERIFY(::mprotect(bytes, kPages * kPage, PROT_READ) == 0);

        // One page of its own holds back the whole mapping: the 63 clean pages stay as well.
        QCOMPARE(releaseFilePages({path}), 0);
        QCOMPARE(residentKbOf(path), kPages * kPage / 1024);
        // Had the page been dropped, this read would fetch 'd' from the file.
        QCOMPARE(bytes[3 * kPage], '!');
        ::munmap(bytes, kPages * kPage);
    }

    // Only the files asked for.
    void otherFilesStay()
    {
        QTemporaryDir directory;
        const QString path = makeFile(directory);
        char *bytes = mapAndTouch(path, PROT_READ);
        QVERIFY(bytes);
        QCOMPARE(releaseFilePages({directory.filePath(QStringLiteral("other.bin"))}), 0);
        // An empty list means no file, not all files.
        QCOMPARE(releaseFilePages({}), 0);
        QCOMPARE(residentKbOf(path), kPages * kPage / 1024);
        ::munmap(bytes, kPages * kPage);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(ResidentFilePagesTest)
#include "tst_resident_file_pages.moc"
