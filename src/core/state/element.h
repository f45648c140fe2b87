#pragma once

// The untyped core of the provider layer: one element per created provider (or family member)
// inside a Container, with its dependency edges, listeners and disposal callbacks.
//
// Changes travel in two steps. When a value changes (or an element is invalidated), every
// element downstream is marked stale; then the stale elements that have listeners are brought up
// to date. Bringing an element up to date first brings its dependencies up to date and rebuilds
// it only when one of them really changed, so a diamond rebuilds its bottom once, with consistent
// inputs, and an unchanged intermediate value stops the change.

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
    // Not 0: the provider holds data of the signed-in user and is reset by the session reset
    // (invalidateSessionScopedProviders, core/state/session_scope.h) after every change of user,
    // in ascending rank (core/state/session_rank.h).
    int sessionRank = 0;
};

// A provider definition: a top-level constant whose address is its identity.
class ProviderBase {
public:
    explicit ProviderBase(ProviderOptions options);
    virtual ~ProviderBase();
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    bool autoDispose() const { return options_.autoDispose; }
    QString name() const { return options_.name ? QString::fromUtf8(options_.name) : QStringLiteral("provider"); }
    int sessionRank() const { return options_.sessionRank; }

    // Container::reset for this provider (every member, for a family).
    virtual void resetIn(Container &container) const = 0;

private:
    ProviderOptions options_;
};

// Shared between an element and everything that must know whether one of its builds is still
// current: Ref handles, async builds, notifiers.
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

    // Brings the value up to date: builds it when it is missing or invalidated, and rebuilds it
    // when a dependency changed. Does nothing while the element is already being brought up to
    // date further up the stack.
    void ensureBuilt();
    // Throws away the current build: disposal callbacks run, dependencies are dropped, and the
    // element builds again now when something observes it (a listener on it or downstream),
    // otherwise on its next read. During its own build, it builds once more right after.
    void invalidate();
    // As invalidate(), but the value held so far is dropped first: the next build starts as a
    // first one (an asynchronous value is loading without the earlier data), and no listener is
    // handed the earlier value as the one before. For a change of user.
    void reset();

    // Listened to, or watched by another element.
    bool hasObservers() const { return !listeners_.empty() || !dependents_.empty(); }
    // Inside ensureBuilt (building, or checking its dependencies) or tearing its build down.
    bool isBusy() const { return busy_ || tearingDown_; }
    std::shared_ptr<BuildToken> token() const { return token_; }
    // True until the element is disposed; subscriptions hold it weakly.
    std::weak_ptr<bool> life() const { return life_; }

    // Records that this element's current build watches `dependency` (already built).
    void addDependency(ElementBase &dependency);

    void addDisposer(std::function<void()> fn) { disposers_.push_back(std::move(fn)); }
    void keepSubscription(std::shared_ptr<void> subscription) { ownSubscriptions_.push_back(std::move(subscription)); }

    std::uint64_t addListener(std::shared_ptr<ListenerSlot> slot);
    void removeListener(std::uint64_t id);

    // An auto-released element that nothing observes is queued for release.
    void releaseIfUnobserved();

    // Called by the container when the element leaves it.
    void dispose();
    bool isDisposed() const { return disposed_; }

    // Removes the element from its container's store; set by the container.
    std::function<void()> eraseFromStore;

protected:
    // Drops the value held so far (reset()); elements without a value have nothing to drop.
    virtual void forgetValue() {}

    // Computes a new value (called with a fresh token); typed elements assign it.
    virtual void performBuild() = 0;
    // Drops what one build held beyond its disposers (a notifier, for instance).
    virtual void releaseBuild() {}
    // Tells listeners and dependents that the value changed; callListener delivers the new value
    // to one listener.
    void notifyChanged(const std::function<void(ListenerSlot &)> &callListener);

private:
    struct Dependency {
        ElementBase *element;
        std::uint64_t seenVersion;
    };
    using Listened = std::vector<std::pair<ElementBase *, std::weak_ptr<bool>>>;

    void rebuild();
    void tearDownBuild();
    bool anyDependencyChanged();
    void markDependentsStale(Listened &listened);
    static void bringUpToDate(const Listened &listened);

    Container &container_;
    const ProviderBase &definition_;
    std::vector<Dependency> dependencies_;
    std::vector<ElementBase *> dependents_;
    std::vector<std::shared_ptr<ListenerSlot>> listeners_;
    std::vector<std::function<void()>> disposers_;
    std::vector<std::shared_ptr<void>> ownSubscriptions_;
    std::shared_ptr<BuildToken> token_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
    std::uint64_t nextListenerId_ = 1;
    // Counts the changes of the value; dependents compare it with what they saw.
    std::uint64_t version_ = 0;
    // Must build before its value is used: never built, invalidated, or the last build failed.
    bool dirty_ = true;
    // A dependency may have changed: check them before the value is used.
    bool stale_ = false;
    bool busy_ = false;
    bool building_ = false;
    bool rebuildRequested_ = false;
    bool tearingDown_ = false;
    bool disposed_ = false;
};

} // namespace vardek::state
