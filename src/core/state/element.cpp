#include "core/state/element.h"

#include "core/state/container.h"

#include <QDebug>

#include <algorithm>
#include <exception>
#include <utility>

namespace vardek::state {

namespace detail {
// core/state/session_scope.cpp
void joinSessionScope(const ProviderBase &provider);
void leaveSessionScope(const ProviderBase &provider);
} // namespace detail

ProviderBase::ProviderBase(ProviderOptions options) : options_(options)
{
    if (options_.sessionRank != 0) {
        detail::joinSessionScope(*this);
    }
}

ProviderBase::~ProviderBase()
{
    if (options_.sessionRank != 0) {
        detail::leaveSessionScope(*this);
    }
}

namespace {
// A build that is invalidated again every time is a bug; stop instead of spinning for ever.
constexpr int kMaxRebuildsInARow = 100;

bool isAlive(const std::weak_ptr<bool> &life)
{
    const auto flag = life.lock();
    return flag && *flag;
}

// Runs fn; a failure is logged instead of breaking off what called it (a teardown, the
// container's destructor, the propagation of a change).
template <typename F>
void logFailure(const ProviderBase &definition, const char *what, F fn)
{
    try {
        fn();
    } catch (const std::exception &error) {
        qWarning().noquote() << definition.name() << what << error.what();
    } catch (...) {
        qWarning().noquote() << definition.name() << what;
    }
}
} // namespace

ElementBase::ElementBase(Container &container, const ProviderBase &definition)
    : container_(container), definition_(definition), token_(std::make_shared<BuildToken>())
{
}

ElementBase::~ElementBase()
{
    dispose();
}

void ElementBase::ensureBuilt()
{
    if (busy_ || disposed_ || (!dirty_ && !stale_)) {
        return;
    }
    busy_ = true;
    try {
        // A dependency that changes while the others are checked marks this element stale again.
        while (!dirty_ && stale_) {
            stale_ = false;
            dirty_ = anyDependencyChanged();
        }
        if (dirty_) {
            rebuild();
        }
    } catch (...) {
        busy_ = false;
        stale_ = !dirty_;
        throw;
    }
    busy_ = false;
}

bool ElementBase::anyDependencyChanged()
{
    const auto dependencies = dependencies_;
    for (const Dependency &dependency : dependencies) {
        dependency.element->ensureBuilt();
        // dirty_: invalidated meanwhile (and its dependencies dropped): no need to look further.
        if (dirty_ || dependency.element->version_ != dependency.seenVersion) {
            return true;
        }
    }
    return false;
}

void ElementBase::rebuild()
{
    for (int round = 1;; ++round) {
        rebuildRequested_ = false;
        tearDownBuild();
        token_ = std::make_shared<BuildToken>();
        dirty_ = false;
        stale_ = false;
        building_ = true;
        try {
            performBuild();
        } catch (...) {
            building_ = false;
            dirty_ = true;
            throw;
        }
        building_ = false;
        if (!rebuildRequested_) {
            return;
        }
        if (round == kMaxRebuildsInARow) {
            qWarning().noquote() << definition_.name() << "is invalidated again during each of its builds; stopped rebuilding it";
            rebuildRequested_ = false;
            return;
        }
    }
}

void ElementBase::tearDownBuild()
{
    token_->current = false;
    // An invalidation from a disposal callback is already being carried out.
    tearingDown_ = true;
    for (auto &fn : std::exchange(disposers_, {})) {
        logFailure(definition_, "failed in a disposal callback:", fn);
    }
    std::exchange(ownSubscriptions_, {}).clear();
    releaseBuild();
    for (const Dependency &dependency : std::exchange(dependencies_, {})) {
        auto &list = dependency.element->dependents_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        dependency.element->releaseIfUnobserved();
    }
    tearingDown_ = false;
}

void ElementBase::invalidate()
{
    if (disposed_ || tearingDown_) {
        return;
    }
    if (building_) {
        rebuildRequested_ = true;
        return;
    }
    tearDownBuild();
    dirty_ = true;
    stale_ = false;
    Listened listened;
    if (!listeners_.empty()) {
        listened.emplace_back(this, life_);
    }
    const std::weak_ptr<bool> life = life_;
    markDependentsStale(listened);
    bringUpToDate(listened);
    if (isAlive(life)) {
        releaseIfUnobserved();
    }
}

void ElementBase::reset()
{
    if (disposed_ || tearingDown_) {
        return;
    }
    forgetValue();
    invalidate();
}

void ElementBase::addDependency(ElementBase &dependency)
{
    if (&dependency == this) {
        return;
    }
    const bool known = std::any_of(dependencies_.begin(), dependencies_.end(),
                                   [&dependency](const Dependency &d) { return d.element == &dependency; });
    if (!known) {
        dependencies_.push_back({&dependency, dependency.version_});
        dependency.dependents_.push_back(this);
    }
}

std::uint64_t ElementBase::addListener(std::shared_ptr<ListenerSlot> slot)
{
    slot->id = nextListenerId_++;
    const auto id = slot->id;
    listeners_.push_back(std::move(slot));
    return id;
}

void ElementBase::removeListener(std::uint64_t id)
{
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto &slot) { return slot->id == id; });
    if (it == listeners_.end()) {
        return;
    }
    // A notification in progress holds its own reference to the slot, so a listener may close
    // itself while being called.
    (*it)->active = false;
    listeners_.erase(it);
    releaseIfUnobserved();
}

void ElementBase::markDependentsStale(Listened &listened)
{
    const auto dependents = dependents_;
    for (ElementBase *dependent : dependents) {
        if (dependent->building_) {
            // It has just read the old value: build it once more when its build ends.
            dependent->rebuildRequested_ = true;
            continue;
        }
        if (dependent->stale_ || dependent->dirty_) {
            continue;
        }
        dependent->stale_ = true;
        if (!dependent->listeners_.empty()) {
            listened.emplace_back(dependent, dependent->life_);
        }
        dependent->markDependentsStale(listened);
    }
}

void ElementBase::bringUpToDate(const Listened &listened)
{
    for (const auto &[stale, life] : listened) {
        if (!isAlive(life)) {
            continue;
        }
        // Named, not a structured binding, so that every compiler can capture it.
        ElementBase *element = stale;
        // The failure stays with the element (still dirty): its next read throws it again.
        logFailure(element->definition_, "failed to rebuild:", [element] { element->ensureBuilt(); });
    }
}

void ElementBase::notifyChanged(const std::function<void(ListenerSlot &)> &callListener)
{
    const std::uint64_t version = ++version_;
    const std::weak_ptr<bool> life = life_;
    Listened listened;
    markDependentsStale(listened);
    const auto snapshot = listeners_;
    for (const auto &slot : snapshot) {
        // Stop when the element is gone, or when a listener set a newer value that every
        // listener has already heard of.
        if (!isAlive(life) || version_ != version) {
            break;
        }
        if (slot->active) {
            callListener(*slot);
        }
    }
    bringUpToDate(listened);
}

void ElementBase::releaseIfUnobserved()
{
    if (!disposed_ && definition_.autoDispose() && !hasObservers()) {
        container_.scheduleRelease(*this);
    }
}

void ElementBase::dispose()
{
    if (disposed_) {
        return;
    }
    tearDownBuild();
    disposed_ = true;
    *life_ = false;
    for (auto &slot : listeners_) {
        slot->active = false;
    }
    listeners_.clear();
    for (ElementBase *dependent : std::exchange(dependents_, {})) {
        auto &list = dependent->dependencies_;
        list.erase(std::remove_if(list.begin(), list.end(), [this](const Dependency &d) { return d.element == this; }),
                   list.end());
    }
}

} // namespace vardek::state
