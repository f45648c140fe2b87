#pragma once

// Provider kinds of the app's state layer:
//   Provider<T>                 a computed value:           T build(Ref&)
//   StateProvider<T>            a settable value:           initial value from build, then set()
//   FutureProvider<T>           an asynchronous value:      Task<T> build(Ref), read as AsyncValue<T>
//   NotifierProvider<N>         a notifier with state S:    N : Notifier<S>
//   AsyncNotifierProvider<N>    a notifier with AsyncValue: N : AsyncNotifier<S>
// and a family of each, keyed by an argument (Arg needs operator<):
//   ProviderFamily<Arg, T>, StateProviderFamily<Arg, T>, FutureProviderFamily<Arg, T>,
//   NotifierProviderFamily<Arg, N>, AsyncNotifierProviderFamily<Arg, N>.
//
// Definitions are top-level constants; their address is their identity:
//   inline const Provider<int> answerProvider{[](Ref &) { return 42; }};
//   inline const FutureProviderFamily<QString, Course> courseProvider{
//       [](Ref ref, QString id) -> QCoro::Task<Course> { co_return co_await ...; }};
//   container.read(courseProvider(QStringLiteral("c1")));
//   setState(container, someStateProvider, value);       // StateProvider / StateProviderFamily only
//   notifierOf(container, someNotifierProvider).add(x);  // a notifier's operations
//
// An asynchronous build (FutureProvider, AsyncNotifier::build, a notifier's coroutine method)
// watches what it needs before its first co_await and re-checks ref.mounted() / mounted() after
// each: an outdated build's outcome never lands, and an unmounted Ref refuses use.

#include "core/state/async_value.h"
#include "core/state/container.h"

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <qcoro/qcorotask.h>

namespace vardek::state {

// ---------------------------------------------------------------------------------------------
// Typed elements

template <typename T>
struct TypedListener final : ListenerSlot {
    std::function<void(const T *previous, const T &next)> fn;
};

template <typename T>
class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    const T &value()
    {
        ensureBuilt();
        if (!value_) {
            throw std::logic_error("provider has no value yet (read during its own first build, or a dependency cycle)");
        }
        return *value_;
    }

    bool hasValue() const { return value_.has_value(); }

    // Replaces the value; listeners and dependents hear of it unless it equals the old one.
    void assign(T next)
    {
        if constexpr (std::equality_comparable<T>) {
            if (value_ && *value_ == next) {
                return;
            }
        }
        std::optional<T> previous = std::move(value_);
        value_.emplace(std::move(next));
        const T *prev = previous ? &*previous : nullptr;
        const T &current = *value_;
        notifyChanged([prev, &current](ListenerSlot &slot) {
            static_cast<TypedListener<T> &>(slot).fn(prev, current);
        });
    }

protected:
    void forgetValue() override { value_.reset(); }

    // Kept across invalidations: a reload starts from it.
    std::optional<T> value_;
};

template <typename T>
class ComputedElement : public ValueElement<T> {
public:
    using Builder = std::function<T(Ref &)>;
    ComputedElement(Container &c, const ProviderBase &def, Builder builder)
        : ValueElement<T>(c, def), builder_(std::move(builder))
    {
    }

    // StateProvider: replaces the value without a rebuild.
    void set(T value)
    {
        this->ensureBuilt();
        this->assign(std::move(value));
    }

protected:
    void performBuild() override
    {
        Ref ref(*this, this->token());
        this->assign(builder_(ref));
    }

private:
    Builder builder_;
};

namespace detail {
// Loading for a first build; loading with the previous data for a reload (nothing after an error).
template <typename T>
AsyncValue<T> loadingAfter(const std::optional<AsyncValue<T>> &previous)
{
    return previous ? previous->asReloading() : AsyncValue<T>::loading();
}

// A failed reload keeps the previous data beside the error.
template <typename T>
AsyncValue<T> outcomeAfter(AsyncValue<T> outcome, const std::optional<AsyncValue<T>> &previous)
{
    return previous && outcome.isError() ? outcome.withPreviousValue(*previous) : outcome;
}

template <typename T>
QCoro::Task<AsyncValue<T>> settle(QCoro::Task<T> task)
{
    try {
        co_return AsyncValue<T>::data(co_await task);
    } catch (...) {
        co_return AsyncValue<T>::error(std::current_exception());
    }
}
} // namespace detail

template <typename T>
class FutureElement : public ValueElement<AsyncValue<T>> {
public:
    using Builder = std::function<QCoro::Task<T>(Ref)>;
    FutureElement(Container &c, const ProviderBase &def, Builder builder)
        : ValueElement<AsyncValue<T>>(c, def), builder_(std::move(builder))
    {
    }

protected:
    void performBuild() override
    {
        this->assign(detail::loadingAfter(this->value_));
        try {
            land(this, this->token(), builder_(Ref(*this, this->token())));
        } catch (...) {
            this->assign(detail::outcomeAfter(AsyncValue<T>::error(std::current_exception()), this->value_));
        }
    }

private:
    // Assigns the outcome unless a newer build (or the element's disposal) superseded this one.
    static QCoro::Task<> land(FutureElement *self, std::weak_ptr<BuildToken> liveness, QCoro::Task<T> task)
    {
        AsyncValue<T> outcome = co_await detail::settle(std::move(task));
        const auto token = liveness.lock();
        if (token && token->current) {
            self->assign(detail::outcomeAfter(std::move(outcome), self->value_));
        }
    }

    Builder builder_;
};

// ---------------------------------------------------------------------------------------------
// Notifiers

template <typename N>
class NotifierElementBase;

namespace detail {
// What Notifier and AsyncNotifier share: the link to their element and build.
template <typename V>
class NotifierCore {
public:
    virtual ~NotifierCore() = default;

    // The current state. Only while mounted (throws std::logic_error afterwards).
    const V &state() const
    {
        requireMounted();
        return element_->value();
    }

    Ref &ref() { return *ref_; }
    // True while this instance is its provider's current notifier.
    bool mounted() const { return ref_ && ref_->mounted(); }
    // A token to re-check after an asynchronous wait.
    std::weak_ptr<BuildToken> liveness() const { return ref_->liveness(); }
    // Keeps this instance alive (though perhaps no longer mounted) while held: a coroutine method
    // holds it across its waits so that it may call mounted() after each.
    std::shared_ptr<void> keepAlive() const { return self_.lock(); }

protected:
    void assignState(V next)
    {
        if (mounted()) {
            element_->assign(std::move(next));
        }
    }

private:
    template <typename>
    friend class vardek::state::NotifierElementBase;

    void requireMounted() const
    {
        if (!mounted()) {
            throw std::logic_error("notifier used after it was replaced or disposed");
        }
    }

    ValueElement<V> *element_ = nullptr;
    std::optional<Ref> ref_;
    std::weak_ptr<void> self_;
};
} // namespace detail

// A notifier owns a piece of state and the operations that change it. One instance serves one
// build: when its provider is invalidated or rebuilt, a new instance is made and the old one is
// deleted from the event loop. A coroutine method holds keepAlive() and re-checks mounted()
// after each wait.
template <typename S>
class Notifier : public detail::NotifierCore<S> {
public:
    using State = S;

    // The initial state of this build.
    virtual S build() = 0;

    // Replaces the state (nothing happens once unmounted); an equal state notifies nobody.
    void setState(S next) { this->assignState(std::move(next)); }
};

// An asynchronous notifier: its build is a coroutine and its state an AsyncValue. A setState()
// while the build still runs (from the build itself or from elsewhere) wins over the build's
// later outcome.
template <typename S>
class AsyncNotifier : public detail::NotifierCore<AsyncValue<S>> {
public:
    using State = AsyncValue<S>;

    virtual QCoro::Task<S> build() = 0;

    void setState(AsyncValue<S> next)
    {
        if (this->mounted()) {
            stateSet_ = true;
            this->assignState(std::move(next));
        }
    }
    void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }

private:
    template <typename>
    friend class AsyncNotifierElement;
    // Set by setState: the build's outcome no longer lands.
    bool stateSet_ = false;
};

template <typename N>
class NotifierElementBase : public ValueElement<typename N::State> {
public:
    using Factory = std::function<std::unique_ptr<N>()>;
    NotifierElementBase(Container &c, const ProviderBase &def, Factory factory)
        : ValueElement<typename N::State>(c, def), factory_(std::move(factory))
    {
    }

    N &notifier()
    {
        this->ensureBuilt();
        if (!notifier_) {
            throw std::logic_error("notifier requested during its own first build");
        }
        return *notifier_;
    }

protected:
    // Makes this build's notifier.
    N &mountNotifier()
    {
        notifier_ = std::shared_ptr<N>(factory_());
        notifier_->element_ = this;
        notifier_->ref_.emplace(*this, this->token());
        notifier_->self_ = notifier_;
        return *notifier_;
    }

    // The old notifier may be running one of its own methods: delete it from the event loop.
    void releaseBuild() override
    {
        if (notifier_) {
            this->container().deleteLater(std::exchange(notifier_, nullptr));
        }
    }

    std::shared_ptr<N> notifier_;

private:
    Factory factory_;
};

template <typename N>
class NotifierElement : public NotifierElementBase<N> {
public:
    using NotifierElementBase<N>::NotifierElementBase;

protected:
    void performBuild() override { this->assign(this->mountNotifier().build()); }
};

template <typename N>
class AsyncNotifierElement : public NotifierElementBase<N> {
public:
    using S = typename N::State;
    using NotifierElementBase<N>::NotifierElementBase;

protected:
    void performBuild() override
    {
        N &notifier = this->mountNotifier();
        this->assign(detail::loadingAfter(this->value_));
        try {
            auto task = notifier.build();
            land(this, this->notifier_, std::move(task));
        } catch (...) {
            this->assign(detail::outcomeAfter(S::error(std::current_exception()), this->value_));
        }
    }

private:
    // Assigns the outcome unless the notifier was replaced or its state was set meanwhile.
    template <typename Task>
    static QCoro::Task<> land(AsyncNotifierElement *self, std::shared_ptr<N> notifier, Task task)
    {
        S outcome = co_await detail::settle(std::move(task));
        if (notifier->mounted() && !notifier->stateSet_) {
            self->assign(detail::outcomeAfter(std::move(outcome), self->value_));
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Provider definitions

template <typename E, typename V, typename B>
class SingleProvider : public ProviderBase {
public:
    using Value = V;
    using Element = E;
    using Builder = B;

    explicit SingleProvider(Builder builder, ProviderOptions options = {})
        : ProviderBase(options), builder_(std::move(builder))
    {
    }

    Element &resolve(Container &c) const
    {
        return c.single<Element>(*this, [&] {
            const Builder *replacement = c.overrideFor<Builder>(*this);
            return std::make_unique<Element>(c, *this, replacement ? *replacement : builder_);
        });
    }
    Element *find(Container &c) const { return c.findSingle<Element>(*this); }

    void resetIn(Container &c) const override { c.reset(*this); }

private:
    Builder builder_;
};

template <typename T>
class Provider : public SingleProvider<ComputedElement<T>, T, std::function<T(Ref &)>> {
    using SingleProvider<ComputedElement<T>, T, std::function<T(Ref &)>>::SingleProvider;
};

template <typename T>
class StateProvider : public SingleProvider<ComputedElement<T>, T, std::function<T(Ref &)>> {
public:
    using SingleProvider<ComputedElement<T>, T, std::function<T(Ref &)>>::SingleProvider;
    static constexpr bool isState = true;
};

template <typename T>
class FutureProvider : public SingleProvider<FutureElement<T>, AsyncValue<T>, std::function<QCoro::Task<T>(Ref)>> {
    using SingleProvider<FutureElement<T>, AsyncValue<T>, std::function<QCoro::Task<T>(Ref)>>::SingleProvider;
};

template <typename N>
class NotifierProvider
    : public SingleProvider<NotifierElement<N>, typename N::State, std::function<std::unique_ptr<N>()>> {
public:
    using Base = SingleProvider<NotifierElement<N>, typename N::State, std::function<std::unique_ptr<N>()>>;
    using Notifier = N;
    explicit NotifierProvider(ProviderOptions options = {})
        : Base([] { return std::make_unique<N>(); }, options)
    {
    }
    // With a factory of its own. Both arguments are required: a one-argument form beside the one
    // above would make some compilers (clang 14) try to turn "{.name = …}" into a factory.
    NotifierProvider(typename Base::Builder builder, ProviderOptions options) : Base(std::move(builder), options) {}
};

template <typename N>
class AsyncNotifierProvider
    : public SingleProvider<AsyncNotifierElement<N>, typename N::State, std::function<std::unique_ptr<N>()>> {
public:
    using Base = SingleProvider<AsyncNotifierElement<N>, typename N::State, std::function<std::unique_ptr<N>()>>;
    using Notifier = N;
    explicit AsyncNotifierProvider(ProviderOptions options = {})
        : Base([] { return std::make_unique<N>(); }, options)
    {
    }
    // With a factory of its own. Both arguments are required: a one-argument form beside the one
    // above would make some compilers (clang 14) try to turn "{.name = …}" into a factory.
    AsyncNotifierProvider(typename Base::Builder builder, ProviderOptions options) : Base(std::move(builder), options) {}
};

// ---------------------------------------------------------------------------------------------
// Families

template <typename F>
class FamilyMember {
public:
    using Family = F;
    using Value = typename F::Value;
    using Element = typename F::Element;
    using Arg = typename F::Arg;

    FamilyMember(const F &family, Arg arg) : family_(&family), arg_(std::move(arg)) {}

    Element &resolve(Container &c) const
    {
        return c.member<Element>(*family_, arg_, [&] { return family_->create(c, arg_); });
    }
    Element *find(Container &c) const { return c.findMember<Element>(*family_, arg_); }
    const Arg &arg() const { return arg_; }
    const F &family() const { return *family_; }

private:
    const F *family_;
    Arg arg_;
};

template <typename A, typename E, typename V, typename B, typename Bind>
class FamilyBase : public ProviderBase {
public:
    using Arg = A;
    using Value = V;
    using Element = E;
    using Builder = B;
    static constexpr bool isFamily = true;

    explicit FamilyBase(Builder builder, ProviderOptions options = {})
        : ProviderBase(options), builder_(std::move(builder))
    {
    }

    FamilyMember<FamilyBase> operator()(Arg arg) const { return {*this, std::move(arg)}; }

    void resetIn(Container &c) const override { c.reset(*this); }

    std::unique_ptr<Element> create(Container &c, const Arg &arg) const
    {
        const Builder *replacement = c.overrideFor<Builder>(*this);
        return std::make_unique<Element>(c, *this, Bind{}(replacement ? *replacement : builder_, arg));
    }

private:
    Builder builder_;
};

namespace detail {
struct BindRef {
    template <typename B, typename Arg>
    auto operator()(const B &builder, const Arg &arg) const
    {
        using R = decltype(builder(std::declval<Ref &>(), arg));
        return std::function<R(Ref &)>([builder, arg](Ref &ref) { return builder(ref, arg); });
    }
};
struct BindRefValue {
    template <typename B, typename Arg>
    auto operator()(const B &builder, const Arg &arg) const
    {
        using R = decltype(builder(std::declval<Ref>(), arg));
        return std::function<R(Ref)>([builder, arg](Ref ref) { return builder(std::move(ref), arg); });
    }
};
struct BindFactory {
    template <typename B, typename Arg>
    auto operator()(const B &builder, const Arg &arg) const
    {
        using R = decltype(builder(arg));
        return std::function<R()>([builder, arg] { return builder(arg); });
    }
};
} // namespace detail

template <typename Arg, typename T>
using ProviderFamily =
    FamilyBase<Arg, ComputedElement<T>, T, std::function<T(Ref &, const Arg &)>, detail::BindRef>;

template <typename Arg, typename T>
class StateProviderFamily
    : public FamilyBase<Arg, ComputedElement<T>, T, std::function<T(Ref &, const Arg &)>, detail::BindRef> {
public:
    using Base = FamilyBase<Arg, ComputedElement<T>, T, std::function<T(Ref &, const Arg &)>, detail::BindRef>;
    using Base::Base;
    static constexpr bool isState = true;
    FamilyMember<StateProviderFamily> operator()(Arg arg) const { return {*this, std::move(arg)}; }
};

template <typename Arg, typename T>
using FutureProviderFamily = FamilyBase<Arg, FutureElement<T>, AsyncValue<T>,
                                        std::function<QCoro::Task<T>(Ref, Arg)>, detail::BindRefValue>;

template <typename Arg, typename N>
class NotifierProviderFamily
    : public FamilyBase<Arg, NotifierElement<N>, typename N::State,
                        std::function<std::unique_ptr<N>(const Arg &)>, detail::BindFactory> {
public:
    using Base = FamilyBase<Arg, NotifierElement<N>, typename N::State,
                            std::function<std::unique_ptr<N>(const Arg &)>, detail::BindFactory>;
    using Notifier = N;
    explicit NotifierProviderFamily(ProviderOptions options = {})
        : Base([](const Arg &arg) { return std::make_unique<N>(arg); }, options)
    {
    }
    using Base::Base;
    FamilyMember<NotifierProviderFamily> operator()(Arg arg) const { return {*this, std::move(arg)}; }
};

template <typename Arg, typename N>
class AsyncNotifierProviderFamily
    : public FamilyBase<Arg, AsyncNotifierElement<N>, typename N::State,
                        std::function<std::unique_ptr<N>(const Arg &)>, detail::BindFactory> {
public:
    using Base = FamilyBase<Arg, AsyncNotifierElement<N>, typename N::State,
                            std::function<std::unique_ptr<N>(const Arg &)>, detail::BindFactory>;
    using Notifier = N;
    explicit AsyncNotifierProviderFamily(ProviderOptions options = {})
        : Base([](const Arg &arg) { return std::make_unique<N>(arg); }, options)
    {
    }
    using Base::Base;
    FamilyMember<AsyncNotifierProviderFamily> operator()(Arg arg) const { return {*this, std::move(arg)}; }
};

// ---------------------------------------------------------------------------------------------
// Container and Ref templates

namespace detail {
template <typename P>
concept IsFamily = requires { P::isFamily; };
template <typename P>
concept IsStateProvider = requires { requires P::isState; };
// A StateProvider or a member of a StateProviderFamily.
template <typename P>
concept IsStateHandle = IsStateProvider<P> || requires { requires IsStateProvider<typename P::Family>; };
template <typename V>
concept IsAsyncValue = std::same_as<V, AsyncValue<typename V::ValueType>>;

// A builder that ignores its arguments and gives `value`.
template <typename Builder, typename V>
Builder constantBuilder(V value)
{
    if constexpr (IsAsyncValue<V>) {
        // Runs to its end at once (tasks are eager), while the lambda is still alive.
        return Builder([value](auto &&...) -> QCoro::Task<typename V::ValueType> { co_return value.requireValue(); });
    } else {
        return Builder([value](auto &&...) { return value; });
    }
}
} // namespace detail

template <typename E, typename Make>
E &Container::single(const ProviderBase &definition, Make make)
{
    auto it = singles_.find(&definition);
    if (it == singles_.end()) {
        std::unique_ptr<E> created = make();
        E *raw = created.get();
        const ProviderBase *key = &definition;
        raw->eraseFromStore = [this, key] { singles_.erase(key); };
        singles_.emplace(key, std::move(created));
        return *raw;
    }
    return static_cast<E &>(*it->second);
}

template <typename E, typename Arg, typename Make>
E &Container::member(const ProviderBase &family, const Arg &arg, Make make)
{
    auto &store = families_[&family];
    if (!store) {
        store = std::make_unique<FamilyStore<Arg>>();
    }
    auto &members = static_cast<FamilyStore<Arg> &>(*store).members;
    auto it = members.find(arg);
    if (it == members.end()) {
        std::unique_ptr<E> created = make();
        E *raw = created.get();
        auto *typedStore = static_cast<FamilyStore<Arg> *>(store.get());
        raw->eraseFromStore = [typedStore, arg] { typedStore->members.erase(arg); };
        members.emplace(arg, std::move(created));
        return *raw;
    }
    return static_cast<E &>(*it->second);
}

template <typename E>
E *Container::findSingle(const ProviderBase &definition) const
{
    auto it = singles_.find(&definition);
    return it == singles_.end() ? nullptr : static_cast<E *>(it->second.get());
}

template <typename E, typename Arg>
E *Container::findMember(const ProviderBase &family, const Arg &arg) const
{
    auto it = families_.find(&family);
    if (it == families_.end()) {
        return nullptr;
    }
    const auto &members = static_cast<FamilyStore<Arg> &>(*it->second).members;
    auto found = members.find(arg);
    return found == members.end() ? nullptr : static_cast<E *>(found->second.get());
}

template <ProviderHandle P>
typename P::Value Container::read(const P &provider)
{
    auto &element = provider.resolve(*this);
    // Not a subscription: an auto-released provider goes once nothing else holds it.
    element.releaseIfUnobserved();
    return element.value();
}

template <ProviderHandle P, typename F>
Subscription Container::listen(const P &provider, F onChange, bool fireImmediately)
{
    using V = typename P::Value;
    auto &element = provider.resolve(*this);
    try {
        element.ensureBuilt();
    } catch (...) {
        element.releaseIfUnobserved();
        throw;
    }
    auto slot = std::make_shared<TypedListener<V>>();
    slot->fn = std::move(onChange);
    Subscription subscription(element.life(), &element, element.addListener(slot));
    if (fireImmediately) {
        slot->fn(nullptr, element.value());
    }
    return subscription;
}

template <typename P>
void Container::invalidate(const P &provider)
{
    rebuild(provider, false);
}

template <typename P>
void Container::reset(const P &provider)
{
    rebuild(provider, true);
}

template <typename P>
void Container::rebuild(const P &provider, bool dropValues)
{
    if (invalidationObserver_) {
        if constexpr (std::is_base_of_v<ProviderBase, P>) {
            invalidationObserver_(provider);
        } else {
            invalidationObserver_(provider.family());
        }
    }
    if constexpr (detail::IsFamily<P>) {
        auto it = families_.find(&provider);
        if (it != families_.end()) {
            if (dropValues) {
                it->second->resetAll();
            } else {
                it->second->invalidateAll();
            }
        }
    } else {
        if (auto *element = provider.find(*this)) {
            if (dropValues) {
                element->reset();
            } else {
                element->invalidate();
            }
        }
    }
}

template <typename P>
bool Container::exists(const P &provider) const
{
    if constexpr (detail::IsFamily<P>) {
        auto it = families_.find(&provider);
        return it != families_.end() && !it->second->elements().empty();
    } else {
        return provider.find(const_cast<Container &>(*this)) != nullptr;
    }
}

template <typename P>
void Container::overrideWithValue(const P &provider, typename P::Value value)
{
    static_assert(!requires { typename P::Notifier; }, "override a notifier provider with overrideWith and a factory");
    overrides_[static_cast<const ProviderBase *>(&provider)] =
        detail::constantBuilder<typename P::Builder>(std::move(value));
}

template <ProviderHandle P>
typename P::Value Ref::watch(const P &provider)
{
    requireMounted();
    auto &dependency = provider.resolve(element_->container());
    try {
        dependency.ensureBuilt();
    } catch (...) {
        dependency.releaseIfUnobserved();
        throw;
    }
    element_->addDependency(dependency);
    return dependency.value();
}

template <ProviderHandle P>
typename P::Value Ref::read(const P &provider)
{
    requireMounted();
    return element_->container().read(provider);
}

template <ProviderHandle P, typename F>
void Ref::listen(const P &provider, F onChange, bool fireImmediately)
{
    requireMounted();
    auto subscription = std::make_shared<Subscription>(
        element_->container().listen(provider, std::move(onChange), fireImmediately));
    element_->keepSubscription(std::move(subscription));
}

template <typename P>
void Ref::invalidate(const P &provider)
{
    requireMounted();
    element_->container().invalidate(provider);
}

template <typename P>
bool Ref::exists(const P &provider) const
{
    requireMounted();
    return element_->container().exists(provider);
}

// The notifier of a notifier provider (or family member). Like read, it does not subscribe.
template <ProviderHandle P>
auto &notifierOf(Container &container, const P &provider)
{
    auto &element = provider.resolve(container);
    element.releaseIfUnobserved();
    return element.notifier();
}

template <ProviderHandle P>
auto &Ref::notifier(const P &provider)
{
    requireMounted();
    return notifierOf(element_->container(), provider);
}

// Sets the value of a StateProvider (or StateProviderFamily member).
template <ProviderHandle P>
    requires detail::IsStateHandle<P>
void setState(Container &container, const P &provider, typename P::Value value)
{
    auto &element = provider.resolve(container);
    element.releaseIfUnobserved();
    element.set(std::move(value));
}

} // namespace vardek::state
