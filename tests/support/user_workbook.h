#pragma once

// The spreadsheets of the fake user import and export: the first sheet of an .xlsx workbook read
// with minizip and QXmlStreamReader (shared strings, inline strings, numbers), and a workbook
// written with libxlsxwriter. Only QtCore, minizip and libxlsxwriter: the fuzz target of the
// reader compiles this file on its own.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace vardek::test {

class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

struct WorkbookRow {
    int row = 0;         // the sheet's row number, from 1
    QStringList cells{}; // by column, from A; missing cells are empty
};

struct WorkbookSheet {
    QList<WorkbookRow> rows{}; // rows that hold at least one cell, in sheet order
};

inline constexpr qint64 kWorkbookEntryLimit = 50LL * 1024 * 1024;
// Rows and columns beyond these are not read (a sheet's own limits).
inline constexpr int kWorkbookMaxRows = 1048576;
inline constexpr int kWorkbookMaxColumns = 16384;

// The first sheet of the workbook. Throws WorkbookError for a file that is not a zip archive, a
// workbook without a sheet, an entry that inflates past `entryLimit` bytes, or XML that does not
// read.
WorkbookSheet readWorkbook(const QByteArray &bytes, qint64 entryLimit = kWorkbookEntryLimit);

// Column letters ("A", "AB") of a cell reference ("AB12") as an index from 0; -1 when unreadable.
int workbookColumnIndex(QStringView cellReference);

// Writes a workbook with one sheet (named sheetName): the header row, then the rows, all as text.
// Returns false when the file could not be written.
bool writeWorkbook(const QString &path, const QStringList &header, const QList<QStringList> &rows,
                   const QString &sheetName = QStringLiteral("Users"));

} // namespace vardek::test
