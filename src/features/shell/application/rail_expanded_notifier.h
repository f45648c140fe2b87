#pragma once

// Whether the side rail is expanded: true at first, then the value stored in the keychain
// ("shell.rail_expanded") once it has been read, unless the user changed it meanwhile. Every change
// is stored. Shared by both shells; not part of the session reset.

#include "core/state/providers.h"
#include "core/storage/keychain_key.h"

#include <qcoro/qcorotask.h>

namespace vardek::shell {

// The shell's key in the keychain: "true" or "false".
inline constexpr KeychainKey<bool> railExpandedKey{"shell.rail_expanded"};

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
