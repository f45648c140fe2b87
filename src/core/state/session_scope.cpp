/*
 * Keeps one program-wide list of session-scoped providers and hooks, and walks it by rank for the
 * reset, for the restore step and for listing names. Providers enter and leave through the two
 * detail functions, hooks through their constructor and destructor. Each walk sorts a fresh copy,
 * so the list itself stays in registration order. A failure in one entry is logged and the walk
 * goes on.
 */
#include "core/state/session_scope.h"

#include "core/state/container.h"
#include "core/state/element.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace vardek::state {

namespace {

// One provider or hook of the session scope.
struct Entry {
    int rank = 0;
    // Exactly one of provider and hook is set, and the null one tells the kind. Neither is owned.
    const ProviderBase *provider = nullptr;
    const SessionHook *hook = nullptr;

    QString name() const { return provider ? provider->name() : QString::fromUtf8(hook->name()); }
};

// Filled while the program's top-level constants are constructed; a function-local static so
// that it exists before the first of them.
std::vector<Entry> &registry()
{
    // Constructed before the first static hook's constructor ends, so at exit it outlives that
    // hook, whose destructor still calls remove.
    static std::vector<Entry> entries;
    return entries;
}

void add(Entry entry)
{
    registry().push_back(entry);
}

// The item must not be null: each entry has one null pointer, so null would match them all.
void remove(const void *item)
{
    auto &entries = registry();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [item](const Entry &entry) {
                                     return entry.provider == item || entry.hook == item;
                                 }),
                  entries.end());
}

std::vector<Entry> ordered()
{
    std::vector<Entry> entries = registry();
    // C++ does not fix the construction order of constants across source files, so the name
    // decides between equal ranks. Ranks 203 "b", 201 "z", 203 "a" come out as z, a, b.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.name() < b.name();
    });
    return entries;
}

} // namespace

namespace detail {

void joinSessionScope(const ProviderBase &provider)
{
    add(Entry{provider.sessionRank(), &provider, nullptr});
}

void leaveSessionScope(const ProviderBase &provider)
{
    remove(&provider);
}

} // namespace detail

SessionHook::SessionHook(int rank, const char *name, std::function<void(Container &)> run,
                         std::function<void(Container &)> afterRestore)
    : rank_(rank), name_(name), run_(std::move(run)), afterRestore_(std::move(afterRestore))
{
    add(Entry{rank_, nullptr, this});
}

SessionHook::~SessionHook()
{
    remove(this);
}

void SessionHook::run(Container &container) const
{
    run_(container);
}

void SessionHook::runAfterRestore(Container &container) const
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (afterRestore_) {
        afterRestore_(container);
    }
}

void invalidateSessionScopedProviders(Container &container)
{
    for (const Entry &entry : ordered()) {
        // Caught inside the loop, so that the entries after a failing one are still reset.
        try {
            if (entry.provider) {
                entry.provider->resetIn(container);
            } else {
                entry.hook->run(container);
            }
        } catch (const std::exception &error) {
            qWarning() << "session reset of" << entry.name() << "failed:" << error.what();
        } catch (...) {
            qWarning() << "session reset of" << entry.name() << "failed";
        }
    }
}

void sessionRestored(Container &container)
{
    for (const Entry &entry : ordered()) {
        if (!entry.hook) {
            continue;
        }
        try {
            entry.hook->runAfterRestore(container);
        } catch (const std::exception &error) {
            qWarning() << "restore step of" << entry.name() << "failed:" << error.what();
        } catch (...) {
            qWarning() << "restore step of" << entry.name() << "failed";
        }
    }
}

QStringList sessionScopeOrder()
{
    QStringList names;
    for (const Entry &entry : ordered()) {
        names << entry.name();
    }
    return names;
}

} // namespace vardek::state
