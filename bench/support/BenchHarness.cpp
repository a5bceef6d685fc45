/*
 * Measures costs as pairs of wall and CPU seconds and prints medians of ours beside an anchor.
 * In-process work goes through measure with a CPU clock of the caller's choice, while whole
 * programs go through runChild, which spawns, drains and reaps them. inTurns interleaves the
 * sides, whose values the callers gather in plain vectors or a Series, and printFigure reduces
 * these to medians and a ratio. The clock readings mean something only as differences between two
 * calls.
 */
#include "bench/support/BenchHarness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {
namespace {

double seconds(const timeval &time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double seconds(const timespec &time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

double usageSeconds(const rusage &usage) {
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The scheduler's nanoseconds on a CPU for one thread; /proc/<pid>/stat counts only whole
// clock ticks, too coarse for a request of a millisecond.
double threadRunSeconds(const std::string &taskFolder) {
    // The first number in schedstat is the time spent on a CPU. A thread that has ended since its
    // folder was listed has no file to read and counts as 0.
    std::ifstream schedstat(taskFolder + "/schedstat");
    double nanoseconds = 0;
    if (!(schedstat >> nanoseconds)) return 0;
    return nanoseconds / 1e9;
}

// Names starting with a dot are left out, "." and ".." among them. A folder that cannot be opened
// gives an empty list, as happens when a process ends while /proc is being walked.
std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    DIR *directory = opendir(folder.c_str());
    if (!directory) return names;
    while (const dirent *entry = readdir(directory))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(directory);
    return names;
}

// The pointers borrow the strings' own storage, so argv must outlive the result and stay
// unchanged. The closing null is how the spawn call finds the end.
std::vector<char *> argvOf(const std::vector<std::string> &argv) {
    std::vector<char *> pointers;
    for (const std::string &argument : argv)
        pointers.push_back(const_cast<char *>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Reads until end of file, which a pipe reports only once every write end is closed.
std::string readAll(int descriptor) {
    std::string text;
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(descriptor, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(count));
    return text;
}

// The bound itself counts as met: a ratio of exactly 1 meets both AtMost 1 and AtLeast 1.
const char *aimText(const Aim &aim, double ratio) {
    const bool met = aim.kind == Aim::Kind::AtMost ? ratio <= aim.ratio : ratio >= aim.ratio;
    return met ? "met" : "NOT met";
}

} // namespace

Cost operator+(const Cost &a, const Cost &b) {
    return {a.wallSeconds + b.wallSeconds, a.cpuSeconds + b.cpuSeconds};
}

Cost operator-(const Cost &a, const Cost &b) {
    return {a.wallSeconds - b.wallSeconds, a.cpuSeconds - b.cpuSeconds};
}

Cost operator/(const Cost &cost, double count) {
    return {cost.wallSeconds / count, cost.cpuSeconds / count};
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usageSeconds(usage);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return seconds(now);
}

// Takes one snapshot of all processes and their parents, gathers the family from it, then adds up
// the run time of each member's threads. /proc lists only living threads, so the sum covers those
// alive at the call.
double runningCpuSeconds(pid_t pid) {
    // The process and its descendants, found by their parents: not every kernel lists a
    // task's children.
    std::vector<pid_t> family{pid};
    std::vector<std::pair<pid_t, pid_t>> parents; // process, parent
    for (const std::string &entry : entriesOf("/proc")) {
        // Entries such as "meminfo" give 0 here and are skipped, leaving the process folders.
        const pid_t candidate = std::atoi(entry.c_str());
        if (candidate <= 0) continue;
        std::ifstream stat("/proc/" + entry + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The fields after the command name, which may hold blanks, start after its ")".
        const size_t end = line.rfind(')');
        // The name may itself hold a ")", hence the search from the back. In "12 (my app) S 7" the
        // last ")" is at 10, the state at 12 and the parent's number at 14, which is end + 4.
        if (end == std::string::npos || end + 4 >= line.size()) continue;
        parents.emplace_back(candidate, std::atoi(line.c_str() + end + 4));
    }
    // The family grows while it is walked, so the outer loop needs an index; a push_back could
    // invalidate iterators. Starting from {10}, with 11 a child of 10 and 12 a child of 11, the
    // first pass adds 11 and the second 12.
    for (size_t i = 0; i < family.size(); ++i)
        for (const auto &[process, parent] : parents)
            if (parent == family[i]) family.push_back(process);
    double total = 0;
    for (const pid_t member : family) {
        const std::string tasks = "/proc/" + std::to_string(member) + "/task";
        for (const std::string &task : entriesOf(tasks))
            total += threadRunSeconds(tasks + "/" + task);
    }
    return total;
}

// The wall interval encloses both CPU readings, so a slow clock such as runningCpuSeconds, which
// walks /proc, adds its own time to the wall figure.
Cost measure(const std::function<void()> &work, const std::function<double()> &cpuClock) {
    const double wallBefore = wallSeconds();
    const double cpuBefore = cpuClock();
    work();
    const double cpuAfter = cpuClock();
    return {wallSeconds() - wallBefore, cpuAfter - cpuBefore};
}

ChildRun runChild(const std::vector<std::string> &argv, Output output) {
    ChildRun run;
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program; the copy dup2 puts on its
    // stdout does not inherit the flag and stays open.
    if (output == Output::Capture && pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == Output::Capture)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> arguments = argvOf(argv);
    // Taken before the spawn, so the cost includes starting the program; startUpOf measures that
    // share.
    const double wallBefore = wallSeconds();
    pid_t child = 0;
    const int failed =
        posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output == Output::Capture) {
        // The parent's write end must go before reading, or readAll would wait forever for an end
        // of file.
        close(pipeEnds[1]);
        // Reading comes before waiting: a child that fills the pipe blocks until someone reads,
        // and would never end if the parent waited first.
        if (failed == 0) run.output = readAll(pipeEnds[0]);
        close(pipeEnds[0]);
    }
    if (failed != 0) {
        // posix_spawnp returns the error number instead of setting errno.
        std::fprintf(stderr, "cannot start %s: %s\n", arguments[0], std::strerror(failed));
        return run;
    }
    int status = 0;
    rusage usage{};
    // A signal can interrupt the wait, which is then repeated.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.cost = {wallSeconds() - wallBefore, usageSeconds(usage)};
    // A child killed by a signal is not ok, whatever it printed before.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

Cost startUpOf(const std::vector<std::string> &argv) {
    constexpr int Starts = 7;
    Series starts;
    for (int i = 0; i < Starts; ++i)
        starts.add(runChild(argv).cost);
    // The two medians are taken separately and may come from different starts.
    return {median(starts.wall), median(starts.cpu)};
}

// Works on a copy, so the caller's values keep their round order. Without values it gives 0; with
// an even count, the mean of the middle two: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Series::add(const Cost &cost, double count, double scale) {
    // The scale divides, so 0.001 turns seconds into milliseconds: 2 s over 100 pieces is 2 / 100
    // / 0.001 = 20.
    wall.push_back(cost.wallSeconds / count / scale);
    cpu.push_back(cost.cpuSeconds / count / scale);
}

Options parseOptions(int argc, char **argv, std::string_view extra) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--quick") {
            options.quick = true;
        } else if (argument == "--rounds" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
            // Steps over the number too, so it is not taken for one of the benchmark's own
            // arguments. A missing number or one below 1 falls through to the usage text.
            options.rounds = std::atoi(argv[++i]);
        } else if (!argument.starts_with("--")) {
            options.arguments.emplace_back(argument);
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--quick]%s%.*s\n", argv[0],
                         extra.empty() ? "" : " ", static_cast<int>(extra.size()), extra.data());
            std::exit(2);
        }
    }
    return options;
}

// A failure ends the run in the middle of a round, so earlier sides may then hold one value more
// than later ones.
bool inTurns(int rounds, const std::vector<std::function<bool()>> &sides) {
    for (int round = 0; round < rounds; ++round)
        for (const auto &side : sides)
            if (!side()) return false;
    return true;
}

void printHeading(std::string_view what, std::string_view ours, std::string_view anchor,
                  int rounds) {
    std::printf("%.*s\n  ours:   %.*s\n  anchor: %.*s\n  %d rounds in turns (ours, anchor, ours, "
                "...), medians; ratio = ours / anchor\n",
                static_cast<int>(what.size()), what.data(), static_cast<int>(ours.size()),
                ours.data(), static_cast<int>(anchor.size()), anchor.data(), rounds);
    // Flushed so that the heading shows before the long measurements even when stdout goes to a
    // file or pipe.
    std::fflush(stdout);
}

void printStartUp(std::string_view program, const Cost &startUp) {
    std::printf("  bare start of %.*s, taken off its figures: wall %.2f ms  CPU %.2f ms  %s\n",
                static_cast<int>(program.size()), program.data(), startUp.wallSeconds * 1e3,
                startUp.cpuSeconds * 1e3, loadText().c_str());
    std::fflush(stdout);
}

void printFigure(std::string_view label, const std::vector<double> &ours,
                 const std::vector<double> &anchor, std::string_view unit, std::optional<Aim> aim) {
    const double oursMedian = median(ours);
    const double anchorMedian = median(anchor);
    // An anchor median of 0, which an empty list also gives, prints a ratio of 0 instead of
    // dividing by it.
    const double ratio = anchorMedian != 0 ? oursMedian / anchorMedian : 0;
    std::string aimPart;
    if (aim) {
        char text[64];
        // The aim is judged on the unrounded ratio: 1.004 prints as 1.00 and still misses an aim
        // of at most 1.00.
        std::snprintf(text, sizeof text, "  aim %s %.2f: %s",
                      aim->kind == Aim::Kind::AtMost ? "<=" : ">=", aim->ratio,
                      aimText(*aim, ratio));
        aimPart = text;
    }
    // Labels are padded to 46 characters but not cut, so a longer one pushes its columns right.
    std::printf("%-46.*s ours %10.3f %-5.*s anchor %10.3f %-5.*s ratio %6.2f%s  %s\n",
                static_cast<int>(label.size()), label.data(), oursMedian,
                static_cast<int>(unit.size()), unit.data(), anchorMedian,
                static_cast<int>(unit.size()), unit.data(), ratio, aimPart.c_str(),
                loadText().c_str());
    std::fflush(stdout);
}

void printValue(std::string_view label, double value, std::string_view unit) {
    std::printf("%-46.*s ours %10.3f %-5.*s %s\n", static_cast<int>(label.size()), label.data(),
                value, static_cast<int>(unit.size()), unit.data(), loadText().c_str());
    std::fflush(stdout);
}

std::string loadText() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return "load unknown";
    char text[64];
    std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

} // namespace bench
