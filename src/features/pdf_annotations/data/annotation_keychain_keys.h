#pragma once

// The keychain keys of the annotations, through the one store (SecureStorage::read / write).

#include "core/storage/keychain_key.h"

namespace vardek::pdf_annotations {

// "annotations.last_sync." + lesson id: when the lesson's records last came from the service or
// were last sent to it, in UTC with milliseconds ("2026-01-03T04:59:59.007Z",
// SecureStorage::formatUtc).
inline constexpr KeychainKeyFamily<QString> annotationsLastSyncKey{"annotations.last_sync."};

} // namespace vardek::pdf_annotations
