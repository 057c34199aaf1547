// The farmer walks where the stick or the keys point, runs while the run button is held and energy
// lasts, leaves dust behind him and is followed by the camera rig.
#include "FarmerRound.h"
#include "core/AnimationFlags.h"
#include "platform/animation/Animator.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Time.h"
#include "platform/ui/Image.h"
#include "player/Dust.h"

#include <gtest/gtest.h>

namespace {

bool Flag(const FarmerRound& round, std::string_view flag) {
    return round.farmer->animationController->GetBool(flag);
}

float Speed(const FarmerRound& round) {
    return Maths::Magnitude(round.Agent().Velocity());
}

// Dust puffs made in the frame just run (a puff starts shrinking in the frame after).
int NewPuffs(FarmerRound& round) {
    int count = 0;
    for (const Dust* puff : round.world.GetScene().FindComponents<Dust>()) {
        if (puff->LifeTime() == Dust::LifeSeconds) {
            ++count;
        }
    }
    return count;
}

// Puffs made over `frames` frames.
int PuffsOver(FarmerRound& round, int frames) {
    int puffs = 0;
    for (int frame = 0; frame < frames; ++frame) {
        round.world.Frames(1);
        puffs += NewPuffs(round);
    }
    return puffs;
}

} // namespace

TEST(FarmerWalking, TheStickAndTheKeysAddUpBeforeTheDirectionIsNormalised) {
    struct Case {
        const char* what;
        Vec2 stick;
        Vec2 keys;
        Vec3 direction;
    };
    const float half = 0.70710677f;
    const Case cases[] = {
        {"stick right", {1, 0}, {0, 0}, {1, 0, 0}},
        {"keys right", {0, 0}, {1, 0}, {1, 0, 0}},
        {"both right: no faster", {1, 0}, {1, 0}, {1, 0, 0}},
        {"keys up and stick left", {-1, 0}, {0, 1}, {-half, 0, half}},
        {"a light push walks at full speed", {0, -0.3f}, {0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FarmerRound round;
        ASSERT_TRUE(round.started);
        if (c.stick != Vec2(0.0f)) {
            ASSERT_TRUE(round.ui.HoldJoystick(*round.farmer->joystick, c.stick));
        }
        round.HoldAxes(c.keys.x, c.keys.y);
        const Vec3 start = round.Body()->Position();
        round.world.Frames(12);
        EXPECT_NEAR(Speed(round), 3.0f, 1e-3f);
        EXPECT_NEAR(Maths::Angle(round.Agent().Velocity(), c.direction), 0.0f, 0.5f);
        EXPECT_NEAR(Maths::Distance(round.Body()->Position(), start), 3.0f * 12.0f / 60.0f, 0.06f);
        EXPECT_TRUE(Flag(round, AnimationFlags::IsWalking));
        EXPECT_FLOAT_EQ(round.farmer->pathAgent->speed, 3.0f);

        // Let go: he stops at once and the walking flag is cleared.
        round.ui.ReleaseJoystick();
        round.HoldAxes(0.0f, 0.0f);
        round.world.Frames(2);
        EXPECT_EQ(round.Agent().Velocity(), Vec3(0.0f));
        EXPECT_FALSE(Flag(round, AnimationFlags::IsWalking));
    }
}

TEST(FarmerWalking, TheCameraRigClosesInOnTheBody) {
    FarmerRound round;
    ASSERT_TRUE(round.started);
    SceneObject* rig = round.farmer->playerCameraMovement.Get();
    round.HoldAxes(0.0f, 1.0f);
    round.world.Frames(20);
    round.HoldAxes(0.0f, 0.0f);
    const float lag = Maths::Distance(rig->Position(), round.Body()->Position());
    EXPECT_GT(lag, 0.05f) << "the rig follows smoothly, not rigidly";
    EXPECT_LT(lag, 0.5f);
    round.world.Frames(60);
    EXPECT_LT(Maths::Distance(rig->Position(), round.Body()->Position()), 1e-3f);

    // A long frame (a tenth of a second or more) puts it on the body in one step.
    round.HoldAxes(1.0f, 0.0f);
    round.world.Frames(10);
    round.HoldAxes(0.0f, 0.0f);
    ASSERT_GT(Maths::Distance(rig->Position(), round.Body()->Position()), 0.05f);
    round.world.Frames(1, 0.1);
    EXPECT_LT(Maths::Distance(rig->Position(), round.Body()->Position()), 1e-4f);
}

TEST(FarmerRunning, SpendsTenEnergyASecondAndWalksAgainWhenTheButtonIsLetGo) {
    FarmerRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    farmer.energyRegeneration = 0.0f; // only what running spends
    const Vec2 runButton = round.CentreOf("Player/Interface/RunButton");

    ASSERT_TRUE(round.ui.HoldJoystick(*farmer.joystick, {0.0f, 1.0f}));
    round.world.Frames(3);
    ASSERT_TRUE(Flag(round, AnimationFlags::IsWalking));

    round.ui.TouchDown(4, runButton); // held from here on
    EXPECT_FLOAT_EQ(farmer.pathAgent->speed, 4.5f);
    EXPECT_TRUE(Flag(round, AnimationFlags::IsRunning));
    EXPECT_FALSE(Flag(round, AnimationFlags::IsWalking));
    const float before = farmer.currentEnergy;
    round.world.Frames(30);
    EXPECT_NEAR(Speed(round), 4.5f, 1e-3f);
    EXPECT_NEAR(before - farmer.currentEnergy, 10.0f * 30.0f / 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(farmer.energyBar->fillAmount, farmer.currentEnergy / farmer.fullEnergy);

    // Lifting the finger walks again in that very frame.
    const float energy = farmer.currentEnergy;
    round.ui.TouchUp(4, runButton);
    EXPECT_FLOAT_EQ(farmer.pathAgent->speed, 3.0f);
    EXPECT_TRUE(Flag(round, AnimationFlags::IsWalking));
    EXPECT_FLOAT_EQ(farmer.currentEnergy, energy);

    // With 0.05 left he runs one more frame, down to 0, and walks from then on.
    farmer.currentEnergy = 0.05f;
    round.ui.TouchDown(4, runButton);
    EXPECT_FLOAT_EQ(farmer.currentEnergy, 0.0f);
    EXPECT_TRUE(Flag(round, AnimationFlags::IsRunning));
    round.world.Frames(1);
    EXPECT_FLOAT_EQ(farmer.pathAgent->speed, 3.0f);
    EXPECT_TRUE(Flag(round, AnimationFlags::IsWalking));
    round.world.Frames(10);
    EXPECT_NEAR(Speed(round), 3.0f, 1e-3f);
    round.ui.TouchUp(4, runButton);
}

TEST(FarmerRunning, TheMouseHeldOnTheButtonRunsAndStoppingKeepsTheRunningFlag) {
    FarmerRound round;
    ASSERT_TRUE(round.started);
    round.HoldAxes(1.0f, 0.0f);
    round.ui.MouseDown(round.CentreOf("Player/Interface/RunButton"));
    round.world.Frames(5);
    EXPECT_NEAR(Speed(round), 4.5f, 1e-3f);
    // Standing still only clears the walking flag: the running one stays until he moves again.
    round.HoldAxes(0.0f, 0.0f);
    round.world.Frames(3);
    EXPECT_EQ(round.Agent().Velocity(), Vec3(0.0f));
    EXPECT_TRUE(Flag(round, AnimationFlags::IsRunning));
    round.ui.MouseUp(round.CentreOf("Player/Interface/RunButton"));
}

TEST(FarmerDust, WalkingLeavesAPuffEverySixthOfASecondHalfAUnitBehind) {
    FarmerRound round;
    ASSERT_TRUE(round.started);
    // Back and forth along x, so that he stays well inside the map.
    round.HoldAxes(1.0f, 0.0f);
    round.world.Frames(1);
    EXPECT_NEAR(PuffsOver(round, 30), 3, 1);

    // A running farmer puffs every ninth of a second.
    round.HoldAxes(-1.0f, 0.0f);
    const Vec2 runButton = round.CentreOf("Player/Interface/RunButton");
    round.ui.TouchDown(4, runButton);
    EXPECT_NEAR(PuffsOver(round, 36), 6, 1);
    round.ui.TouchUp(4, runButton);

    // Each puff is made at the top of the scene, half a unit behind the body as it stood in that
    // frame (he walks along -x, and the frame then takes him a further 0.05 on).
    int checked = 0;
    for (int frame = 0; frame < 30; ++frame) {
        round.world.Frames(1);
        for (const Dust* puff : round.world.GetScene().FindComponents<Dust>()) {
            if (puff->LifeTime() == Dust::LifeSeconds) {
                EXPECT_EQ(puff->Object()->Parent(), nullptr);
                const Vec3 offset = puff->Object()->Position() - round.Body()->Position();
                EXPECT_NEAR(offset.x, 0.5f + 0.05f, 0.01f);
                EXPECT_NEAR(offset.z, 0.0f, 0.01f);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);

    // Standing still makes no more, and the last ones are gone half a second later.
    round.HoldAxes(0.0f, 0.0f);
    round.world.Frames(32);
    EXPECT_TRUE(round.world.GetScene().FindComponents<Dust>().empty());
}

TEST(FarmerDust, APuffGrowsItsGivenSizeByOneRandomFactorAndShrinksAwayInHalfASecond) {
    struct Case {
        const char* what;
        float scale;
        unsigned seed;
    };
    const Case cases[] = {{"scaled 2", 2.0f, 3}, {"unscaled", 1.0f, 4}, {"another draw", 1.0f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world;
        world.Seed(c.seed);
        SceneManager::Register("DustTest", [](Scene&) {});
        world.LoadScene("DustTest");
        SceneObject* puffTemplate = Resources::LoadTemplate("Material/Dust");
        ASSERT_NE(puffTemplate, nullptr);
        SceneObject* puff = Instantiate(puffTemplate);
        const Vec3 given = puff->LocalScale() * c.scale;
        puff->SetLocalScale(given);
        const Ref<SceneObject> alive(puff);

        world.Frames(1);
        const Dust* dust = puff->GetComponent<Dust>();
        ASSERT_NE(dust, nullptr);
        const Vec3 base = dust->BaseScale();
        const float factor = base.x / given.x;
        EXPECT_GE(factor, 1.25f);
        EXPECT_LE(factor, 1.75f);
        EXPECT_FLOAT_EQ(base.y / given.y, factor);
        EXPECT_FLOAT_EQ(base.z / given.z, factor);
        // A whole-degree heading about the vertical axis only.
        EXPECT_NEAR(Maths::Distance(puff->Up(), Maths::Up), 0.0f, 1e-4f);
        const Vec3 forward = puff->Forward();
        const float yaw = std::atan2(forward.x, forward.z) * Maths::Rad2Deg;
        EXPECT_NEAR(yaw, std::round(yaw), 1e-2f);

        // At a quarter of a second it is half its full size; after half a second it is gone.
        world.Frames(14);
        EXPECT_NEAR(puff->LocalScale().x, base.x * 0.5f, base.x * 1e-3f);
        EXPECT_NEAR(puff->LocalScale().y, base.y * 0.5f, base.y * 1e-3f);
        world.Frames(14);
        EXPECT_TRUE(alive);
        world.Frames(2);
        EXPECT_FALSE(alive);
    }
}
