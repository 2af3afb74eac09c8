#include "types/ordered_work.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace skelda {
namespace {

// What one run saw: the order of the consumed items, each one's result as consume got it,
// and the most items begun and not yet consumed at any moment.
struct Observed {
    std::vector<std::size_t> consumed;
    std::vector<std::string> results;
    std::size_t most_in_flight = 0;
    // What run_in_order returned, kept apart from consumed.size() so that the two can be checked
    // against the same expected count.
    std::size_t returned = 0;
};

// Runs the typed form over `shape`; consume stops at `stop_at` (none when past the end).
Observed observe(const OrderedWorkShape& shape, std::size_t stop_at) {
    Observed seen;
    // Shared by the producing threads. An item counts as in flight from its increment of begun
    // until consume increments finished, so a result that waits for its turn is still counted.
    std::atomic<std::size_t> begun = 0, finished = 0, most = 0;
    seen.returned = run_in_order<std::string>(
        shape,
        [&](std::size_t item) {
            const std::size_t in_flight = ++begun - finished.load();
            // Raises most to in_flight unless it is already as high. A failed exchange reloads
            // known, so the loop ends once another thread has stored an equal or larger number.
            // After a successful exchange known still holds the old value, so one more pass fails,
            // reloads it and ends the loop.
            for (std::size_t known = most.load(); in_flight > known;)
                most.compare_exchange_weak(known, in_flight);
            // Items take unequal times, so that later ones often finish first.
            if (item % 3 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            return "item " + std::to_string(item);
        },
        [&](std::size_t item, std::string& result) {
            // These vectors have no lock: they rely on consume being called for one item at a
            // time.
            seen.consumed.push_back(item);
            seen.results.push_back(result);
            ++finished;
            return item != stop_at;
        });
    seen.most_in_flight = most;
    return seen;
}

TEST(OrderedWork, ConsumesEveryItemInOrderWithItsOwnResultAndABoundedWindow) {
    constexpr std::size_t NEVER = static_cast<std::size_t>(-1);
    struct Case {
        std::size_t count;
        unsigned threads;
        std::size_t window;
        std::size_t stop_at;
        std::size_t consumed;  // expected
        std::size_t stretch = 1;
    };
    const Case cases[] = {
        {0, 1, 4, NEVER, 0},
        {0, 3, 4, NEVER, 0},
        {1, 4, 4, NEVER, 1},
        {50, 1, 1, NEVER, 50},
        {50, 1, 8, NEVER, 50},
        {200, 2, 8, NEVER, 200},
        {200, 4, 3, NEVER, 200},
        {200, 8, 16, NEVER, 200},
        {200, 3, 0, NEVER, 200},
        {200, 1, 8, 0, 1},
        {200, 2, 8, 0, 1},
        {200, 4, 8, 117, 118},
        {200, 4, 8, 199, 200},
        // Helpers taking several items at once; a stretch longer than the window is cut to it.
        {200, 4, 16, NEVER, 200, 4},
        {200, 8, 16, NEVER, 200, 16},
        {37, 3, 8, NEVER, 37, 32},
        {200, 4, 16, 117, 118, 4},
        {5, 4, 16, NEVER, 5, 4},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.count) + " items, " + std::to_string(row.threads) +
                     " threads, window " + std::to_string(row.window) + ", stretch " +
                     std::to_string(row.stretch) + ", stop at " +
                     std::to_string(static_cast<long>(row.stop_at)));
        const Observed seen =
            observe({row.count, row.threads, row.window, row.stretch}, row.stop_at);
        EXPECT_EQ(seen.returned, row.consumed);
        ASSERT_EQ(seen.consumed.size(), row.consumed);
        for (std::size_t i = 0; i < row.consumed; ++i) {
            EXPECT_EQ(seen.consumed[i], i);
            EXPECT_EQ(seen.results[i], "item " + std::to_string(i));
        }
        EXPECT_LE(seen.most_in_flight, std::max<std::size_t>(row.window, 1));
    }
}

TEST(OrderedWork, OneThreadProducesEachItemJustBeforeConsumingIt) {
    std::vector<std::string> events;
    const std::thread::id caller = std::this_thread::get_id();
    bool all_on_the_caller = true;
    run_in_order(
        OrderedWorkShape{4, 1, 8},
        [&](std::size_t item) {
            all_on_the_caller = all_on_the_caller && std::this_thread::get_id() == caller;
            events.push_back("produce " + std::to_string(item));
        },
        [&](std::size_t item) {
            events.push_back("consume " + std::to_string(item));
            return true;
        });
    EXPECT_TRUE(all_on_the_caller);
    EXPECT_EQ(events,
              (std::vector<std::string>{"produce 0", "consume 0", "produce 1", "consume 1",
                                        "produce 2", "consume 2", "produce 3", "consume 3"}));
}

TEST(OrderedWork, ConsumeRunsOnTheCallingThreadAndProducersOverlap) {
    // The first item is produced only once another is being produced at the same time, which
    // a run on one thread could never do; the wait is bounded so that a failure cannot hang.
    std::mutex mutex;
    std::condition_variable changed;
    int producing = 0;
    bool overlapped = false;
    const std::thread::id caller = std::this_thread::get_id();
    bool consumed_on_the_caller = true;
    run_in_order(
        OrderedWorkShape{2, 2, 2},
        [&](std::size_t) {
            std::unique_lock lock(mutex);
            ++producing;
            changed.notify_all();
            overlapped = overlapped || changed.wait_for(lock, std::chrono::seconds(20),
                                                        [&] { return producing == 2; });
        },
        [&](std::size_t) {
            consumed_on_the_caller = consumed_on_the_caller && std::this_thread::get_id() == caller;
            return true;
        });
    EXPECT_TRUE(overlapped);
    EXPECT_TRUE(consumed_on_the_caller);
}

TEST(OrderedWork, ResultsPastAStopAreReleased) {
    // Static because a member function of a local struct cannot use an automatic variable of the
    // enclosing function.
    static std::atomic<int> alive = 0;
    struct Counted {
        Counted() { ++alive; }
        // A moved-from object is still destroyed, so a move has to count as one more living object
        // for the total to come back to 0. With copying deleted, run_in_order has to hand results
        // on by moving them.
        Counted(Counted&&) noexcept { ++alive; }
        Counted(const Counted&) = delete;
        ~Counted() { --alive; }
    };
    for (unsigned threads : {1u, 2u, 4u}) {
        std::size_t produced = 0;
        std::mutex mutex;
        const std::size_t consumed = run_in_order<Counted>(
            OrderedWorkShape{100, threads, 6},
            [&](std::size_t) {
                std::lock_guard lock(mutex);
                ++produced;
                return Counted();
            },
            [&](std::size_t item, Counted&) { return item < 10; });
        // Items 0 to 10 are consumed, the last of them being the one that returns false. At most a
        // window of 6 more may have been produced by then, hence the bound of 17 below.
        EXPECT_EQ(consumed, 11u);
        EXPECT_LE(produced, 11u + 6u) << threads << " threads";
        // Results that were produced but never consumed must be destroyed by the time run_in_order
        // returns.
        EXPECT_EQ(alive.load(), 0) << threads << " threads";
    }
}

TEST(OrderedWork, AnItemSetAsideIsFinishedAloneThenTheRunGoesOn) {
    // Items 5 and 12 are set aside; 20 stops the run. Each item set aside is finished once
    // no later item's result is held, and every item is consumed or finished once, in order.
    static std::atomic<int> alive = 0;
    struct Counted {
        std::size_t item = 0;
        explicit Counted(std::size_t i) : item(i) { ++alive; }
        Counted(Counted&& other) noexcept : item(other.item) { ++alive; }
        Counted(const Counted&) = delete;
        ~Counted() { --alive; }
    };
    for (unsigned threads : {1u, 2u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::vector<std::string> seen;
        run_in_order_or_alone<Counted>(
            OrderedWorkShape{40, threads, 6}, [](std::size_t item) { return Counted(item); },
            [&](std::size_t item, Counted& result) {
                EXPECT_EQ(result.item, item);
                seen.push_back(std::to_string(item));
                if (item == 5 || item == 12)
                    return Turn::alone;
                return item == 20 ? Turn::stop : Turn::next;
            },
            [&](std::size_t item, Counted& result) {
                EXPECT_EQ(result.item, item);
                EXPECT_EQ(alive.load(), 1) << "results of later items are still held";
                seen.push_back("alone " + std::to_string(item));
                return true;
            });
        std::vector<std::string> expected;
        for (std::size_t item = 0; item <= 20; ++item) {
            expected.push_back(std::to_string(item));
            if (item == 5 || item == 12)
                expected.push_back("alone " + std::to_string(item));
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(alive.load(), 0);
    }
    // An item finished alone that fails stops the run there.
    std::vector<std::size_t> consumed;
    run_in_order_or_alone<int>(
        OrderedWorkShape{10, 2, 4}, [](std::size_t item) { return static_cast<int>(item); },
        [&](std::size_t item, int&) {
            consumed.push_back(item);
            return item == 3 ? Turn::alone : Turn::next;
        },
        [](std::size_t, int&) { return false; });
    EXPECT_EQ(consumed, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(OrderedWork, HelpersMayHaveTablesOfOpenFilesOfTheirOwn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the helpers share the process's table under ThreadSanitizer";
#endif
    // A file the process has open (a lock, say) is not held open by the helpers, which
    // number the files they open apart from one another: helpers holding files at the same
    // time get the same numbers. The calling thread keeps the process's table.
    const int before = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(before, 0);
    std::mutex mutex;
    std::vector<int> opened_on_helpers;
    int helpers_holding_it = 0;
    std::optional<bool> caller_holds_it;  // when the calling thread produced an item
    const std::thread::id caller = std::this_thread::get_id();
    run_in_order(
        OrderedWorkShape{.count = 64, .threads = 4, .window = 64, .own_open_files = true},
        [&](std::size_t) {
            const bool holds_it = ::fcntl(before, F_GETFD) != -1;
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            // Held a moment, so that the helpers' files are open at the same time.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            {
                const std::lock_guard lock(mutex);
                if (std::this_thread::get_id() == caller) {
                    caller_holds_it = holds_it;
                } else {
                    helpers_holding_it += holds_it ? 1 : 0;
                    opened_on_helpers.push_back(fd);
                }
            }
            ::close(fd);
        },
        [](std::size_t) { return true; });
    ::close(before);
    ASSERT_FALSE(opened_on_helpers.empty());
    EXPECT_EQ(helpers_holding_it, 0);
    EXPECT_TRUE(caller_holds_it.value_or(true));
    std::sort(opened_on_helpers.begin(), opened_on_helpers.end());
    EXPECT_LT(
        std::unique(opened_on_helpers.begin(), opened_on_helpers.end()) - opened_on_helpers.begin(),
        3);
}

TEST(OrderedWork, AvailableCoresAreThoseOfTheAffinityMask) {
    const unsigned cores = available_cores();
    EXPECT_GE(cores, 1u);
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(cores, static_cast<unsigned>(CPU_COUNT(&set)));

    // A thread pinned to one processor counts one, whatever the machine has.
    std::thread pinned([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        cpu_set_t mine;
        CPU_ZERO(&mine);
        ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
        // Takes the first processor in the thread's present mask instead of processor 0, which may
        // lie outside the set this process is allowed to use.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &mine)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(available_cores(), 1u);
    });
    pinned.join();
}

}  // namespace
}  // namespace skelda
