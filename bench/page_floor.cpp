// The floor under a build's page phase: the time this file system takes to create N files of
// a page's size in one new folder, doing nothing else, in each of three ways:
//   named-by-writer  each thread writes a file unnamed (O_TMPFILE) and names it (linkat);
//   named-in-order   the threads write unnamed files, and one thread names them in order
//                    (every file stays open until its turn: the hard limit of open files
//                    must allow FILES of them);
//   created          each thread creates the file under its name (O_CREAT | O_EXCL);
//   looked-up-first  as named-by-writer, after every name was looked up in the folder on
//                    four threads (not timed), as the build does while it reads the notes.
// Prints the median of ROUNDS interleaved rounds of each way. Each round starts from an empty
// folder written back to the disk (sync), as the whole-build benchmark does.
//
//   page_floor FOLDER [FILES [BYTES [THREADS [ROUNDS]]]]   (10000 9000 cores 5)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Shape {
    std::string folder;
    int files;
    std::string content;
    int threads;
};

std::string page_path(const Shape& shape, int i) {
    return shape.folder + "/Le personnage numéro " + std::to_string(i) + " de Vastmoor.html";
}

int write_unnamed(const Shape& shape) {
    const int fd = ::open(shape.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, shape.content.data(), shape.content.size()) < 0) {
        std::perror("unnamed file");
        std::exit(1);
    }
    return fd;
}

void name(int fd, const std::string& path) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) != 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            std::perror("linkat");
            std::exit(1);
        }
    }
    ::close(fd);
}

void create(const Shape& shape, int i) {
    const int fd =
        ::open(page_path(shape, i).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, shape.content.data(), shape.content.size()) < 0) {
        std::perror("create");
        std::exit(1);
    }
    ::close(fd);
}

// Runs work(i) for every file, file i on thread i % threads.
template <class Work>
void on_every_thread(const Shape& shape, Work work) {
    std::vector<std::thread> threads;
    for (int t = 0; t < shape.threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < shape.files; i += shape.threads)
                work(i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// Looks every name up in the folder, on four threads: the kernel then knows them to be free.
void look_names_up(const Shape& shape) {
    constexpr int LOOKUP_THREADS = 4;
    std::vector<std::thread> threads;
    for (int t = 0; t < LOOKUP_THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < shape.files; i += LOOKUP_THREADS)
                ::faccessat(AT_FDCWD, page_path(shape, i).c_str(), F_OK, 0);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

double milliseconds_of(const Shape& shape, const std::string& way) {
    std::filesystem::remove_all(shape.folder);
    std::filesystem::create_directory(shape.folder);
    ::sync();
    if (way == "looked-up-first")
        look_names_up(shape);
    const auto start = std::chrono::steady_clock::now();
    if (way == "named-by-writer" || way == "looked-up-first") {
        on_every_thread(shape, [&](int i) { name(write_unnamed(shape), page_path(shape, i)); });
    } else if (way == "named-in-order") {
        std::vector<int> unnamed(shape.files);
        on_every_thread(shape, [&](int i) { unnamed[i] = write_unnamed(shape); });
        for (int i = 0; i < shape.files; ++i)
            name(unnamed[i], page_path(shape, i));
    } else {
        on_every_thread(shape, [&](int i) { create(shape, i); });
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: page_floor FOLDER [FILES [BYTES [THREADS [ROUNDS]]]]\n");
        return 2;
    }
    const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int bytes = argc > 3 ? std::atoi(argv[3]) : 9000;
    const int threads =
        argc > 4 ? std::atoi(argv[4]) : static_cast<int>(std::thread::hardware_concurrency());
    const int rounds = argc > 5 ? std::atoi(argv[5]) : 5;
    const Shape shape{argv[1], files, std::string(static_cast<std::size_t>(bytes), 'x'),
                      std::max(threads, 1)};
    // Naming in order holds every unnamed file open until its turn.
    rlimit open_files{};
    ::getrlimit(RLIMIT_NOFILE, &open_files);
    open_files.rlim_cur = open_files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &open_files);
    const std::vector<std::string> ways = {"named-by-writer", "named-in-order", "created",
                                           "looked-up-first"};
    std::vector<std::vector<double>> times(ways.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t way = 0; way < ways.size(); ++way)
            times[way].push_back(milliseconds_of(shape, ways[way]));
    }
    std::filesystem::remove_all(shape.folder);
    std::printf("%d files of %d bytes on %d threads, median of %d rounds:\n", files, bytes,
                shape.threads, rounds);
    for (std::size_t way = 0; way < ways.size(); ++way) {
        std::sort(times[way].begin(), times[way].end());
        std::printf("  %-16s %7.1f ms\n", ways[way].c_str(), times[way][times[way].size() / 2]);
    }
}
