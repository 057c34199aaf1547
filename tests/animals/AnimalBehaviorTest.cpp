// An animal's frame: wandering, chasing and its end, the bite, flight, and the walk home.
#include "animals/AnimalField.h"
#include "player/Dust.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets a fresh AnimalField with the farmer at the origin, gives an animal a target
// through Seek or Hide, steps frames and reads back its target, agent speed, flag, zone and
// health. Chasing and fleeing share one cycle: speed rises from 1.5 to 2.25 and the perception
// zone rests, and letting the target go restores both. Positions are read from `animalCharacter`,
// the moving body, while the animal's root object stays behind as its home. Freeze also sets
// `isStopped`, so tests that want the animal to act afterwards clear it again.
class AnimalBehavior : public ::testing::Test {
public:
    AnimalField field;

    float DistanceToFarmer(const Animal& animal) const {
        return Maths::Distance(animal.animalCharacter->Position(), field.FarmerBody()->Position());
    }
};

TEST_F(AnimalBehavior, IdleAnimalsPickPointsWithinTheirWanderRange) {
    struct Case {
        bool wild;
        float range;
    };
    for (const Case c : {Case{true, 10.0f}, Case{false, 2.0f}}) {
        SCOPED_TRACE(c.wild ? "wild" : "tame");
        Animal* animal = c.wild ? field.Wild("Small", 0.0f, 8.0f) : field.Tame("Sheep", 1, 0.0f, 8.0f);
        float widest = 0.0f;
        // Starting from the current destination keeps the one set at spawn from counting as a
        // pick.
        Vec3 last = animal->pathAgent->Destination();
        int picks = 0;
        for (int frame = 0; frame < 60 * 40 && picks < 12; ++frame) {
            // Read before the frame, because a pick is made around the spot where the body stood
            // then. The 0.05 allowed below covers small differences.
            const Vec3 from = animal->animalCharacter->Position();
            field.world.Frames(1);
            const Vec3 destination = animal->pathAgent->Destination();
            if (destination != last) {
                ++picks;
                // The range holds per axis, so the area is a square: with range 10, a pick 9 away
                // on both axes passes although it lies about 12.7 away.
                EXPECT_LE(std::abs(destination.x - from.x), c.range + 0.05f);
                EXPECT_LE(std::abs(destination.z - from.z), c.range + 0.05f);
                widest =
                    std::max({widest, std::abs(destination.x - from.x), std::abs(destination.z - from.z)});
                last = destination;
            }
        }
        // Without a minimum number of picks the range checks above could pass by never running.
        EXPECT_GE(picks, 3);
        EXPECT_GT(widest, c.range / 2.0f) << "the whole range is used";
        // The next case puts its animal on the same spot, so this one has to go first.
        DestroyImmediate(animal->Object());
    }
}

TEST_F(AnimalBehavior, WalkingAnimalLeavesDustBehindAndItsMarkerFollows) {
    Animal* boar = field.Wild("Medium", -10.0f, -10.0f);
    AnimalField::Freeze(*boar, Vec3(1.0f, 0.0f, 0.0f));
    // With the zone off, the boar cannot pick a target of its own that would change the walk.
    AnimalField::Blind(*boar);
    auto puffsNear = [&](const Vec3& point, float within) {
        int count = 0;
        for (const Dust* puff : field.world.GetScene().FindComponents<Dust>()) {
            count += Maths::Distance(puff->Object()->Position(), point) <= within ? 1 : 0;
        }
        return count;
    };
    field.world.GameSeconds(1.0);
    EXPECT_EQ(puffsNear(boar->animalCharacter->Position(), 3.0f), 0) << "no dust standing still";

    boar->isStopped = false;
    boar->MoveTo(Vec3(10.0f, 1.0f, -10.0f));
    // Keeps the highest count seen in any one frame. Puffs made at 0.33 s and 0.67 s overlap until
    // the first goes at 0.83 s, before the third at 1.0 s, so two is the most to expect.
    int most = 0;
    for (int frame = 0; frame < 90; ++frame) {
        field.world.Frames(1);
        most = std::max(most, puffsNear(boar->animalCharacter->Position(), 1.0f));
    }
    // One puff every third of a second at the walking speed, each gone after half a second.
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 2);
    const Vec3 marker = boar->animalIcon->Object()->Position();
    const Vec3 body = boar->animalCharacter->Position();
    // Only the horizontal offset is measured here; the height has its own check, since the marker
    // floats above the body.
    EXPECT_LT(glm::length(Vec2(marker.x - body.x, marker.z - body.z)), 0.3f) << "the marker keeps up";
    EXPECT_GT(marker.y, body.y + 0.75f) << "over the body's head";
}

TEST_F(AnimalBehavior, ChaseOfATargetThatStaysNearEndsAfterSevenAndAHalfSeconds) {
    // Held on its spot, out of reach of the wall it chases, so nothing but the clock ends the chase.
    SceneObject* wall = field.Construction(10.0f, 13.0f, 1.0f);
    // 3 units from the wall's centre, inside the 4 at which a target is dropped for distance.
    Animal* fox = field.Wild("Small", 10.0f, 10.0f);
    fox->Seek(wall);
    // Stops only the path agent. The animal's own `isStopped` stays false, so its frame step and
    // chase clock keep running.
    fox->pathAgent->isStopped = true;
    EXPECT_FLOAT_EQ(fox->pathAgent->speed, 2.25f);
    // 7.4 s and then 0.2 s more bracket the 7.5 s limit: still chasing at the first check, let go
    // by 7.6 s.
    field.world.GameSeconds(7.4);
    EXPECT_EQ(fox->target.Get(), wall);
    EXPECT_EQ(fox->CurrentFlag(), "IsRunning");
    field.world.GameSeconds(0.2);
    EXPECT_FALSE(fox->target);
    EXPECT_FLOAT_EQ(fox->pathAgent->speed, 1.5f);
    EXPECT_TRUE(fox->behaviorZone->GetComponent<BehaviorZone>()->active);
}

TEST_F(AnimalBehavior, TargetMoreThanFourAwayIsDroppedInThatFrame) {
    for (const bool chasing : {true, false}) {
        SCOPED_TRACE(chasing ? "chased" : "fled");
        field.PlaceFarmer(0.0f, 0.0f);
        // The lamb starts 3 from the farmer, within the limit of 4; moving him to -3 makes it
        // about 6, and a single frame must be enough to notice.
        Animal* lamb = field.Tame("Sheep", 1, 3.0f, 0.0f);
        chasing ? lamb->Seek(field.FarmerBody()) : lamb->Hide(field.FarmerBody());
        field.world.Frames(2);
        ASSERT_TRUE(lamb->target);
        field.PlaceFarmer(-3.0f, 0.0f); // now more than 4 from the lamb
        field.world.Frames(1);
        EXPECT_FALSE(lamb->target);
        EXPECT_FLOAT_EQ(lamb->pathAgent->speed, 1.5f);
        EXPECT_TRUE(lamb->behaviorZone->GetComponent<BehaviorZone>()->active);
        DestroyImmediate(lamb->Object());
    }
}

TEST_F(AnimalBehavior, LargeWildAnimalFacingTheFarmerBitesForATenthOfItsHealth) {
    Animal* bear = field.Wild("Large", 1.2f, 0.0f);
    // The bear stands at x = 1.2 and the farmer at 0, so facing -x is facing him.
    AnimalField::Freeze(*bear, Vec3(-1.0f, 0.0f, 0.0f));
    bear->isStopped = false;
    bear->Seek(field.FarmerBody());
    EXPECT_FLOAT_EQ(field.farmer->currentHealth, 100.0f);
    field.world.Frames(1);
    EXPECT_EQ(bear->CurrentFlag(), "IsAttacking");
    field.world.GameSeconds(0.45);
    EXPECT_FLOAT_EQ(field.farmer->currentHealth, 100.0f) << "the bite lands half a second in";
    field.world.GameSeconds(0.1);
    EXPECT_FLOAT_EQ(field.farmer->currentHealth, 80.0f);
    EXPECT_TRUE(bear->pathAgent->isStopped) << "the agent holds during the hit";
    field.world.GameSeconds(0.5);
    EXPECT_FALSE(bear->pathAgent->isStopped);
    // About 2.15 s have passed by the next check. Bites land near 0.5 s and 1.5 s and the next is
    // due near 2.5 s, so exactly two have counted: 100, 80, 60.
    field.world.GameSeconds(1.1);
    EXPECT_FLOAT_EQ(field.farmer->currentHealth, 60.0f) << "one bite a second at speed 1";
}

TEST_F(AnimalBehavior, WildAnimalTurnedAwayTurnsTowardsTheFarmerInsteadOfBiting) {
    Animal* wolf = field.Wild("Medium", 0.8f, 0.0f);
    // The farmer lies along -x, which makes the angle to him about 107 degrees, although at 0.8 he
    // is close.
    AnimalField::Freeze(*wolf, Vec3(0.3f, 0.0f, 1.0f)); // turned well away from the farmer
    wolf->isStopped = false;
    wolf->Seek(field.FarmerBody());
    // Taken once and used for both angles, so the comparison measures the turn and not any step
    // the wolf takes.
    const Vec3 toFarmer = field.FarmerBody()->Position() - wolf->animalCharacter->Position();
    const float before = Maths::Angle(wolf->animalCharacter->Forward(), toFarmer);
    field.world.Frames(1);
    EXPECT_EQ(wolf->CurrentFlag(), "IsRunning");
    EXPECT_LT(Maths::Angle(wolf->animalCharacter->Forward(), toFarmer), before);
    EXPECT_EQ(wolf->target.Get(), field.FarmerBody()) << "it still follows him";
}

TEST_F(AnimalBehavior, WildAnimalBitesAConstructionOnceWithinHalfItsWidthWhateverItsFacing) {
    SceneObject* wall = field.Construction(-8.0f, -8.0f, 2.0f);
    // Construction() returns the child that carries the collider, which is what animals target;
    // the health sits on its parent.
    auto* construction = wall->Parent()->GetComponent<Construction>();
    Animal* boar = field.Wild("Medium", -8.0f, -6.5f);  // 1.5 from the centre: in reach, not within 1
    AnimalField::Freeze(*boar, Vec3(0.0f, 0.0f, 1.0f)); // turned away from it
    boar->isStopped = false;
    boar->Seek(wall);
    boar->pathAgent->isStopped = true; // stands where it is
    field.world.GameSeconds(1.0);
    EXPECT_FLOAT_EQ(construction->currentHealth, 100.0f);

    AnimalField::Place(*boar, -8.0f, -7.2f); // 0.8 from the centre
    // Place moves the body without turning it, so the facing away from the wall is set again in
    // case the boar has turned meanwhile.
    boar->animalCharacter->SetRotation(Maths::LookRotation(Vec3(0.0f, 0.0f, 1.0f)));
    field.world.GameSeconds(1.0);
    // One second has room for a single bite, half a second in, so health drops once, from 100 to
    // 90.
    EXPECT_FLOAT_EQ(construction->currentHealth, 90.0f);
}

TEST_F(AnimalBehavior, TameAnimalChasingAWeakerWildOneNeverBites) {
    Animal* bull = field.Tame("Bison", 3, 6.0f, 6.0f);
    Animal* fox = field.Wild("Small", 6.8f, 6.0f);
    AnimalField::Freeze(*fox);
    // 0.8 apart and facing the fox, with two seconds to act: time enough for a bite if tame
    // animals made them.
    AnimalField::Freeze(*bull, Vec3(1.0f, 0.0f, 0.0f));
    bull->isStopped = false;
    bull->Seek(fox->animalCharacter.Get());
    field.world.GameSeconds(2.0);
    EXPECT_FLOAT_EQ(fox->currentHealth, fox->fullHealth);
    EXPECT_NE(bull->CurrentFlag(), "IsAttacking");
}

TEST_F(AnimalBehavior, FleeingAnimalRunsAwayAndWakesItsZoneOnceClear) {
    Animal* fox = field.Wild("Small", 1.5f, 0.0f);
    fox->Hide(field.FarmerBody());
    const BehaviorZone* zone = fox->behaviorZone->GetComponent<BehaviorZone>();
    EXPECT_FALSE(zone->active);
    EXPECT_FLOAT_EQ(fox->pathAgent->speed, 2.25f);
    field.world.GameSeconds(0.5);
    // Fleeing at 2.25 for half a second covers up to 1.1 units, from 1.5 to about 2.6, so 2.0
    // leaves room for getting under way.
    EXPECT_GT(DistanceToFarmer(*fox), 2.0f);
    EXPECT_EQ(fox->CurrentFlag(), "IsRunning");
    ASSERT_TRUE(field.world.StepUntil([fox] { return !fox->target; }, 3.0));
    EXPECT_GT(DistanceToFarmer(*fox), 4.0f);
    EXPECT_TRUE(zone->active);
    EXPECT_FLOAT_EQ(fox->pathAgent->speed, 1.5f);
}

TEST_F(AnimalBehavior, TargetThatVanishesIsLetGo) {
    Animal* hen = field.Tame("Chicken", 1, 6.0f, 6.0f);
    Animal* wolf = field.Wild("Medium", 7.0f, 6.0f);
    hen->Hide(wolf->animalCharacter.Get());
    // One frame with the wolf still there makes sure the hen is in full flight when its target
    // disappears.
    field.world.Frames(1);
    DestroyImmediate(wolf->Object()); // gone home, say
    field.world.Frames(1);
    EXPECT_TRUE(hen->behaviorZone->GetComponent<BehaviorZone>()->active)
        << "the zone rests for good otherwise";
    EXPECT_FLOAT_EQ(hen->pathAgent->speed, 1.5f);
}

TEST_F(AnimalBehavior, WildAnimalGoesHomeOnTheGroundEvenWhenItsTreeStandsHigh) {
    for (const float rootHeight : {1.0f, 3.0f}) {
        SCOPED_TRACE(rootHeight);
        Animal* wolf = field.Wild("Medium", 8.0f, -8.0f);
        // Raises the home only; Place then puts the body on the ground 4 units away. With the root
        // at 3 and the body at 1, the full distance never falls below 2, so arrival cannot depend
        // on it.
        wolf->Object()->SetPosition(Vec3(8.0f, rootHeight, -8.0f)); // a home on a raised column
        AnimalField::Place(*wolf, 4.0f, -8.0f);
        // Read while the wolf still counts. Wild() makes a Medium animal level 2, and 2 is what
        // its going takes off.
        const int weight = field.gameplay->currentDifficultLevel;
        const Ref<Animal> ref(wolf);
        const bool home = field.world.StepUntil(
            [&] {
                // Reaching home destroys the animal, so the Ref is tested before every call and
                // its going empty ends the wait.
                if (ref) {
                    ref->ReturnHome();
                }
                return !ref;
            },
            6.0);
        ASSERT_TRUE(home);
        EXPECT_EQ(field.gameplay->currentDifficultLevel, weight - 2);
        EXPECT_EQ(field.WildCount(), "0");
        bool dust = false;
        for (const Dust* puff : field.world.GetScene().FindComponents<Dust>()) {
            // Walking leaves dust too, so the puff has to match in both place and scale to be the
            // one made at the home.
            dust =
                dust || (Maths::Distance(puff->Object()->Position(), Vec3(8.0f, rootHeight, -8.0f)) < 0.01f &&
                         std::abs(puff->Object()->LocalScale().x - 3.0f) < 0.01f);
        }
        EXPECT_TRUE(dust) << "a puff of the animal's size at its home";
    }
}

TEST_F(AnimalBehavior, RoundsSpeedStepsAndRetreatReachTheWildAnimals) {
    Animal* wolf = field.Wild("Medium", 8.0f, 8.0f);
    const Ref<Animal> ref(wolf);
    Animal* lamb = field.Tame("Sheep", 1, -8.0f, 8.0f);
    field.gameplay->isStopped = false; // the day runs from 0 s
    field.world.Frames(1);
    // One speed step takes `animalSpeed` from 1.0 to 1.1, and the rest scales with it: the agent
    // runs at 1.5 * 1.1 = 1.65 and the volume is 0.5 * 1.1 = 0.55.
    EXPECT_FLOAT_EQ(wolf->animalSpeed, 1.1f);
    EXPECT_FLOAT_EQ(wolf->pathAgent->speed, 1.65f);
    EXPECT_FLOAT_EQ(wolf->animalAudio->volume, 0.55f);
    EXPECT_FLOAT_EQ(lamb->animalSpeed, 1.0f) << "tame animals keep their pace";

    const BehaviorZone* zone = wolf->behaviorZone->GetComponent<BehaviorZone>();
    // 7 units from its home at (8, 8), too far to arrive and be destroyed within the 0.2 s stepped
    // below.
    AnimalField::Place(*wolf, 8.0f, 1.0f); // far from home
    // Just before the retreat: one frame leaves the zone active, and the next 0.2 s carry the
    // clock past 132, where the wolf turns home.
    field.gameplay->time = 131.9f;
    field.gameplay->updateSpeedTime = 12;
    field.world.Frames(1);
    EXPECT_TRUE(zone->active);
    field.world.GameSeconds(0.2);
    ASSERT_TRUE(ref) << "not home yet";
    EXPECT_FALSE(zone->active) << "turned home";
    EXPECT_LT(Maths::Distance(wolf->pathAgent->Destination(), wolf->Object()->Position()), 0.5f);
}

TEST_F(AnimalBehavior, RoundsEndStrikesThePoses) {
    Animal* wolf = field.Wild("Medium", 8.0f, 8.0f);
    field.gameplay->isStopped = false;
    field.world.Frames(2);
    field.gameplay->Lose();
    // No frame is stepped after Lose, so the stop and the pose must both be set within that call.
    EXPECT_TRUE(wolf->isStopped);
    EXPECT_EQ(wolf->CurrentFlag(), "IsWinning");
}

} // namespace
