#pragma once

// The order of a paged list's answers. A refresh or a new query starts a generation, and only the
// newest generation's first page lands. A load-more starts only once that first page has settled
// (so it never asks for a page of a list that is about to be replaced, nor a page of one query
// for the items of another) and lands only while no newer generation has started.
//
//   const int generation = generations_.startFirstPage();
//   auto outcome = co_await readFirstPage();
//   if (generations_.settleFirstPage(generation)) { apply(outcome); }
//
//   if (!generations_.canLoadMore()) { co_return; }
//   const int generation = generations_.current();
//   auto page = co_await readNextPage();
//   if (generations_.isCurrent(generation)) { append(page); }
//
// state::PagedListNotifier (core/state/paged_list_notifier.h) applies these rules for the lists.

namespace vardek {

class PageGenerations {
public:
    // Starts a new generation and gives its number.
    int startFirstPage() { return ++current_; }
    // Whether the first page of `generation` may land; if so, that generation is settled.
    bool settleFirstPage(int generation)
    {
        if (generation != current_) {
            return false;
        }
        settled_ = generation;
        return true;
    }
    // A first page that lands without a request (an empty query) settles the generation at once.
    bool canLoadMore() const { return settled_ == current_; }
    bool isCurrent(int generation) const { return generation == current_; }
    // Whether `generation` is the last one whose first page landed (newer ones are still pending).
    bool isSettled(int generation) const { return generation == settled_; }
    int current() const { return current_; }

private:
    int current_ = 0;
    int settled_ = 0;
};

} // namespace vardek
