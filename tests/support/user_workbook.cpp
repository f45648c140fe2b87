/*
 * Reads the first sheet of an .xlsx file held in memory into rows of text, and writes such files
 * for tests. Reading goes through minizip, fed by callbacks over the byte array: the workbook
 * entry names a relationship, the relationship names the sheet entry, and the sheet's cells are
 * resolved against the shared strings. Each entry is unpacked whole, under the caller's size
 * limit, before its XML is parsed. Unreadable input ends in a WorkbookError, while a cell that
 * cannot be placed is left out. Writing is separate and uses libxlsxwriter on a real path.
 */
#include "support/user_workbook.h"

#include <QHash>
#include <QXmlStreamReader>

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <cstring>
#include <optional>

namespace vardek::test {

namespace {

// minizip's file functions over bytes in memory.
struct MemoryStream {
    // Borrowed, not copied: the array must outlive the stream.
    const QByteArray *bytes = nullptr;
    qint64 position = 0;
};

// The opaque pointer is already the MemoryStream, so it is returned as the open stream and the
// file name is ignored.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

// Copies what is left when less than the requested size remains: with 10 bytes, position 8 and a
// request for 4, it returns 2 and the next call returns 0.
uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *memory = static_cast<MemoryStream *>(stream);
    const qint64 left = memory->bytes->size() - memory->position;
    const qint64 count = std::max<qint64>(0, std::min<qint64>(left, static_cast<qint64>(size)));
    if (count > 0) {
        std::memcpy(buffer, memory->bytes->constData() + memory->position, static_cast<size_t>(count));
    }
    memory->position += count;
    return static_cast<uLong>(count);
}

// Reports that nothing was written, as the bytes are read-only.
uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<MemoryStream *>(stream)->position);
}

// Returns 0 on success and -1 on failure, when the position stays as it was. In 100 bytes at
// position 40, a relative offset of 10 leads to 50, while 70 would lead to 110 and is refused. The
// end itself is a valid target.
long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *memory = static_cast<MemoryStream *>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = memory->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = memory->bytes->size();
        break;
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    default:
        return -1;
    }
    // The offset is unsigned, so it is bounded before the cast; a huge one could otherwise turn
    // negative or overflow the sum.
    if (offset > static_cast<ZPOS64_T>(memory->bytes->size())) {
        return -1;
    }
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0 || target > memory->bytes->size()) {
        return -1;
    }
    memory->position = target;
    return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK memoryError(voidpf, voidpf)
{
    return 0;
}

// Owns the minizip handle for one archive. minizip keeps a pointer to stream_ for later reads, so
// the object must stay where it is and is not copyable. The caller's bytes must live as long as
// the archive.
class Archive {
public:
    explicit Archive(const QByteArray &bytes)
        : stream_{&bytes, 0}
    {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = memoryOpen;
        functions.zread_file = memoryRead;
        functions.zwrite_file = memoryWrite;
        functions.ztell64_file = memoryTell;
        functions.zseek64_file = memorySeek;
        functions.zclose_file = memoryClose;
        functions.zerror_file = memoryError;
        functions.opaque = &stream_;
        zip_ = unzOpen2_64("workbook", &functions);
        // The destructor does not run after a throw from here, and with a null handle there is
        // nothing to close.
        if (!zip_) {
            throw WorkbookError(QStringLiteral("The file is not an .xlsx workbook."));
        }
    }
    ~Archive()
    {
        if (zip_) {
            unzClose(zip_);
        }
    }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    // A successful lookup also makes the entry minizip's current one, which read() relies on. The
    // 1 makes the comparison case-sensitive.
    bool contains(const QString &name) { return unzLocateFile(zip_, name.toUtf8().constData(), 1) == UNZ_OK; }

    // The entry's bytes; none when it is missing. Refuses an entry that inflates past the limit.
    std::optional<QByteArray> read(const QString &name, qint64 limit)
    {
        if (!contains(name)) {
            return std::nullopt;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            throw WorkbookError(QStringLiteral("The workbook cannot be read."));
        }
        // The declared size is capped at 2^62 before the cast to a signed type, so a huge value
        // cannot become negative and slip under the limit.
        if (static_cast<qint64>(std::min<ZPOS64_T>(info.uncompressed_size, ZPOS64_T(1) << 62)) > limit) {
            throw WorkbookError(QStringLiteral("The workbook is too large once unpacked."));
        }
        if (unzOpenCurrentFile(zip_) != UNZ_OK) {
            throw WorkbookError(QStringLiteral("The workbook cannot be read."));
        }
        QByteArray out;
        char buffer[64 * 1024];
        for (;;) {
            // Returns the number of bytes unpacked, 0 at the end of the entry and a negative value
            // on an error.
            const int got = unzReadCurrentFile(zip_, buffer, sizeof buffer);
            if (got < 0) {
                unzCloseCurrentFile(zip_);
                throw WorkbookError(QStringLiteral("The workbook cannot be read."));
            }
            if (got == 0) {
                break;
            }
            // The declared size may lie: count what really comes out.
            if (out.size() + got > limit) {
                unzCloseCurrentFile(zip_);
                throw WorkbookError(QStringLiteral("The workbook is too large once unpacked."));
            }
            out.append(buffer, got);
        }
        // After a complete read, closing also reports a checksum mismatch, so damaged data is
        // refused here even though it unpacked.
        if (unzCloseCurrentFile(zip_) != UNZ_OK) {
            throw WorkbookError(QStringLiteral("The workbook cannot be read."));
        }
        return out;
    }

private:
    MemoryStream stream_;
    unzFile zip_ = nullptr;
};

// Called after the parsing loops: a syntax error makes atEnd() true, so a broken document ends a
// loop just as a complete one does.
void failOnXmlError(const QXmlStreamReader &xml)
{
    if (xml.hasError()) {
        throw WorkbookError(QStringLiteral("The workbook cannot be read."));
    }
}

// The relationship id of the first sheet in "xl/workbook.xml".
QString firstSheetRelationship(const QByteArray &workbook)
{
    QXmlStreamReader xml(workbook);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet") {
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                // The name is compared without its prefix, so "r:id" matches under any prefix, and
                // "sheetId" does not.
                if (attribute.name() == u"id") {
                    return attribute.value().toString();
                }
            }
            // Only the first sheet counts; without an id the caller falls back to the usual entry
            // name.
            return {};
        }
    }
    failOnXmlError(xml);
    return {};
}

// The target of a relationship in "xl/_rels/workbook.xml.rels", as an entry name.
QString relationshipTarget(const QByteArray &rels, const QString &id)
{
    QXmlStreamReader xml(rels);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Relationship"
            && xml.attributes().value(QLatin1String("Id")) == id) {
            QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // A leading slash means a path from the archive's root, otherwise it is relative to
            // "xl/": "/xl/worksheets/a.xml" and "worksheets/a.xml" both give
            // "xl/worksheets/a.xml".
            if (target.startsWith(QLatin1Char('/'))) {
                return target.mid(1);
            }
            return QStringLiteral("xl/") + target;
        }
    }
    failOnXmlError(xml);
    return {};
}

// The text of a string item (<si> or <is>): every <t> inside it, joined.
QString stringItemText(QXmlStreamReader &xml)
{
    // The reader must stand on the item's start element; its name is kept to recognise the
    // matching end. Formatted text comes in several runs, so runs holding "Ab" and "c" give "Abc".
    const QString end = xml.name().toString();
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"t") {
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement() && xml.name() == end) {
            break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray &bytes)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si") {
            // An item without text is appended too, because cells refer to these strings by
            // position.
            strings.append(stringItemText(xml));
        }
    }
    failOnXmlError(xml);
    return strings;
}

} // namespace

// Reads the leading letters as a number in base 26 with A as 1, then makes it zero-based: "AB12"
// gives 1 * 26 + 2 = 28 and so 27. No capital letter at the start, more than three of them, or a
// column beyond the maximum gives -1.
int workbookColumnIndex(QStringView cellReference)
{
    int index = 0;
    int letters = 0;
    for (QChar c : cellReference) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            index = index * 26 + (c.unicode() - 'A' + 1);
            if (++letters > 3) {
                return -1;
            }
        } else {
            break;
        }
    }
    if (letters == 0 || index > kWorkbookMaxColumns) {
        return -1;
    }
    return index - 1;
}

WorkbookSheet readWorkbook(const QByteArray &bytes, qint64 entryLimit)
{
    // A ZIP archive begins with these two letters, so other files are refused before minizip sees
    // them.
    if (!bytes.startsWith("PK")) {
        throw WorkbookError(QStringLiteral("The file is not an .xlsx workbook."));
    }
    Archive archive(bytes);
    QString sheetName;
    if (const auto workbook = archive.read(QStringLiteral("xl/workbook.xml"), entryLimit)) {
        const QString id = firstSheetRelationship(*workbook);
        if (!id.isEmpty()) {
            if (const auto rels = archive.read(QStringLiteral("xl/_rels/workbook.xml.rels"), entryLimit)) {
                sheetName = relationshipTarget(*rels, id);
            }
        }
    }
    // Covers a missing workbook entry, a missing relationship and a target that is not in the
    // archive.
    if (sheetName.isEmpty() || !archive.contains(sheetName)) {
        sheetName = QStringLiteral("xl/worksheets/sheet1.xml");
    }
    const auto sheet = archive.read(sheetName, entryLimit);
    if (!sheet) {
        throw WorkbookError(QStringLiteral("The workbook has no sheet."));
    }
    QStringList strings;
    // The entry is optional: a workbook may keep its text inside the cells.
    if (const auto shared = archive.read(QStringLiteral("xl/sharedStrings.xml"), entryLimit)) {
        strings = sharedStrings(*shared);
    }

    WorkbookSheet result;
    QXmlStreamReader xml(*sheet);
    WorkbookRow current;
    bool inRow = false;
    int nextRow = 1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") {
            bool ok = false;
            const int number = xml.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row without a usable number follows the previous one: after row 5 it becomes row
            // 6.
            current = WorkbookRow{.row = ok && number > 0 ? number : nextRow};
            // Reading stops at the first row past the maximum; the rows collected so far are
            // returned.
            if (current.row > kWorkbookMaxRows) {
                break;
            }
            nextRow = current.row + 1;
            inRow = true;
        } else if (xml.isEndElement() && xml.name() == u"row") {
            // A row without cells is left out, so callers must go by the stored row number, not by
            // the position in the list.
            if (inRow && !current.cells.isEmpty()) {
                result.rows.append(current);
            }
            inRow = false;
        } else if (inRow && xml.isStartElement() && xml.name() == u"c") {
            const QString type = xml.attributes().value(QLatin1String("t")).toString();
            const QString reference = xml.attributes().value(QLatin1String("r")).toString();
            // A cell without a reference goes right after the last one stored in its row.
            int column = reference.isEmpty() ? int(current.cells.size()) : workbookColumnIndex(reference);
            QString value;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == u"v") {
                    value = xml.readElementText();
                } else if (xml.isStartElement() && xml.name() == u"is") {
                    value = stringItemText(xml);
                } else if (xml.isEndElement() && xml.name() == u"c") {
                    break;
                }
            }
            // For this type the value is an index into the shared strings; one that is not a
            // number or out of range gives an empty text.
            if (type == u"s") {
                bool ok = false;
                const int index = value.toInt(&ok);
                value = ok && index >= 0 && index < strings.size() ? strings.at(index) : QString();
            }
            if (column >= 0 && column < kWorkbookMaxColumns) {
                // Sheets may skip empty cells, so gaps are filled: a first cell in column C makes
                // three entries, the first two empty. A repeated reference overwrites the earlier
                // value.
                while (current.cells.size() <= column) {
                    current.cells.append(QString());
                }
                current.cells[column] = value;
            }
        }
    }
    failOnXmlError(xml);
    return result;
}

// Writes every value as text, with the header in the first row and rows.at(0) in the second.
// Returns false when the workbook cannot be created or when closing it fails.
bool writeWorkbook(const QString &path, const QStringList &header, const QList<QStringList> &rows,
                   const QString &sheetName)
{
    const QByteArray file = path.toLocal8Bit();
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook) {
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
    auto writeRow = [&](int row, const QStringList &cells) {
        for (int column = 0; column < cells.size(); ++column) {
            const QByteArray text = cells.at(column).toUtf8();
            // libxlsxwriter stores no cell for an empty text without a format, so trailing empty
            // values are absent when the row is read back.
            worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                   text.constData(), nullptr);
        }
    };
    writeRow(0, header);
    for (int i = 0; i < rows.size(); ++i) {
        writeRow(i + 1, rows.at(i));
    }
    // The file is put together and written only here, and the call also frees the workbook.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

} // namespace vardek::test
