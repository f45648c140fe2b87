#include "core/system/resident_file_pages.h"

#include <QFile>

#include <optional>

#include <sys/mman.h>

namespace vardek {

namespace {

std::optional<quintptr> readHex(QByteArrayView text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    return ok && !text.isEmpty() && text.front() != '-' ? std::optional<quintptr>(quintptr(value)) : std::nullopt;
}

// "7f00-7f10 r-xp 00000000 08:01 1234   /path with spaces" into the mapping's range, permissions
// and path (everything after the inode, which may hold spaces).
std::optional<FileMapping> readHeader(QByteArrayView line)
{
    QList<QByteArrayView> fields;
    qsizetype at = 0;
    // The five fixed fields, then the rest of the line as the path.
    while (fields.size() < 5) {
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        const qsizetype begin = at;
        while (at < line.size() && line[at] != ' ') {
            ++at;
        }
        if (begin == at) {
            return std::nullopt;
        }
        fields.append(line.sliced(begin, at - begin));
    }
    const QByteArrayView range = fields[0];
    const qsizetype dash = range.indexOf('-');
    if (dash <= 0) {
        return std::nullopt;
    }
    const auto start = readHex(range.first(dash));
    const auto end = readHex(range.sliced(dash + 1));
    const QByteArrayView permissions = fields[1];
    if (!start || !end || *end <= *start || permissions.size() != 4) {
        return std::nullopt;
    }
    while (at < line.size() && line[at] == ' ') {
        ++at;
    }
    FileMapping mapping;
    mapping.start = *start;
    mapping.end = *end;
    mapping.permissions = permissions.toByteArray();
    mapping.path = QString::fromUtf8(line.sliced(at));
    return mapping;
}

// "Private_Dirty:   12 kB" into its key and kilobytes.
std::optional<std::pair<QByteArrayView, qint64>> readSize(QByteArrayView line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !line.endsWith(" kB")) {
        return std::nullopt;
    }
    const QByteArrayView number = line.sliced(colon + 1, line.size() - colon - 1 - 3).trimmed();
    bool ok = false;
    const qint64 kilobytes = number.toLongLong(&ok);
    if (!ok || kilobytes < 0) {
        return std::nullopt;
    }
    return std::pair{line.first(colon), kilobytes};
}

// Calls `fn` with each line of `text` (without its newline).
template <typename Fn>
void forEachLine(QByteArrayView text, Fn fn)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0) {
            end = text.size();
        }
        fn(text.sliced(at, end - at));
        at = end + 1;
    }
}

QByteArray readProcFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    // The kernel's files report no size: read until the end.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return {};
    }
    return file.readAll();
}

} // namespace

QList<FileMapping> parseFileMappings(QByteArrayView smaps)
{
    QList<FileMapping> mappings;
    bool inMapping = false;
    forEachLine(smaps, [&](QByteArrayView line) {
        if (const auto size = readSize(line)) {
            if (!inMapping) {
                return;
            }
            FileMapping &mapping = mappings.last();
            if (size->first == "Rss") {
                mapping.residentKb = size->second;
            } else if (size->first == "Private_Dirty") {
                mapping.privateDirtyKb = size->second;
            } else if (size->first == "Anonymous") {
                mapping.anonymousKb = size->second;
            } else if (size->first == "Swap") {
                mapping.swapKb = size->second;
            }
            return;
        }
        if (line.indexOf(':') > 0 && line.indexOf(' ') > line.indexOf(':')) {
            // Another line of the mapping ("VmFlags: rd ex", "THPeligible: 0").
            return;
        }
        if (auto mapping = readHeader(line)) {
            mappings.append(std::move(*mapping));
            inMapping = true;
        } else {
            inMapping = false;
        }
    });
    return mappings;
}

bool holdsOnlyFilePages(const FileMapping &mapping)
{
    return mapping.path.startsWith(QLatin1Char('/')) && mapping.permissions.size() == 4
        && mapping.permissions[0] == 'r' && mapping.permissions[1] == '-' && mapping.permissions[3] == 'p'
        && mapping.privateDirtyKb == 0 && mapping.anonymousKb == 0 && mapping.swapKb == 0;
}

QSet<QString> mappedFiles()
{
    QSet<QString> files;
    forEachLine(readProcFile("/proc/self/maps"), [&files](QByteArrayView line) {
        if (const auto mapping = readHeader(line); mapping && mapping->path.startsWith(QLatin1Char('/'))) {
            files.insert(mapping->path);
        }
    });
    return files;
}

qint64 residentFileKb(const QSet<QString> &files)
{
    const QByteArray smaps = readProcFile("/proc/self/smaps");
    if (smaps.isEmpty()) {
        return -1;
    }
    qint64 total = 0;
    for (const FileMapping &mapping : parseFileMappings(smaps)) {
        if (files.contains(mapping.path)) {
            total += mapping.residentKb;
        }
    }
    return total;
}

qint64 releaseFilePages(const QSet<QString> &files)
{
    qint64 released = 0;
    if (files.isEmpty()) {
        return released;
    }
    for (const FileMapping &mapping : parseFileMappings(readProcFile("/proc/self/smaps"))) {
        if (mapping.residentKb == 0 || !files.contains(mapping.path) || !holdsOnlyFilePages(mapping)) {
            continue;
        }
        // The mapping holds its file's pages alone (a private mapping that cannot be written and
        // has no page of its own): the kernel reads them from the file again when they are
        // touched, so nothing is lost.
        if (::madvise(reinterpret_cast<void *>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0) {
            released += mapping.residentKb;
        }
    }
    return released;
}

} // namespace vardek
