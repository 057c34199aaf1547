#pragma once

#include <string>
#include <vector>

// The shop's content: the card template "Player/Item"; a picture for every card
// ("Player/Items/<part>/<name>Image", "Animal/Tame/<kind>/<breed>Image", "Animal/Pet/<name>Image"),
// drawn from the item's own model into one atlas the first time a picture is used; the currency
// icons "Material/Gold" and "Material/Diamond"; the button sheet "Material/EmptyUISource"; and the
// scene "Shop".
namespace content::shop {

inline constexpr const char* ButtonSheetPath = "Material/EmptyUISource";
inline constexpr const char* PictureAtlasPath = "Material/ShopPictures";

// Slices of "Material/EmptyUISource"; the shop's cards use 2, 5, 8 and 11 as their button faces.
enum ButtonSlice : int {
    CardFace = 0,      // cream card with a soft rim
    WoodPanel = 1,     // the panels' wood
    NotEquipped = 2,   // slate button: owned, not worn
    SlotFrame = 3,     // an empty slot's frame
    WindowFace = 4,    // the dark inside of the card window
    GoldButton = 5,    // amber button: priced in gold
    TabFace = 6,       // a filter tab
    DropdownFace = 7,  // the sort choice
    DiamondButton = 8, // turquoise button: priced in diamonds
    ArrowLeft = 9,
    ArrowRight = 10,
    Equipped = 11, // green button: worn
    ButtonSliceCount = 12
};

void RegisterShopContent();
void RegisterShopSprites();
void RegisterCardTemplate();
void RegisterShopScene();

// Every picture path, in catalogue order.
std::vector<std::string> PicturePaths();

} // namespace content::shop
