#include "core/state/element.h"

#include "core/state/container.h"

#include <algorithm>

namespace vardek::state {

namespace {
// A rebuild that keeps invalidating itself is a bug; stop instead of spinning for ever.
constexpr int kMaxRebuildsInARow = 100;
} // namespace

ElementBase::ElementBase(Container &container, const ProviderBase &definition)
    : container_(container), definition_(definition), token_(std::make_shared<BuildToken>())
{
}

ElementBase::~ElementBase()
{
    if (!disposed_) {
        dispose();
    }
}

void ElementBase::ensureBuilt()
{
    if (dirty_ && !building_) {
        rebuild();
    }
}

void ElementBase::rebuild()
{
    int rounds = 0;
    do {
        rebuildRequested_ = false;
        tearDownBuild();
        token_ = std::make_shared<BuildToken>();
        dirty_ = false;
        building_ = true;
        try {
            performBuild();
        } catch (...) {
            building_ = false;
            dirty_ = true;
            throw;
        }
        building_ = false;
        everBuilt_ = true;
    } while (rebuildRequested_ && ++rounds < kMaxRebuildsInARow);
}

void ElementBase::tearDownBuild()
{
    token_->current = false;
    auto disposers = std::move(disposers_);
    disposers_.clear();
    for (auto &fn : disposers) {
        fn();
    }
    ownSubscriptions_.clear();
    releaseBuild();
    auto dependencies = std::move(dependencies_);
    dependencies_.clear();
    for (ElementBase *dependency : dependencies) {
        auto &list = dependency->dependents_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        dependency->checkRelease();
    }
}

void ElementBase::invalidate()
{
    if (disposed_) {
        return;
    }
    if (building_) {
        rebuildRequested_ = true;
        return;
    }
    if (dirty_ && !everBuilt_) {
        return;
    }
    tearDownBuild();
    dirty_ = true;
    if (hasObservers()) {
        rebuild();
    } else {
        discardValue();
        checkRelease();
    }
}

void ElementBase::dependencyChanged()
{
    invalidate();
}

void ElementBase::addDependency(ElementBase &dependency)
{
    if (&dependency == this) {
        return;
    }
    if (std::find(dependencies_.begin(), dependencies_.end(), &dependency) != dependencies_.end()) {
        return;
    }
    dependencies_.push_back(&dependency);
    dependency.dependents_.push_back(this);
}

std::uint64_t ElementBase::addListener(std::unique_ptr<ListenerSlot> slot)
{
    slot->id = nextListenerId_++;
    const auto id = slot->id;
    listeners_.push_back(std::move(slot));
    ++listenerCount_;
    return id;
}

void ElementBase::removeListener(std::uint64_t id)
{
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto &slot) { return slot->id == id; });
    if (it == listeners_.end() || !(*it)->active) {
        return;
    }
    (*it)->active = false;
    --listenerCount_;
    // Slots are erased lazily so that a listener may close itself while being called.
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [](const auto &slot) { return !slot->active; }),
                     listeners_.end());
    checkRelease();
}

void ElementBase::notifyChanged(const std::function<void(ListenerSlot &)> &callListener)
{
    // Dependents first: they are marked out of date (and rebuilt at once when observed), so that
    // listeners below that read them see values consistent with this one.
    auto dependents = dependents_;
    std::weak_ptr<bool> life = life_;
    auto gone = [&life] {
        auto flag = life.lock();
        return !flag || !*flag;
    };
    for (ElementBase *dependent : dependents) {
        if (gone()) {
            return;
        }
        if (std::find(dependents_.begin(), dependents_.end(), dependent) != dependents_.end()) {
            dependent->dependencyChanged();
        }
    }
    std::vector<std::uint64_t> ids;
    for (const auto &slot : listeners_) {
        if (slot->active) {
            ids.push_back(slot->id);
        }
    }
    for (auto id : ids) {
        if (gone()) {
            return;
        }
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const auto &slot) { return slot->id == id; });
        if (it != listeners_.end() && (*it)->active) {
            callListener(**it);
        }
    }
}

void ElementBase::checkRelease()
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
    listenerCount_ = 0;
    for (ElementBase *dependent : dependents_) {
        auto &list = dependent->dependencies_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    dependents_.clear();
}

} // namespace vardek::state
