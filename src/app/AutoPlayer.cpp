#include "app/AutoPlayer.h"

#include "animals/Animal.h"
#include "app/ScriptRunner.h"
#include "constructions/Barn.h"
#include "constructions/BarnMenu.h"
#include "constructions/Construction.h"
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
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

namespace {

constexpr int DecisionFrames = 6;       // the bot looks and decides every tenth of a second
constexpr float ThreatRadius = 5.0f;    // a chasing wild animal nearer than this is run from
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
    void Decide();
    bool Flee(const Vec3& at);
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
    bool Build(const Vec3& at);
    bool BuildBarn(const Vec3& at);
    bool BuildTower(const Vec3& at);
    bool UpgradeTower();
    bool OpenMenu(bool barns);
    void CloseMenus();
    bool DropOn(const std::string& item, const Vec3& aim, const Vec3& at);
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
    Vec3 movedFrom{0.0f}; // where the farmer stood at the last check while fleeing
    double movedCheckAt = 0.0;
    Vec3 lastHeading{0.0f}; // the heading he fled on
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

bool Bot::Flee(const Vec3& at) {
    const Gameplay* gameplay = Round();
    const Player* farmer = Farmer();
    Vec3 away(0.0f);
    const SceneObject* wilds = gameplay->wilds.Get();
    for (int i = 0; wilds != nullptr && i < wilds->ChildCount(); ++i) {
        const Animal* animal = wilds->Child(i)->GetComponent<Animal>();
        if (animal == nullptr || animal->currentHealth <= 0.0f || animal->level < farmer->level) {
            continue;
        }
        const Vec3 from = Where(*animal);
        const float distance = Ground(from, at);
        const bool chasing =
            animal->IsSeek() && animal->target && Ground(animal->target->Position(), at) < 1.5f;
        if (distance < ThreatRadius && (chasing || distance < 2.0f)) {
            away += (at - from) / std::max(distance * distance, 0.25f);
        }
    }
    if (Maths::Magnitude(Vec3(away.x, 0.0f, away.z)) < 1e-4f) {
        lastHeading = Vec3(0.0f);
        Run(false);
        return false;
    }
    Run(farmer->currentEnergy > 1.0f);
    // Run away, but towards the farm (its towers) rather than off into the woods, and only where
    // open ground goes on: of sixteen headings, the one that leads most away over free tiles.
    Vec3 home = -at;
    home.y = 0.0f;
    const float homeDistance = Maths::Magnitude(home);
    Vec3 wanted = Maths::Normalize(Vec3(away.x, 0.0f, away.z));
    if (homeDistance > 3.0f) {
        wanted = Maths::Normalize(wanted + home / homeDistance * 0.6f);
    }
    // Standing still while steering means he is stuck against something: try another heading.
    if (clock - movedCheckAt >= 0.5) {
        if (Ground(at, movedFrom) < 0.2f && lastHeading != Vec3(0.0f)) {
            blockedHeading = lastHeading;
            blockedUntil = clock + 1.5;
        }
        movedFrom = at;
        movedCheckAt = clock;
    }
    Vec3 direction = wanted;
    float bestScore = -10.0f;
    for (int heading = 0; heading < 16; ++heading) {
        const float angle = static_cast<float>(heading) * 3.14159265f / 8.0f;
        const Vec3 option(std::sin(angle), 0.0f, std::cos(angle));
        int open = 0;
        for (const float step : {0.7f, 1.4f}) {
            const Vec3 ahead = at + option * step;
            open += std::any_of(groundTiles.begin(), groundTiles.end(),
                                [&](const Vec3& tile) { return Ground(tile, ahead) < 0.6f; })
                        ? 1
                        : 0;
        }
        float score = (option.x * wanted.x + option.z * wanted.z) + static_cast<float>(open) * 0.8f;
        if (clock < blockedUntil && option.x * blockedHeading.x + option.z * blockedHeading.z > 0.7f) {
            score -= 3.0f; // that way he stood still: something unseen is in the way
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

bool Bot::DropOn(const std::string& item, const Vec3& aim, const Vec3& at) {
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
    if (best == nullptr) {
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
    // The dearest kind the gold pays for.
    SceneObject* menu = farmer->worldBarnBackground.Get();
    const BarnMenu* pages = menu != nullptr ? menu->GetComponent<BarnMenu>() : nullptr;
    if (pages == nullptr) {
        return false;
    }
    int slot = -1;
    int index = 0;
    std::string kind;
    int cost = 0;
    for (int i = 0; i < menu->ChildCount(); ++i) {
        const SceneObject* child = menu->Child(i);
        const SceneObject* item = child->Find("Item");
        const Barn* barn = item != nullptr ? item->GetComponent<Barn>() : nullptr;
        if (barn == nullptr) {
            continue;
        }
        if (barn->cost <= farmer->currentGold && barn->cost >= cost) {
            slot = index;
            kind = barn->type;
            cost = barn->cost;
        }
        ++index;
    }
    if (slot < 0 || !OpenMenu(true)) {
        return false;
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

bool Bot::BuildTower(const Vec3& at) {
    const Player* farmer = Farmer();
    const SceneObject* item =
        farmer->worldDefenseBackground ? farmer->worldDefenseBackground->Find("TowerSlot/Item") : nullptr;
    const Construction* tower = item != nullptr ? item->GetComponent<Construction>() : nullptr;
    if (tower == nullptr || farmer->currentGold < tower->cost || !OpenMenu(false)) {
        return false;
    }
    // Between the farm and the wild animals, a little out from the barns.
    const Vec3 aim = WildSide() * 2.5f;
    return DropOn("DefenseBackground/TowerSlot/Item", aim, at);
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

bool Bot::Build(const Vec3& at) {
    const int barns = Count<Barn>();
    const int towers = Count<Tower>();
    const bool wantTower =
        towers < plan.maxTowers &&
        (towers < plan.towersBeforeBarns ||
         (plan.barnsPerTower > 0 && towers < plan.towersBeforeBarns + barns / plan.barnsPerTower) ||
         (barns >= Player::MaximumBarns &&
          towers < plan.towersBeforeBarns + plan.towersAfterBarns +
                       (plan.barnsPerTower > 0 ? barns / plan.barnsPerTower : 0)));
    if (wantTower) {
        return BuildTower(at);
    }
    if (BuildBarn(at)) {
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
    const Vec3 to = nearest->Object()->Position() - at;
    Steer(Vec2(to.x, to.z));
    return true;
}

void Bot::Decide() {
    Player* farmer = Farmer();
    const SceneObject* body = Body();
    if (farmer == nullptr || body == nullptr) {
        return;
    }
    const Vec3 at = body->Position();
    if (Flee(at)) {
        return;
    }
    if (farmer->target) {
        Steer(Vec2(0.0f)); // he walks to his work and builds by himself
        return;
    }
    if (Ground(at, Vec3(0.0f)) < FarmRadius) {
        Steer(Vec2(0.0f));
        if (Build(at)) {
            return;
        }
    }
    CloseMenus();
    if (Gather(at)) {
        return;
    }
    if (Ground(at, Vec3(0.0f)) > HomeSlack) {
        Steer(Vec2(-at.x, -at.z));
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
    bool repairOn = false;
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
        if (running && !repairOn) {
            repairOn = Do("press-bound Player.RepairButton") || true;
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
        // Barns first and only; one tower once all five stand.
        return Strategy{"greedy-barns", 0, 0, 1, false, 1};
    }
    if (name == "defensive") {
        // A tower for every two barns, upgraded once the barns are all up.
        return Strategy{"defensive", 0, 2, 4, true, 2};
    }
    if (name == "towers-first") {
        // Two towers before any barn, a third with the barns, then upgrades.
        return Strategy{"towers-first", 2, 5, 3, true, 0};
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
