#include "app/AutoPlayer.h"

#include "animals/Animal.h"
#include "app/ScriptRunner.h"
#include "constructions/Barn.h"
#include "constructions/BarnMenu.h"
#include "constructions/Construction.h"
#include "constructions/Gate.h"
#include "constructions/Tower.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "player/GameReward.h"
#include "player/GoldEarn.h"
#include "player/GoldReward.h"
#include "player/Player.h"
#include "player/PlayerInterface.h"
#include "profile/ProfileJson.h"
#include "profile/SaveSystem.h"
#include "round/Gameplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

namespace {

constexpr int DecisionFrames = 6;    // the bot looks and decides every tenth of a second
constexpr float ThreatRadius = 5.0f; // a chasing wild animal nearer than this is run from
constexpr float NearRadius = 2.2f;   // any dangerous one this near is run from (it hears at 2)
constexpr float BitingRadius = 3.5f; // a construction with a dangerous animal this near is left alone
constexpr float TowerCover = 3.5f;   // a tower shoots at wild animals this near (it reaches 4)
constexpr float TowerRing = 2.5f;    // towers stand this far out from the farm's centre
constexpr float WallDistance = 4.0f; // the wall line runs this far out, beyond the barns and towers
// A barn earns for the rest of the round and keeps its place (five at most): the longer the round
// still has to go, the longer a wait for a dearer barn is worth, between these bounds.
constexpr double ShortestHorizon = 20.0;
constexpr double LongestHorizon = 120.0;
constexpr double RateWindow = 30.0;     // seconds of earnings the gold rate is measured over
constexpr float FarmRadius = 4.5f;      // barns stand within this of the farm's centre
constexpr float PickupReach = 6.0f;     // pickups this near the farmer are worth the walk
constexpr float HomeSlack = 1.5f;       // the farmer idles this near the farm's centre
constexpr float DropReach = 4.0f;       // drops aimed this near the farmer show on the screen
constexpr float FailedDropPause = 8.0f; // seconds a tile that refused a drop is left alone
constexpr const char* WorldMenus = "Player/CameraMovement/WorldInterface/";

float Ground(const Vec3& a, const Vec3& b) {
    return Maths::Magnitude(Vec3(a.x - b.x, 0.0f, a.z - b.z));
}

// Decimal text of a number for a command, short and exact enough to replay.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    std::string result = text;
    while (result.back() == '0') {
        result.pop_back();
    }
    if (result.back() == '.') {
        result.pop_back();
    }
    return result == "-0" ? "0" : result;
}

class Bot {
public:
    Bot(Engine& playEngine, HeadlessBackend& backend, const Strategy& strategy, std::ostream* commands)
        : engine(playEngine), runner(playEngine, backend, silent, errors), plan(strategy), script(commands) {}

    RoundResult Play(int round, double maxSeconds);

private:
    // --- giving commands ---------------------------------------------------------------------
    bool Do(const std::string& command) {
        before = Snapshot();
        const long long framesBefore = Time::FrameCount();
        const bool done = runner.Execute(command);
        Observe();
        if (script != nullptr) {
            if (done) {
                FlushFrames();
                *script << command << "\n";
            } else {
                // A session stops at a command it cannot carry out: the replay gets the frames the
                // refused one took, and the command only as a note.
                FlushFrames();
                *script << "# refused: " << command << "\n";
                pendingFrames += static_cast<int>(Time::FrameCount() - framesBefore);
            }
        }
        return done;
    }
    void Wait(int frames) {
        for (int i = 0; i < frames; ++i) {
            before = Snapshot();
            runner.Execute("frames 1");
            Observe();
        }
        pendingFrames += frames;
    }
    void FlushFrames() {
        if (script != nullptr && pendingFrames > 0) {
            *script << "frames " << pendingFrames << "\n";
        }
        pendingFrames = 0;
    }
    void Steer(Vec2 direction) {
        const float longest = std::max(std::abs(direction.x), std::abs(direction.y));
        if (longest > 1e-4f) {
            direction /= longest;
        } else {
            direction = Vec2(0.0f);
        }
        const std::string command = "axes " + Number(direction.x) + " " + Number(direction.y);
        if (command != lastAxes) {
            lastAxes = command;
            Do(command);
        }
    }

    // Steers towards a goal over the free ground tiles, round water, cliffs and constructions (gates
    // open for him): at the next tiles of the shortest way there. Should he still stand still for a
    // second, he walks square to the way for a moment, to one side and then the other.
    void Walk(const Vec3& at, const Vec3& goal) {
        const Vec3 next = NextStep(at, goal);
        Vec2 direction(next.x - at.x, next.z - at.z);
        if (clock - walkCheckAt >= 1.0) {
            if (Ground(at, walkedFrom) < 0.2f && clock - walkCheckAt < 1.5) {
                detourUntil = clock + 0.8;
                detourSide = -detourSide;
            }
            walkedFrom = at;
            walkCheckAt = clock;
        }
        if (clock < detourUntil) {
            direction = Vec2(-direction.y, direction.x) * detourSide;
        }
        Steer(direction);
    }
    Vec3 NextStep(const Vec3& at, const Vec3& goal);

    // --- reading the screen --------------------------------------------------------------------
    Gameplay* Round() const { return engine.GetScene().FindComponent<Gameplay>(); }
    Player* Farmer() const { return engine.GetScene().FindComponent<Player>(); }
    SceneObject* Body() const {
        const Player* farmer = Farmer();
        return farmer != nullptr ? farmer->playerCharacter.Get() : nullptr;
    }
    static Vec3 Where(const Animal& animal) {
        return animal.animalCharacter ? animal.animalCharacter->Position() : animal.Object()->Position();
    }
    std::vector<Construction*> Placed() const {
        std::vector<Construction*> all;
        const Gameplay* gameplay = Round();
        const SceneObject* container = gameplay != nullptr ? gameplay->constructions.Get() : nullptr;
        for (int i = 0; container != nullptr && i < container->ChildCount(); ++i) {
            if (auto* construction = container->Child(i)->GetComponent<Construction>()) {
                all.push_back(construction);
            }
        }
        return all;
    }
    template <class T> int Count() const {
        int count = 0;
        for (Construction* construction : Placed()) {
            count += dynamic_cast<T*>(construction) != nullptr && !construction->isDestroyed ? 1 : 0;
        }
        return count;
    }

    // --- bookkeeping ---------------------------------------------------------------------------
    struct State {
        int gold = 0;
        float health = 0.0f;
        float second = 0.0f;
    };
    State Snapshot() const;
    void Observe();

    // --- decisions -----------------------------------------------------------------------------
    // A wild animal that would attack the farmer (not weaker than him).
    struct Danger {
        Vec3 at;
        bool chasing = false; // after the farmer now
        int weight = 1;       // its wave weight
    };
    std::vector<Danger> Dangers(const Vec3& farmerAt) const;
    void Decide();
    bool Flee(const Vec3& at, const std::vector<Danger>& dangers);
    bool Mend(const Vec3& at, const std::vector<Danger>& dangers);
    bool StandAndBuild(const Vec3& at, const std::vector<Danger>& dangers);
    int ThreatTowers(const std::vector<Danger>& dangers) const;
    bool BuildWall(const Vec3& at);
    double EarningRate();
    void Run(bool run) {
        // The run button is held by a second finger while the stick steers.
        const Player* farmer = Farmer();
        if (run == isRunning || !farmer->runButton) {
            return;
        }
        isRunning = run && Do("hold " + farmer->runButton->Object()->Path());
        if (!run) {
            Do("release");
        }
    }
    bool Build(const Vec3& at, const std::vector<Danger>& dangers);
    bool BuildBarn(const Vec3& at);
    bool BuildTower(const Vec3& at, int index, bool besideFarmer = false);
    bool UpgradeTower();
    bool OpenMenu(bool barns);
    void CloseMenus();
    // Drags `item` onto the free tile nearest `aim` (within `miss` of it) that shows near the farmer.
    bool DropOn(const std::string& item, const Vec3& aim, const Vec3& at, float miss = 100.0f);
    bool Gather(const Vec3& at);
    Vec3 WildSide() const;

    Engine& engine;
    std::ostringstream silent;
    std::ostringstream errors;
    ScriptRunner runner;
    const Strategy& plan;
    std::ostream* script;
    int pendingFrames = 0;
    std::string lastAxes = "axes 0 0";
    State before;
    RoundResult result;
    std::vector<Ref<GoldEarn>> seenSales;     // gold icons already counted as a sale
    std::vector<Ref<GameReward>> seenPickups; // gold pickups already counted
    std::vector<Ref<Animal>> livingWilds;
    std::vector<std::pair<Vec3, double>> refusedTiles; // tiles that refused a drop, and when
    std::vector<Vec3> groundTiles; // the free ground tiles of the map, where the farmer can walk
    double upgradeRefusedAt = -100.0;
    double mendRefusedAt = -100.0;
    Vec3 mendingAt{1e9f}; // the construction he is on his way to mend, and since when
    double mendingSince = 0.0;
    std::vector<Vec3> wallLine; // where the pieces of the wall line go, the gate in the middle
    std::size_t wallNext = 0;   // the next piece to build
    bool hasGate = false;
    std::vector<std::pair<double, long long>> earnings; // (round second, gold earned so far)
    Vec3 movedFrom{0.0f}; // where the farmer stood at the last check while fleeing
    double movedCheckAt = 0.0;
    Vec3 lastHeading{0.0f}; // the heading he fled on
    Vec3 walkedFrom{0.0f};  // where he stood at the last check while walking to a goal
    double walkCheckAt = -10.0;
    double detourUntil = -1.0;
    float detourSide = 1.0f;
    Vec3 blockedHeading{0.0f};
    double blockedUntil = -1.0;
    bool isRunning = false;
    double clock = 0.0; // round seconds so far
};

Bot::State Bot::Snapshot() const {
    State state;
    const Player* farmer = Farmer();
    const Gameplay* gameplay = Round();
    if (farmer != nullptr) {
        state.gold = farmer->currentGold;
        state.health = farmer->currentHealth;
    }
    if (gameplay != nullptr) {
        state.second = gameplay->second;
    }
    return state;
}

void Bot::Observe() {
    const Gameplay* gameplay = Round();
    const Player* farmer = Farmer();
    if (gameplay == nullptr || farmer == nullptr) {
        return;
    }
    const State now = Snapshot();
    // Gold that went down was spent; gold that went up was earned (a drop and a sale in the same
    // command would hide part of the sale, a rare few coins).
    int delta = now.gold - before.gold;
    if (!gameplay->isStopped && now.second < before.second) {
        result.incomeGold += gameplay->round;
        delta -= gameplay->round;
    }
    // Objects are told apart by weak references, never by address: a new one may take a gone one's.
    auto isNew = [](auto& seen, auto* object) {
        std::erase_if(seen, [](const auto& ref) { return !ref; });
        if (std::any_of(seen.begin(), seen.end(),
                        [object](const auto& ref) { return ref.Get() == object; })) {
            return false;
        }
        seen.emplace_back(object);
        return true;
    };
    int sold = 0;
    for (GoldEarn* icon : engine.GetScene().FindComponents<GoldEarn>()) {
        sold += isNew(seenSales, icon) ? 1 : 0;
    }
    int picked = 0;
    for (GameReward* pickup : engine.GetScene().FindComponents<GameReward>()) {
        if (pickup->IsComplete() && dynamic_cast<const GoldReward*>(pickup) != nullptr) {
            picked += isNew(seenPickups, pickup) ? 1 : 0;
        }
    }
    result.animalsSold += sold;
    // Gold that comes with neither a sale nor a pickup is a refund (a site given up).
    if (delta > 0 && sold > 0) {
        result.salesGold += delta;
    } else if (delta > 0 && picked > 0) {
        result.pickupGold += delta;
    }
    if (now.health < before.health) {
        result.damageTaken += before.health - now.health;
    }
    // Wild animals: counted as killed when their health runs out; those that go home just vanish.
    const SceneObject* wilds = gameplay->wilds.Get();
    for (int i = 0; wilds != nullptr && i < wilds->ChildCount(); ++i) {
        if (Animal* animal = wilds->Child(i)->GetComponent<Animal>(); animal != nullptr) {
            const bool known = std::any_of(livingWilds.begin(), livingWilds.end(),
                                           [animal](const Ref<Animal>& a) { return a.Get() == animal; });
            if (!known && animal->currentHealth > 0.0f) {
                livingWilds.emplace_back(animal);
            }
        }
    }
    std::erase_if(livingWilds, [this](const Ref<Animal>& animal) {
        if (!animal) {
            return true;
        }
        if (animal->currentHealth <= 0.0f) {
            ++result.wildKilled;
            return true;
        }
        return false;
    });
    before = now;
}

Vec3 Bot::WildSide() const {
    // Where the wild animals are, seen from the farm: the live ones, or the woods they come from.
    Vec3 sum(0.0f);
    int count = 0;
    const Gameplay* gameplay = Round();
    for (const SceneObject* container : {gameplay->wilds.Get(), gameplay->trees.Get()}) {
        for (int i = 0; container != nullptr && i < container->ChildCount(); ++i) {
            const SceneObject* child = container->Child(i);
            const Animal* animal = child->GetComponent<Animal>();
            if (animal != nullptr && animal->currentHealth <= 0.0f) {
                continue;
            }
            sum += animal != nullptr ? Where(*animal) : child->Position();
            ++count;
        }
        if (count > 0) {
            break;
        }
    }
    const Vec3 side(sum.x, 0.0f, sum.z);
    const float length = Maths::Magnitude(side);
    return length > 1e-3f ? side / length : Vec3(0.0f, 0.0f, 1.0f);
}

Vec3 Bot::NextStep(const Vec3& at, const Vec3& goal) {
    // Tiles on the map's grid, which runs along the world's diagonals a unit apart.
    auto cell = [](const Vec3& p) {
        return std::pair<int, int>(static_cast<int>(std::lround((p.x + p.z) * 0.70710677f)),
                                   static_cast<int>(std::lround((p.z - p.x) * 0.70710677f)));
    };
    std::map<std::pair<int, int>, int> tiles; // cell -> index into groundTiles
    for (int i = 0; i < static_cast<int>(groundTiles.size()); ++i) {
        tiles.emplace(cell(groundTiles[static_cast<std::size_t>(i)]), i);
    }
    std::set<std::pair<int, int>> taken;
    for (const Construction* construction : Placed()) {
        if (dynamic_cast<const Gate*>(construction) == nullptr) {
            taken.insert(cell(construction->Object()->Position()));
        }
    }
    const auto start = tiles.find(cell(at));
    const auto end = tiles.find(cell(goal));
    if (start == tiles.end() || end == tiles.end() || start == end) {
        return goal;
    }
    // Breadth first from the goal, so the way is read off forwards from the farmer's tile.
    std::map<std::pair<int, int>, std::pair<int, int>> towardsGoal;
    std::vector<std::pair<int, int>> frontier = {end->first};
    towardsGoal[end->first] = end->first;
    for (std::size_t k = 0; k < frontier.size() && !towardsGoal.contains(start->first); ++k) {
        const auto [i, j] = frontier[k];
        const float height = groundTiles[static_cast<std::size_t>(tiles[frontier[k]])].y;
        for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const std::pair<int, int> next(i + di, j + dj);
            const auto tile = tiles.find(next);
            if (tile == tiles.end() || towardsGoal.contains(next) ||
                std::abs(groundTiles[static_cast<std::size_t>(tile->second)].y - height) > 0.3f ||
                (taken.contains(next) && next != start->first)) {
                continue;
            }
            towardsGoal[next] = frontier[k];
            frontier.push_back(next);
        }
    }
    if (!towardsGoal.contains(start->first)) {
        return goal; // no way over open ground: straight on, and round by the detour
    }
    const std::pair<int, int> step = towardsGoal[start->first];
    const std::pair<int, int> after = towardsGoal[step];
    return groundTiles[static_cast<std::size_t>(tiles[after == step ? step : after])];
}

std::vector<Bot::Danger> Bot::Dangers(const Vec3& farmerAt) const {
    std::vector<Danger> all;
    const Gameplay* gameplay = Round();
    const Player* farmer = Farmer();
    const SceneObject* wilds = gameplay->wilds.Get();
    for (int i = 0; wilds != nullptr && i < wilds->ChildCount(); ++i) {
        const Animal* animal = wilds->Child(i)->GetComponent<Animal>();
        if (animal == nullptr || animal->currentHealth <= 0.0f || animal->level < farmer->level) {
            continue;
        }
        Danger danger;
        danger.at = Where(*animal);
        danger.chasing =
            animal->IsSeek() && animal->target && Ground(animal->target->Position(), farmerAt) < 1.5f;
        danger.weight = 1 << std::clamp(animal->level - 1, 0, 8);
        all.push_back(danger);
    }
    return all;
}

bool Bot::Flee(const Vec3& at, const std::vector<Danger>& dangers) {
    const Player* farmer = Farmer();
    const bool threatened = std::any_of(dangers.begin(), dangers.end(), [&](const Danger& danger) {
        const float distance = Ground(danger.at, at);
        return (danger.chasing && distance < ThreatRadius) || distance < NearRadius;
    });
    if (!threatened) {
        lastHeading = Vec3(0.0f);
        Run(false);
        return false;
    }
    if (farmer->target) {
        // At work the stick does nothing: let go of the work (a site not yet built is refunded).
        Do("press-bound Player.CancelBuild");
    }
    Run(Farmer()->currentEnergy > 1.0f);
    // Standing still while steering means he is stuck against something: try another heading.
    if (clock - movedCheckAt >= 0.5) {
        if (Ground(at, movedFrom) < 0.2f && lastHeading != Vec3(0.0f)) {
            blockedHeading = lastHeading;
            blockedUntil = clock + 1.5;
        }
        movedFrom = at;
        movedCheckAt = clock;
    }
    // What stands in his way (gates open for him) and where the towers shoot.
    std::vector<Vec3> solid;
    std::vector<Vec3> towers;
    for (const Construction* construction : Placed()) {
        if (!construction->buildingStructure || construction->isDestroyed) {
            continue;
        }
        const Vec3 where = construction->Object()->Position();
        if (dynamic_cast<const Tower*>(construction) != nullptr) {
            towers.push_back(where);
        }
        if (dynamic_cast<const Gate*>(construction) == nullptr) {
            solid.push_back(where);
        }
    }
    auto open = [&](const Vec3& point) {
        const auto near = [&](const Vec3& p) { return Ground(p, point) < 0.6f; };
        return std::any_of(groundTiles.begin(), groundTiles.end(), near) &&
               std::none_of(solid.begin(), solid.end(), near);
    };
    // Of sixteen headings, the one whose next steps keep the most room from every dangerous animal
    // (so never into a group), over open ground, ending under a tower's fire or nearer the farm.
    const Vec3 home(-at.x, 0.0f, -at.z);
    const float homeDistance = Maths::Magnitude(home);
    Vec3 direction(0.0f);
    float bestScore = -1e9f;
    for (int heading = 0; heading < 16; ++heading) {
        const float angle = static_cast<float>(heading) * 3.14159265f / 8.0f;
        const Vec3 option(std::sin(angle), 0.0f, std::cos(angle));
        float score = 0.0f;
        Vec3 reached = at;
        constexpr float Steps[] = {0.8f, 1.6f, 2.6f};
        constexpr float Weights[] = {1.0f, 0.8f, 0.6f};
        for (int step = 0; step < 3; ++step) {
            const Vec3 point = at + option * Steps[step];
            if (!open(point)) {
                score -= step == 0 ? 8.0f : 2.0f;
                break;
            }
            float room = 6.0f;
            for (const Danger& danger : dangers) {
                room = std::min(room, Ground(danger.at, point));
            }
            score += room * Weights[step];
            reached = point;
        }
        // Chasers speed up through the day until running alone no longer shakes them off: the
        // towers' fire does, so he runs to it, and out in the woods heads back for it.
        float nearestTower = 1e9f;
        for (const Vec3& tower : towers) {
            nearestTower = std::min(nearestTower, Ground(tower, reached));
        }
        if (nearestTower < TowerCover) {
            score += 2.5f;
        } else if (!towers.empty()) {
            score -= 0.3f * std::min(nearestTower - TowerCover, 10.0f);
        }
        if (homeDistance > FarmRadius) {
            score += 1.0f * (option.x * home.x + option.z * home.z) / homeDistance;
        }
        if (clock < blockedUntil && option.x * blockedHeading.x + option.z * blockedHeading.z > 0.7f) {
            score -= 4.0f; // that way he stood still: something unseen is in the way
        }
        if (score > bestScore) {
            bestScore = score;
            direction = option;
        }
    }
    lastHeading = direction;
    Steer(Vec2(direction.x, direction.z));
    return true;
}

int Bot::ThreatTowers(const std::vector<Danger>& dangers) const {
    int weight = 0;
    for (const Danger& danger : dangers) {
        weight += danger.weight;
    }
    return std::min(plan.maxThreatTowers,
                    (weight + plan.threatWeightPerTower - 1) / plan.threatWeightPerTower);
}

bool Bot::StandAndBuild(const Vec3& at, const std::vector<Danger>& dangers) {
    // A strong wave on a farm without its towers: running only puts off the bites, while a tower
    // beside the farmer draws them and shoots back. He stands his ground for it while he is fit and
    // no more than two of them are at him.
    Player* farmer = Farmer();
    const int close = static_cast<int>(std::count_if(
        dangers.begin(), dangers.end(), [&](const Danger& danger) { return Ground(danger.at, at) < 1.5f; }));
    if (farmer->target) {
        const Construction* work = farmer->target->GetComponent<Construction>();
        const bool towerSite = dynamic_cast<const Tower*>(work) != nullptr && !work->buildingStructure;
        if (towerSite && close <= 2 && farmer->currentHealth > farmer->fullHealth * 0.35f) {
            Steer(Vec2(0.0f));
            return true;
        }
        return false;
    }
    const int towers = Count<Tower>();
    const bool chased = std::any_of(dangers.begin(), dangers.end(), [&](const Danger& danger) {
        return danger.chasing && Ground(danger.at, at) < 1.2f;
    });
    if (towers >= ThreatTowers(dangers) || chased || close > 1 ||
        farmer->currentHealth < farmer->fullHealth * 0.5f || Ground(at, Vec3(0.0f)) > FarmRadius + 2.0f) {
        return false;
    }
    Steer(Vec2(0.0f));
    return BuildTower(at, towers, true);
}

bool Bot::Mend(const Vec3& at, const std::vector<Danger>& dangers) {
    // The most damaged construction of the farm that no dangerous animal is near.
    if (clock - mendRefusedAt < 2.0) {
        return false;
    }
    const Construction* worst = nullptr;
    float worstShare = 1.0f;
    for (const Construction* construction : Placed()) {
        if (!construction->buildingStructure || construction->isDestroyed ||
            construction->currentHealth <= 0.0f || construction->currentHealth >= construction->fullHealth) {
            continue;
        }
        const Vec3 where = construction->Object()->Position();
        const bool bitten = std::any_of(dangers.begin(), dangers.end(), [&](const Danger& danger) {
            return Ground(danger.at, where) < BitingRadius;
        });
        const float share = construction->currentHealth / construction->fullHealth;
        if (!bitten && Ground(where, Vec3(0.0f)) < FarmRadius + 2.0f && share < worstShare) {
            worst = construction;
            worstShare = share;
        }
    }
    if (worst == nullptr) {
        return false;
    }
    const Vec3 where = worst->Object()->Position();
    if (Ground(where, mendingAt) > 0.1f) {
        mendingAt = where;
        mendingSince = clock;
    } else if (clock - mendingSince > 8.0) {
        mendRefusedAt = clock + 15.0; // it cannot be reached: leave it a while
        return false;
    }
    if (Ground(where, at) > 2.2f) {
        Walk(at, where); // near enough first that the tap lands on it
        return true;
    }
    Steer(Vec2(0.0f));
    CloseMenus();
    // A tap on a damaged construction sends the farmer to mend it.
    Do("tap-world " + Number(where.x) + " " + Number(where.z));
    if (!Farmer()->target) {
        mendRefusedAt = clock;
        return false;
    }
    return true;
}

double Bot::EarningRate() {
    const long long earned = result.incomeGold + result.salesGold + result.pickupGold;
    earnings.emplace_back(clock, earned);
    while (earnings.size() > 2 && clock - earnings[1].first > RateWindow) {
        earnings.erase(earnings.begin());
    }
    const double span = std::max(1.0, clock - earnings.front().first);
    const double rate = static_cast<double>(earned - earnings.front().second) / span;
    return std::max(rate, static_cast<double>(Round()->round));
}

bool Bot::OpenMenu(bool barns) {
    const Player* farmer = Farmer();
    SceneObject* wanted = (barns ? farmer->worldBarnBackground : farmer->worldDefenseBackground).Get();
    SceneObject* other = (barns ? farmer->worldDefenseBackground : farmer->worldBarnBackground).Get();
    if (wanted == nullptr) {
        return false;
    }
    if (other != nullptr && PlayerInterface::IsShown(other)) {
        Do(barns ? "press-bound Player.DefenseButton" : "press-bound Player.BarnButton");
    }
    if (!PlayerInterface::IsShown(wanted)) {
        Do(barns ? "press-bound Player.BarnButton" : "press-bound Player.DefenseButton");
    }
    return PlayerInterface::IsShown(wanted);
}

void Bot::CloseMenus() {
    const Player* farmer = Farmer();
    if (farmer->worldBarnBackground && PlayerInterface::IsShown(farmer->worldBarnBackground.Get())) {
        Do("press-bound Player.BarnButton");
    }
    if (farmer->worldDefenseBackground && PlayerInterface::IsShown(farmer->worldDefenseBackground.Get())) {
        Do("press-bound Player.DefenseButton");
    }
}

bool Bot::DropOn(const std::string& item, const Vec3& aim, const Vec3& at, float miss) {
    // The free ground tile nearest `aim` that shows near the farmer and has nothing on it.
    const Gameplay* gameplay = Round();
    const std::vector<Construction*> placed = Placed();
    const Vec3* best = nullptr;
    float bestScore = 0.0f;
    std::vector<Vec3> tiles;
    tiles.reserve(gameplay->lands.size());
    for (const Ref<SceneObject>& land : gameplay->lands) {
        if (land) {
            tiles.push_back(land->Position());
        }
    }
    for (const Vec3& tile : tiles) {
        const float reach = Ground(tile, at);
        if (reach > DropReach || reach < 0.9f) {
            continue;
        }
        const bool taken = std::any_of(placed.begin(), placed.end(), [&](const Construction* c) {
            return Ground(c->Object()->Position(), tile) < 0.9f;
        });
        const bool refused = std::any_of(refusedTiles.begin(), refusedTiles.end(), [&](const auto& r) {
            return Ground(r.first, tile) < 0.3f && clock - r.second < FailedDropPause;
        });
        if (taken || refused) {
            continue;
        }
        const float score = Ground(tile, aim);
        if (best == nullptr || score < bestScore) {
            best = &tile;
            bestScore = score;
        }
    }
    if (best == nullptr || bestScore > miss) {
        return false;
    }
    const Vec3 tile = *best;
    const int placedBefore = static_cast<int>(placed.size());
    Do("drag-world " + std::string(WorldMenus) + item + " " + Number(tile.x) + " " + Number(tile.z));
    const bool dropped = static_cast<int>(Placed().size()) > placedBefore;
    if (!dropped) {
        refusedTiles.emplace_back(tile, clock);
    }
    return dropped;
}

bool Bot::BuildBarn(const Vec3& at) {
    Player* farmer = Farmer();
    if (static_cast<int>(farmer->barns.size()) + (farmer->target ? 1 : 0) >= Player::MaximumBarns ||
        Count<Barn>() >= Player::MaximumBarns) {
        return false;
    }
    SceneObject* menu = farmer->worldBarnBackground.Get();
    const BarnMenu* pages = menu != nullptr ? menu->GetComponent<BarnMenu>() : nullptr;
    if (pages == nullptr) {
        return false;
    }
    // The kind that pays off soonest: a barn earns in proportion to its cost, so a dearer one is worth
    // the wait for the gold as long as that wait is short beside the time it then earns in (half the
    // time the round still needs at today's rate). Once three stand, the last places are kept for
    // kinds no cheaper than the dearest already built.
    int dearestBuilt = 0;
    int built = 0;
    for (const Construction* construction : Placed()) {
        if (dynamic_cast<const Barn*>(construction) != nullptr && !construction->isDestroyed) {
            dearestBuilt = std::max(dearestBuilt, construction->cost);
            ++built;
        }
    }
    const double rate = EarningRate();
    const double horizon =
        std::clamp(0.5 * static_cast<double>(Round()->fullGold - farmer->currentGold) / rate, ShortestHorizon,
                   LongestHorizon);
    int slot = -1;
    int index = 0;
    std::string kind;
    int cost = 0;
    double bestWorth = 0.0;
    for (int i = 0; i < menu->ChildCount(); ++i) {
        const SceneObject* child = menu->Child(i);
        const SceneObject* item = child->Find("Item");
        const Barn* barn = item != nullptr ? item->GetComponent<Barn>() : nullptr;
        if (barn == nullptr) {
            continue;
        }
        const double wait = std::max(0.0, static_cast<double>(barn->cost - farmer->currentGold) / rate);
        const double worth = static_cast<double>(barn->cost) * (1.0 - wait / horizon);
        if (worth > bestWorth && (built < 3 || barn->cost >= dearestBuilt)) {
            slot = index;
            kind = barn->type;
            cost = barn->cost;
            bestWorth = worth;
        }
        ++index;
    }
    if (slot < 0 || cost > farmer->currentGold || !OpenMenu(true)) {
        return false; // nothing worth it, or saving for it
    }
    // Page the menu until the slot shows.
    for (int presses = 0; presses < BarnMenu::VisibleSlots * 4; ++presses) {
        const int first = pages->FirstSlot();
        if (slot >= first && slot < first + BarnMenu::VisibleSlots) {
            break;
        }
        Do(std::string("press ") + WorldMenus + "BarnBackground/" +
           (slot < first ? "PreviousButton" : "NextButton"));
    }
    const Vec3 aim = Vec3(0.0f);
    return DropOn("BarnBackground/" + kind + "Slot/Item", aim, at);
}

bool Bot::BuildTower(const Vec3& at, int index, bool besideFarmer) {
    const Player* farmer = Farmer();
    const SceneObject* item =
        farmer->worldDefenseBackground ? farmer->worldDefenseBackground->Find("TowerSlot/Item") : nullptr;
    const Construction* tower = item != nullptr ? item->GetComponent<Construction>() : nullptr;
    if (tower == nullptr || farmer->currentGold < tower->cost || !OpenMenu(false)) {
        return false;
    }
    // Round the farm, the first between it and the wild animals, the next ones to either side of
    // that and then behind, so that together they cover every barn.
    constexpr float Turns[] = {0.0f, 72.0f, -72.0f, 144.0f, -144.0f, 36.0f, -36.0f, 108.0f};
    const float turn = Turns[index % 8] * 3.14159265f / 180.0f;
    const Vec3 side = WildSide();
    const Vec3 aim(side.x * std::cos(turn) + side.z * std::sin(turn), 0.0f,
                   -side.x * std::sin(turn) + side.z * std::cos(turn));
    return DropOn("DefenseBackground/TowerSlot/Item", besideFarmer ? at : aim * TowerRing, at);
}

bool Bot::BuildWall(const Vec3& at) {
    const Player* farmer = Farmer();
    if (wallLine.empty()) {
        // Across the side the wild animals come from, along the grid line most square to it: walls
        // join with their grid neighbours, a unit apart on the map's diagonals.
        const Vec3 side = WildSide();
        const Vec3 across[] = {Vec3(0.70710677f, 0.0f, 0.70710677f), Vec3(-0.70710677f, 0.0f, 0.70710677f)};
        const Vec3 along =
            std::abs(glm::dot(across[0], side)) < std::abs(glm::dot(across[1], side)) ? across[0] : across[1];
        Vec3 centre = side * WallDistance;
        float nearest = 1e9f;
        for (const Vec3& tile : groundTiles) {
            if (Ground(tile, side * WallDistance) < nearest) {
                nearest = Ground(tile, side * WallDistance);
                centre = tile;
            }
        }
        for (int piece = 0; piece < plan.wallPieces; ++piece) {
            wallLine.push_back(centre + along * static_cast<float>(piece - plan.wallPieces / 2));
        }
    }
    if (wallNext >= wallLine.size()) {
        return false;
    }
    const bool gate = !hasGate && wallNext >= wallLine.size() / 2; // the middle, or the next piece after it
    const char* item = gate ? "GateSlot/Item" : "WallSlot/Item";
    const SceneObject* slot =
        farmer->worldDefenseBackground ? farmer->worldDefenseBackground->Find(item) : nullptr;
    const Construction* piece = slot != nullptr ? slot->GetComponent<Construction>() : nullptr;
    if (piece == nullptr || farmer->currentGold < piece->cost || !OpenMenu(false)) {
        return false;
    }
    const Vec3 aim = wallLine[wallNext];
    const std::vector<Construction*> placed = Placed();
    const bool free =
        std::none_of(placed.begin(), placed.end(),
                     [&](const Construction* c) { return Ground(c->Object()->Position(), aim) < 0.5f; }) &&
        std::any_of(groundTiles.begin(), groundTiles.end(),
                    [&](const Vec3& tile) { return Ground(tile, aim) < 0.3f; });
    if (!free) {
        ++wallNext; // water, a tree or a barn there: the line has a gap
        return false;
    }
    if (Ground(aim, at) > 3.0f) {
        CloseMenus();
        Walk(at, aim); // near enough that the tile shows beside him
        return true;
    }
    Steer(Vec2(0.0f));
    ++wallNext;
    const bool dropped = DropOn(std::string("DefenseBackground/") + item, aim, at, 0.3f);
    hasGate = hasGate || (gate && dropped);
    return dropped;
}

bool Bot::UpgradeTower() {
    const Player* farmer = Farmer();
    if (clock - upgradeRefusedAt < FailedDropPause) {
        return false;
    }
    for (Construction* construction : Placed()) {
        auto* tower = dynamic_cast<Tower*>(construction);
        if (tower == nullptr || !tower->buildingStructure || tower->level >= 3 ||
            tower->upgradeCost > farmer->currentGold || tower->isDestroyed ||
            tower->DumpState().value("isUpgrading", false)) {
            continue;
        }
        const Vec3 where = tower->Object()->Position();
        if (!Body() || Ground(where, Body()->Position()) > 2.5f) {
            continue; // a tap far off the farmer could land on a button at the screen's edge
        }
        CloseMenus();
        const int goldBefore = farmer->currentGold;
        Do("tap-world " + Number(where.x) + " " + Number(where.z));
        if (Do("press-bound Defense.UpgradeButton") && Farmer()->currentGold < goldBefore) {
            return true;
        }
        upgradeRefusedAt = clock;
        return false;
    }
    return false;
}

bool Bot::Build(const Vec3& at, const std::vector<Danger>& dangers) {
    const int barns = Count<Barn>();
    const int towers = Count<Tower>();
    const int threatTowers = ThreatTowers(dangers);
    const bool wantTower =
        towers < threatTowers ||
        (towers < plan.maxTowers &&
         (towers < plan.towersBeforeBarns ||
          (plan.barnsPerTower > 0 && towers < plan.towersBeforeBarns + barns / plan.barnsPerTower) ||
          (barns >= Player::MaximumBarns &&
           towers < plan.towersBeforeBarns + plan.towersAfterBarns +
                        (plan.barnsPerTower > 0 ? barns / plan.barnsPerTower : 0))));
    if (wantTower) {
        return BuildTower(at, towers);
    }
    if (BuildBarn(at)) {
        return true;
    }
    if (barns >= std::min(plan.barnsBeforeWall, Player::MaximumBarns) && BuildWall(at)) {
        return true;
    }
    return plan.upgradesTowers && barns >= Player::MaximumBarns && UpgradeTower();
}

bool Bot::Gather(const Vec3& at) {
    const GameReward* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const GameReward* pickup : engine.GetScene().FindComponents<GameReward>()) {
        if (pickup->IsComplete()) {
            continue;
        }
        const float distance = Ground(pickup->Object()->Position(), at);
        if (distance < PickupReach &&
            Maths::Magnitude(pickup->Object()->Position() * Vec3(1, 0, 1)) < FarmRadius + PickupReach &&
            (nearest == nullptr || distance < nearestDistance)) {
            nearest = pickup;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr) {
        return false;
    }
    Walk(at, nearest->Object()->Position());
    return true;
}

void Bot::Decide() {
    Player* farmer = Farmer();
    const SceneObject* body = Body();
    if (farmer == nullptr || body == nullptr) {
        return;
    }
    const Vec3 at = body->Position();
    const std::vector<Danger> dangers = Dangers(at);
    if (StandAndBuild(at, dangers) || Flee(at, dangers)) {
        return;
    }
    if (farmer->target) {
        Steer(Vec2(0.0f)); // he walks to his work and builds by himself
        return;
    }
    if (Mend(at, dangers)) {
        return;
    }
    if (Ground(at, Vec3(0.0f)) < FarmRadius) {
        Steer(Vec2(0.0f));
        if (Build(at, dangers)) {
            return;
        }
    }
    CloseMenus();
    if (Gather(at)) {
        return;
    }
    if (Ground(at, Vec3(0.0f)) > HomeSlack) {
        Walk(at, Vec3(0.0f));
    } else {
        Steer(Vec2(0.0f));
    }
}

RoundResult Bot::Play(int round, double maxSeconds) {
    const auto wallStart = std::chrono::steady_clock::now();
    result.round = round;
    result.strategy = plan.name;
    Wait(3);
    Do("press-bound Gameplay.StartRound");
    bool running = false;
    while (true) {
        Gameplay* gameplay = Round();
        Player* farmer = Farmer();
        if (gameplay == nullptr || farmer == nullptr) {
            result.outcome = "lost the scene";
            break;
        }
        if (!gameplay->isStopped) {
            if (!running) {
                for (const Ref<SceneObject>& land : gameplay->lands) {
                    if (land) {
                        groundTiles.push_back(land->Position());
                    }
                }
            }
            running = true;
            clock = gameplay->updateDifficultLevelTime * 144.0 + gameplay->time;
        } else if (running) {
            result.won = farmer->currentGold >= gameplay->fullGold && farmer->currentHealth > 0.0f;
            result.outcome = result.won ? "won" : "died";
            break;
        }
        // A round that never runs or stands paused ends too: frames are counted as well as the clock.
        if ((running && clock >= maxSeconds) || Time::FrameCount() > (maxSeconds + 60.0) * 90.0) {
            result.outcome = "timeout";
            break;
        }
        if (running && Time::TimeScale() == 0.0f && farmer->pauseBackground &&
            PlayerInterface::IsShown(farmer->pauseBackground.Get())) {
            // A stray tap paused the game: play on.
            Do("press " + farmer->pauseBackground->Path() + "/MenuBackground/ResumeButton");
        } else if (running) {
            Decide();
        }
        Wait(DecisionFrames);
    }
    FlushFrames();
    const Gameplay* gameplay = Round();
    result.seconds = clock;
    result.days = gameplay != nullptr ? gameplay->updateDifficultLevelTime + 1 : 0;
    result.barnsBuilt = Count<Barn>();
    result.towersBuilt = Count<Tower>();
    result.frames = Time::FrameCount();
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return result;
}

} // namespace

std::vector<std::string> StrategyNames() {
    return {"greedy-barns", "defensive", "towers-first"};
}

std::optional<Strategy> StrategyNamed(std::string_view name) {
    if (name == "greedy-barns") {
        // Barns first; one tower and the wall line once all five stand.
        return Strategy{.name = "greedy-barns", .maxTowers = 1, .towersAfterBarns = 1};
    }
    if (name == "defensive") {
        // A tower for every two barns, the wall line after the first two, upgrades once the barns are
        // all up, and more towers against dangerous animals.
        return Strategy{.name = "defensive",
                        .barnsPerTower = 2,
                        .maxTowers = 4,
                        .upgradesTowers = true,
                        .towersAfterBarns = 2,
                        .barnsBeforeWall = 2,
                        .threatWeightPerTower = 6,
                        .maxThreatTowers = 5};
    }
    if (name == "towers-first") {
        // Two towers before any barn, the wall line after the first barn, a third tower with the barns,
        // then upgrades.
        return Strategy{.name = "towers-first",
                        .towersBeforeBarns = 2,
                        .barnsPerTower = 5,
                        .maxTowers = 3,
                        .upgradesTowers = true,
                        .barnsBeforeWall = 1};
    }
    return std::nullopt;
}

std::string ReplayProfileJson(int round) {
    UserData profile;
    profile.isFirstTime = false; // the bot plays without the tutorial
    profile.currentRound = round;
    profile.highestRound = round - 1;
    return nlohmann::ordered_json::parse(ProfileJson::ToJson(profile)).dump();
}

RoundResult PlayRound(int round, unsigned seed, const Strategy& strategy, double maxSeconds,
                      std::ostream* script) {
    UserData profile;
    profile.isFirstTime = false;
    profile.currentRound = round;
    profile.highestRound = round - 1;
    RoundResult result;
    result.round = round;
    result.seed = seed;
    result.strategy = strategy.name;
    if (const core::Status saved = SaveSystem::Save(profile); !saved) {
        result.outcome = "no profile"; // the round would start from another round's profile
        return result;
    }
    // Every round starts as a fresh process would: content built anew, the random engine seeded.
    Resources::ReleaseAll();
    Random::Seed(seed);
    auto headless = std::make_unique<HeadlessBackend>(ScriptRunner::FrameSeconds);
    HeadlessBackend& backend = *headless;
    Engine engine(std::move(headless));
    if (!engine.LoadSceneNow("Game")) {
        result.outcome = "no game scene";
        return result;
    }
    Bot bot(engine, backend, strategy, script);
    result = bot.Play(round, maxSeconds);
    result.seed = seed;
    return result;
}
