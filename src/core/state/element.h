#pragma once

// The untyped core of the provider layer: one element per created provider (or family member)
// inside a Container, with its dependency edges, listeners and disposal callbacks.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vardek::state {

class Container;
class ElementBase;

struct ProviderOptions {
    // Released (and its onDispose run) once nothing watches or listens to it any more.
    bool autoDispose = false;
    // For diagnostics only.
    const char *name = nullptr;
};

// A provider definition: a top-level constant whose address is its identity.
class ProviderBase {
public:
    explicit ProviderBase(ProviderOptions options) : options_(options) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    bool autoDispose() const { return options_.autoDispose; }
    QString name() const { return options_.name ? QString::fromUtf8(options_.name) : QStringLiteral("provider"); }

private:
    ProviderOptions options_;
};

// Shared between an element and everything that must know whether one of its builds is still
// current: Ref handles, async builds, subscriptions.
struct BuildToken {
    bool current = true;
};

class ListenerSlot {
public:
    virtual ~ListenerSlot() = default;
    std::uint64_t id = 0;
    bool active = true;
};

class ElementBase {
public:
    ElementBase(Container &container, const ProviderBase &definition);
    virtual ~ElementBase();
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    Container &container() const { return container_; }
    const ProviderBase &definition() const { return definition_; }

    // Builds the value when it is missing or out of date.
    void ensureBuilt();
    // Throws away the current value: disposal callbacks run, dependencies are dropped, and the
    // element builds again now when something observes it, otherwise on its next read.
    void invalidate();

    bool hasObservers() const { return listenerCount_ > 0 || !dependents_.empty(); }
    bool isDirty() const { return dirty_; }
    std::shared_ptr<BuildToken> token() const { return token_; }
    // True until the element is disposed; subscriptions hold it weakly.
    std::weak_ptr<bool> life() const { return life_; }

    // Dependency edges (self watches `dependency`).
    void addDependency(ElementBase &dependency);

    void addDisposer(std::function<void()> fn) { disposers_.push_back(std::move(fn)); }
    void keepSubscription(std::shared_ptr<void> subscription) { ownSubscriptions_.push_back(std::move(subscription)); }

    std::uint64_t addListener(std::unique_ptr<ListenerSlot> slot);
    void removeListener(std::uint64_t id);

    // Called by the container when the element leaves it.
    void dispose();
    bool isDisposed() const { return disposed_; }

    // Removes the element from its container's store; set by the container.
    std::function<void()> eraseFromStore;

protected:
    // Computes a new value (called with a fresh token); typed elements assign it.
    virtual void performBuild() = 0;
    // Drops what one build held beyond its disposers (a notifier, for instance).
    virtual void releaseBuild() {}
    // Forgets the value of an invalidated element that nothing observes.
    virtual void discardValue() {}
    // Tells listeners and dependents that the value changed.
    void notifyChanged(const std::function<void(ListenerSlot &)> &callListener);

    template <typename Slot>
    std::vector<Slot *> listenersOf()
    {
        std::vector<Slot *> out;
        for (auto &slot : listeners_) {
            if (slot->active) {
                out.push_back(static_cast<Slot *>(slot.get()));
            }
        }
        return out;
    }

    bool everBuilt() const { return everBuilt_; }

private:
    void rebuild();
    void tearDownBuild();
    void dependencyChanged();
    void checkRelease();

    Container &container_;
    const ProviderBase &definition_;
    std::vector<ElementBase *> dependencies_;
    std::vector<ElementBase *> dependents_;
    std::vector<std::unique_ptr<ListenerSlot>> listeners_;
    std::vector<std::function<void()>> disposers_;
    std::vector<std::shared_ptr<void>> ownSubscriptions_;
    std::shared_ptr<BuildToken> token_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
    std::uint64_t nextListenerId_ = 1;
    int listenerCount_ = 0;
    bool dirty_ = true;
    bool building_ = false;
    bool rebuildRequested_ = false;
    bool everBuilt_ = false;
    bool disposed_ = false;
};

} // namespace vardek::state
