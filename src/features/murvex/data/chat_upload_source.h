#pragma once

// The reads that the upload of a file offered to the chat composer needs of it.

#include "features/murvex/domain/chat_upload_rules.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vardek::murvex {

// A picked file: its name and size as the disk tells them now (size 0 when it cannot be read).
ChatSourceFile chatSourceFromPath(const QString &path);
// Bytes supplied, or a readable file at a non-empty path.
bool chatSourceReadable(const ChatSourceFile &file);
// The bytes supplied, else the file read whole; none when neither works.
std::optional<QByteArray> bytesOf(const ChatSourceFile &file);

} // namespace vardek::murvex
