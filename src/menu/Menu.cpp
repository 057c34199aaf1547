#include "menu/Menu.h"

#include "core/PriceText.h"
#include "platform/audio/Audio.h"
#include "platform/scene/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"
#include "profile/SaveSystem.h"

#include <nlohmann/json.hpp>

namespace {

constexpr int TitleStep = 5;        // font size change per frame
constexpr float ImageStepX = 10.0f; // the loading images part sideways by this per frame
constexpr float ImageStepY = -5.0f; // and sink by this
constexpr float ImageTurnDegrees = 0.25f;

SceneObject* Node(std::string_view path) {
    SceneObject* node = SceneManager::Active().Find(path);
    if (node == nullptr) {
        Log::Error("Menu: the scene has no node \"" + std::string(path) + "\"");
    }
    return node;
}

Text* Label(std::string_view path) {
    SceneObject* node = Node(path);
    Text* label = node != nullptr ? node->GetComponent<Text>() : nullptr;
    if (node != nullptr && label == nullptr) {
        Log::Error("Menu: the node \"" + std::string(path) + "\" has no text label");
    }
    return label;
}

void SetText(Text* label, const std::string& text) {
    if (label != nullptr) {
        label->text = text;
    }
}

} // namespace

void Menu::Start() {
    userData = SaveSystem::Load();
    gameText = Label("UserInterface/GameText");
    loadingImageLeft = Node("UserInterface/LoadingImageLeft");
    loadingImageRight = Node("UserInterface/LoadingImageRight");
    goldText = Label("UserInterface/ShopBackground/GoldBackground/Text");
    diamondText = Label("UserInterface/ShopBackground/DiamondBackground/Text");
    highestRoundText = Label("UserInterface/ScoreBackground/BestBackground/ScoreText");
    currentRoundText = Label("UserInterface/ScoreBackground/ScoreText");

    SetText(goldText, StringToPriceText(std::to_string(userData.gold)));
    SetText(diamondText, StringToPriceText(std::to_string(userData.diamond)));
    SetText(highestRoundText, std::to_string(userData.highestRound));
    // The score is the last round played through: the round before the one to play next.
    SetText(currentRoundText, std::to_string(static_cast<long long>(userData.currentRound) - 1));

    menuAudio = Object()->GetComponent<AudioSource>();
    isStopped = false;

    // A damaged save, a backup brought back or a folder the game cannot use: said once, here.
    saveNotice = SceneManager::Active().Find("UserInterface/SaveNotice");
    const std::string notice = saveNotice ? SaveSystem::TakeNotice() : std::string();
    if (!notice.empty()) {
        if (Text* label = Label("UserInterface/SaveNotice/Text")) {
            label->text = notice;
        }
        saveNotice->SetActive(true);
    }
}

void Menu::SaveNoticeButton() {
    if (saveNotice) {
        saveNotice->SetActive(false);
    }
}

void Menu::Update() {
    if (isStopped) {
        return;
    }
    // The title grows to its full size and settles back; the frame that reaches full size already
    // starts shrinking.
    if (gameText) {
        if (!fullSize && gameText->fontSize < TitleFullSize) {
            gameText->fontSize += TitleStep;
            fullSize = gameText->fontSize == TitleFullSize;
        }
        if (fullSize && gameText->fontSize > TitleRestSize) {
            gameText->fontSize -= TitleStep;
        }
    }
    // The two loading images part and sink, turning slowly, in whole units per frame whatever the
    // frame time: the animation is a fixed number of frames long.
    if (!loadingImageLeft || !loadingImageRight) {
        return;
    }
    if (loadingImageLeft->LocalPosition().x > LoadingImageEndX) {
        loadingImageLeft->SetLocalPosition(loadingImageLeft->LocalPosition() +
                                           Vec3(-ImageStepX, ImageStepY, 0.0f));
        loadingImageRight->SetLocalPosition(loadingImageRight->LocalPosition() +
                                            Vec3(ImageStepX, ImageStepY, 0.0f));
        loadingImageLeft->Rotate(Vec3(0.0f, 0.0f, ImageTurnDegrees));
        loadingImageRight->Rotate(Vec3(0.0f, 0.0f, ImageTurnDegrees));
    }
    isStopped = loadingImageLeft->LocalPosition().x == LoadingImageEndX;
}

void Menu::Quit() {
    Application::Quit();
}

void Menu::ShopButton() {
    SceneManager::LoadScene("Shop");
}

std::string Menu::StringToPriceText(std::string_view newString) {
    return core::StringToPriceText(newString);
}

nlohmann::json Menu::DumpState() const {
    return nlohmann::json{{"isStopped", isStopped}, {"fullSize", fullSize}};
}
