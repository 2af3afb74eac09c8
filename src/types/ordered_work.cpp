#include "types/ordered_work.hpp"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace skelda {
namespace {

// The shared state of one run: which items are begun, which are produced, which consumed.
// Every field is read and written under `mutex`.
class OrderedWork {
  public:
    OrderedWork(const OrderedWorkShape& shape, const std::function<void(std::size_t)>& produce,
                const std::function<bool(std::size_t)>& consume)
        : count_(shape.count),
          window_(shape.window == 0 ? 1 : shape.window),
          produce_(produce),
          consume_(consume),
          produced_(window_, false) {}

    // The calling thread's part: consumes every item in order, producing one itself whenever
    // the next is not ready and the window has room. Returns the number of items consumed.
    std::size_t consume_all() {
        std::unique_lock lock(mutex_);
        while (next_to_consume_ < count_) {
            const std::size_t item = next_to_consume_;
            if (produced_[item % window_]) {
                produced_[item % window_] = false;
                lock.unlock();
                const bool go_on = consume_(item);
                lock.lock();
                ++next_to_consume_;
                room_.notify_one();
                if (!go_on)
                    break;
            } else if (may_begin()) {
                produce_next(lock);
            } else {
                ready_.wait(lock);
            }
        }
        stop(lock);
        return next_to_consume_;
    }

    // Ends the run: helpers begin no more items and return.
    void stop() {
        std::unique_lock lock(mutex_);
        stop(lock);
    }

    // Another thread's part: produces items until every item is begun or the run stops.
    void produce_while_there_is_work() {
        std::unique_lock lock(mutex_);
        while (true) {
            room_.wait(lock,
                       [this] { return stopping_ || next_to_begin_ == count_ || may_begin(); });
            if (stopping_ || next_to_begin_ == count_)
                return;
            produce_next(lock);
        }
    }

  private:
    void stop(std::unique_lock<std::mutex>&) {
        stopping_ = true;
        room_.notify_all();
    }

    bool may_begin() const {
        return next_to_begin_ < count_ && next_to_begin_ < next_to_consume_ + window_;
    }

    // Begins the next item, produces it with the lock released, and marks it produced.
    void produce_next(std::unique_lock<std::mutex>& lock) {
        const std::size_t item = next_to_begin_++;
        lock.unlock();
        produce_(item);
        lock.lock();
        produced_[item % window_] = true;
        if (item == next_to_consume_)
            ready_.notify_one();
    }

    const std::size_t count_;
    const std::size_t window_;
    const std::function<void(std::size_t)>& produce_;
    const std::function<bool(std::size_t)>& consume_;

    std::mutex mutex_;
    std::condition_variable ready_;  // the next item to consume is produced
    std::condition_variable room_;   // the window moved on, or the run stops
    std::vector<bool> produced_;     // by slot: item % window
    std::size_t next_to_begin_ = 0;
    std::size_t next_to_consume_ = 0;
    bool stopping_ = false;
};

// The helper threads of one run, stopped and joined however the run ends.
class Helpers {
  public:
    explicit Helpers(OrderedWork& work) : work_(work) {}
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers() {
        work_.stop();
        for (std::thread& thread : threads_)
            thread.join();
    }
    // Starts up to `wanted` threads; fewer when the system refuses more.
    void start(unsigned wanted) {
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                threads_.emplace_back([this] { work_.produce_while_there_is_work(); });
            } catch (const std::system_error&) {
                return;  // the threads already started, and the calling thread, do the work
            }
        }
    }

  private:
    OrderedWork& work_;
    std::vector<std::thread> threads_;
};

}  // namespace

std::size_t run_in_order(const OrderedWorkShape& shape,
                         const std::function<void(std::size_t)>& produce,
                         const std::function<bool(std::size_t)>& consume) {
    OrderedWork work(shape, produce, consume);
    Helpers helpers(work);
    // More helpers than items would only wait.
    const std::size_t useful = shape.count == 0 ? 0 : shape.count - 1;
    const unsigned wanted = shape.threads <= 1 ? 0 : shape.threads - 1;
    helpers.start(static_cast<unsigned>(std::min<std::size_t>(wanted, useful)));
    return work.consume_all();
}

unsigned available_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A machine with more processors than the set holds refuses it; all of them count then.
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace skelda
