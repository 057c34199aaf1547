// Keys and window events that stand in for the display's buttons on a desktop, a phone and a
// gamepad: Esc (and Back) for the pause menu, losing the focus pauses, Shift or a shoulder runs.
#include "movement/FarmerRound.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Input.h"
#include "platform/scene/Time.h"

#include <gtest/gtest.h>

namespace {

// Queueing alone changes nothing yet: the key reaches the game in the frame run right after. The
// lambda keeps the pointer and not a copy of the text, so the key must outlive that frame, as a
// string literal does.
void Press(FarmerRound& round, const char* key) {
    round.world.Backend().QueueInput([key](InputState& state) { state.keysPressed[key] = true; });
    round.world.Frames(1);
}

void LoseFocus(FarmerRound& round) {
    round.world.Backend().QueueInput([](InputState& state) { state.focusLost = true; });
    round.world.Frames(1);
}

// A reference that is not set counts as not shown. The test is on the panel's own active flag, so
// a panel under a hidden parent can still count as shown.
bool Shown(const Ref<SceneObject>& panel) {
    return panel && panel->ActiveSelf();
}

} // namespace

TEST(DesktopKeys, EscapeOpensAndClosesThePauseMenuAndClosesTheSurrenderPanelFirst) {
    FarmerRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    Press(round, "Escape");
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(Audio::IsPaused());
    EXPECT_TRUE(Shown(farmer.menuBackground));

    // Opens the surrender panel on top of the pause menu, so the next Escape has two open layers
    // to choose from.
    ASSERT_TRUE(round.ui.PressButton("Player/Interface/PauseBackground/MenuBackground/HomeButton"));
    ASSERT_TRUE(Shown(farmer.homeBackground));
    Press(round, "Escape");
    EXPECT_FALSE(Shown(farmer.homeBackground)) << "the surrender panel closes first";
    EXPECT_TRUE(Shown(farmer.menuBackground));
    // Closing the upper panel must not resume the game; that takes one more Escape.
    EXPECT_EQ(Time::TimeScale(), 0.0f);

    Press(round, "Escape");
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Audio::IsPaused());
    EXPECT_FALSE(Shown(farmer.pauseBackground));
}

TEST(DesktopKeys, LosingTheFocusPausesARunningGameAndNeverResumesIt) {
    FarmerRound round;
    ASSERT_TRUE(round.started);
    LoseFocus(round);
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(Audio::IsPaused()) << "sound pauses with the game";
    EXPECT_TRUE(Shown(round.farmer->menuBackground));
    // Unlike Escape, which closes the menu on a second press, a repeated focus loss must not act
    // as a toggle.
    LoseFocus(round);
    EXPECT_EQ(Time::TimeScale(), 0.0f) << "a second loss leaves it paused";
    EXPECT_TRUE(Shown(round.farmer->menuBackground));
}

TEST(DesktopKeys, ShiftOrAGamepadShoulderRuns) {
    for (const char* key : {"Left Shift", "Right Shift", "Gamepad Shoulder"}) {
        SCOPED_TRACE(key);
        // A new round for each key, so energy spent in one pass cannot satisfy the check in the
        // next.
        FarmerRound round;
        ASSERT_TRUE(round.started);
        round.HoldAxes(1.0f, 0.0f);
        // Sets the held state once and leaves it set while game time passes, in contrast to the
        // single press used for menu keys.
        round.world.Backend().QueueInput([key](InputState& state) { state.keysHeld[key] = true; });
        round.world.GameSeconds(1.0);
        // Running is one and a half times the walking speed of 3.0 checked below.
        EXPECT_FLOAT_EQ(round.Agent().speed, 4.5f);
        EXPECT_LT(round.farmer->currentEnergy, 92.0f) << "running spends energy";
        round.world.Backend().QueueInput([key](InputState& state) { state.keysHeld[key] = false; });
        round.world.GameSeconds(0.2);
        EXPECT_FLOAT_EQ(round.Agent().speed, 3.0f) << "walking again once it is let go";
    }
}

TEST(DesktopKeys, AGamepadsAPressesTheMainButtonOnShow) {
    FarmerRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    // The same key is tried in three states: no menu, surrender panel open, pause menu alone. With
    // both panels open it must act on the upper one.
    Press(round, "Gamepad A");
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "nothing to press while the round runs";

    Press(round, "Escape");
    ASSERT_EQ(Time::TimeScale(), 0.0f);
    ASSERT_TRUE(round.ui.PressButton("Player/Interface/PauseBackground/MenuBackground/HomeButton"));
    Press(round, "Gamepad A");
    EXPECT_FALSE(Shown(farmer.homeBackground)) << "the surrender panel's \"Keep going\"";
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    // Tells "Keep going" apart from surrendering, which would also close the panel.
    EXPECT_FALSE(farmer.isStopped) << "the round goes on";
    Press(round, "Gamepad A");
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "the pause menu's \"Resume\"";
}

TEST(DesktopKeys, AGamepadsAStartsARoundFromTheMenu) {
    HeadlessWorld world;
    UserData profile;
    profile.isFirstTime = false;
    // Saved before the scene is loaded, so the profile is already in place when the scene starts.
    ASSERT_TRUE(SaveSystem::Save(profile).Ok());
    world.LoadScene("Game");
    world.Frames(3);
    const Gameplay* gameplay = world.GetScene().FindComponent<Gameplay>();
    ASSERT_NE(gameplay, nullptr);
    // Queued by hand because the helper above takes a running round, and here none has started.
    world.Backend().QueueInput([](InputState& state) { state.keysPressed["Gamepad A"] = true; });
    world.Frames(1);
    EXPECT_FALSE(world.GetScene().Find("UserInterface/MenuBackground")->ActiveSelf()) << "the round starts";
}
