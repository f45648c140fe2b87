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
    qsizetype at = 0;
    while (at < smaps.size()) {
        qsizetype end = smaps.indexOf('\n', at);
        if (end < 0) {
            end = smaps.size();
        }
        const QByteArrayView line = smaps.sliced(at, end - at);
        at = end + 1;
        if (const auto size = readSize(line)) {
            if (!inMapping) {
                continue;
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
            continue;
        }
        if (line.indexOf(':') > 0 && line.indexOf(' ') > line.indexOf(':')) {
            // Another line of the mapping ("VmFlags: rd ex", "THPeligible: 0").
            continue;
        }
        if (auto mapping = readHeader(line)) {
            mappings.append(std::move(*mapping));
            inMapping = true;
        } else {
            inMapping = false;
        }
    }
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
    const QByteArray maps = readProcFile("/proc/self/maps");
    qsizetype at = 0;
    while (at < maps.size()) {
        qsizetype end = maps.indexOf('\n', at);
        if (end < 0) {
            end = maps.size();
        }
        if (const auto mapping = readHeader(QByteArrayView(maps).sliced(at, end - at));
            mapping && mapping->path.startsWith(QLatin1Char('/'))) {
            files.insert(mapping->path);
        }
        at = end + 1;
    }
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
