// Work on a numbered list of items, done on several threads and handed over in the list's
// order. Each item is made by `produce` on any thread, then taken by `consume` on the calling
// thread, one after the other from the first item on: whatever the consumer does (print a
// line, write a file) happens in the same order as in a loop on one thread, and only what
// `produce` does runs at the same time as other work.
//
// At most `window` items are begun and not yet consumed, so the memory their results hold
// stays bounded whatever the number of items. The calling thread is one of the `threads`:
// while the next item is not ready it produces one itself, unless other threads are idle
// for want of room, so a single thread is a plain loop, producing each item just before
// consuming it; the other threads sleep while the window is full and are woken when it has
// room for several items.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace skelda {

struct OrderedWorkShape {
    std::size_t count = 0;   // items 0 .. count - 1
    unsigned threads = 1;    // the calling thread and threads - 1 more (at least one in all)
    std::size_t window = 1;  // items begun and not yet consumed, at most (at least one)
    // Consecutive items another thread begins at once, and hands over together (at least
    // one, at most the window): for items that take about as long to make as to hand over.
    std::size_t stretch = 1;
    // Each helper thread has a table of open files of its own, so that threads that open and
    // close files all the time do not wait for one another on the process's table; it holds
    // the standard input, output and error only. REQUIRES: `produce` opens every file it
    // uses, and closes it, on the thread it runs on: a descriptor opened before the run, or
    // on another thread, means nothing to a helper, and one a helper opens nothing to the
    // other threads.
    bool own_open_files = false;
};

// Calls produce(i) for items from 0 on, on the calling thread or another, and consume(i) on
// the calling thread in increasing order, each once its produce(i) has returned; everything
// produce(i) did is visible to consume(i). consume returns false to stop: no later item is
// consumed, and no item not yet begun is produced. Returns the number of items consumed
// (those of a stop included). Every other thread has ended when it returns.
// REQUIRES: produce(i) and produce(j) may run at the same time for i != j.
std::size_t run_in_order(const OrderedWorkShape& shape,
                         const std::function<void(std::size_t)>& produce,
                         const std::function<bool(std::size_t)>& consume);

// The same with a result per item: produce(i) returns it, consume(i, result) takes it by
// reference. A result lives from the end of its produce until its consume returns (or, for an
// item past a stop, until this returns), in one of `window` slots.
template <class Result, class Produce, class Consume>
std::size_t run_in_order(const OrderedWorkShape& shape, Produce&& produce, Consume&& consume) {
    const std::size_t window = shape.window == 0 ? 1 : shape.window;
    std::vector<std::optional<Result>> slots(window);
    return run_in_order(
        OrderedWorkShape{shape.count, shape.threads, window, shape.stretch, shape.own_open_files},
        [&](std::size_t item) { slots[item % window].emplace(produce(item)); },
        [&](std::size_t item) {
            std::optional<Result>& slot = slots[item % window];
            const bool go_on = consume(item, *slot);
            slot.reset();
            return go_on;
        });
}

// What consume decides for its item in run_in_order_or_alone: go on with the next, stop
// there, or set the item aside to finish it alone.
enum class Turn { next, stop, alone };

// The typed run_in_order where consume may also set its item aside: the run then lets go of
// every item begun after it (their results released), `alone(i, result)` finishes it, and
// the run goes on from the next item unless `alone` returns false. For work whose later items
// may hold what an earlier one lacks, such as room on a disk.
template <class Result, class Produce, class Consume, class Alone>
void run_in_order_or_alone(const OrderedWorkShape& shape, Produce&& produce, Consume&& consume,
                           Alone&& alone) {
    std::size_t first = 0;  // the first item not consumed yet
    for (bool go_on = true; go_on && first < shape.count;) {
        std::optional<Result> set_aside;
        OrderedWorkShape rest = shape;
        rest.count = shape.count - first;
        const std::size_t base = first;
        first += run_in_order<Result>(
            rest, [&](std::size_t item) { return produce(base + item); },
            [&](std::size_t item, Result& result) {
                const Turn turn = consume(base + item, result);
                if (turn == Turn::alone)
                    set_aside.emplace(std::move(result));
                go_on = turn == Turn::next;
                return go_on;
            });
        if (set_aside)
            go_on = alone(first - 1, *set_aside);
    }
}

// The number of processors this process may run on (its affinity mask), at least one.
unsigned available_cores();

}  // namespace skelda
