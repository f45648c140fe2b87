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

#include "core/state/async_value.h"
#include "core/state/container.h"

#include <QTimer>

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
            throw std::logic_error("provider has no value (read during its own build?)");
        }
        return *value_;
    }

    bool hasValue() const { return value_.has_value(); }

    // Replaces the value; listeners and dependents hear of it unless it is equal to the old one.
    void assign(T next)
    {
        if constexpr (std::equality_comparable<T>) {
            if (value_ && *value_ == next) {
                return;
            }
        }
        std::optional<T> previous = std::move(value_);
        value_.emplace(std::move(next));
        if (!previous && !notifyWithoutPrevious_) {
            return;
        }
        notifyWithoutPrevious_ = false;
        const T *prev = previous ? &*previous : nullptr;
        const T &current = *value_;
        notifyChanged([prev, &current](ListenerSlot &slot) {
            static_cast<TypedListener<T> &>(slot).fn(prev, current);
        });
    }

protected:
    void discardValue() override
    {
        if (value_) {
            value_.reset();
            // Listeners that come later still expect to hear of the next value.
            notifyWithoutPrevious_ = true;
        }
    }

    std::optional<T> value_;
    bool notifyWithoutPrevious_ = false;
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
        const AsyncValue<T> *previous = this->value_ ? &*this->value_ : nullptr;
        this->assign(previous ? previous->asReloading() : AsyncValue<T>::loading());
        Ref ref(*this, this->token());
        try {
            drive(this, this->token(), builder_(ref));
        } catch (...) {
            complete(AsyncValue<T>::error(std::current_exception()));
        }
    }

private:
    void complete(AsyncValue<T> outcome)
    {
        if (this->value_ && outcome.isError()) {
            outcome = outcome.withPreviousValue(*this->value_);
        }
        this->assign(std::move(outcome));
    }

    static QCoro::Task<> drive(FutureElement *self, std::weak_ptr<BuildToken> liveness, QCoro::Task<T> task)
    {
        AsyncValue<T> outcome;
        try {
            outcome = AsyncValue<T>::data(co_await task);
        } catch (...) {
            outcome = AsyncValue<T>::error(std::current_exception());
        }
        auto token = liveness.lock();
        if (token && token->current) {
            self->complete(std::move(outcome));
        }
    }

    Builder builder_;
};

// ---------------------------------------------------------------------------------------------
// Notifiers

// A notifier owns a piece of state and the operations that change it. One instance serves one
// build: when its provider is invalidated or rebuilt, a new instance is made and the old one is
// deleted from the event loop; coroutines re-check mounted() after each wait.
template <typename S>
class Notifier {
public:
    using State = S;
    virtual ~Notifier() = default;

    // The initial state of this build.
    virtual S build() = 0;

    const S &state() const { return element_->value(); }
    void setState(S next)
    {
        if (mounted()) {
            element_->assign(std::move(next));
        }
    }

    Ref &ref() { return *ref_; }
    bool mounted() const { return ref_ && ref_->mounted(); }
    std::weak_ptr<BuildToken> liveness() const { return ref_->liveness(); }

private:
    template <typename>
    friend class NotifierElementBase;
    ValueElement<S> *element_ = nullptr;
    std::optional<Ref> ref_;
};

// An asynchronous notifier: its build is a coroutine and its state an AsyncValue. setState()
// while the build still runs wins over the build's later outcome.
template <typename S>
class AsyncNotifier {
public:
    using State = AsyncValue<S>;
    virtual ~AsyncNotifier() = default;

    virtual QCoro::Task<S> build() = 0;

    const AsyncValue<S> &state() const { return element_->value(); }
    void setState(AsyncValue<S> next)
    {
        if (mounted()) {
            ++stateWrites_;
            element_->assign(std::move(next));
        }
    }
    void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }

    Ref &ref() { return *ref_; }
    bool mounted() const { return ref_ && ref_->mounted(); }
    std::weak_ptr<BuildToken> liveness() const { return ref_->liveness(); }

private:
    template <typename>
    friend class AsyncNotifierElement;
    ValueElement<AsyncValue<S>> *element_ = nullptr;
    std::optional<Ref> ref_;
    int stateWrites_ = 0;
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
        return *notifier_;
    }

protected:
    void performBuild() override
    {
        notifier_ = std::shared_ptr<N>(factory_().release());
        notifier_->element_ = this;
        notifier_->ref_.emplace(*this, this->token());
        this->assign(notifier_->build());
    }

    void releaseBuild() override
    {
        if (notifier_) {
            this->container().deleteLater(std::move(notifier_));
        }
    }

    Factory factory_;
    std::shared_ptr<N> notifier_;
};

template <typename N>
using NotifierElement = NotifierElementBase<N>;

template <typename N>
class AsyncNotifierElement : public ValueElement<typename N::State> {
public:
    using S = typename N::State;
    using Factory = std::function<std::unique_ptr<N>()>;
    AsyncNotifierElement(Container &c, const ProviderBase &def, Factory factory)
        : ValueElement<S>(c, def), factory_(std::move(factory))
    {
    }

    N &notifier()
    {
        this->ensureBuilt();
        return *notifier_;
    }

protected:
    void performBuild() override
    {
        notifier_ = std::shared_ptr<N>(factory_().release());
        notifier_->element_ = this;
        notifier_->ref_.emplace(*this, this->token());
        const S *previous = this->value_ ? &*this->value_ : nullptr;
        this->assign(previous ? previous->asReloading() : S::loading());
        const int writesBefore = notifier_->stateWrites_;
        try {
            drive(this, notifier_, this->token(), notifier_->build(), writesBefore);
        } catch (...) {
            complete(S::error(std::current_exception()));
        }
    }

    void releaseBuild() override
    {
        if (notifier_) {
            this->container().deleteLater(std::move(notifier_));
        }
    }

private:
    void complete(S outcome)
    {
        if (this->value_ && outcome.isError()) {
            outcome = outcome.withPreviousValue(*this->value_);
        }
        this->assign(std::move(outcome));
    }

    template <typename Task>
    static QCoro::Task<> drive(AsyncNotifierElement *self, std::shared_ptr<N> notifier,
                               std::weak_ptr<BuildToken> liveness, Task task, int writesBefore)
    {
        S outcome;
        try {
            outcome = S::data(co_await task);
        } catch (...) {
            outcome = S::error(std::current_exception());
        }
        auto token = liveness.lock();
        if (token && token->current && notifier->stateWrites_ == writesBefore) {
            self->complete(std::move(outcome));
        }
    }

    Factory factory_;
    std::shared_ptr<N> notifier_;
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
    using Base::Base;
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
    using Base::Base;
};

// ---------------------------------------------------------------------------------------------
// Families

template <typename F>
class FamilyMember {
public:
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
using StateProviderFamily =
    FamilyBase<Arg, ComputedElement<T>, T, std::function<T(Ref &, const Arg &)>, detail::BindRef>;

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
template <typename E>
concept HasNotifier = requires(E &e) { e.notifier(); };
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
    typename P::Value value = element.value();
    if (element.definition().autoDispose() && !element.hasObservers()) {
        scheduleRelease(element);
    }
    return value;
}

template <ProviderHandle P, typename F>
Subscription Container::listen(const P &provider, F onChange, bool fireImmediately)
{
    using V = typename P::Value;
    auto &element = provider.resolve(*this);
    element.ensureBuilt();
    auto slot = std::make_unique<TypedListener<V>>();
    slot->fn = std::move(onChange);
    auto *raw = slot.get();
    const auto id = element.addListener(std::move(slot));
    Subscription subscription(element.life(), &element, id);
    if (fireImmediately) {
        raw->fn(nullptr, element.value());
    }
    return subscription;
}

template <typename P>
void Container::invalidate(const P &provider)
{
    if constexpr (detail::IsFamily<P>) {
        auto it = families_.find(&provider);
        if (it != families_.end()) {
            it->second->invalidateAll();
        }
    } else {
        if (auto *element = provider.find(*this)) {
            element->invalidate();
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

template <ProviderHandle P>
typename P::Value Ref::watch(const P &provider)
{
    requireMounted();
    auto &dependency = provider.resolve(element_->container());
    dependency.ensureBuilt();
    element_->addDependency(dependency);
    return dependency.value();
}

template <ProviderHandle P>
typename P::Value Ref::read(const P &provider)
{
    return element_->container().read(provider);
}

template <ProviderHandle P>
auto &Ref::notifier(const P &provider)
{
    return provider.resolve(element_->container()).notifier();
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
    element_->container().invalidate(provider);
}

template <typename P>
bool Ref::exists(const P &provider) const
{
    return element_->container().exists(provider);
}

// Shortcuts for the notifier of a notifier provider and for the setter of a state provider.
template <ProviderHandle P>
auto &notifierOf(Container &container, const P &provider)
{
    return provider.resolve(container).notifier();
}

template <ProviderHandle P>
void setState(Container &container, const P &provider, typename P::Value value)
{
    provider.resolve(container).set(std::move(value));
}

} // namespace vardek::state
