/*
 * Draws the interface icons into one atlas and registers how to make the texture, a sprite for
 * each slice, and the sheet that gathers them. UISourceSlice loads the sheet, whose factory loads
 * the sprites by path, and each sprite's factory loads the atlas texture. The slice number ties it
 * all together: it selects the drawing, the cell in the atlas, the sprite's path and its position
 * in the sheet. The cell arithmetic appears in both the texture and the sprite factory, and the
 * two must agree or sprites show the wrong picture.
 */
#include "content/ui/UiSource.h"

#include "content/ui/Painter.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace content::ui {

namespace {

constexpr int Cell = 128; // pixels per slice: large enough to stay crisp on a phone's buttons
constexpr int Columns = 8;
// Division rounded up, so that a partly filled last row still gets space: 32 slices give (32 + 7)
// / 8 = 4 rows and an atlas of 1024 x 512, while a 33rd slice would add a fifth row.
constexpr int Rows = (SliceCount + Columns - 1) / Columns;

// Ink, Leaf, Berry and Sky repeat the values of the same names in the Palette of UiKit.h, and
// Paper repeats its Cream. A change to the shared look has to be made in both places.
const Color Ink = Color::FromHex(0x3B2A1E);   // warm dark brown for outlines and glyphs
const Color Paper = Color::FromHex(0xFFF7E6); // cream for glyphs on coloured discs
const Color Gold = Color::FromHex(0xF4B82E);
const Color GoldDark = Color::FromHex(0xC98A12);
const Color Leaf = Color::FromHex(0x61D318);
const Color Stone = Color::FromHex(0x8C8C8C);
const Color Berry = Color::FromHex(0xEF5251);
const Color Sky = Color::FromHex(0x3A86C8);

// The key under which a slice is registered and later loaded by the sheet, for example
// "Material/UISource/5". The sprite's own name uses an underscore instead of the slash.
std::string SlicePath(int slice) {
    return std::string(UISourcePath) + "/" + std::to_string(slice);
}

// A five-pointed star around `c`.
std::vector<Vec2> Star(Vec2 c, float outer, float inner) {
    std::vector<Vec2> corners;
    for (int i = 0; i < 10; ++i) {
        // Corners are 36 degrees apart, starting at 90 degrees so that one tip points straight up.
        // Even corners lie on the outer radius and odd ones on the inner. With centre (64, 60) and
        // outer radius 58 the first tip is at (64, 118).
        const float angle = Maths::Pi / 2.0f + static_cast<float>(i) * Maths::Pi / 5.0f;
        const float r = i % 2 == 0 ? outer : inner;
        corners.emplace_back(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
    }
    return corners;
}

// Shared by SoundOn and SoundOff. It stays within x 26 to 66, which leaves the right side of the
// cell for the waves or the cross.
void Speaker(Painter& p) {
    p.RoundRect({26, 50}, {46, 78}, 3, Ink);
    p.Polygon({{44, 50}, {66, 32}, {66, 96}, {44, 78}}, Ink);
}

// Paints one slice in coordinates local to its cell, written for 128 x 128 pixels with y pointing
// up. Order matters within a case: later shapes cover earlier ones. A number without a case draws
// nothing, so its cell stays transparent.
void Draw(Painter& p, int slice) {
    switch (slice) {
    case RepairOff:
    case RepairOn: {
        p.Circle({64, 64}, 58, slice == RepairOn ? Leaf : Stone);
        p.Capsule({40, 40}, {78, 78}, 16, Paper);
        p.Circle({84, 84}, 20, Paper);
        // The notch is painted in the disc's colour rather than erased, so it must use the same
        // choice of colour as the disc above.
        p.Polygon({{84, 84}, {108, 92}, {92, 108}}, slice == RepairOn ? Leaf : Stone); // the jaw's mouth
        p.Circle({40, 40}, 8, Paper);
        break;
    }
    case ButtonFace:
        p.RoundRect({4, 4}, {124, 124}, 30, Color::FromHex(0xD9D2C5));
        // The white face starts 6 pixels higher than the darker shape under it and shares its
        // other edges, so a darker lip shows along the bottom.
        p.RoundRect({4, 10}, {124, 124}, 30, Colors::White);
        break;
    case PanelFace:
        p.RoundRect({2, 2}, {126, 126}, 36, Color::FromHex(0xE2D8C3));
        p.RoundRect({8, 8}, {120, 120}, 30, Colors::White);
        break;
    case PauseIcon:
        p.RoundRect({36, 28}, {56, 100}, 6, Ink);
        p.RoundRect({72, 28}, {92, 100}, 6, Ink);
        break;
    case SoundOn:
        p.Ring({62, 64}, 22, 7, Ink);
        p.Ring({62, 64}, 40, 7, Ink);
        // This has to come before the speaker is drawn, because the erased area covers the
        // speaker's place as well.
        p.EraseRect({0, 0}, {66, 128}); // keep only the arcs on the speaker's open side
        Speaker(p);
        break;
    case GoldCoin:
        p.Circle({64, 64}, 54, GoldDark);
        // Both discs reach y 118 at the top, but the dark one goes down to 10 and the gold one
        // only to 18, which leaves a thicker rim at the bottom.
        p.Circle({64, 68}, 50, Gold);
        p.Ring({64, 68}, 36, 5, GoldDark);
        p.RoundRect({56, 46}, {72, 90}, 4, GoldDark);
        break;
    case Diamond:
        p.Polygon({{64, 12}, {118, 76}, {98, 100}, {30, 100}, {10, 76}}, Color::FromHex(0x38C6F4));
        p.Polygon({{64, 12}, {86, 76}, {42, 76}}, Color::FromHex(0x8BE3FF));
        p.Polygon({{10, 76}, {118, 76}, {98, 100}, {30, 100}}, Color::FromHex(0x6AD6FA));
        break;
    case Heart:
        p.Circle({44, 78}, 28, Berry);
        p.Circle({84, 78}, 28, Berry);
        p.Polygon({{18, 70}, {110, 70}, {64, 16}}, Berry);
        p.Circle({38, 86}, 8, Color::FromHex(0xFFB0AE));
        break;
    case EnergyBolt:
        p.Polygon({{74, 118}, {30, 60}, {60, 60}, {50, 10}, {98, 72}, {68, 72}}, Color::FromHex(0xFFD21F));
        break;
    case BarnIcon:
        p.Polygon({{14, 70}, {64, 112}, {114, 70}}, Color::FromHex(0x8E2B1F));
        p.RoundRect({24, 16}, {104, 74}, 2, Color::FromHex(0xC0392B));
        p.RoundRect({48, 16}, {80, 56}, 2, Paper);
        // The two diagonals use the wall's colour, so they read as a cross brace over the pale
        // door.
        p.Capsule({50, 18}, {78, 54}, 5, Color::FromHex(0xC0392B));
        p.Capsule({50, 54}, {78, 18}, 5, Color::FromHex(0xC0392B));
        break;
    case WildPaw:
        p.Circle({64, 44}, 26, Ink);
        p.Circle({30, 76}, 12, Ink);
        p.Circle({52, 96}, 12, Ink);
        p.Circle({78, 96}, 12, Ink);
        p.Circle({100, 76}, 12, Ink);
        break;
    case JoystickBase:
        p.Circle({64, 64}, 62, Color{1, 1, 1, 0.25f});
        p.Ring({64, 64}, 58, 6, Color{1, 1, 1, 0.7f});
        break;
    case JoystickHandle:
        p.Circle({64, 62}, 56, Color{0, 0, 0, 0.25f});
        // The handle covers most of the translucent dark disc, which stays visible for 6 pixels
        // below it and 2 above, like a shadow.
        p.Circle({64, 66}, 54, Colors::White);
        p.Ring({64, 66}, 40, 4, Color::FromHex(0xDDDDDD));
        break;
    case RunIcon:
        p.Polygon({{22, 24}, {58, 64}, {22, 104}, {44, 104}, {80, 64}, {44, 24}}, Ink);
        p.Polygon({{60, 24}, {96, 64}, {60, 104}, {82, 104}, {118, 64}, {82, 24}}, Ink);
        break;
    case WhiteFlag:
        p.Capsule({32, 10}, {32, 116}, 8, Ink);
        p.Polygon({{36, 112}, {110, 100}, {92, 84}, {110, 66}, {36, 62}}, Colors::White);
        break;
    case SoundOff:
        Speaker(p);
        p.Capsule({78, 44}, {110, 84}, 9, Berry);
        p.Capsule({78, 84}, {110, 44}, 9, Berry);
        break;
    case TutorialIcon:
        p.Circle({64, 64}, 58, Sky);
        // A question mark: the hook is a ring with its lower-left quarter cut away.
        p.Ring({64, 82}, 20, 12, Paper);
        // Filled with the disc's blue, so the cut blends in; erasing here would leave a
        // transparent hole in the disc.
        p.Polygon({{64, 82}, {30, 82}, {30, 50}, {58, 50}}, Sky);
        p.Capsule({64, 64}, {64, 50}, 12, Paper);
        p.Circle({64, 30}, 8, Paper);
        break;
    case CloseIcon:
        p.Capsule({32, 32}, {96, 96}, 16, Ink);
        p.Capsule({32, 96}, {96, 32}, 16, Ink);
        break;
    case NextArrow:
        p.Polygon({{20, 48}, {70, 48}, {70, 20}, {114, 64}, {70, 108}, {70, 80}, {20, 80}}, Ink);
        break;
    case ShieldIcon:
        p.Polygon({{20, 110}, {108, 110}, {108, 66}, {64, 12}, {20, 66}}, Color::FromHex(0x5B6B7A));
        p.Polygon({{32, 100}, {96, 100}, {96, 68}, {64, 28}, {32, 68}}, Color::FromHex(0x9AAFC2));
        break;
    case HammerIcon:
        p.Capsule({34, 14}, {78, 84}, 14, Color::FromHex(0x9A6A3A));
        p.Polygon({{46, 84}, {92, 118}, {114, 90}, {68, 56}}, Stone);
        break;
    case PlayIcon:
        p.Polygon({{38, 20}, {108, 64}, {38, 108}}, Ink);
        break;
    case HomeIcon:
        p.Polygon({{10, 64}, {64, 112}, {118, 64}}, Ink);
        p.RoundRect({26, 14}, {102, 68}, 4, Ink);
        p.RoundRect({54, 14}, {74, 44}, 2, Paper);
        break;
    case ShopIcon:
        p.Ring({64, 86}, 22, 8, Color::FromHex(0xA04F0B));
        // The body's top edge runs through the ring's centre at y 86, so drawing it second hides
        // the lower half and leaves a handle.
        p.RoundRect({22, 12}, {106, 86}, 12, Color::FromHex(0xE67E22));
        p.Circle({64, 50}, 10, Paper);
        break;
    case QuitIcon:
        p.Ring({64, 58}, 40, 12, Berry);
        // Erase first, then draw the bar: the bar runs through this gap and would lose its upper
        // part if the order were swapped.
        p.EraseRect({46, 80}, {82, 112}); // the power symbol's gap at the top
        p.Capsule({64, 62}, {64, 112}, 12, Berry);
        break;
    case TrophyIcon:
        p.Polygon({{28, 112}, {100, 112}, {88, 58}, {40, 58}}, Gold);
        p.Ring({28, 92}, 14, 6, GoldDark);
        p.Ring({100, 92}, 14, 6, GoldDark);
        p.RoundRect({56, 28}, {72, 60}, 2, GoldDark);
        p.RoundRect({36, 12}, {92, 28}, 4, GoldDark);
        break;
    case StarIcon:
        p.Polygon(Star({64, 60}, 58, 24), Gold);
        p.Polygon(Star({64, 62}, 40, 16), Color::FromHex(0xFFE17A));
        break;
    case VideoIcon:
        p.RoundRect({14, 30}, {88, 98}, 12, Color::FromHex(0x7B4FD0));
        p.Polygon({{88, 64}, {116, 92}, {116, 36}}, Color::FromHex(0x7B4FD0));
        p.Polygon({{40, 46}, {66, 64}, {40, 82}}, Paper);
        break;
    case CancelIcon:
        p.Ring({64, 64}, 48, 14, Berry);
        p.Capsule({32, 32}, {96, 96}, 14, Berry);
        break;
    case BarFace:
        p.RoundRect({2, 40}, {126, 88}, 24, Colors::White);
        break;
    case WallIcon:
        // Bricks are 44 wide at a pitch of 48, which leaves joints of 4 pixels. Odd rows shift by
        // half a pitch so the joints don't line up, and brick -1 fills their left end: it starts
        // at x -12 and is clipped to 12..32.
        for (int row = 0; row < 4; ++row) {
            const float y = 14.0f + static_cast<float>(row) * 26.0f;
            const float shift = row % 2 == 0 ? 0.0f : 24.0f;
            for (int brick = -1; brick < 3; ++brick) {
                const float x = 12.0f + shift + static_cast<float>(brick) * 48.0f;
                p.RoundRect({std::max(12.0f, x), y}, {std::min(116.0f, x + 44.0f), y + 22.0f}, 4,
                            Color::FromHex(0xA9744F));
            }
        }
        break;
    default:
        break;
    }
}

} // namespace

void RegisterUISource() {
    RegisterTileMarker();
    // Each factory captures its own copy of this string, so none depends on a local of this
    // function when it runs.
    const std::string path(UISourcePath);
    Resources::Register<Texture>(path, [path]() {
        auto texture = std::make_unique<Texture>();
        texture->name = path;
        texture->width = Cell * Columns;
        texture->height = Cell * Rows;
        // Four bytes per pixel, all zero, so whatever no shape covers stays fully transparent.
        texture->rgba.assign(static_cast<std::size_t>(texture->width * texture->height) * 4, 0);
        for (int slice = 0; slice < SliceCount; ++slice) {
            // Slice 0 sits at the top-left, reading order, as a designer lays an atlas out.
            const int column = slice % Columns;
            // Texture row 0 is at the bottom, so the row is flipped. Slice 5 lands in column 5,
            // row 3, at pixel (640, 384); slice 16 lands in column 0, row 1, at (0, 128).
            const int row = Rows - 1 - slice / Columns;
            Painter painter(*texture, column * Cell, row * Cell, Cell, Cell);
            Draw(painter, slice);
        }
        return texture;
    });
    for (int slice = 0; slice < SliceCount; ++slice) {
        Resources::Register<Sprite>(SlicePath(slice), [path, slice]() {
            auto sprite = std::make_unique<Sprite>();
            sprite->name = path + "_" + std::to_string(slice);
            sprite->texture = Resources::Load<Texture>(path);
            // The same column and flipped row as in the texture factory; change both together.
            sprite->x = (slice % Columns) * Cell;
            sprite->y = (Rows - 1 - slice / Columns) * Cell;
            sprite->width = Cell;
            sprite->height = Cell;
            sprite->slice = slice;
            return sprite;
        });
    }
    // The sheet shares its path with the texture, and the type given to Register and Load tells
    // them apart.
    Resources::Register<SpriteSheet>(path, [path]() {
        auto sheet = std::make_unique<SpriteSheet>();
        sheet->name = path;
        for (int slice = 0; slice < SliceCount; ++slice) {
            // Sprites are added in ascending order, so a sprite's index in the list equals its
            // slice number.
            sheet->sprites.push_back(Resources::Load<Sprite>(SlicePath(slice)));
        }
        return sheet;
    });
}

// The null check covers a sheet that could not be loaded; a number outside the sheet is left to
// Slice to handle. The caller gets a pointer it does not own.
const Sprite* UISourceSlice(int slice) {
    const SpriteSheet* sheet = Resources::Load<SpriteSheet>(UISourcePath);
    return sheet != nullptr ? sheet->Slice(slice) : nullptr;
}

} // namespace content::ui
