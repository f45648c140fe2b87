/*
 * Describes a file on disk as an upload source, tells whether a source can be read, and fetches
 * its content, with supplied bytes taking precedence over the path.
 */
#include "features/murvex/data/chat_upload_source.h"

#include <QFile>
#include <QFileInfo>

namespace vardek::murvex {

ChatSourceFile chatSourceFromPath(const QString &path)
{
    const QFileInfo info(path);
    ChatSourceFile file;
    file.name = info.fileName();
    // A folder or a missing path gets size 0 here and is still returned; chatSourceReadable() is
    // what refuses it.
    file.size = info.isFile() ? info.size() : 0;
    file.path = path;
    return file;
}

bool chatSourceReadable(const ChatSourceFile &file)
{
    if (file.bytes) {
        return true;
    }
    if (!file.path || file.path->isEmpty()) {
        return false;
    }
    const QFileInfo info(*file.path);
    return info.isFile() && info.isReadable();
}

std::optional<QByteArray> bytesOf(const ChatSourceFile &file)
{
    if (file.bytes) {
        return file.bytes;
    }
    if (!file.path || file.path->isEmpty()) {
        return std::nullopt;
    }
    QFile f(*file.path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return f.readAll();
}

} // namespace vardek::murvex
