#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "profile/UserData.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

class SceneObject;
class Text;
class AudioSource;

// The title screen of the game scene, on the scene object "Menu": the title, the profile's gold,
// diamonds, best round and score, the opening animation, and the ways to the shop and out of the
// app. It reads its own copy of the profile and never saves it; starting a round belongs to the
// round controller, which also refreshes these labels after a round.
class Menu final : public Component {
public:
    static constexpr int TitleFullSize = 250; // the title grows by 5 a frame up to this size
    static constexpr int TitleRestSize = 200; // and then shrinks back to this one
    static constexpr float LoadingImageEndX = -1600.0f;

    // --- data model, in declaration order ------------------------------------------------------
    UserData userData;
    bool isStopped = true;              // the opening animation is not running
    Ref<Text> gameText;                 // "UserInterface/GameText"
    Ref<Text> goldText;                 // "UserInterface/ShopBackground/GoldBackground/Text"
    Ref<Text> diamondText;              // "UserInterface/ShopBackground/DiamondBackground/Text"
    Ref<Text> highestRoundText;         // "UserInterface/ScoreBackground/BestBackground/ScoreText"
    Ref<Text> currentRoundText;         // "UserInterface/ScoreBackground/ScoreText"
    bool fullSize = false;              // the title has reached its largest size
    Ref<SceneObject> loadingImageLeft;  // "UserInterface/LoadingImageLeft"
    Ref<SceneObject> loadingImageRight; // "UserInterface/LoadingImageRight"
    Ref<AudioSource> menuAudio;         // the menu music, on the menu's own object
    Ref<SceneObject> saveNotice;        // "UserInterface/SaveNotice": what became of an unreadable save

    void Quit();
    void ShopButton();
    void SaveNoticeButton(); // puts the save notice away
    static std::string StringToPriceText(std::string_view newString);

    nlohmann::json DumpState() const;

private:
    void Start() override;
    void Update() override;
};
