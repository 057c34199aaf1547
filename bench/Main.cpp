// The benchmark program: Google Benchmark's own report, then a short table of the figures the game is
// held to, each against its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sched.h>
#include <string>
#include <vector>

namespace {

// One row of the final table. The name has to equal what PlainName makes of a run's name,
// arguments included, or the row is shown as not run.
struct Target {
    const char* name;
    double milliseconds;
    const char* meaning;
};

// On two cores the rendering targets are 30 frames a second, else 60.
std::vector<Target> Targets(bool twoCores) {
    // Either 33.33 ms or 16.67 ms; only the two BM_RenderRound rows depend on it.
    const double frame = twoCores ? 1000.0 / 30.0 : 1000.0 / 60.0;
    return {
        {"BM_RoundFrame/10", 0.5, "a round-10 frame with its waves, headless"},
        {"BM_RoundFrame/30", 0.5, "a round-30 frame with its waves, headless"},
        {"BM_CrowdedFrame/10", 0.5, "round 10's map crowded: 100 wild animals (stress)"},
        {"BM_CrowdedFrame/30", 0.5, "round 30's map crowded: 100 wild animals (stress)"},
        {"BM_RoundDay/30", 144000.0 / 500.0, "a 144 s day, 500 times faster than real time"},
        {"BM_RoundStart/100", 1000.0 / 60.0, "round 100's map and navigation mesh in one frame"},
        {"BM_RenderRound/30/2340/1080/0", frame, "round 30 drawn at 2340 x 1080, scene scale automatic"},
        {"BM_RenderRound/30/1280/720/0", frame, "round 30 drawn at 1280 x 720, scene scale automatic"},
        {"BM_Startup", 150.0, "start-up to the first menu frame"},
    };
}

// A run's name without the options the report adds to it ("/real_time", "/iterations:1").
std::string PlainName(std::string name) {
    // Only the option's own segment is cut, up to the next slash or the end.
    // "BM_RoundDay/30/iterations:1" becomes "BM_RoundDay/30", with the argument kept.
    for (const char* option : {"/real_time", "/iterations:"}) {
        if (const std::size_t at = name.find(option); at != std::string::npos) {
            const std::size_t end = name.find('/', at + 1);
            name.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
    }
    return name;
}

// Keeps the real time of every run (the median when repetitions are asked for) as it is reported.
class TableReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A failed run stores no time, so its row reads as not run unless another run of that
            // name succeeded.
            if (run.error_occurred) {
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                // The adjusted time is per iteration and in the run's own unit. Dividing by the
                // multiplier gives seconds: 25 in milliseconds becomes 0.025, stored below as 25
                // ms.
                const double seconds =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                const std::string name = PlainName(run.run_name.str());
                // The first repetition is kept until a median arrives and replaces it. Repetitions
                // of 10, 12 and 11 ms store 10, then 11.
                if (median || times.find(name) == times.end()) {
                    times[name] = seconds * 1000.0;
                }
            }
        }
        // The base class still gets every run, failed ones included, so the console report stays
        // complete.
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTable() const {
        cpu_set_t set;
        CPU_ZERO(&set);
        // Counts the processors this process may run on, not those installed, so a restricted
        // process can get the two-core targets. One processor counts as well, and if the call
        // fails the 60 frames a second targets apply.
        const bool twoCores = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) <= 2;
        std::printf("\n%-30s %12s %12s  %s\n", "figure", "measured ms", "target ms", "");
        for (const Target& target : Targets(twoCores)) {
            // A benchmark left out by a filter has no entry, and its row is printed with a dash.
            const auto found = times.find(target.name);
            if (found == times.end()) {
                std::printf("%-30s %12s %12.2f  %s (not run)\n", target.name, "-", target.milliseconds,
                            target.meaning);
                continue;
            }
            std::printf("%-30s %12.3f %12.2f  %s %s\n", target.name, found->second, target.milliseconds,
                        found->second <= target.milliseconds ? "met:" : "MISSED:", target.meaning);
        }
        if (twoCores) {
            std::printf("(two cores: the rendering targets are 30 frames a second)\n");
        }
    }

private:
    // Milliseconds per iteration, keyed by the plain name.
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever is left is a mistake and
    // stops the program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    benchmark::Shutdown();
    // A missed target shows only in the table; the exit code is still 0.
    return 0;
}
