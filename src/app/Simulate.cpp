/*
 * Plays a grid of rounds and seeds with one bot strategy and turns the games into a CSV table, a
 * JSON summary and balance plots. The options are checked first, then the number of each game is
 * queued in a pipe, and forked workers take numbers from it until it is empty. Each finished game
 * travels back through a second pipe as its number and a CSV line, which the parent parses and
 * stores under that number, so the report's order does not depend on which worker ends first. The
 * end of both exchanges is signalled by end of file, so the order in which pipe ends are closed
 * around the fork matters.
 */
#include "app/Simulate.h"

#include "content/Content.h"
#include "platform/scene/Storage.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The limit is on the last round number, not on how many rounds a range holds.
constexpr int MostRounds = 1000;
constexpr int MostSeeds = 1000;
// The whole queue is written before a worker exists to read it, so a queue larger than the pipe's
// buffer would block the parent for good. At this limit it takes 10000 * 4 = 40000 bytes.
constexpr int MostGames = 10000; // the job queue is one pipe: its 4-byte entries fit in its buffer
constexpr int MostJobs = 256;
// Turns the --days limit into the seconds PlayRound takes: 10 days give 1440.
constexpr double DaySeconds = 144.0;

// These 17 names stand in the order in which CsvLine writes the cells and ParseCsvLine reads them;
// a new column has to go into all three, and into the cell count checked there.
constexpr const char* CsvHeader =
    "round,seed,strategy,won,outcome,seconds,days,gold_income,gold_sales,gold_pickups,barns_built,"
    "towers_built,animals_sold,wild_killed,damage_taken,frames,wall_seconds";

// The whole text must be one number: "12x", " 12", "+12" and "" are refused. A minus sign is
// accepted, so callers check the range themselves. On failure `value` may already hold the leading
// digits.
bool WholeNumber(const std::string& text, long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Workers send their figures as this text, so the parent's medians are taken from times already
// rounded to two decimals.
std::string Fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// Serves both as the message from a worker and as a row of results.csv. Cells are not quoted, so
// strategy names and outcomes must hold no comma or line break: a comma would raise the cell count
// and make ParseCsvLine reject the line.
std::string CsvLine(const RoundResult& r) {
    std::ostringstream line;
    line << r.round << ',' << r.seed << ',' << r.strategy << ',' << (r.won ? 1 : 0) << ',' << r.outcome << ','
         << Fixed(r.seconds, 2) << ',' << r.days << ',' << r.incomeGold << ',' << r.salesGold << ','
         << r.pickupGold << ',' << r.barnsBuilt << ',' << r.towersBuilt << ',' << r.animalsSold << ','
         << r.wildKilled << ',' << Fixed(r.damageTaken, 1) << ',' << r.frames << ','
         << Fixed(r.wallSeconds, 3);
    return line.str();
}

// The inverse of CsvLine. It gives nothing for a line with the wrong number of cells or a number
// that cannot be read, and the caller then counts that game as not played.
std::optional<RoundResult> ParseCsvLine(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream stream(line);
    for (std::string cell; std::getline(stream, cell, ',');) {
        cells.push_back(cell);
    }
    if (cells.size() != 17) {
        return std::nullopt;
    }
    RoundResult r;
    // The std::sto* functions throw on text that is no number or is out of range. Catching that
    // here makes a damaged line cost one game instead of ending the whole run.
    try {
        r.round = std::stoi(cells[0]);
        r.seed = static_cast<unsigned>(std::stoul(cells[1]));
        r.strategy = cells[2];
        r.won = cells[3] == "1";
        r.outcome = cells[4];
        r.seconds = std::stod(cells[5]);
        r.days = std::stoi(cells[6]);
        r.incomeGold = std::stoll(cells[7]);
        r.salesGold = std::stoll(cells[8]);
        r.pickupGold = std::stoll(cells[9]);
        r.barnsBuilt = std::stoi(cells[10]);
        r.towersBuilt = std::stoi(cells[11]);
        r.animalsSold = std::stoi(cells[12]);
        r.wildKilled = std::stoi(cells[13]);
        r.damageTaken = std::stod(cells[14]);
        r.frames = std::stoll(cells[15]);
        r.wallSeconds = std::stod(cells[16]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return r;
}

// The value below which `fraction` of the sorted values lie (nearest rank).
double Percentile(std::vector<double> values, double fraction) {
    // Without this the rank below would index an empty vector. SummaryJson writes null in place of
    // this 0 when a round was not won.
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // With 10 values and 0.9 the rank is 9, which is index 8 after sorting. With 4 values and 0.5
    // it is 2, the lower of the two middle values; nothing is averaged. The clamp keeps a fraction
    // of 0 on the first value.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// A write may take part of the text or be interrupted by a signal, so it goes on from where it
// stopped. False means the rest could not be written, for instance because the reading end is
// gone.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A worker process: takes game numbers from `jobs` until it runs dry, plays each and sends its
// line to `results`. Its own data folder keeps its profile apart from the other workers'.
[[noreturn]] void Work(int jobs, int results, const SimulateOptions& options, const fs::path& folder) {
    Storage::SetPersistentDataPath(folder.string());
    content::RegisterAll();
    const int seeds = options.seeds;
    const double maxSeconds = options.maxDays * DaySeconds;
    std::uint32_t game = 0;
    while (true) {
        // The workers share this pipe, and as it holds nothing but 4-byte entries, each read takes
        // one whole game number. A read of 0 bytes means the queue is empty and has no writer
        // left, which works because the parent closes its writing end before forking.
        const ssize_t got = ::read(jobs, &game, sizeof game);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != sizeof game) {
            break;
        }
        // Games are numbered round by round, with seeds counted from 1. With firstRound 5 and 3
        // seeds, game 7 is round 5 + 7 / 3 = 7 on seed 7 % 3 + 1 = 2.
        const int round = options.firstRound + static_cast<int>(game) / seeds;
        const auto seed = static_cast<unsigned>(static_cast<int>(game) % seeds + 1);
        const RoundResult result = PlayRound(round, seed, options.strategy, maxSeconds);
        // One short line is written whole: lines of the workers never interleave.
        if (!WriteAll(results, std::to_string(game) + " " + CsvLine(result) + "\n")) {
            break;
        }
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // _exit flushes no stdio buffers and runs no exit handlers or static destructors, which in a
    // forked child would act on copies of the parent's state. Buffered log output therefore has to
    // be flushed by hand.
    std::fflush(nullptr);
    ::_exit(0);
}

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and not "0:60". Negative
// times show as 0:00, and minutes run on past an hour: 3725 gives "62:05".
std::string Clock(double seconds) {
    const auto whole = static_cast<long long>(std::max(0.0, seconds) + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

// The bar redrawn in place on a terminal; elsewhere (a log, a pipe) a line at every tenth done.
void ShowProgress(std::ostream& err, bool terminal, int done, int total, int wins, double elapsed) {
    // A line is due when the count of whole tenths changes. Of 40 games the 4th prints (40 / 40 =
    // 1 against 30 / 40 = 0) and the 5th does not (50 / 40 = 1 again). The last game has its line
    // in any case.
    if (!terminal && (done == 0 || (done * 10 / total == (done - 1) * 10 / total && done != total))) {
        return;
    }
    constexpr int Width = 30;
    const int filled = total > 0 ? done * Width / total : Width;
    // Elapsed time per finished game already reflects the workers running side by side, so it is
    // not divided by their number. With 10 of 40 done after 20 s, 2 s * 30 leaves 60 s.
    const double left = done > 0 ? elapsed / done * (total - done) : 0.0;
    // The carriage return draws over the previous bar, and the trailing spaces wipe what is left
    // of it when the new text is a little shorter, as when 10:00 becomes 9:59.
    err << (terminal ? "\r" : "") << '[' << std::string(filled, '#') << std::string(Width - filled, '.')
        << "] " << done << '/' << total << " rounds, " << wins << " won, " << (done == total ? "took " : "")
        << Clock(done == total ? elapsed : left) << (done == total ? "" : " left") << "   "
        << (done == total || !terminal ? "\n" : "") << std::flush;
}

} // namespace

core::Result<SimulateOptions> ParseSimulateOptions(const std::vector<std::string>& arguments) {
    SimulateOptions options;
    // The lookup is dereferenced at once, so this name must stay among the known strategies.
    options.strategy = *StrategyNamed("greedy-barns");
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1. The
    // cap of 64 applies to this default; --jobs may ask for up to MostJobs.
    options.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
    bool haveRounds = false;
    bool haveSeeds = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Each option takes a value, so a last word with nothing after it is an error whatever it
        // is. The value is taken as it stands, even if it begins with dashes, and an option given
        // twice keeps its last value.
        if (i + 1 >= arguments.size()) {
            return core::Fail(option.rfind("--", 0) == 0 ? option + " needs a value"
                                                         : "unexpected \"" + option + "\"");
        }
        const std::string& value = arguments[++i];
        long long number = 0;
        if (option == "--rounds") {
            const std::size_t dash = value.find('-');
            long long first = 0;
            long long last = 0;
            // A lone number such as "7" means the range 7-7. Otherwise the text is split at its
            // first dash, so "-5" fails on the empty part before it and "3-9-1" fails on "9-1".
            const bool single = dash == std::string::npos && WholeNumber(value, first);
            if (single) {
                last = first;
            }
            if (!single && (dash == std::string::npos || !WholeNumber(value.substr(0, dash), first) ||
                            !WholeNumber(value.substr(dash + 1), last))) {
                return core::Fail("--rounds needs a range A-B of round numbers, such as 1-20, not \"" +
                                  value + "\"");
            }
            // The range is checked while the numbers are still long long, so narrowing them to int
            // below cannot change them.
            if (first < 1 || last < first || last > MostRounds) {
                return core::Fail("--rounds needs 1 <= A <= B <= " + std::to_string(MostRounds) + ", not \"" +
                                  value + "\"");
            }
            options.firstRound = static_cast<int>(first);
            options.lastRound = static_cast<int>(last);
            haveRounds = true;
        } else if (option == "--seeds") {
            if (!WholeNumber(value, number) || number < 1 || number > MostSeeds) {
                return core::Fail("--seeds needs a count of seeds from 1 to " + std::to_string(MostSeeds) +
                                  ", not \"" + value + "\"");
            }
            options.seeds = static_cast<int>(number);
            haveSeeds = true;
        } else if (option == "--jobs") {
            if (!WholeNumber(value, number) || number < 1 || number > MostJobs) {
                return core::Fail("--jobs needs a count of worker processes from 1 to " +
                                  std::to_string(MostJobs) + ", not \"" + value + "\"");
            }
            options.jobs = static_cast<int>(number);
        } else if (option == "--days") {
            if (!WholeNumber(value, number) || number < 1 || number > 100) {
                return core::Fail("--days needs a count of days from 1 to 100, not \"" + value + "\"");
            }
            options.maxDays = static_cast<double>(number);
        } else if (option == "--strategy") {
            const auto strategy = StrategyNamed(value);
            if (!strategy) {
                std::string known;
                for (const std::string& name : StrategyNames()) {
                    known += (known.empty() ? "" : ", ") + name;
                }
                return core::Fail("there is no strategy \"" + value + "\" (known: " + known + ")");
            }
            options.strategy = *strategy;
        } else if (option == "--report") {
            options.report = value;
        } else if (option == "--script-seed") {
            if (!WholeNumber(value, number) || number < 1 || number > 0xFFFFFFFFll) {
                return core::Fail("--script-seed needs a seed from 1 up, not \"" + value + "\"");
            }
            options.scriptSeed = static_cast<unsigned>(number);
        } else if (option == "--script-out") {
            options.scriptOut = value;
        } else {
            return core::Fail("unknown option \"" + option + "\"");
        }
    }
    if (!haveRounds || !haveSeeds || options.report.empty()) {
        return core::Fail("simulate needs --rounds A-B, --seeds N and --report DIR");
    }
    // The separate limits would still allow 1000 * 1000 games, so the product is checked too.
    // Passing this check also keeps the int product in RunSimulate from overflowing.
    const long long games =
        static_cast<long long>(options.lastRound - options.firstRound + 1) * options.seeds;
    if (games > MostGames) {
        return core::Fail("that is " + std::to_string(games) + " rounds to play; at most " +
                          std::to_string(MostGames) + " at a time");
    }
    return options;
}

std::vector<RoundSummary> Summarise(const std::vector<RoundResult>& results) {
    // The map puts the rounds in ascending order, and a round without a finished game gets no
    // entry, so the divisions by `played` never meet zero. The pointers lead into `results`, which
    // outlives them.
    std::map<int, std::vector<const RoundResult*>> byRound;
    for (const RoundResult& result : results) {
        byRound[result.round].push_back(&result);
    }
    std::vector<RoundSummary> rounds;
    for (const auto& [round, games] : byRound) {
        RoundSummary summary;
        summary.round = round;
        summary.played = static_cast<int>(games.size());
        std::vector<double> winTimes;
        for (const RoundResult* game : games) {
            if (game->won) {
                winTimes.push_back(game->seconds);
            }
            // Each game adds its share of the mean: incomes of 100 and 300 over two games add 50
            // and 150. Lost games count here, while the times to win come from won games alone.
            summary.meanIncomeGold += static_cast<double>(game->incomeGold) / summary.played;
            summary.meanSalesGold += static_cast<double>(game->salesGold) / summary.played;
            summary.meanPickupGold += static_cast<double>(game->pickupGold) / summary.played;
        }
        summary.wins = static_cast<int>(winTimes.size());
        summary.winRate = static_cast<double>(summary.wins) / summary.played;
        summary.medianSecondsToWin = Percentile(winTimes, 0.5);
        summary.p90SecondsToWin = Percentile(winTimes, 0.9);
        rounds.push_back(summary);
    }
    return rounds;
}

// Rows keep the order of `results`. RunSimulate passes them by game number, so they run by round
// and then by seed.
std::string ResultsCsv(const std::vector<RoundResult>& results) {
    std::string text = std::string(CsvHeader) + "\n";
    for (const RoundResult& result : results) {
        text += CsvLine(result) + "\n";
    }
    return text;
}

std::string SummaryJson(const std::vector<RoundSummary>& rounds, const SimulateOptions& options) {
    // An ordered_json keeps its keys in the order they are added, where the plain json type would
    // sort them by name.
    nlohmann::ordered_json summary = nlohmann::ordered_json::object();
    summary["strategy"] = options.strategy.name;
    summary["seeds"] = options.seeds;
    summary["maxDays"] = options.maxDays;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RoundSummary& round : rounds) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["round"] = round.round;
        entry["played"] = round.played;
        entry["wins"] = round.wins;
        entry["winRate"] = round.winRate;
        // No won game, no time to win.
        entry["medianSecondsToWin"] =
            round.wins > 0 ? nlohmann::ordered_json(round.medianSecondsToWin) : nullptr;
        entry["p90SecondsToWin"] = round.wins > 0 ? nlohmann::ordered_json(round.p90SecondsToWin) : nullptr;
        entry["meanGoldIncome"] = std::round(round.meanIncomeGold);
        entry["meanGoldSales"] = std::round(round.meanSalesGold);
        entry["meanGoldPickups"] = std::round(round.meanPickupGold);
        list.push_back(entry);
    }
    summary["rounds"] = list;
    return summary.dump(2) + "\n";
}

// Returns 2 for bad arguments, 1 when the report, script, pipes or plots fail or a game is
// missing, and 0 when all games were played and reported.
int RunSimulate(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    auto parsed = ParseSimulateOptions(arguments);
    if (!parsed) {
        err << "wildacre simulate: " << parsed.ErrorMessage() << "\n"
            << "usage: wildacre simulate --rounds A-B --seeds N [--strategy NAME] [--jobs J] [--days D]\n"
            << "                         [--script-out FILE [--script-seed S]] --report DIR\n";
        return 2;
    }
    const SimulateOptions& options = *parsed;
    std::error_code error;
    const fs::path report(options.report);
    if (fs::exists(report, error) && !fs::is_directory(report, error)) {
        err << "wildacre simulate: " << options.report << " is a file, not a folder for the report\n";
        return 1;
    }
    fs::create_directories(report, error);
    // Creating a folder that already exists succeeds even if it cannot be written to. Opening a
    // small file finds that out before the games are played rather than after.
    const fs::path probe = report / ".write-test";
    if (error || !std::ofstream(probe)) {
        err << "wildacre simulate: cannot write the report into " << options.report << "\n";
        return 1;
    }
    fs::remove(probe, error);

    const int games = (options.lastRound - options.firstRound + 1) * options.seeds;
    // The process id keeps runs going on at the same time out of each other's folders. It is taken
    // before the fork, so all workers share this one parent folder.
    const fs::path scratch = fs::temp_directory_path() / ("wildacre-simulate-" + std::to_string(::getpid()));
    if (options.scriptOut) {
        // The first game once more, in this process, with its commands written out.
        std::ofstream script(*options.scriptOut);
        if (!script) {
            err << "wildacre simulate: cannot write the script " << *options.scriptOut << "\n";
            return 1;
        }
        // This extra game is played on the script seed, with a profile folder of its own, and its
        // result is dropped: it does not count in the report.
        const fs::path folder = scratch / "script";
        fs::create_directories(folder, error);
        Storage::SetPersistentDataPath(folder.string());
        content::RegisterAll();
        script << "# Round " << options.firstRound << " played by the " << options.strategy.name
               << " bot on seed " << options.scriptSeed
               << ". To replay it, write its profile and play the script on that seed:\n"
               << "#   wildacre profile write DIR/UserData.game <<'EOF'\n#   "
               << ReplayProfileJson(options.firstRound) << "\n#   EOF\n"
               << "#   wildacre --headless --data-dir DIR --seed " << options.scriptSeed
               << " --script THIS_FILE\n";
        (void)PlayRound(options.firstRound, options.scriptSeed, options.strategy,
                        options.maxDays * DaySeconds, &script);
        // A replay thus ends by printing its final state as one JSON line.
        script << "dump\n";
        fs::remove_all(folder, error);
    }

    // Index 0 is the reading end and index 1 the writing end. Job numbers go from the parent to
    // the workers, results the other way.
    int jobPipe[2];
    int resultPipe[2];
    if (::pipe(jobPipe) != 0 || ::pipe(resultPipe) != 0) {
        err << "wildacre simulate: cannot make the pipes to the workers: " << std::strerror(errno) << "\n";
        return 1;
    }
    // Later rounds take longest: queued first, they leave no long game for the end.
    for (auto game = static_cast<std::uint32_t>(games); game-- > 0;) {
        (void)WriteAll(jobPipe[1], std::string(reinterpret_cast<const char*>(&game), sizeof game));
    }
    ::close(jobPipe[1]);
    // The workers' log lines go to a file, clear of the progress bar.
    const fs::path logPath = report / "simulate.log";
    // A fork copies unwritten stdio buffers. Without this flush each worker would write the
    // parent's pending output again when it flushes its own.
    std::fflush(nullptr);
    // Workers beyond the number of games would find the queue empty.
    const int workers = std::min(options.jobs, games);
    std::vector<pid_t> children;
    for (int k = 0; k < workers; ++k) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(resultPipe[0]);
            // Append mode lets the workers share the file without overwriting each other, and also
            // keeps the log of earlier runs into the same folder. If it cannot be opened, the
            // output stays where the parent's goes.
            const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0) {
                ::dup2(log, STDERR_FILENO);
                ::dup2(log, STDOUT_FILENO);
                ::close(log);
            }
            // Work does not return, so a child never goes on with this loop or forks workers
            // itself.
            Work(jobPipe[0], resultPipe[1], options, scratch / ("worker-" + std::to_string(k)));
        }
        // The workers already started share the whole queue between them. If there are none, the
        // reading loop below meets end of file at once and all games are reported as not played.
        if (child < 0) {
            err << "wildacre simulate: cannot start worker " << k + 1 << ": " << std::strerror(errno) << "\n";
            break;
        }
        children.push_back(child);
    }
    ::close(jobPipe[0]);
    ::close(resultPipe[1]);

    const auto start = std::chrono::steady_clock::now();
    // The bar is redrawn in place when `err` is the real standard error and that is a terminal.
    // Another stream passed by a caller gets plain lines.
    const bool terminal = ::isatty(STDERR_FILENO) != 0 && &err == &std::cerr;
    // One slot per game number. A slot left empty marks a game whose result did not arrive.
    std::vector<std::optional<RoundResult>> results(static_cast<std::size_t>(games));
    int done = 0;
    int wins = 0;
    ShowProgress(err, terminal, 0, games, 0, 0.0);
    std::string pending;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(resultPipe[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file comes when the last worker has gone, since the parent closed its own copy of
        // the writing end. The system closes the end of a crashed worker too, so a crash cannot
        // leave this loop waiting.
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        // A read may stop in the middle of a line or bring several. Whole lines are taken off the
        // front, and an unfinished one waits in `pending` for the next read.
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // The number before the space is the game, the rest its CSV line. A line that cannot
            // be parsed, or whose number lies outside the slots, is skipped, and its game then
            // counts as missing.
            const std::size_t space = line.find(' ');
            long long game = -1;
            const auto result =
                space == std::string::npos ? std::nullopt : ParseCsvLine(line.substr(space + 1));
            if (!result || !WholeNumber(line.substr(0, space), game) || game < 0 || game >= games) {
                continue;
            }
            results[static_cast<std::size_t>(game)] = result;
            ++done;
            wins += result->won ? 1 : 0;
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ShowProgress(err, terminal, done, games, wins, elapsed);
        }
    }
    ::close(resultPipe[0]);
    bool workersFailed = false;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // WIFEXITED is false for a worker killed by a signal, so that counts as a failure as well.
        // The flag chooses a word in the message below; the exit code depends on missing games.
        workersFailed = workersFailed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    // This waits until the workers have been reaped, so none is still using its folder, and it
    // clears what a crashed worker left behind.
    fs::remove_all(scratch, error);

    std::vector<RoundResult> played;
    for (const auto& result : results) {
        if (result) {
            played.push_back(*result);
        }
    }
    if (static_cast<int>(played.size()) < games) {
        err << "wildacre simulate: " << games - static_cast<int>(played.size()) << " of " << games
            << " rounds were not played to the end (a worker " << (workersFailed ? "failed" : "stopped")
            << "; see " << logPath.string() << "); the report has the rest\n";
    }
    const std::vector<RoundSummary> rounds = Summarise(played);
    std::ofstream(report / "results.csv") << ResultsCsv(played);
    std::ofstream(report / "summary.json") << SummaryJson(rounds, options);
    // With no game played there is nothing to plot, but the CSV still gets its header and the
    // summary an empty list. A failed plot returns 1 with both of those files already written.
    if (!rounds.empty()) {
        if (auto drawn = WriteBalancePlots(report.string(), rounds, options.strategy.name); !drawn) {
            err << "wildacre simulate: the plots: " << drawn.ErrorMessage() << "\n";
            return 1;
        }
    }
    out << "wildacre simulate: " << played.size() << " rounds, " << wins << " won; report in "
        << report.string() << "\n";
    return static_cast<int>(played.size()) == games ? 0 : 1;
}
