#pragma once

// What /proc tells about a running process: its resident memory and the files it has mapped.
// Header-only and Qt Core alone, so that the bare window program of the start-up benchmark can use
// it without linking the library.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace vardek::test {

// A process id, or this process for 0.
inline QString procFile(qint64 pid, const char *name)
{
    return QStringLiteral("/proc/%1/%2")
        .arg(pid == 0 ? QStringLiteral("self") : QString::number(pid), QString::fromLatin1(name));
}

// The resident set (VmRSS) in kilobytes; nothing when the process is gone.
inline std::optional<qint64> residentKilobytes(qint64 pid = 0)
{
    QFile status(procFile(pid, "status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            const qint64 kilobytes = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? std::optional<qint64>(kilobytes) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Whether a mapped file's path contains name ("libQt6WebEngineCore"); nothing when the maps
// cannot be read.
inline std::optional<bool> mapsFile(qint64 pid, const QByteArray &name)
{
    QFile maps(procFile(pid, "maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return maps.readAll().contains(name);
}

} // namespace vardek::test
