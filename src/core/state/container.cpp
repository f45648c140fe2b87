#include "core/state/container.h"

#include <QTimer>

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

Container::Container() = default;

Container::~Container()
{
    destroying_ = true;
    // Dispose every element before any is destroyed, so that disposal callbacks may still
    // look at other elements.
    for (auto &[definition, element] : singles_) {
        element->dispose();
    }
    for (auto &[definition, store] : families_) {
        store->disposeAll();
    }
    singles_.clear();
    families_.clear();
    graveyard_.clear();
    *alive_ = false;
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
    // Releasing one element drops its dependencies, which may queue more.
    while (!pendingRelease_.empty()) {
        auto pending = std::move(pendingRelease_);
        pendingRelease_.clear();
        for (auto &[element, life] : pending) {
            auto flag = life.lock();
            if (!flag || !*flag || element->hasObservers() || element->isDisposed()) {
                continue;
            }
            element->dispose();
            auto erase = std::move(element->eraseFromStore);
            if (erase) {
                erase();
            }
        }
    }
}

void Container::deleteLater(std::shared_ptr<void> object)
{
    if (destroying_) {
        return;
    }
    graveyard_.push_back(std::move(object));
    if (!graveyardScheduled_) {
        graveyardScheduled_ = true;
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, [this, alive] {
            auto flag = alive.lock();
            if (flag && *flag) {
                graveyardScheduled_ = false;
                graveyard_.clear();
            }
        });
    }
}

void Ref::requireMounted() const
{
    if (!mounted()) {
        throw std::logic_error("Ref used after its build was superseded");
    }
}

void Ref::invalidateSelf()
{
    if (mounted()) {
        element_->invalidate();
    }
}

void Ref::onDispose(std::function<void()> fn)
{
    if (mounted()) {
        element_->addDisposer(std::move(fn));
    } else {
        fn();
    }
}

} // namespace vardek::state
