#include "AnimationFixture.h"
#include "platform/scene/Time.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// One arm bone one unit above the rig: Walk swings it 90 degrees about x and back over a second,
// Run lifts it half a unit and back, Die tips it 80 degrees about z once and holds.
std::shared_ptr<const AnimationClip> IdleClip() {
    return ClipBuilder("Idle").Rotate("Arm", {{0, {0, 0, 0}}}).Share();
}
std::shared_ptr<const AnimationClip> WalkClip() {
    return ClipBuilder("Walk").Loop().Length(1).Rotate("Arm", {{0, {0, 0, 0}}, {0.5f, {90, 0, 0}}}).Share();
}
std::shared_ptr<const AnimationClip> RunClip() {
    return ClipBuilder("Run").Loop().Length(1).Move("Arm", {{0, {0, 0, 0}}, {0.5f, {0, 0.5f, 0}}}).Share();
}
std::shared_ptr<const AnimationClip> DieClip() {
    return ClipBuilder("Die").Rotate("Arm", {{0, {0, 0, 0}}, {0.5f, {0, 0, 80}}}).Share();
}

class AnimatorTest : public AnimationTest {
protected:
    AnimatorTest() {
        RegisterController("Test/Character", [] {
            auto controller = std::make_unique<AnimatorController>("Character");
            controller->Idle(IdleClip())
                .Flag("IsDying", DieClip())
                .Flag("IsRunning", RunClip())
                .Flag("IsWalking", WalkClip())
                .CrossFade(0);
            return controller;
        });
    }

    struct Rig {
        SceneObject* root = nullptr;
        SceneObject* arm = nullptr;
        Animator* animator = nullptr;
    };
    Rig MakeRig(const std::string& path = "Test/Character") {
        Rig rig;
        rig.root = SceneObject::Create("Rig");
        rig.arm = SceneObject::Create("Arm", SceneObject::Create("Shoulder", rig.root));
        rig.arm->SetLocalPosition({0, 1, 0});
        rig.animator = rig.root->AddComponent<Animator>();
        EXPECT_TRUE(rig.animator->SetController(path));
        return rig;
    }

    // The way the game's characters switch flags: every flag off, then the one named on.
    static void AnimationUpdate(Animator& animator, const std::string& flag) {
        for (const std::string& name : animator.ParameterNames()) {
            animator.SetBool(name, false);
        }
        if (!flag.empty()) {
            animator.SetBool(flag, true);
        }
    }
};

TEST_F(AnimatorTest, FlagsChooseTheStateByPriority) {
    Rig rig = MakeRig();
    struct Case {
        std::vector<std::string> on;
        const char* state;
    };
    const Case cases[] = {
        {{}, "Idle"},
        {{"IsWalking"}, "Walk"},
        {{"IsRunning", "IsWalking"}, "Run"},
        {{"IsWalking", "IsDying", "IsRunning"}, "Die"},
        {{}, "Idle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        AnimationUpdate(*rig.animator, "");
        for (const std::string& flag : c.on) {
            rig.animator->SetBool(flag, true);
        }
        world.Frames(1);
        EXPECT_EQ(rig.animator->StateName(), c.state);
    }
}

TEST_F(AnimatorTest, FlagSwitchPlaysTheStatesClipOnTheBones) {
    Rig rig = MakeRig();
    world.Frames(1);
    EXPECT_EQ(rig.animator->StateName(), "Idle");
    EXPECT_NEAR(LocalAngle(rig.arm), 0.0f, 0.01f);

    rig.animator->SetBool("IsWalking", true);
    world.Frames(5); // 0.25 s into the swing
    EXPECT_EQ(rig.animator->StateName(), "Walk");
    EXPECT_NEAR(LocalAngle(rig.arm), 45.0f, 0.5f);
    world.Frames(5);
    EXPECT_NEAR(LocalAngle(rig.arm), 90.0f, 0.5f);
    world.Frames(5); // the loop swings back from its last key to its first
    EXPECT_NEAR(LocalAngle(rig.arm), 45.0f, 0.5f);

    // Run moves the arm's position from its rest and leaves its rotation at rest.
    AnimationUpdate(*rig.animator, "IsRunning");
    world.Frames(5);
    EXPECT_EQ(rig.animator->StateName(), "Run");
    EXPECT_NEAR(LocalAngle(rig.arm), 0.0f, 0.01f);
    EXPECT_NEAR(rig.arm->LocalPosition().y, 1.25f, 1e-4f);

    AnimationUpdate(*rig.animator, "");
    world.Frames(1);
    EXPECT_EQ(rig.animator->StateName(), "Idle");
    EXPECT_NEAR(rig.arm->LocalPosition().y, 1.0f, 1e-5f);

    // A clip that does not loop holds its last key.
    AnimationUpdate(*rig.animator, "IsDying");
    world.Frames(20);
    EXPECT_NEAR(LocalAngle(rig.arm), 80.0f, 0.5f);
    EXPECT_NEAR(Maths::EulerAngles(rig.arm->LocalRotation()).z, 80.0f, 0.5f);
}

TEST_F(AnimatorTest, TurningEveryFlagOffAndOneOnEachFrameKeepsTheClipRunning) {
    Rig rig = MakeRig();
    for (int frame = 0; frame < 5; ++frame) {
        AnimationUpdate(*rig.animator, "IsWalking");
        world.Frames(1);
    }
    EXPECT_EQ(rig.animator->StateName(), "Walk");
    EXPECT_NEAR(rig.animator->StateTime(), 0.25f, 1e-4f);
    EXPECT_NEAR(LocalAngle(rig.arm), 45.0f, 0.5f);

    AnimationUpdate(*rig.animator, "IsRunning");
    world.Frames(1);
    EXPECT_EQ(rig.animator->StateName(), "Run");
    EXPECT_NEAR(rig.animator->StateTime(), 0.05f, 1e-4f);
    EXPECT_TRUE(rig.animator->GetBool("IsRunning"));
    EXPECT_FALSE(rig.animator->GetBool("IsWalking"));
}

TEST_F(AnimatorTest, PlaybackSpeedScalesClipTime) {
    RegisterController("Test/DoubleWalk", [] {
        auto controller = std::make_unique<AnimatorController>("DoubleWalk");
        controller->Idle(IdleClip()).Flag("IsWalking", WalkClip(), 2.0f).CrossFade(0);
        return controller;
    });
    struct Case {
        const char* controller;
        float speed;
        float clipSeconds; // after 0.2 s of game time
    };
    const Case cases[] = {
        {"Test/Character", 0.0f, 0.0f}, {"Test/Character", 0.5f, 0.1f},  {"Test/Character", 1.0f, 0.2f},
        {"Test/Character", 2.0f, 0.4f}, {"Test/DoubleWalk", 0.5f, 0.2f}, // the state's own speed multiplies
                                                                         // the animator's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.controller) + " at speed " + std::to_string(c.speed));
        Rig rig = MakeRig(c.controller);
        rig.animator->speed = c.speed;
        rig.animator->SetBool("IsWalking", true);
        world.Frames(4);
        EXPECT_NEAR(rig.animator->StateTime(), c.clipSeconds, 1e-4f);
        EXPECT_NEAR(LocalAngle(rig.arm), 180.0f * c.clipSeconds, 0.5f);
        DestroyImmediate(rig.root);
    }

    // With the game paused the pose stands still whatever the playback speed.
    Rig rig = MakeRig();
    rig.animator->SetBool("IsWalking", true);
    world.Frames(2);
    const float angle = LocalAngle(rig.arm);
    Time::SetTimeScale(0.0f);
    world.Frames(5);
    Time::SetTimeScale(1.0f);
    EXPECT_NEAR(LocalAngle(rig.arm), angle, 1e-4f);
}

TEST_F(AnimatorTest, CrossFadeStartsFromThePoseOnScreen) {
    RegisterController("Test/Fading", [] {
        auto controller = std::make_unique<AnimatorController>("Fading");
        controller->Idle(IdleClip())
            .Flag("IsDying", ClipBuilder("Down").Rotate("Arm", {{0, {0, 0, 80}}}).Share())
            .CrossFade(0.2f);
        return controller;
    });
    Rig rig = MakeRig("Test/Fading");
    world.Frames(1); // the first state shows at once, with no fade
    EXPECT_FALSE(rig.animator->IsInTransition());

    rig.animator->SetBool("IsDying", true);
    world.Frames(2);
    EXPECT_TRUE(rig.animator->IsInTransition());
    EXPECT_NEAR(LocalAngle(rig.arm), 40.0f, 0.5f);

    // Changing course halfway fades back from where the arm is, not from the full pose.
    rig.animator->SetBool("IsDying", false);
    world.Frames(2);
    EXPECT_NEAR(LocalAngle(rig.arm), 20.0f, 0.5f);
    world.Frames(2);
    EXPECT_FALSE(rig.animator->IsInTransition());
    EXPECT_NEAR(LocalAngle(rig.arm), 0.0f, 0.01f);
}

TEST_F(AnimatorTest, ControllerIsAssignedAtRunTimeAndBadNamesChangeNothing) {
    RegisterController("Test/Gate", [] {
        auto controller = std::make_unique<AnimatorController>("Gate");
        controller->Idle(ClipBuilder("Closed").Rotate("Leaf", {{0, {0, 0, 0}}}).Share())
            .Flag("IsForwardOpening",
                  ClipBuilder("ForwardOpen").Rotate("Leaf", {{0.3f, {0, -90, 0}}}).Share())
            .Flag("IsBackwardOpening",
                  ClipBuilder("BackwardOpen").Rotate("Leaf", {{0.3f, {0, 90, 0}}}).Share())
            .AddParameter("IsLocked", true)
            .CrossFade(0);
        return controller;
    });
    Rig rig = MakeRig();
    SceneObject* leaf = SceneObject::Create("Leaf", rig.root);
    rig.animator->SetBool("IsWalking", true);
    world.Frames(10);
    ASSERT_NEAR(LocalAngle(rig.arm), 90.0f, 0.5f);

    // A path nobody registered keeps the current controller and says so.
    EXPECT_FALSE(rig.animator->SetController("Test/Missing"));
    EXPECT_TRUE(Logged(Log::Level::Error, "Test/Missing"));
    EXPECT_EQ(rig.animator->Controller()->Name(), "Character");

    // A new controller puts the bones the old one posed back at rest and starts from its defaults.
    ASSERT_TRUE(rig.animator->SetController("Test/Gate"));
    EXPECT_NEAR(LocalAngle(rig.arm), 0.0f, 0.01f);
    EXPECT_EQ(rig.animator->StateName(), "Closed");
    const std::vector<Animator::ParameterValue> parameters = rig.animator->Parameters();
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].name, "IsForwardOpening");
    EXPECT_EQ(parameters[2].name, "IsLocked");
    EXPECT_TRUE(parameters[2].value);

    // Flags of the old controller are gone: a warning, no change, and false when read.
    rig.animator->SetBool("IsWalking", true);
    EXPECT_TRUE(Logged(Log::Level::Warning, "IsWalking"));
    EXPECT_FALSE(rig.animator->GetBool("IsWalking"));
    EXPECT_FALSE(rig.animator->HasParameter("IsWalking"));

    // The leaf opens either way and closes again with the flags off.
    for (const char* flag : {"IsForwardOpening", "IsBackwardOpening"}) {
        SCOPED_TRACE(flag);
        AnimationUpdate(*rig.animator, flag);
        world.Frames(10);
        EXPECT_NEAR(LocalAngle(leaf), 90.0f, 0.5f);
        EXPECT_NEAR(Maths::EulerAngles(leaf->LocalRotation()).y,
                    std::string(flag) == "IsForwardOpening" ? 270.0f : 90.0f, 0.5f);
        AnimationUpdate(*rig.animator, "");
        world.Frames(1);
        EXPECT_EQ(rig.animator->StateName(), "Closed");
        EXPECT_NEAR(LocalAngle(leaf), 0.0f, 0.01f);
    }
}

TEST_F(AnimatorTest, CloneOfAPosedCharacterAnimatesItsOwnBonesFromTheirRest) {
    Rig rig = MakeRig();
    rig.animator->SetBool("IsWalking", true);
    world.Frames(5);
    ASSERT_NEAR(LocalAngle(rig.arm), 45.0f, 0.5f);

    SceneObject* clone = Instantiate(rig.root);
    auto* cloneAnimator = clone->GetComponent<Animator>();
    SceneObject* cloneArm = clone->Find("Shoulder/Arm");
    ASSERT_NE(cloneAnimator, nullptr);
    ASSERT_NE(cloneArm, nullptr);
    EXPECT_TRUE(cloneAnimator->GetBool("IsWalking"));

    // The clone stands idle with its arm at rest (not at the swing it was copied in), while the
    // original keeps swinging.
    cloneAnimator->SetBool("IsWalking", false);
    world.Frames(1);
    EXPECT_NEAR(LocalAngle(cloneArm), 0.0f, 0.01f);
    EXPECT_NEAR(LocalAngle(rig.arm), 54.0f, 0.5f);
    EXPECT_EQ(rig.animator->StateName(), "Walk");
}

TEST(AnimationClip, SamplesBetweenKeysWrapsLoopsAndHoldsTheEnd) {
    const AnimationClip loop = ClipBuilder("Loop")
                                   .Loop()
                                   .Length(1)
                                   .Rotate("Bone", {{0.75f, {90, 0, 0}}, {0.25f, {0, 0, 0}}})
                                   .Build();
    const AnimationClip once =
        ClipBuilder("Once").Rotate("Bone", {{0, {0, 0, 0}}, {0.5f, {90, 0, 0}}}).Build();
    EXPECT_FLOAT_EQ(once.length, 0.5f);
    struct Case {
        const AnimationClip* clip;
        float seconds;
        float degrees;
    };
    const Case cases[] = {
        {&loop, 0.5f, 45.0f},                         // between keys given out of order
        {&loop, 0.0f, 45.0f},                         // before the first key: on the way back from the last
        {&loop, 0.875f, 67.5f},                       // after the last key, towards the first
        {&loop, 1.5f, 45.0f},                         // wrapped into the next cycle
        {&once, 0.25f, 45.0f},  {&once, 3.0f, 90.0f}, // held at the end
        {&once, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip->name + " at " + std::to_string(c.seconds));
        const BoneTrack* track = c.clip->Track("Bone");
        ASSERT_NE(track, nullptr);
        const BoneLocal pose = c.clip->Sample(*track, c.clip->LocalTime(c.seconds), BoneLocal{});
        EXPECT_NEAR(Maths::Angle(Maths::Identity, pose.rotation), c.degrees, 0.01f);
    }
}

// A built clip keeps each rotation key's slerp constants; a track made by hand has none and is sampled
// with the plain slerp. Both must give the same rotation to the bit, on every kind of segment: the
// short way, the long way round (the next key negated), keys too close for a slerp, and the wrap.
TEST(AnimationClip, BuiltClipsSampleRotationsExactlyAsThePlainSlerp) {
    const AnimationClip built = ClipBuilder("Mixed")
                                    .Loop()
                                    .Length(2)
                                    .Rotate("Bone", {{0.0f, {10, 20, 5}},
                                                     {0.4f, {-150, 170, 30}}, // the long way round
                                                     {0.8f, {-150, 170, 30.001f}},
                                                     {1.2f, {0, 0, 0}}}) // back to the first by the wrap
                                    .Build();
    const BoneTrack& prepared = built.tracks.front();
    ASSERT_EQ(prepared.rotationSpans.size(), prepared.rotation.size());
    AnimationClip byHand = built;
    byHand.tracks.front().rotationSpans.clear();
    const BoneLocal rest{Vec3(0.0f, 1.0f, 0.0f), Maths::Euler(Vec3(0, 45, 0)), Vec3(1.0f)};
    for (int step = 0; step <= 400; ++step) {
        const float time = built.LocalTime(static_cast<float>(step) * 0.00537f);
        const Quat fast = built.Sample(prepared, time, rest).rotation;
        const Quat plain = byHand.Sample(byHand.tracks.front(), time, rest).rotation;
        ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << "at clip time " << time;
    }
}

// A looping clip's time is std::fmod of the seconds played, worked out without it: it must agree to
// the bit for every length and every time a state can reach, at the wrap and far into a long state.
TEST(AnimationClip, LoopTimeIsFmodToTheBit) {
    std::uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f; // [0, 1)
    };
    std::vector<std::pair<float, float>> cases = {
        {0.0f, 0.5f}, {-0.0f, 0.5f},     {0.5f, 0.5f}, {1.0f, 0.5f},  {0.49999997f, 0.5f}, {1.5f, 0.3f},
        {2.4f, 2.4f}, {100000.0f, 0.1f}, {0.3f, 0.1f}, {1e-8f, 0.7f}, {-1.25f, 0.5f},      {3e9f, 0.35f},
    };
    for (int i = 0; i < 20000; ++i) {
        const float length = 0.05f + next() * 3.0f;
        const float played = i % 4 == 0 ? next() * 3.0f * length : next() * 50000.0f;
        cases.emplace_back(played, length);
        cases.emplace_back(std::nextafter(length * static_cast<float>(1 + i % 9), 0.0f), length);
    }
    for (const auto& [seconds, length] : cases) {
        AnimationClip clip;
        clip.length = length;
        clip.loop = true;
        const float wrapped = std::fmod(seconds, length);
        const float expected = wrapped < 0.0f ? wrapped + length : wrapped;
        const float got = clip.LocalTime(seconds);
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << seconds << " s of a " << length << " s loop: " << got << " instead of " << expected;
    }
}

} // namespace
