/*
 * Walks a source by holding a pointer to it and an index. Moves are plain index arithmetic, and
 * the source is touched only when an element is read. The iterator does not own the source, which
 * must outlive it.
 */
#pragma once

// A read-only random-access iterator over a list that answers at(index): a position, not a
// pointer into the list's storage, so it stays valid while the list grows at its end.

#include <QtGlobal>

#include <compare>
#include <iterator>

namespace vardek {

// Source::at must return a reference to a stored element: a temporary returned by value would
// leave the references and pointers given out here dangling.
template <typename Source, typename T>
class IndexedIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = qsizetype;
    using pointer = const T *;
    using reference = const T &;

    // Has no source, so it can be assigned or compared but not dereferenced.
    IndexedIterator() = default;
    IndexedIterator(const Source *source, qsizetype index) : source_(source), index_(index) {}

    reference operator*() const { return source_->at(index_); }
    pointer operator->() const { return &source_->at(index_); }
    reference operator[](difference_type n) const { return source_->at(index_ + n); }
    IndexedIterator &operator++() { ++index_; return *this; }
    IndexedIterator operator++(int) { IndexedIterator old = *this; ++index_; return old; }
    IndexedIterator &operator--() { --index_; return *this; }
    IndexedIterator operator--(int) { IndexedIterator old = *this; --index_; return old; }
    IndexedIterator &operator+=(difference_type n) { index_ += n; return *this; }
    IndexedIterator &operator-=(difference_type n) { index_ -= n; return *this; }
    // The iterator is taken by value, so the caller's own one does not move.
    friend IndexedIterator operator+(IndexedIterator it, difference_type n) { return it += n; }
    friend IndexedIterator operator+(difference_type n, IndexedIterator it) { return it += n; }
    friend IndexedIterator operator-(IndexedIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const IndexedIterator &a, const IndexedIterator &b) { return a.index_ - b.index_; }
    // Only positions are compared, so both iterators must belong to the same source; index 3 of
    // two different lists would compare equal.
    friend bool operator==(const IndexedIterator &a, const IndexedIterator &b) { return a.index_ == b.index_; }
    friend auto operator<=>(const IndexedIterator &a, const IndexedIterator &b) { return a.index_ <=> b.index_; }

private:
    const Source *source_ = nullptr;
    qsizetype index_ = 0;
};

} // namespace vardek
