#include "types/ordered_work.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace skelda {
namespace {

// ThreadSanitizer knows one table of open files per process: a descriptor number that two
// tables give to two files would look like one file used by two threads without order.
// Under it the helpers share the process's table.
#if defined(__SANITIZE_THREAD__)
constexpr bool TABLES_OF_THEIR_OWN = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool TABLES_OF_THEIR_OWN = false;
#else
constexpr bool TABLES_OF_THEIR_OWN = true;
#endif
#else
constexpr bool TABLES_OF_THEIR_OWN = true;
#endif

// The shared state of one run: which items are begun, which are produced, which consumed.
// Every field is read and written under `mutex`. Helpers take items a stretch at a time
// (see OrderedWorkShape::stretch); the calling thread takes one at a time.
class OrderedWork {
  public:
    OrderedWork(const OrderedWorkShape& shape, const std::function<void(std::size_t)>& produce,
                const std::function<bool(std::size_t)>& consume)
        : count_(shape.count),
          window_(shape.window == 0 ? 1 : shape.window),
          stretch_(std::clamp<std::size_t>(shape.stretch, 1, window_)),
          produce_(produce),
          consume_(consume),
          produced_(window_, false) {}

    // The calling thread's part: consumes every item in order, producing one itself when
    // the next is not ready and nobody has begun it or every helper is busy. Returns the
    // number of items consumed.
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
                if (sleeping_helpers_ > 0 && room() >= room_to_wake())
                    room_.notify_all();
                if (!go_on)
                    break;
            } else if (next_to_begin_ == item || (sleeping_helpers_ == 0 && may_begin())) {
                // Nobody has begun the next item, or every helper is busy: this thread makes
                // an item too. While helpers sleep for want of room, it leaves the items to
                // them and waits, free to consume the next one as soon as it is ready.
                produce_next(lock, 1);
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
            if (!stopping_ && !may_begin()) {
                ++sleeping_helpers_;
                room_.wait(lock, [this] {
                    return stopping_ || next_to_begin_ == count_ || room() >= room_to_wake();
                });
                --sleeping_helpers_;
            }
            if (stopping_ || next_to_begin_ == count_)
                return;
            produce_next(lock, stretch_);
        }
    }

  private:
    void stop(std::unique_lock<std::mutex>&) {
        stopping_ = true;
        room_.notify_all();
    }

    // Items that may be begun before the window is full.
    std::size_t room() const { return next_to_consume_ + window_ - next_to_begin_; }

    // The room for which sleeping helpers are woken: a quarter of the window, and at least
    // a stretch, or what is left; so that they are woken once for several items and not at
    // every item consumed (each wake-up costs the calling thread a system call).
    std::size_t room_to_wake() const {
        return std::clamp<std::size_t>(count_ - next_to_begin_, 1, std::max(stretch_, window_ / 4));
    }

    bool may_begin() const {
        return next_to_begin_ < count_ && next_to_begin_ < next_to_consume_ + window_;
    }

    // Begins the next items, up to `wanted` of them as the window allows, produces them
    // with the lock released, and marks them produced.
    void produce_next(std::unique_lock<std::mutex>& lock, std::size_t wanted) {
        const std::size_t first = next_to_begin_;
        const std::size_t end = std::min({first + wanted, count_, next_to_consume_ + window_});
        next_to_begin_ = end;
        lock.unlock();
        for (std::size_t item = first; item < end; ++item)
            produce_(item);
        lock.lock();
        for (std::size_t item = first; item < end; ++item)
            produced_[item % window_] = true;
        if (first <= next_to_consume_ && next_to_consume_ < end)
            ready_.notify_one();
    }

    const std::size_t count_;
    const std::size_t window_;
    const std::size_t stretch_;
    const std::function<void(std::size_t)>& produce_;
    const std::function<bool(std::size_t)>& consume_;

    std::mutex mutex_;
    std::condition_variable ready_;  // the next item to consume is produced
    std::condition_variable room_;   // the window moved on, or the run stops
    std::vector<bool> produced_;     // by slot: item % window
    std::size_t next_to_begin_ = 0;
    std::size_t sleeping_helpers_ = 0;  // helpers waiting for room
    std::size_t next_to_consume_ = 0;
    bool stopping_ = false;
};

// Gives the calling thread a table of open files of its own that holds the standard input,
// output and error only: a copy of the process's would hold its other files (the output
// directory's lock among them) open until the thread is gone, which may be after it is
// joined. Where the system cannot, the thread keeps sharing the process's table.
void take_a_table_of_its_own() {
    ::close_range(3, ~0U, CLOSE_RANGE_UNSHARE);
}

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
    // Starts up to `wanted` threads; fewer when the system refuses more. With
    // `own_open_files`, each has a table of open files of its own (or shares the process's
    // when the system refuses it one).
    void start(unsigned wanted, bool own_open_files) {
        for (unsigned i = 0; i < wanted; ++i) {
            try {
                threads_.emplace_back([this, own_open_files] {
                    // A helper woken by the calling thread waits for a free processor
                    // instead of taking the caller's: the caller is the one that has to go
                    // on for the run to go on.
                    sched_param param{};
                    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
                    if (own_open_files && TABLES_OF_THEIR_OWN)
                        take_a_table_of_its_own();
                    work_.produce_while_there_is_work();
                });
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
    helpers.start(static_cast<unsigned>(std::min<std::size_t>(wanted, useful)),
                  shape.own_open_files);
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
