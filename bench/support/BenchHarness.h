// The benchmark harness: every benchmark of bench/ times ours and its anchor through it, so
// all of them compare the same way. The two sides take turns (A B A B ...) for a number of
// rounds; wall time comes from the steady clock; CPU time from this process's or this
// thread's own usage, a finished child's from wait4 and a running one's from the scheduler's
// account of its threads and children. A program's bare start-up is measured once, so a
// benchmark can take it off wherever starting a process is not the job measured. Each figure
// prints as one line: both medians, their ratio (ours / anchor) and the machine's load, since
// the machine the figures come from is rarely idle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace bench {

struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

Cost operator+(const Cost &a, const Cost &b);
Cost operator-(const Cost &a, const Cost &b);
Cost operator/(const Cost &cost, double count);

double wallSeconds();
// All threads of this process.
double processCpuSeconds();
// The calling thread alone: work done here, without the process's worker threads.
double threadCpuSeconds();
// A process still running: its threads and, recursively, its children's.
double runningCpuSeconds(pid_t pid);

// Runs the work and measures it with the CPU clock given.
Cost measure(const std::function<void()> &work,
             const std::function<double()> &cpuClock = processCpuSeconds);

enum class Output { Discard, Capture };

struct ChildRun {
    bool ok = false; // started, and ended by itself with status 0
    Cost cost;       // its own usage, from wait4
    std::string output;
};

// Runs the program (argv[0], found on PATH) to its end; stderr stays the benchmark's.
ChildRun runChild(const std::vector<std::string> &argv, Output output = Output::Discard);

// The median of a few bare starts of the program (argv such as {"ffmpeg", "-version"}).
Cost startUpOf(const std::vector<std::string> &argv);

double median(std::vector<double> values);

// Values of one figure, a value a round.
struct Series {
    std::vector<double> wall;
    std::vector<double> cpu;
    // Adds the cost divided by count, in units of scale seconds (1e3 for milliseconds).
    void add(const Cost &cost, double count = 1, double scale = 1);
};

struct Options {
    int rounds = 5;
    bool quick = false;                 // smaller work a round, to see that the benchmark runs
    std::vector<std::string> arguments; // the benchmark's own, in order
};

// --rounds N (at least 1), --quick and the benchmark's own arguments (any not starting with
// "--"); anything else prints the usage, which names the benchmark's own as extra, and ends
// the program.
Options parseOptions(int argc, char **argv, std::string_view extra = {});

// Runs the sides in turns, rounds times: A B A B ... (or A B C A B C ...). Stops at the first
// step that fails.
bool inTurns(int rounds, const std::vector<std::function<bool()>> &sides);

struct Aim {
    enum class Kind { AtMost, AtLeast };
    Kind kind = Kind::AtMost;
    double ratio = 1; // of ours / anchor
};

// What both sides are and how many rounds they took, before the figures.
void printHeading(std::string_view what, std::string_view ours, std::string_view anchor,
                  int rounds);
// A start-up taken off a side's figures.
void printStartUp(std::string_view program, const Cost &startUp);
// One figure: the medians of both sides, ours / anchor, the aim met or not, the load.
void printFigure(std::string_view label, const std::vector<double> &ours,
                 const std::vector<double> &anchor, std::string_view unit,
                 std::optional<Aim> aim = std::nullopt);
// A figure of ours alone, with the load.
void printValue(std::string_view label, double value, std::string_view unit);

// "load 5.12 4.80 3.95": the machine's load average over 1, 5 and 15 minutes.
std::string loadText();

} // namespace bench
