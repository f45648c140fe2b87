#pragma once

// The keychain keys of the annotations, through the one store (SecureStorage::read / write).

#include "core/storage/keychain_key.h"
#include "core/storage/secure_storage.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vardek::pdf_annotations {

// "annotations.last_sync." + lesson id: when the lesson's records last came from the service or
// were last sent to it, in UTC with milliseconds ("2026-01-03T04:59:59.007Z",
// SecureStorage::formatUtc).
inline constexpr KeychainKeyFamily<QString> annotationsLastSyncKey{"annotations.last_sync."};

// Writes the time in UTC under the lesson's key.
inline QCoro::Task<> saveAnnotationLastSync(SecureStorage &storage, QString lessonId, QDateTime time)
{
    return storage.write(annotationsLastSyncKey, std::move(lessonId), SecureStorage::formatUtc(time));
}

} // namespace vardek::pdf_annotations
