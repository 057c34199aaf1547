// The shop's sprites: the button sheet, the currency icons and the atlas of card pictures.
#include "content/shop/ModelPicture.h"
#include "content/shop/ShopContent.h"
#include "content/ui/Painter.h"
#include "content/ui/UiSource.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "shop/Item.h"
#include "shop/ShopCatalogue.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace content::shop {

namespace {

using content::ui::Painter;

// Side in pixels of one square cell, in both the button sheet and the picture atlas. The painting
// code below uses literal coordinates on a 128 pixel grid, so a new size here means redoing those
// numbers too.
constexpr int Cell = 128;
// Columns times rows must be at least ButtonSliceCount: with 4 by 3, a slice 12 would land on row
// 2 - 12 / 4 = -1, below the texture.
constexpr int SheetColumns = 4;
constexpr int SheetRows = 3;
constexpr int PictureColumns = 8;

Color Hex(unsigned rgb, float alpha = 1.0f) {
    return Color::FromHex(rgb, alpha);
}

// A raised button: a darker lip under a lighter face with a sheen along its top.
void RaisedButton(Painter& p, const Color& lip, const Color& face, const Color& sheen) {
    // With y growing upward, the lip spans y 4 to 120 and the face, painted over it, 12 to 124, so
    // eight pixels of lip stay visible at the bottom.
    p.RoundRect({4, 4}, {124, 120}, 26, lip);
    p.RoundRect({4, 12}, {124, 124}, 26, face);
    p.RoundRect({16, 92}, {112, 112}, 10, sheen);
}

void Arrow(Painter& p, bool left) {
    p.Circle({64, 64}, 58, Hex(0x5E3B1F));
    p.Circle({64, 68}, 54, Hex(0xFBC12C));
    // The sign mirrors the triangle about x 64: left puts the tip at 34 and the base at 82, right
    // puts them at 94 and 46.
    const float dir = left ? -1.0f : 1.0f;
    p.Polygon({{64 + dir * 30, 68}, {64 - dir * 18, 100}, {64 - dir * 18, 36}}, Hex(0x3B2A1E));
}

// Expects a cell that is already transparent. Later shapes cover earlier ones, so each case paints
// from back to front, and a number without a case leaves its cell empty.
void DrawButtonSlice(Painter& p, int slice) {
    switch (slice) {
    case CardFace:
        p.RoundRect({2, 2}, {126, 126}, 24, Hex(0xD8C7A6));
        p.RoundRect({6, 8}, {122, 126}, 22, Hex(0xFFF7E6));
        break;
    case WoodPanel:
        p.RoundRect({2, 2}, {126, 126}, 26, Hex(0x5E3B1F));
        p.RoundRect({8, 8}, {120, 120}, 20, Hex(0x8A5A33));
        for (int plank = 1; plank < 4; ++plank) {
            // Seams at y 36, 64 and 92 split the inner face, 8 to 120, into four boards of 28
            // pixels.
            const float y = 8.0f + static_cast<float>(plank) * 28.0f;
            p.RoundRect({14, y - 1.5f}, {114, y + 1.5f}, 1.5f, Hex(0x6E4526));
        }
        break;
    case NotEquipped:
        RaisedButton(p, Hex(0x3E5366), Hex(0x7D97AE), Hex(0xA9BCCD, 0.7f));
        break;
    case SlotFrame:
        p.RoundRect({2, 2}, {126, 126}, 24, Hex(0x3B2A1E));
        p.RoundRect({10, 10}, {118, 118}, 18, Hex(0x000000, 0.35f));
        break;
    case WindowFace:
        p.RoundRect({2, 2}, {126, 126}, 24, Hex(0x2B1D12, 0.85f));
        break;
    case GoldButton:
        RaisedButton(p, Hex(0xB47B0E), Hex(0xFBC12C), Hex(0xFFE48A, 0.8f));
        break;
    case TabFace:
        p.RoundRect({4, 4}, {124, 124}, 30, Hex(0xEADBC0));
        p.RoundRect({4, 10}, {124, 124}, 30, Hex(0xFFF7E6));
        break;
    case DropdownFace:
        p.RoundRect({4, 4}, {124, 124}, 22, Hex(0x3B2A1E));
        p.RoundRect({8, 8}, {120, 120}, 18, Hex(0xFFF7E6));
        p.Polygon({{92, 76}, {116, 76}, {104, 54}}, Hex(0x3B2A1E));
        break;
    case DiamondButton:
        RaisedButton(p, Hex(0x137C86), Hex(0x3FD0D9), Hex(0xA8F0F3, 0.8f));
        break;
    case ArrowLeft:
    case ArrowRight:
        Arrow(p, slice == ArrowLeft);
        break;
    case Equipped:
        RaisedButton(p, Hex(0x2F7A0C), Hex(0x61D318), Hex(0xB4F08C, 0.7f));
        break;
    default:
        break;
    }
}

// Registers builders for one texture, a sprite per slice and a sheet that gathers them. Texture
// and sheet share one path and are told apart by type, while a slice adds its number, as in
// path/5. The builders capture copies, so they don't depend on this function's locals when they
// run.
void RegisterButtonSheet() {
    const std::string path = ButtonSheetPath;
    Resources::Register<Texture>(path, [path]() {
        auto texture = std::make_unique<Texture>();
        texture->name = path;
        texture->width = Cell * SheetColumns;
        texture->height = Cell * SheetRows;
        // Four zero bytes per pixel make the sheet transparent, which matters because Painter
        // blends onto what is already there.
        texture->rgba.assign(static_cast<std::size_t>(texture->width * texture->height) * 4, 0);
        for (int slice = 0; slice < ButtonSliceCount; ++slice) {
            // Slices count from the top-left cell while texture rows run from the bottom up, hence
            // the flipped row: slice 5 is column 1, row 3 - 1 - 1 = 1, so it starts at (128, 128).
            // The sprite builder below must keep the same arithmetic, or it would cut out another
            // slice's cell.
            Painter painter(*texture, (slice % SheetColumns) * Cell,
                            (SheetRows - 1 - slice / SheetColumns) * Cell, Cell, Cell);
            DrawButtonSlice(painter, slice);
        }
        return texture;
    });
    auto slicePath = [path](int slice) { return path + "/" + std::to_string(slice); };
    for (int slice = 0; slice < ButtonSliceCount; ++slice) {
        Resources::Register<Sprite>(slicePath(slice), [path, slice]() {
            auto sprite = std::make_unique<Sprite>();
            sprite->name = path + "_" + std::to_string(slice);
            sprite->texture = Resources::Load<Texture>(path);
            sprite->x = (slice % SheetColumns) * Cell;
            sprite->y = (SheetRows - 1 - slice / SheetColumns) * Cell;
            sprite->width = Cell;
            sprite->height = Cell;
            sprite->slice = slice;
            return sprite;
        });
    }
    Resources::Register<SpriteSheet>(path, [path, slicePath]() {
        auto sheet = std::make_unique<SpriteSheet>();
        sheet->name = path;
        for (int slice = 0; slice < ButtonSliceCount; ++slice) {
            // Pushed in slice order, so a slice's number is also its index in the sheet.
            sheet->sprites.push_back(Resources::Load<Sprite>(slicePath(slice)));
        }
        return sheet;
    });
}

// The coin and the diamond of the interface's own sheet, under the names the cards load.
void RegisterCurrencyIcons() {
    const std::pair<const char*, int> icons[] = {{"Material/Gold", content::ui::GoldCoin},
                                                 {"Material/Diamond", content::ui::Diamond}};
    for (const auto& [path, slice] : icons) {
        const std::string name = path;
        const int number = slice;
        Resources::Register<Sprite>(name, [name, number]() -> std::unique_ptr<Sprite> {
            const Sprite* source = content::ui::UISourceSlice(number);
            if (source == nullptr) {
                return nullptr;
            }
            // A copy, so the new name and slice number don't touch the interface's own sprite; the
            // texture and rectangle carry over from it.
            auto sprite = std::make_unique<Sprite>(*source);
            sprite->name = name;
            sprite->slice = 0;
            return sprite;
        });
    }
}

// --- card pictures -------------------------------------------------------------------------------

// The model a card's picture is drawn from, and how far it is turned to show its best side.
struct PictureSource {
    std::string path;
    float yawDegrees;
    float rollDegrees = 0.0f;
};

// Chooses by item type. A RightHand item X gives Player/Items/RightHand/X at yaw 80 and roll -40,
// and a Tame row gets a 3 after its name. Other types return an empty path, which makes the atlas
// builder call PaintPet instead.
PictureSource SourceOf(const CatalogueRow& row) {
    const std::string type = row.itemType;
    if (type == "Equipment") {
        // Hats and shirts face the viewer a little turned; a hammer shows its head from the side,
        // laid across the picture so that its handle fits.
        const std::string path = "Player/Items/" + std::string(row.equipmentType) + "/" + row.itemName;
        if (std::string(row.equipmentType) == "RightHand") {
            return {path, 80.0f, -40.0f};
        }
        return {path, 25.0f};
    }
    if (type == "Tame") {
        return {"Animal/Tame/" + std::string(row.equipmentType) + "/" + row.itemName + "3", 50.0f};
    }
    return {"", 0.0f};
}

// Pets have no model of their own yet: their pictures are painted.
void PaintPet(Painter& p, const std::string& name) {
    // Coordinates are those of a 128 pixel cell, and shapes stack in the order painted. Names
    // other than Dog and Cat end at the paw print.
    const Color ink = Hex(0x3B2A1E);
    if (name == "Dog") {
        const Color fur = Hex(0xB07A45);
        p.Circle({64, 60}, 40, fur);
        p.RoundRect({14, 40}, {38, 96}, 12, Hex(0x6E4526)); // ears hang down
        p.RoundRect({90, 40}, {114, 96}, 12, Hex(0x6E4526));
        p.Circle({64, 46}, 20, Hex(0xE9CFA8)); // muzzle
        p.Circle({64, 54}, 7, ink);
        p.Circle({50, 72}, 5, ink);
        p.Circle({78, 72}, 5, ink);
        p.RoundRect({58, 24}, {70, 36}, 5, Hex(0xEF5251)); // tongue
        return;
    }
    if (name == "Cat") {
        const Color fur = Hex(0xF0A04B);
        p.Polygon({{26, 70}, {34, 114}, {60, 88}}, fur);
        p.Polygon({{102, 70}, {94, 114}, {68, 88}}, fur);
        p.Circle({64, 60}, 40, fur);
        p.Polygon({{34, 100}, {38, 82}, {50, 90}}, Hex(0xF7C9C0));
        p.Polygon({{94, 100}, {90, 82}, {78, 90}}, Hex(0xF7C9C0));
        p.Circle({50, 66}, 6, Hex(0x3F8F3A));
        p.Circle({78, 66}, 6, Hex(0x3F8F3A));
        p.Polygon({{58, 52}, {70, 52}, {64, 45}}, Hex(0xD9646B));
        p.Capsule({20, 48}, {44, 50}, 2.5f, ink);
        p.Capsule({84, 50}, {108, 48}, 2.5f, ink);
        p.Capsule({20, 40}, {44, 46}, 2.5f, ink);
        p.Capsule({84, 46}, {108, 40}, 2.5f, ink);
        return;
    }
    // No pet: an empty paw print, crossed out.
    const Color paw = Hex(0xFFF7E6);
    p.Circle({64, 54}, 22, paw);
    p.Circle({38, 80}, 10, paw);
    p.Circle({56, 92}, 10, paw);
    p.Circle({74, 92}, 10, paw);
    p.Circle({92, 80}, 10, paw);
    p.Capsule({22, 22}, {106, 106}, 10, Hex(0xEF5251));
}

// Keeps catalogue order, which gives each picture its cell number. The pointers refer to the
// catalogue's own rows, so those must stay where they are while the list is in use.
std::vector<const CatalogueRow*> PictureRows() {
    std::vector<const CatalogueRow*> rows;
    for (const CatalogueRow& row : ShopCatalogue()) {
        rows.push_back(&row);
    }
    return rows;
}

int PictureRowsCount() {
    // Rounds up, so a part-filled last row still counts: 17 pictures give (17 + 7) / 8 = 3 rows,
    // 16 give 2.
    return static_cast<int>((ShopCatalogue().size() + PictureColumns - 1) / PictureColumns);
}

// One builder draws the whole atlas, and one more per catalogue row cuts out its picture. Both
// number the cells by catalogue order and use the row count taken here, so the catalogue must not
// change before the atlas is built.
void RegisterPictures() {
    const std::string atlas = PictureAtlasPath;
    const int rows = PictureRowsCount();
    Resources::Register<Texture>(atlas, [atlas, rows]() {
        auto texture = std::make_unique<Texture>();
        texture->name = atlas;
        texture->width = Cell * PictureColumns;
        texture->height = Cell * rows;
        texture->rgba.assign(static_cast<std::size_t>(texture->width * texture->height) * 4, 0);
        int index = 0;
        for (const CatalogueRow* row : PictureRows()) {
            const int x = (index % PictureColumns) * Cell;
            const int y = (rows - 1 - index / PictureColumns) * Cell;
            // Counted before the pet branch can continue; otherwise the pictures after a pet would
            // move out of step with their sprites.
            ++index;
            const PictureSource source = SourceOf(*row);
            if (source.path.empty()) {
                Painter painter(*texture, x, y, Cell, Cell);
                PaintPet(painter, row->itemName);
                continue;
            }
            const SceneObject* model = Resources::LoadTemplate(source.path);
            // A missing or undrawable model is logged and the loop goes on, so the other cells
            // keep their places.
            if (model == nullptr ||
                !DrawModelPicture(*model, *texture, x, y, Cell, source.yawDegrees, source.rollDegrees)) {
                Log::Error("shop pictures: nothing to draw for \"" + source.path + "\"");
            }
        }
        return texture;
    });
    int index = 0;
    for (const CatalogueRow* row : PictureRows()) {
        // The same call as in PicturePaths, so the paths listed there are the ones registered
        // here.
        const std::string path = Item::ImagePath(row->itemType, row->equipmentType, row->itemName);
        const int cell = index++;
        Resources::Register<Sprite>(path, [atlas, path, cell, rows]() {
            auto sprite = std::make_unique<Sprite>();
            sprite->name = path;
            sprite->texture = Resources::Load<Texture>(atlas);
            sprite->x = (cell % PictureColumns) * Cell;
            sprite->y = (rows - 1 - cell / PictureColumns) * Cell;
            sprite->width = Cell;
            sprite->height = Cell;
            return sprite;
        });
    }
}

} // namespace

std::vector<std::string> PicturePaths() {
    std::vector<std::string> paths;
    for (const CatalogueRow& row : ShopCatalogue()) {
        paths.push_back(Item::ImagePath(row.itemType, row.equipmentType, row.itemName));
    }
    return paths;
}

// Has to run before the shop's sprites are loaded by path, since their builders are added here.
void RegisterShopSprites() {
    RegisterButtonSheet();
    RegisterCurrencyIcons();
    RegisterPictures();
}

} // namespace content::shop
