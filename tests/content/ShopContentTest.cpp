// The shop's content as the shop loads it: a picture for every card that shows its item, the
// button faces and currency icons, and the card template's nodes.
#include "content/shop/ShopContent.h"

#include "platform/scene/Assets.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "shop/Item.h"
#include "support/HeadlessWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Opaque pixels of a sprite's rectangle, and how many different colours they take.
struct Coverage {
    // Counts pixels with alpha above 200, so soft, half-transparent edges are left out of both
    // figures.
    int opaque = 0;
    std::size_t colours = 0;
};

// The sprite may be one slice of a wider sheet, so rows step by the texture's width, not the
// sprite's. In a texture 256 wide, pixel (2, 1) starts at byte (256 + 2) * 4 = 1032. The sprite
// must have a texture.
Coverage Cover(const Sprite& sprite) {
    Coverage coverage;
    std::set<std::uint32_t> colours;
    for (int y = sprite.y; y < sprite.y + sprite.height; ++y) {
        for (int x = sprite.x; x < sprite.x + sprite.width; ++x) {
            const std::uint8_t* p =
                &sprite.texture->rgba[(static_cast<std::size_t>(y) * sprite.texture->width + x) * 4];
            if (p[3] > 200) {
                ++coverage.opaque;
                // Packs red, green and blue into one number, so (255, 128, 0) becomes 0xFF8000.
                // Alpha is left out: the same colour at alpha 210 and 255 counts once.
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        }
    }
    coverage.colours = colours.size();
    return coverage;
}

TEST(ShopContent, EveryCardHasAPictureOfItsOwn) {
    HeadlessWorld world;
    const std::vector<std::string> paths = content::shop::PicturePaths();
    ASSERT_EQ(paths.size(), 59u);
    // Identical pictures collapse into one entry, so a duplicate shows as a size below the number
    // of paths.
    std::set<std::vector<std::uint8_t>> pictures;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Sprite* sprite = Resources::Load<Sprite>(path);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->texture, nullptr);
        const Coverage coverage = Cover(*sprite);
        // For a picture of 128 by 128 the area is 16384, and integer division gives limits of 819
        // and 14745, both exclusive.
        const int area = sprite->width * sprite->height;
        // Drawn (a model seen whole, shaded) and not a filled square.
        EXPECT_GT(coverage.opaque, area / 20);
        EXPECT_LT(coverage.opaque, area * 9 / 10);
        EXPECT_GT(coverage.colours, 3u);
        // Copied row by row to leave out neighbouring slices of a shared texture; equal pictures
        // then match wherever they lie in it.
        std::vector<std::uint8_t> pixels;
        for (int y = sprite->y; y < sprite->y + sprite->height; ++y) {
            const auto* row =
                &sprite->texture
                     ->rgba[(static_cast<std::size_t>(y) * sprite->texture->width + sprite->x) * 4];
            pixels.insert(pixels.end(), row, row + sprite->width * 4);
        }
        pictures.insert(std::move(pixels));
    }
    EXPECT_EQ(pictures.size(), 59u) << "two cards show the same picture";
}

TEST(ShopContent, TheButtonFacesAndCurrencyIconsResolve) {
    HeadlessWorld world;
    const SpriteSheet* sheet = Resources::Load<SpriteSheet>("Material/EmptyUISource");
    ASSERT_NE(sheet, nullptr);
    ASSERT_GE(sheet->sprites.size(), 12u);
    for (int face : {Item::NotEquippedFace, Item::GoldFace, Item::DiamondFace, Item::EquippedFace}) {
        ASSERT_NE(sheet->Slice(face), nullptr) << face;
        // More than 8192 opaque pixels, half of a 128 by 128 square: unlike the card pictures, a
        // face may be completely filled.
        EXPECT_GT(Cover(*sheet->Slice(face)).opaque, 128 * 128 / 2) << face;
    }
    for (const char* icon : {"Material/Gold", "Material/Diamond"}) {
        const Sprite* sprite = Resources::Load<Sprite>(icon);
        ASSERT_NE(sprite, nullptr) << icon;
        EXPECT_GT(Cover(*sprite).opaque, 0) << icon;
    }
    const SceneObject* card = Resources::LoadTemplate("Player/Item");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->GetComponent<Item>(), nullptr);
    for (const char* node : {"ItemName", "ItemOutline", "ItemOutline/ItemWindow/ItemBackground",
                             "ItemOutline/ItemWindow/ItemBackground/ItemImage", "BuyButton",
                             "BuyButton/PriceTypeImage", "BuyButton/PriceText"}) {
        // Each missing node is reported without stopping, so one run names them all.
        EXPECT_NE(card->Find(node), nullptr) << node;
    }
}

} // namespace
