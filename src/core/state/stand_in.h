#pragma once

// The value of a provider whose feature is not built yet. It has its final name and place (so
// the session reset and the screens can refer to it) and is replaced by the real provider when
// its feature lands.

#include <QString>

namespace vardek::state {

struct StandIn {
    friend bool operator==(const StandIn &, const StandIn &) = default;
};

} // namespace vardek::state
