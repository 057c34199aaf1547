#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A bot that plays one round of the game headless, as a sensible player would, through the
// player's own inputs only: the stick's axes, taps on buttons and drags from the build menus, all
// given as scripted-session commands (so the commands it gave replay the round). It reads the game's
// state to decide, as a player reads the screen, but never calls a game operation.
//
// What it does, in order of urgency each tenth of a second:
//   - runs from a wild animal that chases him (a stronger one: weaker ones flee the farmer);
//   - lets the farmer work while he walks to a site or builds;
//   - builds what its strategy wants next and can pay for: a barn of the dearest kind it can afford
//     (up to five), a tower between the farm and where the wild animals are, a tower upgrade;
//   - walks to a pickup that lies near the farm;
//   - walks back to the farm.
// Auto-repair is switched on at the start, so damaged constructions call the farmer to mend them.

// How a bot spends its gold.
struct Strategy {
    std::string name;
    int towersBeforeBarns = 0; // towers built before the first barn
    int barnsPerTower = 0;     // after that, one more tower for this many barns (0: none)
    int maxTowers = 0;
    bool upgradesTowers = false;
    int towersAfterBarns = 0; // towers added once every barn stands
};

// The strategies by name: "greedy-barns", "defensive", "towers-first".
std::optional<Strategy> StrategyNamed(std::string_view name);
std::vector<std::string> StrategyNames();

// One round played, as the balance report counts it.
struct RoundResult {
    int round = 0;
    unsigned seed = 0;
    std::string strategy;
    bool won = false;
    std::string outcome;      // "won", "died", "timeout" (past the bot's time limit); "no profile" or
                              // "no game scene" when the round could not be set up
    double seconds = 0.0;     // round-clock seconds from the start to the win or the death
    int days = 0;             // days begun
    long long incomeGold = 0; // the once-a-second income
    long long salesGold = 0;  // animals sold at their barns
    long long pickupGold = 0; // gold pickups
    int barnsBuilt = 0;
    int towersBuilt = 0;
    int animalsSold = 0;
    int wildKilled = 0;
    double damageTaken = 0.0; // health the farmer lost
    long long frames = 0;
    double wallSeconds = 0.0;
};

// Plays round `round` on the random seed `seed` with a new profile in the data folder already set
// (the caller chooses it), until the round is won or lost or `maxSeconds` of round time pass.
// `script`, when given, receives the commands the bot gave, as a scripted session that replays the
// round on a profile at that round (see ReplayProfileJson).
RoundResult PlayRound(int round, unsigned seed, const Strategy& strategy, double maxSeconds,
                      std::ostream* script = nullptr);

// The profile a replay of round `round` starts from, as `wildacre profile write` takes it.
std::string ReplayProfileJson(int round);
