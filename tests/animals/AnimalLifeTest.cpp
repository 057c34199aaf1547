// An animal's life: configuration by kind and level, the two spawn frames, speed, damage and death,
// growth of tame animals, the end-of-round poses.
#include "animals/AnimalField.h"
#include "platform/scene/Time.h"
#include "player/Dust.h"

#include <gtest/gtest.h>

namespace {

// Initialization runs on a detached object and no frame is stepped, so these are the values
// configuration alone gives, before any spawn step has built a body.
TEST(AnimalConfiguration, StatsFollowKindAndLevel) {
    struct Case {
        bool wild;
        const char* type;
        int level;
        int layer;
        float fullHealth;
        float baseFullHealth;
        float moveDistance;
        // Expected to be 0 for wild animals and 1 for tame ones, which start at the first growth
        // stage whatever their level.
        int tameLevel;
        float bite;
        int weight;
    };
    // Health and weight double with each level: wild health is 50, 100, 200, 400, and tame health
    // goes from 10 at level 1 to 40 at level 3. In each row the bite is a tenth of fullHealth, so
    // a change to one health figure has to be matched in its bite. baseFullHealth repeats
    // fullHealth for wild kinds and stays 0 for tame ones.
    const Case cases[] = {
        {true, "Small", 1, 8, 50, 50, 10, 0, 5, 1},    {true, "Medium", 2, 8, 100, 100, 10, 0, 10, 2},
        {true, "Large", 3, 8, 200, 200, 10, 0, 20, 4}, {true, "Huge", 4, 8, 400, 400, 10, 0, 40, 8},
        {false, "Chicken", 1, 9, 10, 0, 2, 1, 1, 1},   {false, "Cow", 3, 9, 40, 0, 2, 1, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto root = SceneObject::CreateDetached("Animal");
        Animal* animal = root->AddComponent<Animal>();
        animal->Initialization(c.wild, c.type, c.level);
        EXPECT_EQ(animal->type, c.type);
        EXPECT_EQ(animal->level, c.level);
        EXPECT_EQ(root->layer, c.layer);
        // ChooseLayer gives the layer's name, while the object carries its number: 8 goes with
        // "Wild" and 9 with "Tame".
        EXPECT_EQ(animal->ChooseLayer(), c.wild ? "Wild" : "Tame");
        EXPECT_FLOAT_EQ(animal->fullHealth, c.fullHealth);
        EXPECT_FLOAT_EQ(animal->baseFullHealth, c.baseFullHealth);
        EXPECT_FLOAT_EQ(animal->moveDistance, c.moveDistance);
        EXPECT_EQ(animal->tameLevel, c.tameLevel);
        EXPECT_FLOAT_EQ(animal->BiteDamage(), c.bite);
        EXPECT_EQ(animal->Weight(), c.weight);
    }
}

// GoogleTest builds a new fixture for each test, so animals, counts and profile changes do not
// carry over from one test to the next.
class AnimalLife : public ::testing::Test {
public:
    AnimalField field;
};

TEST_F(AnimalLife, SpawnBuildsTheBodyOverTwoFramesAfterTheStart) {
    // The last argument is false so that the test can step the spawn frames itself; the tests that
    // omit it use the body and agent without stepping those frames.
    Animal* animal = field.Wild("Large", 6.0f, 6.0f, false);
    EXPECT_FALSE(animal->animalCharacter);

    field.world.Frames(1); // the start, and at its end the spawn's first step
    EXPECT_TRUE(animal->isStopped);
    EXPECT_FLOAT_EQ(animal->animalSpeed, 1.0f);
    ASSERT_TRUE(animal->animalCharacter);
    // After the first step the body exists but is not yet a child of the animal. Code running
    // between the two steps can rely on animalCharacter, but not on its parent or on pathAgent.
    EXPECT_NE(animal->animalCharacter->Parent(), animal->Object());
    EXPECT_FALSE(animal->pathAgent);
    EXPECT_FLOAT_EQ(animal->currentHealth, 200.0f);
    ASSERT_TRUE(animal->animalAudio);
    EXPECT_FLOAT_EQ(animal->animalAudio->volume, 0.5f);
    EXPECT_FLOAT_EQ(animal->animalAudio->minDistance, 2.5f);
    EXPECT_FLOAT_EQ(animal->animalAudio->maxDistance, 5.0f);
    EXPECT_FALSE(animal->animalAudio->IsPlaying());
    ASSERT_TRUE(animal->animalIcon);
    EXPECT_EQ(animal->animalIcon->color, Color::FromBytes(239, 82, 81, 255));
    EXPECT_FLOAT_EQ(animal->animalIcon->Object()->LocalScale().x, 1.0f);
    ASSERT_NE(animal->animalIcon->sprite, nullptr);
    // The land can be any of the six, so the sprite is accepted if it matches one of their icons.
    bool landIcon = false;
    for (const char* land : {"Desert", "Grass", "Rock", "Sand", "Savannah", "Snow"}) {
        const std::string path = std::string("Animal/Wild/Large/") + land + "WildIcon";
        landIcon = landIcon || animal->animalIcon->sprite == Resources::Load<Sprite>(path);
    }
    EXPECT_TRUE(landIcon) << "the icon of a large wild animal of one of the lands";

    field.world.Frames(1); // the second step
    EXPECT_FALSE(animal->isStopped);
    SceneObject* body = animal->animalCharacter.Get();
    EXPECT_EQ(body->Parent(), animal->Object());
    EXPECT_EQ(body->layer, Layers::WildAnimal);
    ASSERT_TRUE(animal->pathAgent && animal->animalCollider && animal->behaviorZone);
    // The agent moves at 1.5 times animalSpeed, here 1.0 * 1.5.
    EXPECT_FLOAT_EQ(animal->pathAgent->speed, 1.5f);
    EXPECT_FLOAT_EQ(animal->pathAgent->radius, 0.25f);
    EXPECT_EQ(animal->animalCollider->Size(), Vec3(1.0f));
    EXPECT_EQ(animal->animalCollider->Center(), Vec3(0.0f, 0.5f, 0.0f));
    EXPECT_TRUE(animal->animalCollider->isTrigger);
    // The zone hangs from the body, not from the animal's root, so it moves with the body.
    EXPECT_EQ(animal->behaviorZone->Parent(), body);
    EXPECT_EQ(animal->behaviorZone->layer, Layers::IgnoreRaycast);
    EXPECT_EQ(field.WildCount(), "1");
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(field.errors.empty()) << field.errors.front();
}

TEST_F(AnimalLife, TameBodyTakesTheFarmersBreedOrTheKindsOwnWhenTheProfileHasNone) {
    struct Case {
        const char* worn; // nullptr: the profile has no entry for the kind
        const char* body;
    };
    // The last row wears a name that still has to end in the kind's own body, the same result as
    // having no entry at all.
    const Case cases[] = {{"VillageChicken", "Animal/Tame/Chicken/VillageChicken1"},
                          {nullptr, "Animal/Tame/Chicken/Chicken1"},
                          {"GoldenChicken", "Animal/Tame/Chicken/Chicken1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worn ? c.worn : "(none)");
        EquippedItems& worn = *field.farmer->userData.equippedItems;
        // The old entry goes first because emplace_back would otherwise leave two entries for the
        // kind, and the nullptr case needs none.
        std::erase_if(worn, [](const auto& entry) { return entry.first == "Chicken"; });
        if (c.worn != nullptr) {
            worn.emplace_back("Chicken", c.worn);
        }
        Animal* chick = field.Tame("Chicken", 1, 4.0f, 4.0f);
        ASSERT_TRUE(chick->animalCharacter);
        // Bodies are told apart by the mesh of their skin, compared with the one in the expected
        // template.
        const auto* skin = chick->animalCharacter->Find("Chicken")->GetComponent<SkinnedMeshRenderer>();
        EXPECT_EQ(
            skin->mesh,
            Resources::LoadTemplate(c.body)->Find("Chicken")->GetComponent<SkinnedMeshRenderer>()->mesh);
        EXPECT_EQ(chick->animalIcon->color, Color::FromBytes(251, 193, 44, 255));
        EXPECT_FLOAT_EQ(chick->animalAudio->volume, 0.75f);
        DestroyImmediate(chick->Object());
    }
}

TEST_F(AnimalLife, SpeedSetBeforeTheBodyReachesItAndFollowsTheTarget) {
    Animal* animal = field.Wild("Medium", 6.0f, 6.0f, false);
    field.world.Frames(1);
    animal->UpdateSpeed(2.0f); // the body exists, but no agent yet
    // With no agent to receive it, the speed is kept in animalSpeed, and the second spawn step
    // applies it: 2.0 * 1.5 = 3.0. The animation takes the plain 2.0.
    EXPECT_FLOAT_EQ(animal->animalSpeed, 2.0f);
    field.world.Frames(1);
    ASSERT_FALSE(animal->isStopped);
    EXPECT_FLOAT_EQ(animal->pathAgent->speed, 3.0f);
    EXPECT_FLOAT_EQ(animal->animationController->speed, 2.0f);

    animal->Seek(field.FarmerBody());
    animal->UpdateSpeed(2.0f);
    // With a target the same speed gives another factor of 1.5: 2.0 * 1.5 * 1.5 = 4.5.
    EXPECT_FLOAT_EQ(animal->pathAgent->speed, 4.5f);
}

TEST_F(AnimalLife, DeathHoldsTheBodyThenGivesTheWeightBackAndCountsTheOthers) {
    Animal* dying = field.Wild("Medium", 6.0f, 6.0f);
    field.Wild("Small", -6.0f, 6.0f);
    field.Wild("Small", 6.0f, -6.0f);
    // Read once all three animals are in the field, so the later difference comes from the death
    // alone.
    const int weight = field.gameplay->currentDifficultLevel;
    field.world.GameSeconds(0.5); // walking somewhere
    dying->MoveTo(Vec3(-6.0f, 1.0f, -6.0f));
    field.world.Frames(2);
    // The body must be moving when it is killed, or the check that it does not slide would prove
    // nothing.
    ASSERT_NE(dying->pathAgent->Velocity(), Vec3(0.0f));

    // The Ref turns false once the animal is destroyed. The raw pointer gives no such sign and
    // must not be used after that.
    const Ref<Animal> ref(dying);
    const Vec3 where = dying->animalCharacter->Position();
    dying->ApplyDamage(dying->currentHealth); // exactly what is left
    EXPECT_EQ(dying->currentHealth, 0.0f);
    EXPECT_TRUE(dying->isStopped);
    EXPECT_EQ(dying->CurrentFlag(), "IsDying");
    field.world.GameSeconds(1.0);
    EXPECT_LT(Maths::Distance(dying->animalCharacter->Position(), where), 0.05f) << "a dying body slides on";

    dying->ApplyDamage(50.0f); // a second dying sequence; never below 0
    EXPECT_EQ(dying->currentHealth, 0.0f);
    dying->Win(); // the pose does not change a dying animal's flag
    EXPECT_EQ(dying->CurrentFlag(), "IsDying");
    // Removal is timed from the first death: 1.0 + 1.9 = 2.9 s leaves the animal in place and 3.1
    // s does not. The second hit at 1.0 s therefore does not postpone it.
    field.world.GameSeconds(1.9);
    ASSERT_TRUE(ref);
    field.world.GameSeconds(0.2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(field.gameplay->wilds->ChildCount(), 2);
    // A medium animal weighs 2. If both dying sequences gave it back, the level would drop by 4.
    EXPECT_EQ(field.gameplay->currentDifficultLevel, weight - 2) << "the weight is given back once";
    EXPECT_EQ(field.WildCount(), "2");
}

TEST_F(AnimalLife, TameAnimalGrowsTwiceKeepingItsWoundsThenTurnsHome) {
    Animal* calf = field.Tame("Cow", 2, 5.0f, 5.0f);
    ASSERT_TRUE(calf->animalCharacter);
    EXPECT_FLOAT_EQ(calf->fullHealth, 20.0f);
    // This pointer is kept through both growths, which works because growing swaps the mesh on the
    // same renderer instead of replacing the body.
    SkinnedMeshRenderer* skin = calf->animalCharacter->Find("Cow")->GetComponent<SkinnedMeshRenderer>();
    auto stageMesh = [](int stage) {
        return Resources::LoadTemplate("Animal/Tame/Cow/Cow" + std::to_string(stage))
            ->Find("Cow")
            ->GetComponent<SkinnedMeshRenderer>()
            ->mesh;
    };
    EXPECT_EQ(skin->mesh, stageMesh(1));
    calf->ApplyDamage(3.0f);

    // Growth comes every 2 s, so 1.9 s is just short of the first stage and 2.1 s just past it.
    field.world.GameSeconds(1.9);
    EXPECT_EQ(calf->tameLevel, 1);
    field.world.GameSeconds(0.2);
    EXPECT_EQ(calf->tameLevel, 2);
    EXPECT_FLOAT_EQ(calf->fullHealth, 40.0f);
    // Growing adds the gain in full health to the current health, so the 3 lost points stay lost:
    // 17 + 20 = 37, then 37 + 40 = 77.
    EXPECT_FLOAT_EQ(calf->currentHealth, 37.0f);
    EXPECT_EQ(skin->mesh, stageMesh(2));
    EXPECT_EQ(calf->animalCollider->Size(), Vec3(0.75f)) << "the spawn's sizes stay";

    field.world.GameSeconds(2.0);
    EXPECT_EQ(calf->tameLevel, 3);
    EXPECT_FLOAT_EQ(calf->fullHealth, 80.0f);
    EXPECT_FLOAT_EQ(calf->currentHealth, 77.0f);
    EXPECT_EQ(skin->mesh, stageMesh(3));

    // Grown: with no barn to be sold at, it stays where it stands, its zone at rest.
    const BehaviorZone* zone = calf->behaviorZone->GetComponent<BehaviorZone>();
    EXPECT_TRUE(zone->active);
    // A third interval ends near 6 s. It brings no fourth stage, but it is when the zone goes
    // inactive.
    field.world.GameSeconds(2.1);
    EXPECT_EQ(calf->tameLevel, 3);
    EXPECT_FALSE(zone->active);
    const Vec3 grown = calf->animalCharacter->Position();
    field.world.GameSeconds(3.0);
    EXPECT_LT(Maths::Distance(calf->animalCharacter->Position(), grown), 0.3f);
}

TEST_F(AnimalLife, PosesHoldTheirFlagAndStopTheAgent) {
    Animal* winner = field.Wild("Small", 6.0f, 6.0f);
    Animal* loser = field.Wild("Small", -6.0f, -6.0f);
    // Both are sent walking first, so that the zero velocity checked below is the work of the
    // pose.
    winner->MoveTo(Vec3(6.0f, 1.0f, -6.0f));
    loser->MoveTo(Vec3(-6.0f, 1.0f, 6.0f));
    field.world.Frames(3);
    winner->Win();
    loser->Lose();
    field.world.GameSeconds(1.0);
    EXPECT_EQ(winner->CurrentFlag(), "IsWinning");
    EXPECT_EQ(loser->CurrentFlag(), "");
    for (Animal* animal : {winner, loser}) {
        EXPECT_TRUE(animal->isStopped);
        EXPECT_EQ(animal->pathAgent->Velocity(), Vec3(0.0f));
    }
}

TEST_F(AnimalLife, BodiesGoWhenTheMapIsGone) {
    Animal* animal = field.Wild("Small", 6.0f, 6.0f);
    // The Ref is to the body rather than the animal, since it is the body that must be gone one
    // frame after the map is cleared.
    const Ref<SceneObject> body(animal->animalCharacter.Get());
    field.gameplay->map = nullptr;
    field.world.Frames(1);
    EXPECT_FALSE(body);
}

} // namespace
