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
//   - runs from wild animals that would attack the farmer (those not weaker than him) when one chases
//     him or comes too near: it lets go of any work (a farmer at work cannot be steered), holds the
//     run button while energy lasts and takes the heading with the most room from every such animal,
//     over open ground, and where the towers shoot;
//   - lets the farmer work while he walks to a site or builds;
//   - mends a damaged construction that no wild animal is biting (auto-repair stays off: it would
//     send the farmer into the animals that do the damage);
//   - builds what its strategy wants next and can pay for: towers round the farm while dangerous wild
//     animals are about, a barn of the kind that pays off soonest (saving for a dearer one when that
//     is sooner; up to five, replacing lost ones), a line of walls with a gate between the farm and
//     the woods, a tower on the side the wild animals come from, a tower upgrade;
//   - walks to a pickup that lies near the farm;
//   - walks back to the farm.

// How a bot spends its gold. Whatever the strategy, it also puts up towers round the farm while wild
// animals strong enough to attack the farmer are about (one for every `threatWeightPerTower` of their
// wave weight, up to `maxThreatTowers`).
struct Strategy {
    std::string name;
    int towersBeforeBarns = 0; // towers built before the first barn
    int barnsPerTower = 0;     // after that, one more tower for this many barns (0: none)
    int maxTowers = 0;
    bool upgradesTowers = false;
    int towersAfterBarns = 0; // towers added once every barn stands
    int barnsBeforeWall = 5;  // the wall line (walls with a gate in the middle) comes after this many barns
    int wallPieces = 5;       // pieces of that line, the gate among them (0: no wall)
    int threatWeightPerTower = 8; // wave weight of dangerous wild animals that calls for one more tower
    int maxThreatTowers = 4;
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
