#pragma once

#include "app/AutoPlayer.h"
#include "core/Result.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// `wildacre simulate --rounds A-B --seeds N [--strategy NAME] [--jobs J] [--days D]
//                    [--script-out FILE [--script-seed S]] --report DIR`
// plays every round from A to B on the seeds 1 to N with the bot, on J worker processes, headless at
// full speed, with a progress bar on the terminal, and writes to DIR: results.csv (a line per round
// played), summary.json (per round the win rate and the median and 90th percentile time to win) and
// the plots win-rate.png, time-to-win.png and gold-sources.png. --script-out writes the first round
// played (round A, seed 1 or S) as a scripted session that replays it.
struct SimulateOptions {
    int firstRound = 1;
    int lastRound = 1;
    int seeds = 1;
    Strategy strategy;
    int jobs = 1;
    double maxDays = 8.0; // a round still running after this many days counts as lost ("timeout")
    std::string report;
    std::optional<std::string> scriptOut;
    unsigned scriptSeed = 1; // the seed of the round --script-out writes
};

core::Result<SimulateOptions> ParseSimulateOptions(const std::vector<std::string>& arguments);

// Per round of the range, over its seeds.
struct RoundSummary {
    int round = 0;
    int played = 0;
    int wins = 0;
    double winRate = 0.0;
    double medianSecondsToWin = 0.0; // over the won games; 0 when none was won
    double p90SecondsToWin = 0.0;
    double meanIncomeGold = 0.0; // over every game of the round
    double meanSalesGold = 0.0;
    double meanPickupGold = 0.0;
};

std::vector<RoundSummary> Summarise(const std::vector<RoundResult>& results);

// results.csv: the header line, then a line per result.
std::string ResultsCsv(const std::vector<RoundResult>& results);
std::string SummaryJson(const std::vector<RoundSummary>& rounds, const SimulateOptions& options);
core::Status WriteBalancePlots(const std::string& folder, const std::vector<RoundSummary>& rounds,
                               const std::string& strategy);

// The whole command; `arguments` follow the word "simulate". Returns the exit code.
int RunSimulate(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
