#pragma once

// The pages of mapped files that a process keeps resident, and handing the clean ones back.
//
// A library's code and read-only data are pages of its file: once the code that needs them has
// gone quiet (the web engine with no web view left), the process can let go of them, and the
// kernel reads them again from the page cache when they are touched next. Only pages that are
// exactly the file's are let go: a mapping that can be written, or that holds a page of its own
// (copied on write, anonymous or swapped out), is left as it is.

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

namespace vardek {

// One mapping of /proc/<pid>/smaps with the sizes (kB) that decide whether it can be let go.
struct FileMapping {
    quintptr start = 0;
    quintptr end = 0;
    // "r-xp" and the like.
    QByteArray permissions;
    // Empty for an anonymous mapping; "[heap]" and the like for the kernel's own.
    QString path;
    qint64 residentKb = 0;
    qint64 privateDirtyKb = 0;
    qint64 anonymousKb = 0;
    qint64 swapKb = 0;

    friend bool operator==(const FileMapping &, const FileMapping &) = default;
};

// Reads the text of a smaps file. A header line starts each mapping and the size lines after it
// belong to it; lines that read as neither are skipped, and a mapping whose header cannot be read
// is left out with its size lines.
QList<FileMapping> parseFileMappings(QByteArrayView smaps);

// Whether the mapping's pages can be let go and read again from its file: a file (an absolute
// path), not writable, and nothing of its own in it.
bool holdsOnlyFilePages(const FileMapping &mapping);

// The files this process maps now (from /proc/self/maps); empty where it cannot be read.
QSet<QString> mappedFiles();

// How many kB of the mappings of `files` are resident now (from /proc/self/smaps); -1 where it
// cannot be read.
qint64 residentFileKb(const QSet<QString> &files);

// Lets go of the resident pages of the mappings of `files` that hold only file pages, and returns
// how many kB were resident in them. Reads /proc/self/smaps, which takes a few milliseconds in a
// large process: call it off the interface's thread.
qint64 releaseFilePages(const QSet<QString> &files);

} // namespace vardek
