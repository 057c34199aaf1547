// Trying on, buying and equipping: the cards' buttons, the three dialogs and the clock they stop,
// exchanging diamonds for gold, what is saved, and the pet preview.
#include "animals/Pet.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/navigation/PathAgent.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shop/ShopWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

// The trailing slash must stay, because Shown and the button presses append a dialog's name
// directly to this prefix.
constexpr const char* Dialogs = "Interface/PauseBackground/";

// Nothing is checked on the way, so the dialog passed in must have a child called Text that
// carries a Text component.
std::string Label(const SceneObject* dialog) {
    return dialog->Find("Text")->GetComponent<Text>()->text;
}

// Counts entries instead of testing for presence, so an item stored twice by a repeated purchase
// shows up as 2. An unknown key or an empty optional counts as 0, but ownItems itself must be set.
int Copies(const UserData& profile, const std::string& key, const std::string& name) {
    const std::optional<ItemList>* list = FindEntry(*profile.ownItems, key);
    return list != nullptr && *list ? static_cast<int>(std::count((*list)->begin(), (*list)->end(), name))
                                    : 0;
}

// An unknown key or an empty optional comes back as an empty string, so a comparison with an item
// name fails with a readable mismatch instead of dereferencing nothing.
std::string Worn(const UserData& profile, const std::string& key) {
    const std::optional<std::string>* worn = FindEntry(*profile.equippedItems, key);
    return worn != nullptr && *worn ? **worn : std::string();
}

// The picture inside the outline a slot panel shows: the worn card's.
const Sprite* SlotPicture(const SceneObject* panel, const std::string& slot) {
    // The slot holds its outline as a child, and the outline has the card's own node layout. A
    // slot without an outline gives null, so the caller sees a mismatch with the card's sprite.
    const SceneObject* outline = panel->Find(slot + "/ItemOutline");
    const SceneObject* picture =
        outline != nullptr ? outline->Find("ItemWindow/ItemBackground/ItemImage") : nullptr;
    return picture != nullptr ? picture->GetComponent<Image>()->sprite : nullptr;
}

// Gives null when the character, the named child or its renderer is absent. The child is named
// separately from the character because a preview and the template it is compared with can use
// different node names for the body.
const Mesh* BodyMesh(const SceneObject* character, const std::string& child) {
    const SceneObject* body = character != nullptr ? character->Find(child) : nullptr;
    const SkinnedMeshRenderer* renderer =
        body != nullptr ? body->GetComponent<SkinnedMeshRenderer>() : nullptr;
    return renderer != nullptr ? renderer->mesh : nullptr;
}

// Both default to 0, so a test names just the currency it cares about, as in {.gold = 1000}, and
// the other starts empty.
struct Money {
    int gold = 0;
    int diamonds = 0;
};

// A shop opened on a new profile with this much money, and some items owned or worn.
struct Shop : ShopWorld {
    // The profile is taken by value, so the pointer handed to the base refers to this parameter
    // and is good only during construction. Opening is checked with EXPECT because the ASSERT
    // macros return from the function, which a constructor does not allow.
    explicit Shop(UserData profile) : ShopWorld(&profile) { EXPECT_TRUE(Open()); }
    // Static, so a test can build the profile first, add items to it with Own or Wear, and then
    // open the shop on the result.
    static UserData With(Money money) {
        UserData profile = NewProfile();
        profile.gold = money.gold;
        profile.diamond = money.diamonds;
        return profile;
    }
    // Hides the base's Shown(), which takes no argument and counts cards, so that one cannot be
    // called unqualified on a Shop. The lookup must also find inactive dialogs, since the tests
    // ask about closed ones.
    bool Shown(const char* dialog) {
        return world.GetScene().Find(std::string(Dialogs) + dialog)->ActiveSelf();
    }
    // The overlay and the clock are tested together here and in Running. The two are not
    // opposites: with the overlay up and the clock still going both are false, so tests assert the
    // state they want instead of negating the other.
    bool Paused() const { return shop->pauseBackground->ActiveSelf() && Time::TimeScale() == 0.0f; }
    bool Running() const { return !shop->pauseBackground->ActiveSelf() && Time::TimeScale() == 1.0f; }
};

TEST(ShopBuying, AnOwnedItemIsEquippedAtOnceSavedAndMarked) {
    UserData profile = Shop::With({});
    // Owned but not worn: the new profile still wears the blue hat, so equipping has something to
    // replace.
    Own(profile, "Head", "GreenHat");
    Shop shop(profile);
    ShopManager& manager = *shop.shop;
    // Kept for comparing addresses after the swap. It must not be dereferenced then, since the
    // piece it points to may already be gone.
    SceneObject* oldPiece = manager.equippedItems["Head"].Get();

    shop.Card("GreenHat")->BuyItem();
    EXPECT_TRUE(shop.Running()); // no dialog
    // Reading the save back, instead of looking at userData, shows that equipping wrote the
    // profile out.
    EXPECT_EQ(Worn(SaveSystem::Load(), "Head"), "GreenHat");
    EXPECT_EQ(shop.Card("GreenHat")->priceText->text, "EQUIPPED");
    EXPECT_EQ(shop.Card("GreenHat")->buyImage->sprite->slice, Item::EquippedFace);
    EXPECT_EQ(shop.Card("BlueHat")->priceText->text, "NOT EQUIPPED");
    EXPECT_EQ(shop.Card("BlueHat")->buyImage->sprite->slice, Item::NotEquippedFace);
    EXPECT_EQ(manager.equippedItemsScript["Head"].Get(), shop.Card("GreenHat"));
    EXPECT_EQ(SlotPicture(manager.equipmentBackground.Get(), "HeadSlot"),
              shop.Card("GreenHat")->itemImage->sprite);
    // The blue hat's outline has to leave the slot as the green one enters. Two children here
    // would mean the outlines were stacked.
    EXPECT_EQ(manager.equipmentBackground->Find("HeadSlot")->ChildCount(), 1);
    shop.world.Frames(1);
    EXPECT_NE(manager.equippedItems["Head"].Get(), oldPiece);
    ASSERT_TRUE(manager.equippedItems["Head"]);
    // The sort by "EQUIPPED" puts the newly worn hat among the worn cards at the top.
    const std::vector<std::string> order = shop.Order();
    // Gives a card's index in the list; a name that is not in the list gives the list's size, past
    // every real index.
    const auto at = [&order](const char* name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    EXPECT_LT(at("GreenHat"), at("BlueHat"));
}

TEST(ShopBuying, ExactlyThePriceBuysThroughTheDialogAndASecondConfirmPaysNothing) {
    // The hat costs 1000, so this is the boundary of the check for enough money: 1000 - 1000
    // leaves 0, and one less is refused in a later test.
    Shop shop(Shop::With({.gold = 1000}));
    ShopManager& manager = *shop.shop;
    ASSERT_TRUE(shop.ui.PressButton("Interface/ShopBackground/Tabs/HatsTab"));
    Item* green = shop.Card("GreenHat");
    green->BuyItem();
    // Pressing buy on an item that is not owned opens the question and stops the clock; the
    // payment waits for the dialog's button.
    EXPECT_TRUE(shop.Paused());
    EXPECT_TRUE(shop.Shown("BuyBackground"));
    EXPECT_EQ(Label(manager.buyBackground.Get()), "Do you want to buy Green Hat?");
    EXPECT_EQ(manager.userData.gold, 1000); // nothing paid before the confirm

    ASSERT_TRUE(shop.ui.PressButton(std::string(Dialogs) + "BuyBackground/BuyButton"));
    EXPECT_TRUE(shop.Running());
    EXPECT_FALSE(shop.Shown("BuyBackground"));
    EXPECT_EQ(manager.userData.gold, 0);
    EXPECT_EQ(manager.goldText->text, "0");
    // Money, ownership and the worn hat are all read from one load, so the save made by the
    // confirm must hold all three together.
    const UserData saved = SaveSystem::Load();
    EXPECT_EQ(saved.gold, 0);
    EXPECT_EQ(Copies(saved, "Head", "GreenHat"), 1);
    EXPECT_EQ(Worn(saved, "Head"), "GreenHat");
    EXPECT_EQ(green->priceText->text, "EQUIPPED");
    EXPECT_EQ(green->priceText->fontSize, Item::OwnedFontSize);

    // A double tap reaches the confirm again: the hat is owned by then, so nothing more is paid,
    // and the closed dialog stays closed.
    shop.world.GetScene()
        .Find(std::string(Dialogs) + "BuyBackground/BuyButton")
        ->GetComponent<Button>()
        ->onClick.Invoke();
    EXPECT_TRUE(shop.Running());
    EXPECT_FALSE(shop.Shown("BuyBackground"));
    EXPECT_EQ(manager.userData.gold, 0);
    // Still one copy in the save; a purchase that ran twice would have listed the hat twice.
    EXPECT_EQ(Copies(SaveSystem::Load(), "Head", "GreenHat"), 1);
}

TEST(ShopBuying, DiamondItemsArePaidInDiamonds) {
    // The dog costs 1000 diamonds, exactly what is in hand. The 5000 gold would cover the same
    // number, so finding it untouched proves that the right currency was charged.
    Shop shop(Shop::With({.gold = 5000, .diamonds = 1000}));
    shop.Card("Dog")->BuyItem();
    ASSERT_TRUE(shop.Shown("BuyBackground"));
    ASSERT_TRUE(shop.ui.PressButton(std::string(Dialogs) + "BuyBackground/BuyButton"));
    EXPECT_EQ(shop.shop->userData.diamond, 0);
    EXPECT_EQ(shop.shop->userData.gold, 5000);
    EXPECT_EQ(shop.shop->diamondText->text, "0");
    EXPECT_EQ(Worn(SaveSystem::Load(), "Pet"), "Dog");
    // A new profile wears NoPet and has no pet preview, so this object can only come from
    // equipping the dog.
    EXPECT_TRUE(shop.shop->petCharacter);
}

TEST(ShopBuying, ShortOfGoldOffersAnExchangeAndShortOfDiamondsNothingHappens) {
    // Both the hat and the dog cost 1000, so each purse is one short of its item.
    Shop shop(Shop::With({.gold = 999, .diamonds = 999}));
    ShopManager& manager = *shop.shop;
    shop.Card("GreenHat")->BuyItem();
    EXPECT_TRUE(shop.Paused());
    EXPECT_TRUE(shop.Shown("BuyGoldBackground"));
    EXPECT_EQ(Label(manager.buyGoldBackground.Get()), "You do not have enough Gold, Buy More?");
    ASSERT_TRUE(shop.ui.PressButton(std::string(Dialogs) + "BuyGoldBackground/CloseButton"));
    // Closing the offers must restart the clock as well as hide the overlay, or the shop would
    // stay frozen.
    EXPECT_TRUE(shop.Running());
    EXPECT_FALSE(shop.Shown("BuyGoldBackground"));

    shop.Card("Dog")->BuyItem(); // 1000 diamonds
    EXPECT_TRUE(shop.Running());
    // The refused dog must not stay behind as a pending order that a later confirm could pick up.
    EXPECT_FALSE(manager.orderItem);
    EXPECT_EQ(manager.userData.diamond, 999);
    EXPECT_EQ(manager.userData.gold, 999);
}

TEST(ShopBuying, AnOfferOfTheDialogTurnsDiamondsIntoGoldOnce) {
    // The first offer gives 10,000 gold for 10 diamonds, so 999 + 10,000 = 10,999 gold and 10 - 10
    // = 0 diamonds.
    Shop shop(Shop::With({.gold = 999, .diamonds = 10}));
    ShopManager& manager = *shop.shop;
    shop.Card("GreenHat")->BuyItem();
    // The exchange question takes the offers' place on the overlay.
    ASSERT_TRUE(shop.ui.PressButton(std::string(Dialogs) + "BuyGoldBackground/Offer0/BuyGoldButton"));
    // One dialog replaces the other without the clock starting in between.
    EXPECT_TRUE(shop.Paused());
    EXPECT_FALSE(shop.Shown("BuyGoldBackground"));
    EXPECT_TRUE(shop.Shown("BBOfBuyGoldBackground"));
    EXPECT_EQ(Label(manager.bBOfBuyGoldBackground.Get()), "Do you want to buy Pouch of Gold?");
    ASSERT_TRUE(shop.ui.PressButton(std::string(Dialogs) + "BBOfBuyGoldBackground/BuyButton"));
    EXPECT_TRUE(shop.Running());
    EXPECT_EQ(manager.userData.gold, 10999);
    EXPECT_EQ(manager.userData.diamond, 0);
    EXPECT_EQ(manager.goldText->text, "10,999");
    const UserData saved = SaveSystem::Load();
    EXPECT_EQ(saved.gold, 10999);
    EXPECT_EQ(saved.diamond, 0);
    // Calls the handler directly, as the dialog is closed by now. The gold must stay at 10,999 and
    // not become 20,999.
    manager.BBOfBuyGoldBackground(); // a second confirm
    EXPECT_EQ(manager.userData.gold, 10999);

    // Short of the diamonds of an offer, the offers stay and nothing is paid.
    shop.Card("StrawHat")->BuyItem();
    // The 10,999 gold does not reach the straw hat's price, so the offers open again, now with no
    // diamonds left to pay for one.
    ASSERT_TRUE(shop.ui.PressButton(std::string(Dialogs) + "BuyGoldBackground/Offer1/BuyGoldButton"));
    EXPECT_TRUE(shop.Paused());
    EXPECT_TRUE(shop.Shown("BuyGoldBackground"));
    EXPECT_FALSE(shop.Shown("BBOfBuyGoldBackground"));
}

TEST(ShopBuying, ExchangeOffersByDiamondsInHandAndRefusedOffers) {
    // An offer can be turned down in two ways: quietly when diamonds are short, or with a logged
    // error when its text cannot be read. The two flags keep these apart.
    struct Case {
        const char* offer;
        int diamonds;
        bool opens;
        bool logged;
    };
    // The text is name, gold and diamonds joined by hyphens, so X-10000-10 sells 10,000 gold for
    // 10 diamonds. Nine diamonds is one short. The malformed rows have too few or too many fields,
    // a word, a doubled hyphen, an exponent, or a number beyond 32 bits, and all come with 50
    // diamonds so that money is not the reason for the refusal.
    const Case cases[] = {
        {"X-10000-10", 10, true, false},   {"X-10000-10", 9, false, false},
        {"X-10000", 50, false, true},      {"X-ten-10", 50, false, true},
        {"X-10000-10-1", 50, false, true}, {"X--10000-10", 50, false, true},
        {"X-10000-1e1", 50, false, true},  {"X-99999999999-1", 50, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offer) + " with " + std::to_string(c.diamonds));
        // Each case gets its own shop, so a pending offer or changed money from one row cannot
        // affect the next.
        Shop shop(Shop::With({.diamonds = c.diamonds}));
        int errors = 0;
        // The sink captures the local counter by reference, so the previous one is put back right
        // after the single call being watched, before the counter goes out of scope.
        const Log::Sink previous = Log::SetSink(
            [&errors](Log::Level level, std::string_view) { errors += level == Log::Level::Error ? 1 : 0; });
        shop.shop->BuyGoldButton(c.offer);
        Log::SetSink(previous);
        EXPECT_EQ(errors > 0, c.logged);
        EXPECT_EQ(shop.Shown("BBOfBuyGoldBackground"), c.opens);
        if (!c.opens) {
            // Confirming anyway shows that a refused offer left nothing pending: both balances
            // must stay as they started.
            shop.shop->BBOfBuyGoldBackground();
            EXPECT_EQ(shop.shop->userData.diamond, c.diamonds);
            EXPECT_EQ(shop.shop->userData.gold, 0);
            continue;
        }
        // The question shows just the first field of the offer text.
        EXPECT_EQ(Label(shop.shop->bBOfBuyGoldBackground.Get()), "Do you want to buy X?");
        shop.shop->BBOfBuyGoldBackground();
        EXPECT_EQ(shop.shop->userData.diamond, 0);
        EXPECT_EQ(shop.shop->userData.gold, 10000);
        EXPECT_EQ(SaveSystem::Load().gold, 10000);
    }
}

TEST(ShopBuying, AnExchangeThatWouldPassTheLargestGoldIsRefused) {
    // This is 2,147,478,647. Adding 10,000 would overshoot the 32-bit maximum by 5000, and signed
    // overflow is undefined behaviour, so the sum has to be refused before it is made.
    const int nearTop = std::numeric_limits<std::int32_t>::max() - 5000;
    Shop shop(Shop::With({.gold = nearTop, .diamonds = 10}));
    shop.shop->BuyGoldButton("Pouch of Gold-10000-10");
    // The confirm is called whether or not the question opened, so the test holds at whichever
    // step the refusal happens. The diamonds must be kept too, not just the gold.
    shop.shop->BBOfBuyGoldBackground();
    EXPECT_EQ(shop.shop->userData.gold, nearTop);
    EXPECT_EQ(shop.shop->userData.diamond, 10);
}

TEST(ShopTryOn, ChangesThePreviewOnlyAndAMissingModelLeavesThePartBare) {
    // Five gold is far below the hat's 1000, so this also shows that trying on asks for no money.
    UserData profile = Shop::With({.gold = 5});
    Shop shop(profile);
    ShopManager& manager = *shop.shop;
    const std::vector<std::string> before = shop.Order();
    Item* green = shop.Card("GreenHat");
    // Checks the wiring of the card's own button, since the handler is then called directly.
    ASSERT_TRUE(green->Object()->GetComponent<Button>()->onClick.IsBoundTo("Item.TryItem"));
    green->TryItem();
    ASSERT_TRUE(manager.equippedItems["Head"]);
    EXPECT_TRUE(manager.equippedItems["Head"]->IsChildOf(manager.playerCharacter.Get()));
    shop.Card("DairyCow")->TryItem();
    // The preview's body node is called Chicken whatever breed it shows; only its mesh changes,
    // which is why the two sides look up different names.
    EXPECT_EQ(BodyMesh(manager.tameCharacter.Get(), "Chicken"),
              BodyMesh(Resources::LoadTemplate("Animal/Tame/Cow/DairyCow3"), "Cow"));
    // Trying on a cow leaves the panel on the chicken, whereas equipping one moves it to index 8.
    EXPECT_EQ(manager.currentTameIndex, 0);

    EXPECT_EQ(Worn(manager.userData, "Head"), "BlueHat");
    EXPECT_EQ(Worn(SaveSystem::Load(), "Head"), "BlueHat");
    EXPECT_EQ(green->priceText->text, "1K");
    EXPECT_EQ(shop.Card("BlueHat")->priceText->text, "EQUIPPED");
    EXPECT_EQ(shop.Order(), before);

    // AddItem takes the old piece and returns its replacement, which the caller must store. With
    // no model of that name the result is empty, and the green hat must still come off.
    manager.equippedItems["Head"] = manager.AddItem(manager.equippedItems["Head"].Get(), "Head", "NoSuchHat");
    shop.world.Frames(1);
    EXPECT_FALSE(manager.equippedItems["Head"]);
    EXPECT_EQ(manager.playerCharacter->Find("GreenHat"), nullptr);
}

TEST(ShopTryOn, APetStandsAUnitInFrontOfTheFarmerAndNoPetRemovesIt) {
    Shop shop(Shop::With({}));
    ShopManager& manager = *shop.shop;
    ASSERT_FALSE(manager.petCharacter);
    shop.Card("Cat")->TryItem();
    ASSERT_TRUE(manager.petCharacter);
    const SceneObject* farmer = manager.playerCharacter.Get();
    // Normalising makes the offset exactly one unit, whatever the length of the forward vector.
    const Vec3 front = farmer->Position() + Maths::Normalize(farmer->Forward());
    EXPECT_LT(Maths::Distance(manager.petCharacter->Position(), front), 1e-4f);
    const Pet* cat = manager.petCharacter->GetComponent<Pet>();
    EXPECT_EQ(cat->type, "Cat");
    EXPECT_EQ(cat->playerCharacter.Get(), farmer);

    // Replaced on the same frame, before the cat has its body: the dog takes the cat's root.
    shop.Card("Dog")->TryItem();
    ASSERT_TRUE(manager.petCharacter);
    EXPECT_EQ(manager.petCharacter->GetComponent<Pet>()->type, "Dog");
    EXPECT_LT(Maths::Distance(manager.petCharacter->Position(), front), 1e-4f);
    // The pet's root exists at once but its body comes later, so a few frames pass before the body
    // is looked for.
    shop.world.Frames(3);
    ASSERT_TRUE(manager.petCharacter->GetComponent<Pet>()->animalCharacter);

    shop.Card("NoPet")->TryItem();
    EXPECT_FALSE(manager.petCharacter);
    // Cat and dog were just tried on, so the save still names NoPet from the start.
    EXPECT_EQ(Worn(SaveSystem::Load(), "Pet"), "NoPet");
}

TEST(ShopEquipping, ABreedOfAnotherKindTurnsTheTamePanelToItsKind) {
    UserData profile = Shop::With({});
    Own(profile, "Cow", "DairyCow");
    Shop shop(profile);
    ShopManager& manager = *shop.shop;
    shop.Card("DairyCow")->BuyItem();
    // Indices start at 0, so the cow is the ninth kind. Equipping its breed moves the panel there
    // from the chicken at 0.
    EXPECT_EQ(manager.currentTameIndex, 8);
    EXPECT_EQ(BodyMesh(manager.tameCharacter.Get(), "Chicken"),
              BodyMesh(Resources::LoadTemplate("Animal/Tame/Cow/DairyCow3"), "Cow"));
    // The animator controller has to be swapped together with the mesh, so both are compared with
    // the cow's own resources.
    const Animator* animator = manager.tameCharacter->GetComponentInChildren<Animator>(true);
    EXPECT_EQ(animator->Controller(), Resources::Load<AnimatorController>("Animal/Tame/Cow/Cow3Animation"));
    EXPECT_EQ(SlotPicture(manager.tameBackground.Get(), "TameSlot"),
              shop.Card("DairyCow")->itemImage->sprite);
    EXPECT_EQ(Worn(SaveSystem::Load(), "Cow"), "DairyCow");
}

TEST(ShopPet, TheWornPetFollowsTheFarmerPreviewAndSharesHisPoses) {
    UserData profile = Shop::With({});
    Wear(profile, "Pet", "Dog");
    Shop shop(profile);
    ShopManager& manager = *shop.shop;
    ASSERT_TRUE(manager.petCharacter);
    const SceneObject* farmer = manager.playerCharacter.Get();
    EXPECT_LT(Maths::Distance(manager.petCharacter->Position(),
                              farmer->Position() + Maths::Normalize(farmer->Forward())),
              1e-4f);
    Pet* dog = manager.petCharacter->GetComponent<Pet>();
    EXPECT_EQ(dog->type, "Dog");
    EXPECT_EQ(dog->playerCharacter.Get(), farmer);
    // The body may appear some frames after the root, so the test waits until the dog has one and
    // has begun to follow before it measures any movement.
    ASSERT_TRUE(shop.world.StepUntil([dog] { return dog->animalCharacter && !dog->isStopped; }, 1.0));

    // The farmer runs off wandering; the dog runs after him.
    const Vec3 start = dog->animalCharacter->Position();
    ASSERT_TRUE(shop.ui.PressButton("Interface/PoseBackground/RunButton"));
    shop.world.GameSeconds(4.0);
    // The distance is measured on the dog's body, not its root, from the place it stood before the
    // farmer set off.
    EXPECT_GT(Maths::Distance(dog->animalCharacter->Position(), start), 3.0f);
    EXPECT_EQ(dog->pathAgent->speed, Pet::RunSpeed);
    EXPECT_FALSE(dog->isStopped);

    // A pose button drives the pet as well: cheering sets the dog's own flag and halts it, and
    // walking releases it.
    ASSERT_TRUE(shop.ui.PressButton("Interface/PoseBackground/CheerButton"));
    EXPECT_EQ(dog->CurrentFlag(), "IsWinning");
    EXPECT_TRUE(dog->isStopped);
    ASSERT_TRUE(shop.ui.PressButton("Interface/PoseBackground/WalkButton"));
    EXPECT_FALSE(dog->isStopped); // following again
    ASSERT_TRUE(shop.ui.PressButton("Interface/PoseBackground/DieButton"));
    // The second that passes shows that the dog stays down and does not take up following again.
    shop.world.GameSeconds(1.0);
    EXPECT_EQ(dog->CurrentFlag(), "IsDying");
    EXPECT_TRUE(dog->isStopped);
}

} // namespace
