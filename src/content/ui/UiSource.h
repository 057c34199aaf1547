#pragma once

#include <string_view>

struct Sprite;
struct SpriteSheet;

// The interface's sprite sheet "Material/UISource": icons and panel shapes drawn as code into one
// atlas. The game picks some slices by number (the repair switch 0 and 1, the sound button 5 and 16),
// so every slice keeps its number here; other screens may reuse any of them.
namespace content::ui {

inline constexpr std::string_view UISourcePath = "Material/UISource";

enum UISlice : int {
    RepairOff = 0,  // wrench on grey: auto-repair off
    RepairOn = 1,   // wrench on green: auto-repair on
    ButtonFace = 2, // white rounded face, tinted by the image colour
    PanelFace = 3,  // white rounded panel with a soft rim
    PauseIcon = 4,
    SoundOn = 5, // speaker with waves: shown while sound plays (pressing it mutes)
    GoldCoin = 6,
    Diamond = 7,
    Heart = 8,
    EnergyBolt = 9,
    BarnIcon = 10,
    WildPaw = 11,
    JoystickBase = 12,
    JoystickHandle = 13,
    RunIcon = 14,
    WhiteFlag = 15, // give up
    SoundOff = 16,  // speaker crossed out: shown while muted
    TutorialIcon = 17,
    CloseIcon = 18,
    NextArrow = 19,
    ShieldIcon = 20, // defences
    HammerIcon = 21,
    PlayIcon = 22,
    HomeIcon = 23,
    ShopIcon = 24,
    QuitIcon = 25,
    TrophyIcon = 26,
    StarIcon = 27,
    VideoIcon = 28,
    CancelIcon = 29,
    BarFace = 30, // white pill for bar backgrounds and fills
    WallIcon = 31,
    SliceCount = 32
};

// Registers the atlas texture, every slice (path "Material/UISource/N") and the sheet.
void RegisterUISource();
// The mark on the tile under a dragged construction ("Material/Meshes/TileMarker" with
// "Material/FreeTileMaterial" or "Material/RefusedTileMaterial"); RegisterUISource registers it.
void RegisterTileMarker();

// A slice of the sheet, or nullptr when the sheet or the slice is missing.
const Sprite* UISourceSlice(int slice);

} // namespace content::ui
