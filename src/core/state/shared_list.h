#pragma once

// The items of a paged list's state. Copies share one append-only store and each sees its first
// size() items, so a state and the states made from it (the loading flag, the next page, the
// copy a screen's model keeps) cost nothing to copy, and appending a page costs the page:
// - append on a list that sees the whole store adds to the store in place; the copies made before
//   keep seeing only what they saw.
// - append on a list that sees less than the store (another copy has appended since) starts a
//   store of its own with its items first, as does replace or removeAt while another copy shares
//   the store. A list that holds its store alone changes it in place.
// - Items already in a store never change while more than one list shares it, so
//   continues(earlier) tells without comparing that this list is the earlier one and more items
//   after it (what a model appends as new rows).
// The list is read-only through its iterators; changes go through append, replace and removeAt.

#include "core/utils/indexed_iterator.h"

#include <QList>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <utility>

namespace vardek {

template <typename T>
class SharedList {
    struct Store {
        // A deque keeps its items in place while it grows, so references handed out stay valid.
        std::deque<T> items;
    };

public:
    using value_type = T;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using const_reference = const T &;
    using reference = const T &;

    // By position: a list that grows in place keeps its iterators valid.
    using const_iterator = IndexedIterator<SharedList, T>;
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(const SharedList &) = default;
    SharedList &operator=(const SharedList &) = default;
    // A list moved from is empty.
    SharedList(SharedList &&other) noexcept : store_(std::move(other.store_)), size_(std::exchange(other.size_, 0)) {}
    SharedList &operator=(SharedList &&other) noexcept
    {
        store_ = std::move(other.store_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }
    // A list's items are copied (or moved, when the list is not shared) into a new store.
    SharedList(QList<T> items) { append(std::move(items)); }
    SharedList(std::initializer_list<T> items)
    {
        for (const T &item : items) {
            append(item);
        }
    }

    qsizetype size() const { return size_; }
    qsizetype count() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    bool empty() const { return size_ == 0; }

    const T &at(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < size_);
        return store_->items[std::size_t(i)];
    }
    const T &operator[](qsizetype i) const { return at(i); }
    const T &first() const { return at(0); }
    const T &last() const { return at(size_ - 1); }
    const T &constFirst() const { return first(); }
    const T &constLast() const { return last(); }
    const T &front() const { return first(); }
    const T &back() const { return last(); }
    T value(qsizetype i, const T &fallback = T{}) const { return i >= 0 && i < size_ ? at(i) : fallback; }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void append(T item)
    {
        prepareToGrow();
        store_->items.push_back(std::move(item));
        ++size_;
    }
    void append(QList<T> items)
    {
        if (items.isEmpty()) {
            return;
        }
        prepareToGrow();
        // Non-const iteration detaches a shared list first: its items are then copied once.
        for (T &item : items) {
            store_->items.push_back(std::move(item));
        }
        size_ += items.size();
    }
    void append(const SharedList &items)
    {
        if (items.isEmpty()) {
            return;
        }
        if (&items == this || items.store_ == store_) {
            const SharedList copy = items.toList();
            append(copy);
            return;
        }
        prepareToGrow();
        for (const T &item : items) {
            store_->items.push_back(item);
        }
        size_ += items.size();
    }
    void push_back(T item) { append(std::move(item)); }
    SharedList &operator+=(QList<T> items)
    {
        append(std::move(items));
        return *this;
    }
    SharedList &operator+=(const SharedList &items)
    {
        append(items);
        return *this;
    }
    SharedList &operator<<(T item)
    {
        append(std::move(item));
        return *this;
    }

    void replace(qsizetype i, T item)
    {
        Q_ASSERT(i >= 0 && i < size_);
        makeOwn();
        store_->items[std::size_t(i)] = std::move(item);
    }
    void removeAt(qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < size_);
        makeOwn();
        store_->items.erase(store_->items.begin() + i);
        --size_;
    }
    void clear()
    {
        store_.reset();
        size_ = 0;
    }

    // Whether this list holds every item of `earlier`, the same items in the same places, then
    // perhaps more, known from sharing a store (no items are compared). False for lists that are
    // equal without sharing.
    bool continues(const SharedList &earlier) const
    {
        return earlier.size_ <= size_ && (earlier.size_ == 0 || earlier.store_ == store_);
    }

    QList<T> toList() const { return QList<T>(begin(), end()); }

    friend bool operator==(const SharedList &a, const SharedList &b)
        requires std::equality_comparable<T>
    {
        return a.size_ == b.size_ && (a.store_ == b.store_ || std::equal(a.begin(), a.end(), b.begin()));
    }
    friend bool operator==(const SharedList &a, const QList<T> &b)
        requires std::equality_comparable<T>
    {
        return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // Before an append: the store must end where this list ends.
    void prepareToGrow()
    {
        if (!store_) {
            store_ = std::make_shared<Store>();
        } else if (std::size_t(size_) != store_->items.size()) {
            if (store_.use_count() == 1) {
                dropItemsPastTheEnd();
            } else {
                copyIntoOwnStore();
            }
        }
    }

    // Before a change in place: the store must be this list's alone and end where it ends.
    void makeOwn()
    {
        if (store_.use_count() == 1) {
            dropItemsPastTheEnd();
        } else {
            copyIntoOwnStore();
        }
    }

    void dropItemsPastTheEnd() { store_->items.erase(store_->items.begin() + size_, store_->items.end()); }

    void copyIntoOwnStore()
    {
        auto own = std::make_shared<Store>();
        own->items.assign(store_->items.begin(), store_->items.begin() + size_);
        store_ = std::move(own);
    }

    std::shared_ptr<Store> store_;
    qsizetype size_ = 0;
};

} // namespace vardek
