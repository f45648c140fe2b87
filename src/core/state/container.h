#pragma once

// The one store of provider state. Providers are created on first read, families keyed by their
// argument; `read`, `listen`, `invalidate` and `exists` act on any provider handle (a provider, or
// a family member such as courseDetailProvider(id)).

#include "core/state/element.h"

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vardek::state {

class Container;

// A handle to one provider or family member. Provider kinds model it (see providers.h).
template <typename P>
concept ProviderHandle = requires(const P &p, Container &c) {
    typename P::Value;
    typename P::Element;
    { p.resolve(c) } -> std::same_as<typename P::Element &>;
    { p.find(c) } -> std::same_as<typename P::Element *>;
};

// Ends a listen when destroyed or closed. Move-only.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<bool> elementLife, ElementBase *element, std::uint64_t id);
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription();

    void close();
    bool isActive() const;

private:
    std::weak_ptr<bool> elementLife_;
    ElementBase *element_ = nullptr;
    std::uint64_t id_ = 0;
};

// The members of one family in a container.
class FamilyStoreBase {
public:
    virtual ~FamilyStoreBase() = default;
    virtual std::vector<ElementBase *> elements() const = 0;
    void invalidateAll();
    void resetAll();
};

template <typename Arg>
class FamilyStore final : public FamilyStoreBase {
public:
    std::map<Arg, std::unique_ptr<ElementBase>> members;

    std::vector<ElementBase *> elements() const override
    {
        std::vector<ElementBase *> out;
        for (const auto &[arg, element] : members) {
            out.push_back(element.get());
        }
        return out;
    }
};

class Container {
public:
    Container();
    ~Container();
    Container(const Container &) = delete;
    Container &operator=(const Container &) = delete;

    // The provider's current value; builds it when needed. Does not subscribe.
    template <ProviderHandle P>
    typename P::Value read(const P &provider);

    // Calls `onChange(previous, next)` each time the value changes; with fireImmediately the
    // current value is delivered at once (previous = nullptr).
    template <ProviderHandle P, typename F>
    Subscription listen(const P &provider, F onChange, bool fireImmediately = false);

    // Builds a provider (or every member of a family) again; an asynchronous value goes on
    // holding its data while it reloads.
    template <typename P>
    void invalidate(const P &provider);
    // As invalidate, but the values held so far are dropped first: nothing of them is shown or
    // handed on while the provider builds again (a change of user).
    template <typename P>
    void reset(const P &provider);

    // Whether the provider (or any member of the family) has been created, without creating it.
    template <typename P>
    bool exists(const P &provider) const;

    // Replaces a provider's (or a whole family's) builder, or a notifier provider's factory, in
    // this container. Takes effect for elements created afterwards: override before the first read.
    template <typename P, typename Builder>
    void overrideWith(const P &provider, Builder builder)
    {
        overrides_[static_cast<const ProviderBase *>(&provider)] = typename P::Builder(std::move(builder));
    }
    // Gives a provider (or every member of a family) a fixed value. For a future provider the
    // value is an AsyncValue holding data or an error.
    template <typename P>
    void overrideWithValue(const P &provider, typename P::Value value);

    // Expires when the container is destroyed: work that may end after it (a report still on its
    // way when the page that sent it has closed) checks it before it touches the container.
    std::weak_ptr<bool> life() const { return alive_; }

    // Releases, now, auto-released providers that nothing observes (normally done from the
    // event loop right after they became unobserved).
    void releaseUnobserved();

    // Told of every invalidate() and reset() call, created or not (for diagnostics and for tests of reset
    // orders); a family member reports its family.
    void setInvalidationObserver(std::function<void(const ProviderBase &)> observer)
    {
        invalidationObserver_ = std::move(observer);
    }

    // --- used by provider kinds ---
    template <typename E, typename Make>
    E &single(const ProviderBase &definition, Make make);
    template <typename E, typename Arg, typename Make>
    E &member(const ProviderBase &family, const Arg &arg, Make make);
    template <typename E>
    E *findSingle(const ProviderBase &definition) const;
    template <typename E, typename Arg>
    E *findMember(const ProviderBase &family, const Arg &arg) const;

    template <typename Builder>
    const Builder *overrideFor(const ProviderBase &definition) const
    {
        auto it = overrides_.find(static_cast<const void *>(&definition));
        return it == overrides_.end() ? nullptr : std::any_cast<Builder>(&it->second);
    }

    void scheduleRelease(ElementBase &element);
    // Destroys an object from the event loop (a notifier whose own method may still be running).
    void deleteLater(std::shared_ptr<void> object);

private:
    // invalidate(), or reset() with dropValues.
    template <typename P>
    void rebuild(const P &provider, bool dropValues);
    void flushReleases();
    std::function<void(const ProviderBase &)> invalidationObserver_;
    std::vector<ElementBase *> undisposedElements() const;

    std::unordered_map<const ProviderBase *, std::unique_ptr<ElementBase>> singles_;
    std::unordered_map<const ProviderBase *, std::unique_ptr<FamilyStoreBase>> families_;
    std::unordered_map<const void *, std::any> overrides_;
    std::vector<std::pair<ElementBase *, std::weak_ptr<bool>>> pendingRelease_;
    std::vector<std::shared_ptr<void>> graveyard_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool releaseScheduled_ = false;
    bool graveyardScheduled_ = false;
    bool destroying_ = false;
};

// What a provider's builder receives: access to other providers, with `watch` recording a
// dependency. A Ref belongs to one build; once that build is superseded or disposed it reports
// !mounted() and refuses every other use (std::logic_error), so an asynchronous build that
// forgot to check mounted() after a wait fails instead of touching a provider that may be gone.
class Ref {
public:
    Ref(ElementBase &element, std::shared_ptr<BuildToken> token) : element_(&element), token_(std::move(token)) {}

    // The value, and rebuild this provider when it changes.
    template <ProviderHandle P>
    typename P::Value watch(const P &provider);
    template <ProviderHandle P>
    typename P::Value read(const P &provider);
    // The notifier of a notifier provider.
    template <ProviderHandle P>
    auto &notifier(const P &provider);
    // Listens for as long as this build is current.
    template <ProviderHandle P, typename F>
    void listen(const P &provider, F onChange, bool fireImmediately = false);
    template <typename P>
    void invalidate(const P &provider);
    template <typename P>
    bool exists(const P &provider) const;

    // Invalidates this provider; during the build itself, it builds once more right after.
    void invalidateSelf();
    // Runs fn when this build ends (invalidation, rebuild, release, the container's end); at
    // once when the build has already ended.
    void onDispose(std::function<void()> fn);

    // True while this build is the element's current one.
    bool mounted() const { return token_ && token_->current; }
    // A token to re-check after an asynchronous wait.
    std::weak_ptr<BuildToken> liveness() const { return token_; }
    Container &container() const;

private:
    void requireMounted() const;
    ElementBase *element_;
    std::shared_ptr<BuildToken> token_;
};

} // namespace vardek::state
