/*
 * Runs the life cycle of provider elements: subscriptions that detach themselves, release of
 * elements nobody observes, and disposal of all that remain at shutdown. Subscriptions and release
 * entries pair a raw element pointer with a weak life flag, which tells whether the pointer may
 * still be used. scheduleRelease and deleteLater only queue work, and a zero timer does it on a
 * later turn of the event loop, while releaseUnobserved releases at once.
 */
#include "core/state/container.h"

#include <QTimer>

#include <stdexcept>
#include <utility>

namespace vardek::state {

Subscription::Subscription(std::weak_ptr<bool> elementLife, ElementBase *element, std::uint64_t id)
    : elementLife_(std::move(elementLife)), element_(element), id_(id)
{
}

Subscription::Subscription(Subscription &&other) noexcept
    : elementLife_(std::move(other.elementLife_)), element_(other.element_), id_(other.id_)
{
    other.element_ = nullptr;
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // The old listener is removed first; overwriting the fields would leave it registered with
        // no handle to close it.
        close();
        elementLife_ = std::move(other.elementLife_);
        element_ = other.element_;
        id_ = other.id_;
        other.element_ = nullptr;
    }
    return *this;
}

Subscription::~Subscription()
{
    close();
}

bool Subscription::isActive() const
{
    auto life = elementLife_.lock();
    return element_ && life && *life;
}

void Subscription::close()
{
    if (isActive()) {
        element_->removeListener(id_);
    }
    element_ = nullptr;
    elementLife_.reset();
}

namespace {

// A listener may release members meanwhile: skip those that are gone.
template <typename Act>
void forEachLiveMember(const FamilyStoreBase &store, Act act)
{
    // Copied first, because acting on a member can change the store while it is being walked;
    // members added meanwhile are not visited.
    std::vector<std::pair<ElementBase *, std::weak_ptr<bool>>> snapshot;
    for (ElementBase *element : store.elements()) {
        snapshot.emplace_back(element, element->life());
    }
    for (const auto &[element, life] : snapshot) {
        const auto alive = life.lock();
        if (alive && *alive) {
            act(*element);
        }
    }
}

} // namespace

void FamilyStoreBase::invalidateAll()
{
    forEachLiveMember(*this, [](ElementBase &element) { element.invalidate(); });
}

void FamilyStoreBase::resetAll()
{
    forEachLiveMember(*this, [](ElementBase &element) { element.reset(); });
}

Container::Container() = default;

Container::~Container()
{
    // From here on scheduleRelease and deleteLater queue nothing, so disposal starts no timers
    // through them.
    destroying_ = true;
    // Dispose every element before destroying any, so that disposal callbacks may still look at
    // other elements; one created by such a callback is disposed in a further round.
    for (auto live = undisposedElements(); !live.empty(); live = undisposedElements()) {
        for (ElementBase *element : live) {
            element->dispose();
        }
    }
    singles_.clear();
    families_.clear();
    graveyard_.clear();
}

std::vector<ElementBase *> Container::undisposedElements() const
{
    std::vector<ElementBase *> out;
    for (const auto &[definition, element] : singles_) {
        if (!element->isDisposed()) {
            out.push_back(element.get());
        }
    }
    for (const auto &[definition, store] : families_) {
        for (ElementBase *element : store->elements()) {
            if (!element->isDisposed()) {
                out.push_back(element);
            }
        }
    }
    return out;
}

void Container::scheduleRelease(ElementBase &element)
{
    if (destroying_) {
        return;
    }
    pendingRelease_.emplace_back(&element, element.life());
    if (!releaseScheduled_) {
        releaseScheduled_ = true;
        std::weak_ptr<bool> alive = alive_;
        // The timer can outlive the container, so the captured this is used only while the alive
        // flag still holds.
        QTimer::singleShot(0, [this, alive] {
            auto flag = alive.lock();
            if (flag && *flag) {
                flushReleases();
            }
        });
    }
}

void Container::releaseUnobserved()
{
    flushReleases();
}

void Container::flushReleases()
{
    releaseScheduled_ = false;
    // An element still being built further up the stack is released on a later turn.
    std::vector<ElementBase *> busy;
    // Releasing one element drops its dependencies, which may queue more.
    while (!pendingRelease_.empty()) {
        // The batch is moved out because disposing can append to pendingRelease_; the outer loop
        // picks those entries up. An element that gained an observer since it was queued is kept.
        for (auto &[element, life] : std::exchange(pendingRelease_, {})) {
            const auto flag = life.lock();
            if (!flag || !*flag || element->hasObservers()) {
                continue;
            }
            if (element->isBusy()) {
                // Set aside until the loop is done: queueing it here would keep the loop spinning
                // for as long as the element stays busy.
                busy.push_back(element);
                continue;
            }
            element->dispose();
            // Destroys the element (and this function object, hence the move).
            auto erase = std::move(element->eraseFromStore);
            erase();
        }
    }
    for (ElementBase *element : busy) {
        scheduleRelease(*element);
    }
}

void Container::deleteLater(std::shared_ptr<void> object)
{
    if (destroying_) {
        return;
    }
    // Holding a reference here keeps the object alive until the timer runs, so the caller's
    // current work on it can finish.
    graveyard_.push_back(std::move(object));
    if (!graveyardScheduled_) {
        graveyardScheduled_ = true;
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, [this, alive] {
            auto flag = alive.lock();
            if (flag && *flag) {
                // Cleared before the objects go, so that one queued by a destructor starts a timer
                // of its own.
                graveyardScheduled_ = false;
                // Moved out first: a destructor may queue another object.
                std::exchange(graveyard_, {}).clear();
            }
        });
    }
}

void Ref::requireMounted() const
{
    if (!mounted()) {
        throw std::logic_error("Ref used after its build was superseded or disposed");
    }
}

Container &Ref::container() const
{
    requireMounted();
    return element_->container();
}

// Does nothing on an unmounted Ref, where container() throws.
void Ref::invalidateSelf()
{
    if (mounted()) {
        element_->invalidate();
    }
}

// On a superseded or disposed build the callback runs at once, so its cleanup isn't lost.
void Ref::onDispose(std::function<void()> fn)
{
    if (mounted()) {
        element_->addDisposer(std::move(fn));
    } else {
        fn();
    }
}

} // namespace vardek::state
