/*
 * Checks what the player sees and hears of the farmer: the dressed body after a spawn, the
 * wearable items, and the pause, sound, give-up and build buttons. A test makes its own
 * FarmerWorld and spawns him; the button tests then let 3.5 game seconds pass so the "START"
 * message is gone. UiDriver presses a button by its scene path, so renaming a display node breaks
 * these tests, and the results are read back from the Player's handles and from the static Time
 * and Audio state. The messages and the pause menu share one panel, pauseBackground, which is why
 * spawning, waiting and pressing must come in that order.
 */
#include "FarmerWorld.h"
#include "platform/animation/Animator.h"
#include "platform/animation/Skinning.h"
#include "platform/audio/Audio.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/SaveSystem.h"
#include "support/UiDriver.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Node paths of the farmer's display from the top of the scene (the farmer is a root object).
std::string FarmerPath(const FarmerWorld& farm, const std::string& path) {
    return farm.player->Object()->Path() + "/" + path;
}

} // namespace

// Round and gold target are set before Spawn because the farmer takes his starting numbers from
// them: round 2 gives 200 gold, a hundred for the round number. The target of 300 does not change
// that amount.
TEST(FarmerDisplay, SpawnMakesADressedBodyThatTakesInput) {
    FarmerWorld farm;
    Player& p = *farm.player;
    farm.gameplay->round = 2;
    farm.gameplay->fullGold = 300;
    p.Spawn();
    // The message board shows "START" at once, while the body is still being dressed.
    EXPECT_TRUE(p.pauseBackground->ActiveSelf());
    EXPECT_EQ(p.eventText->text, "START");
    EXPECT_EQ(p.eventText->color, Color::FromBytes(97, 211, 24, 255));
    EXPECT_EQ(p.currentGold, 200);
    EXPECT_EQ(p.barnText->text, "0/5");
    EXPECT_EQ(p.wildText->text, "0");
    EXPECT_FLOAT_EQ(p.wildRageBar->fillAmount, 0.0f);

    // Spawn returns before the body is ready, and isStopped turning false marks the end of the
    // dressing. The checks on body, clothes, agent and sound below need this wait, which fails if
    // one second is not enough.
    ASSERT_TRUE(farm.world.StepUntil([&] { return !p.isStopped; }, 1.0));
    ASSERT_TRUE(p.playerCharacter);
    SceneObject* body = p.playerCharacter;
    // Nine body models are accepted, Farmer0 to Farmer8, so the test must not depend on which one
    // was spawned.
    EXPECT_TRUE(std::regex_match(body->Name(), std::regex("Farmer[0-8]"))) << body->Name();
    EXPECT_EQ(body->Parent(), p.Object());
    EXPECT_EQ(body->layer, 10);
    EXPECT_NE(body->Find("Farmer"), nullptr) << "the body mesh is the child \"Farmer\"";

    // A new profile's outfit; the left hand stays empty.
    for (const auto& [handle, name] :
         {std::pair{&p.head, "BlueHat"}, std::pair{&p.torso, "RedShirt"}, std::pair{&p.hip, "BluePant"},
          std::pair{&p.rightHand, "WoodHammer"}}) {
        // The pairs hold the addresses of the Player's handles, so the first star reaches the
        // handle and the arrow after it reaches the item.
        ASSERT_TRUE(*handle) << name;
        EXPECT_EQ((*handle)->Name(), name);
        EXPECT_TRUE((*handle)->IsChildOf(body)) << name;
        auto* renderer = (*handle)->GetComponentInChildren<SkinnedMeshRenderer>(true);
        ASSERT_NE(renderer, nullptr) << name;
        // Calling front() on an empty vector is undefined, so this has to stop the test before the
        // next line reads the first bone.
        ASSERT_FALSE(renderer->bones.empty());
        // Clothes move with the farmer because their skin is bound to bones inside his body. An
        // item that kept a skeleton of its own would hang still while he walks.
        EXPECT_TRUE(renderer->bones.front()->IsChildOf(body)) << name << " rides the body's own bones";
    }
    EXPECT_FALSE(p.leftHand);

    ASSERT_TRUE(p.pathAgent);
    EXPECT_FLOAT_EQ(p.pathAgent->speed, 3.0f);
    EXPECT_FLOAT_EQ(p.pathAgent->angularSpeed, 360.0f);
    EXPECT_FLOAT_EQ(p.pathAgent->radius, 0.25f);
    EXPECT_FLOAT_EQ(p.pathAgent->height, 0.1f);
    // An acceleration this large brings the agent to its speed of 3 within a single frame, so he
    // starts without a visible ramp. The check is a lower bound, not an exact value.
    EXPECT_GE(p.pathAgent->acceleration, 2.0e9f);
    ASSERT_TRUE(p.playerCollider);
    EXPECT_EQ(p.playerCollider->Size(), Vec3(1.0f, 1.0f, 1.0f));
    // With a height of 1, a centre at 0.5 puts the box from 0 to 1 above the body's origin, so it
    // stands on the ground instead of sinking halfway into it.
    EXPECT_EQ(p.playerCollider->Center(), Vec3(0.0f, 0.5f, 0.0f));
    EXPECT_TRUE(p.playerCollider->isTrigger);
    EXPECT_NE(body->GetComponent<RigidBody>(), nullptr);
    ASSERT_TRUE(p.animationController);
    EXPECT_EQ(p.animationController->Controller(),
              Resources::Load<AnimatorController>("Player/Farmers/Animation"));
    ASSERT_TRUE(p.playerAudio);
    EXPECT_EQ(p.playerAudio->clip, Resources::Load<AudioClip>("Player/Farmers/StartAudio"));
    EXPECT_FLOAT_EQ(p.playerAudio->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(p.playerAudio->minDistance, 2.5f);
    EXPECT_FLOAT_EQ(p.playerAudio->maxDistance, 5.0f);
    EXPECT_TRUE(p.playerInterface->IsEnabled());
    EXPECT_TRUE(p.playerWorldInterface->IsEnabled());

    // One second on the message clears and the panel hides; two more and the building sound is ready.
    farm.world.GameSeconds(1.05);
    EXPECT_EQ(p.eventText->text, "");
    EXPECT_FALSE(p.pauseBackground->ActiveSelf());
    // Together with the wait above this makes 3.1 s since the body was ready, just past the 1 s
    // message and the 2 s that follow it. The other tests pass 3.5 s to be clear of the same
    // sequence.
    farm.world.GameSeconds(2.05);
    EXPECT_EQ(p.playerAudio->clip, Resources::Load<AudioClip>("Player/Farmers/BuildingAudio"));
}

// Adds the listed items one at a time to a spawned body and compares their meshes, so a catalogue
// entry with a missing model, an empty mesh or a copied look fails under its own part and name.
TEST(FarmerDisplay, EveryCatalogueItemFitsTheBody) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    Player& p = *farm.player;
    const std::pair<const char*, std::vector<const char*>> parts[] = {
        {"Head",
         {"BlueHat", "GreenHat", "OrangeHat", "PurpleHat", "RedHat", "YellowHat", "StrawHat", "LeafHat",
          "WhiteHeadscarf", "BlackBrimmedHat", "VikingHelmet", "TribalHat", "StoneAgeHelmet", "KingCrown"}},
        {"Torso",
         {"BlueShirt", "GreenShirt", "OrangeShirt", "PurpleShirt", "RedShirt", "YellowShirt", "StrawShirt",
          "NoShirt", "WhiteFarmerShirt", "VikingArmor", "StoneAgeShirt", "KingMantle"}},
        {"Hip", {"BluePant"}},
        {"RightHand",
         {"DarkWoodHammer", "LightWoodHammer", "WoodHammer", "IronHammer", "NailHammer", "MachinistHammer",
          "VikingHammer", "TribalHammer", "StoneAgeHammer", "KingScepter"}},
    };
    // The mesh pointers are read again in later passes, after the item they came from was
    // destroyed, so the test relies on meshes outliving the scene objects that show them.
    std::vector<const Mesh*> seen;
    for (const auto& [part, names] : parts) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(part) + "/" + name);
            SceneObject* item = p.AddItem(nullptr, part, name);
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->IsChildOf(p.playerCharacter));
            const Mesh* mesh = ModelMesh(item);
            ASSERT_NE(mesh, nullptr);
            EXPECT_GT(mesh->positions.size(), 0u);
            // No two items share a look.
            for (const Mesh* other : seen) {
                // Both the positions and the colours must match for two items to count as the
                // same. Hats of one shape in different colours therefore pass.
                EXPECT_FALSE(other->positions == mesh->positions && other->colors == mesh->colors);
            }
            seen.push_back(mesh);
            // The item is taken off before the next one is added, so the body does not collect the
            // whole catalogue.
            Destroy(item);
        }
    }
    EXPECT_EQ(p.AddItem(nullptr, "LeftHand", ""), nullptr) << "an empty name finds no item";
}

TEST(FarmerDisplay, PauseButtonPausesGameAndSoundAndResumes) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    // The "START" message uses the same panel as the pause menu. Once it has been hidden, the
    // panel showing again below can be put down to the button.
    farm.world.GameSeconds(3.5);
    Player& p = *farm.player;
    UiDriver ui(farm.world);

    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/PauseButton")));
    // Game time and sound are halted separately, so both are checked here and both again after
    // resuming.
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(Audio::IsPaused());
    EXPECT_TRUE(p.pauseBackground->ActiveSelf());
    EXPECT_TRUE(p.menuBackground->ActiveSelf());

    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/PauseBackground/MenuBackground/ResumeButton")));
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Audio::IsPaused());
    EXPECT_FALSE(p.pauseBackground->ActiveSelf());
    EXPECT_FALSE(p.menuBackground->ActiveSelf());
}

TEST(FarmerDisplay, AudioButtonMutesAndShowsWhatSoundDoes) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    farm.world.GameSeconds(3.5);
    // The volume is static and may carry over from another test. The first press has to mute, so
    // the test must begin with the sound on.
    Audio::SetMasterVolume(1.0f); // the volume of a run starts at 1
    UiDriver ui(farm.world);
    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/PauseButton")));
    const std::string audioButton = FarmerPath(farm, "Interface/PauseBackground/MenuBackground/AudioButton");
    Image* face = farm.player->audioButton->Object()->GetComponent<Image>();
    const SpriteSheet* sheet = Resources::Load<SpriteSheet>("Material/UISource");
    ASSERT_NE(sheet, nullptr);
    // The button's picture follows the volume: slice 5 while it is 1, slice 16 while it is 0. Two
    // presses lead back to the first picture.
    EXPECT_EQ(face->sprite, sheet->Slice(5));

    ASSERT_TRUE(ui.PressButton(audioButton));
    EXPECT_EQ(Audio::MasterVolume(), 0.0f);
    EXPECT_EQ(face->sprite, sheet->Slice(16));
    ASSERT_TRUE(ui.PressButton(audioButton));
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    EXPECT_EQ(face->sprite, sheet->Slice(5));
}

TEST(FarmerDisplay, GivingUpFromThePauseMenuEndsTheRound) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    farm.world.GameSeconds(3.5);
    // The round is marked as running by hand, so that finding it stopped after the press proves
    // that giving up reached the round controller and not just the farmer.
    farm.gameplay->isStopped = false;
    Player& p = *farm.player;
    UiDriver ui(farm.world);

    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/PauseButton")));
    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/PauseBackground/MenuBackground/HomeButton")));
    EXPECT_TRUE(p.homeBackground->ActiveSelf());
    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/PauseBackground/HomeBackground/GiveUpButton")));

    // The pause is lifted so the death and loss sequences can count their seconds.
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Audio::IsPaused());
    EXPECT_FALSE(p.homeBackground->ActiveSelf());
    EXPECT_FALSE(p.menuBackground->ActiveSelf());
    // The menus inside the panel close, but the panel itself must stay up because it carries the
    // "GAME OVER" text.
    EXPECT_TRUE(p.pauseBackground->ActiveSelf());
    EXPECT_EQ(p.eventText->text, "GAME\nOVER");
    EXPECT_TRUE(p.isStopped);
    EXPECT_TRUE(farm.gameplay->isStopped);
    // The body goes 3 s after death, so 3.2 s is just enough. With the time scale still at 0 the
    // removal would not come due.
    farm.world.GameSeconds(3.2);
    EXPECT_FALSE(p.playerCharacter);
    EXPECT_FALSE(p.pauseBackground->ActiveSelf()) << "the round's end hides the panel";
}

// A build button switches two panels together, one on the screen and one in the world, and leaves
// the other button's pair alone.
TEST(FarmerDisplay, BuildButtonsToggleTheirPanelsPairwise) {
    FarmerWorld farm;
    ASSERT_TRUE(farm.SpawnForRound(1, 200));
    farm.world.GameSeconds(3.5);
    Player& p = *farm.player;
    UiDriver ui(farm.world);
    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/DefenseButton")));
    EXPECT_TRUE(p.defenseBackground->ActiveSelf());
    EXPECT_TRUE(p.worldDefenseBackground->ActiveSelf());
    EXPECT_FALSE(p.barnBackground->ActiveSelf());
    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/BarnButton")));
    EXPECT_TRUE(p.barnBackground->ActiveSelf());
    EXPECT_TRUE(p.worldBarnBackground->ActiveSelf());
    // This press closes the defense pair, which shows that opening the barn pair in between had
    // left it open.
    ASSERT_TRUE(ui.PressButton(FarmerPath(farm, "Interface/DefenseButton")));
    EXPECT_FALSE(p.defenseBackground->ActiveSelf());
    EXPECT_FALSE(p.worldDefenseBackground->ActiveSelf());

    // Removing the body hides every build menu.
    p.Remove();
    // The barn pair was opened above and its button not pressed since, so it is Remove that has to
    // hide it.
    EXPECT_FALSE(p.barnBackground->ActiveSelf());
    EXPECT_FALSE(p.worldBarnBackground->ActiveSelf());
}
