// The card template "Player/Item": one row of the shop list, 640 x 180 reference pixels.
//
//   Item                       the card (Item), a cream face; a tap on it tries the item on
//   ├─ ItemOutline             the frame, 150 x 150; a copy of it marks the worn item in a slot panel
//   │  └─ ItemWindow
//   │     └─ ItemBackground    coloured by price
//   │        └─ ItemImage      the item's picture
//   ├─ ItemName                the shown name, along the top
//   └─ BuyButton               the button face, below it on the right (a slice of "Material/EmptyUISource"):
//      │                       buys or equips the item
//      ├─ PriceTypeImage       the currency
//      └─ PriceText            the price, or the owned state
#include "content/shop/ShopContent.h"
#include "content/ui/UiKit.h"
#include "content/ui/UiSource.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "shop/Item.h"
#include "shop/ShopManager.h"

#include <memory>

namespace content::shop {

namespace {

using namespace content::ui;

constexpr Vec2 CardSize{640.0f, 176.0f};
constexpr Vec2 OutlineSize{150.0f, 150.0f};
constexpr Vec2 BuyButtonSize{230.0f, 100.0f};

std::unique_ptr<SceneObject> BuildCard() {
    std::unique_ptr<SceneObject> card = SceneObject::CreateDetached("Item");
    card->AddComponent<RectTransform>()->PlaceAt(Centre, {0, 0}, CardSize);
    Image* face = card->AddComponent<Image>();
    face->sprite = Image::FromSheet(ButtonSheetPath, CardFace);
    face->raycastTarget = true; // a swipe that starts on the card scrolls the list
    Item* item = card->AddComponent<Item>();
    // A tap on the card tries the item on; its buy button buys or equips it.
    Button* tryOn = card->AddComponent<Button>();
    tryOn->targetGraphic = face;
    tryOn->onClick.Bind("Item.TryItem", item, [](Item& i) { i.TryItem(); });

    // The outline turns about its centre, so that its copy sits in the middle of a slot.
    SceneObject* outline = SceneObject::Create("ItemOutline", card.get());
    outline->AddComponent<RectTransform>()->Place(Left, Left, Centre, {14.0f + OutlineSize.x * 0.5f, 0.0f},
                                                  OutlineSize);
    Image* frame = outline->AddComponent<Image>();
    frame->color = Palette::WoodDark;
    frame->cornerRadius = 24.0f;
    frame->raycastTarget = false;
    SceneObject* window = Filler(outline, "ItemWindow", 6.0f);
    SceneObject* background = Filler(window, "ItemBackground");
    Image* paint = background->AddComponent<Image>();
    paint->cornerRadius = 20.0f;
    paint->raycastTarget = false;
    SceneObject* picture = Filler(background, "ItemImage", 4.0f);
    picture->AddComponent<Image>()->raycastTarget = false;

    Label(card.get(), "ItemName", "", 34, Palette::Ink, TopLeft, {182, -12}, {CardSize.x - 198, 60},
          Text::Align::Left);

    // The button and its label turn about their centres: an owned item's state moves to the middle.
    SceneObject* buy = SceneObject::Create("BuyButton", card.get());
    buy->AddComponent<RectTransform>()->Place(Right, Right, Centre, {-16.0f - BuyButtonSize.x * 0.5f, -22.0f},
                                              BuyButtonSize);
    Image* buttonFace = buy->AddComponent<Image>();
    buttonFace->sprite = Image::FromSheet(ButtonSheetPath, GoldButton);
    Button* button = buy->AddComponent<Button>();
    button->targetGraphic = buttonFace;
    button->onClick.Bind("Item.BuyItem", item, [](Item& i) { i.BuyItem(); });
    Icon(buy, "PriceTypeImage", GoldCoin, Left, {12, 4}, {64, 64});
    SceneObject* price = SceneObject::Create("PriceText", buy);
    price->AddComponent<RectTransform>()->Place(Centre, Centre, Centre, {38.0f, 4.0f}, {140.0f, 90.0f});
    Text* priceLabel = price->AddComponent<Text>();
    priceLabel->fontSize = Item::ForSaleFontSize;
    priceLabel->color = Palette::Ink;

    return card;
}

} // namespace

void RegisterCardTemplate() {
    Resources::RegisterTemplate("Player/Item", BuildCard);
}

} // namespace content::shop
