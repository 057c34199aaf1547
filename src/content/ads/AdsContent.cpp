/*
 * Lays out the full-screen tip reel and registers it as a template. RegisterAds hands the resource
 * store the builder function rather than a finished object. The builder makes a detached tree,
 * gives its HouseReel component the tips, adds the card with its labels and bar, ties the close
 * button to the component and passes ownership of the root to the caller.
 */
#include "content/ads/AdsContent.h"

#include "content/ui/UiKit.h"
#include "content/ui/UiSource.h"
#include "platform/ads/HouseAds.h"
#include "platform/ads/HouseReel.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <string>

namespace content {

namespace {

using namespace content::ui;

// Above every other screen, the farmer's pause menu included.
constexpr int ReelSortOrder = 100;

const Color Backdrop = Color::FromHex(0x1F2E1B);
const Color CardWood = Color{0.36f, 0.23f, 0.12f, 0.96f};
// Translucent black only darkens what lies beneath, so the badge and the countdown strip keep the
// tone of the card.
const Color Strip = Color{0.0f, 0.0f, 0.0f, 0.3f};

// How the game is played, a few lines each; a reel shows three, the next reel the next three.
const char* const Tips[] = {
    "Barns breed up to three animals.\nGrown ones walk home\nand sell for gold at their barn.",
    "Wild animals come in waves: one when\na round starts, one more at the end\nof every 144-second day.",
    "Towers shoot the nearest wild animal\nin range. Put them by your barns.",
    "Walls join their neighbours into lines.\nGates open for you, never for the wild.",
    "Running spends energy.\nLet it fill up again before a chase.",
    "Reach the round's gold target to win.\nThe target doubles every two rounds.",
    "Wild animals grow faster every\ntwelve seconds and head home\nafter 132 seconds of the day.",
    "A won round pays a tenth of its target.\nSpend it in the shop on hats,\nshirts, hammers and pets.",
    "With auto-repair on, the farmer\nmends the nearest damaged building.",
    "Giving up halves your round:\nfinish what you start.",
};

std::unique_ptr<SceneObject> HouseReelTemplate() {
    auto root = SceneObject::CreateDetached("HouseReel");
    ScreenCanvas(root.get(), ReelSortOrder);
    // The root owns the component; this pointer is borrowed to fill in the tips here and to bind
    // the close button at the end.
    HouseReel* reel = root->AddComponent<HouseReel>();
    for (const char* tip : Tips) {
        reel->tips.emplace_back(tip);
    }

    // The whole screen: it takes every tap, so nothing under the reel is pressed while it plays.
    AddImage(Filler(root.get(), "Backdrop"), Backdrop);

    // Offsets run from the named anchor with y pointing up, so pieces at the top take a negative y
    // and pieces at the bottom a positive one to move inwards.
    SceneObject* card = Panel(root.get(), "Card", Centre, {0, -30}, {1420, 720}, CardWood, 56.0f);
    SceneObject* badge = Panel(card, "Badge", Top, {0, -36}, {760, 84}, Strip, 42.0f);
    Icon(badge, "Icon", VideoIcon, Left, {18, 0}, {64, 64}, Palette::Sun);
    Label(badge, "Text", "Wildacre house reel", 40, Palette::Sun, Centre, {30, 0}, {640, 72});
    Label(card, "Title", "Tips from the farm", 76, Palette::Cream, Top, {0, -140}, {1300, 100});
    Icon(card, "BarnIcon", BarnIcon, Left, {60, 10}, {150, 150}, Palette::Cream);
    // Starts empty and is not handed to the reel here, so whatever fills it has to reach it
    // through the tree; keep its name and parent when changing the layout. The text begins 220
    // from the card's left edge (710 + 70 - 560), clear of the barn icon, which ends at 210.
    Label(card, "Slide", "", 54, Palette::Cream, Centre, {70, 10}, {1120, 320});
    Bar(card, "Progress", "Fill", Bottom, {0, 168}, {1100, 28}, Palette::Sun);
    SceneObject* strip = Panel(card, "CountdownBackground", Bottom, {0, 36}, {620, 110}, Strip, 55.0f);
    Icon(strip, "Icon", StarIcon, Left, {22, 0}, {72, 72}, Palette::Sun);
    // A child of the card, not of the strip it is laid over; the shift of 30 to the right makes
    // room for the star.
    Label(card, "Countdown", "", 58, Palette::Sun, Bottom, {30, 40}, {520, 100});

    Label(root.get(), "Notice", "The game's own reel, played on this device: no network, nothing tracked.",
          30, Palette::Cream, Bottom, {0, 30}, {1700, 50});

    Button* close = MakeButton(root.get(), "CloseButton", TopRight, {-40, -40}, {330, 140}, Palette::Leaf,
                               "Close", 60, Palette::Ink);
    Icon(close->Object(), "Icon", CloseIcon, Left, {20, 0}, {90, 90}, Palette::Ink);
    // Moves the caption off the icon, which takes up 20 to 110 on the left. This relies on
    // MakeButton naming its label "Text".
    close->Object()->Find("Text")->GetComponent<RectTransform>()->SetAnchoredPosition(Vec2(40.0f, 0.0f));
    close->onClick.Bind("HouseReel.CloseButton", reel, [](HouseReel& r) { r.CloseButton(); });
    return root;
}

} // namespace

void RegisterAds() {
    Resources::RegisterTemplate(std::string(HouseAds::ReelTemplatePath), HouseReelTemplate);
}

} // namespace content
