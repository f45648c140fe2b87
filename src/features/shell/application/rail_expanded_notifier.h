#pragma once

// Whether the side rail is expanded: true at first, then the value stored in the keychain
// ("shell.rail_expanded") once it has been read, unless the user changed it meanwhile. Every change
// is stored. Shared by both shells; not part of the session reset.

#include "core/state/providers.h"
#include "core/storage/keychain_key.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vardek {
class SecureStorage;
}

namespace vardek::shell {

// The shell's key in the keychain: "true" or "false".
inline constexpr KeychainKey<bool> railExpandedKey{"shell.rail_expanded"};

// True for "true", false for "false", nothing for anything else (absent, unreadable, other text).
QCoro::Task<std::optional<bool>> readRailExpanded(std::shared_ptr<SecureStorage> storage);
// Writes "true" or "false".
QCoro::Task<> saveRailExpanded(std::shared_ptr<SecureStorage> storage, bool expanded);

class RailExpandedNotifier final : public state::Notifier<bool> {
public:
    bool build() override;

    QCoro::Task<> setExpanded(bool expanded);
    QCoro::Task<> toggle();

private:
    QCoro::Task<> hydrate();

    bool changedByUser_ = false;
};

inline const state::NotifierProvider<RailExpandedNotifier> railExpandedProvider{{.name = "railExpandedProvider"}};

} // namespace vardek::shell
