#include "features/shell/application/rail_expanded_notifier.h"

#include "core/storage/secure_storage.h"
#include "core/storage/storage_providers.h"

namespace vardek::shell {

QCoro::Task<std::optional<bool>> readRailExpanded(std::shared_ptr<SecureStorage> storage)
{
    return storage->read(railExpandedKey);
}

QCoro::Task<> saveRailExpanded(std::shared_ptr<SecureStorage> storage, bool expanded)
{
    return storage->write(railExpandedKey, expanded);
}

bool RailExpandedNotifier::build()
{
    hydrate();
    return true;
}

QCoro::Task<> RailExpandedNotifier::hydrate()
{
    const auto self = keepAlive();
    auto storage = ref().read(secureStorageProvider);
    const std::optional<bool> stored = co_await readRailExpanded(storage);
    if (!mounted() || changedByUser_ || !stored || *stored == state()) {
        co_return;
    }
    setState(*stored);
}

QCoro::Task<> RailExpandedNotifier::setExpanded(bool expanded)
{
    const auto self = keepAlive();
    auto storage = ref().read(secureStorageProvider);
    changedByUser_ = true;
    setState(expanded);
    co_await saveRailExpanded(storage, expanded);
}

QCoro::Task<> RailExpandedNotifier::toggle()
{
    return setExpanded(!state());
}

} // namespace vardek::shell
