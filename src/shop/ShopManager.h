#pragma once

#include "core/Maths.h"
#include "platform/animation/MeshRebinder.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Sequence.h"
#include "profile/UserData.h"

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

class SceneObject;
class Text;
class Dropdown;
class PathAgent;
class BoxCollider;
class Animator;
class Item;
struct ResourceUse;

// The shop scene's controller, on the scene object "ShopManager". It shows the farmer in his worn
// clothes, the worn breed of one tame kind and the pet on a little stage, and beside them the list
// of cards for everything the shop sells: filtered by the tabs, sorted by the dropdown, scrolled by
// buttons and by swipes. It keeps its own copy of the profile.
//
//   ShopManager.cpp   the start over eight frames, the preview's wandering, the scene's buttons
//   ShopCatalogue.cpp the 59 cards, their filtering and the list's layout
//   ShopSorting.cpp   the in-place quicksort of the shown cards by the dropdown's option
class ShopManager final : public Component {
public:
    static constexpr float CardSpacing = 191.0f; // vertical distance between cards
    static constexpr float ListTop = 477.5f;     // the container's position that shows the first card
    static constexpr int VisibleCards = 4;       // cards the window shows at once
    static constexpr int SkinVariants = 9;       // farmer bodies "...Farmer0" to "...Farmer8"
    static constexpr float PreviewTurnDegrees = 135.0f;
    static constexpr float WanderRange = 10.0f; // the farmer wanders up to this far on each axis
    static constexpr float FollowRate = 10.0f;  // the camera closes this fraction of the gap a second
    static constexpr float WalkSpeed = 3.0f;
    static constexpr float RunSpeed = 4.5f;
    static constexpr float TameSpeed = 1.5f;

    // --- data model, in declaration order ------------------------------------------------------
    Ref<SceneObject> shopWindow;            // "Interface/ShopBackground/ShopWindow"
    Ref<SceneObject> itemSlots;             // its child "ItemSlots": the shown cards
    Ref<SceneObject> equipmentBackground;   // "Interface/EquipmentBackground": HeadSlot, TorsoSlot, ...
    Ref<SceneObject> tameBackground;        // "Interface/TameBackground": TameSlot
    Ref<SceneObject> petBackground;         // "Interface/PetBackground": PetSlot
    Ref<SceneObject> pauseBackground;       // "Interface/PauseBackground": the dialogs' overlay
    Ref<SceneObject> buyBackground;         // its purchase dialog
    Ref<SceneObject> buyGoldBackground;     // its short-of-gold dialog
    Ref<SceneObject> bBOfBuyGoldBackground; // its exchange dialog
    std::int32_t orderGold = 0;
    std::int32_t orderPrice = 0;
    Ref<Dropdown> sortBackground; // "Interface/SortBackground"
    Ref<Text> goldText;           // "Interface/GoldBackground/Text"
    Ref<Text> diamondText;        // "Interface/DiamondBackground/Text"
    UserData userData;
    Ref<PathAgent> pathAgent;
    Ref<BoxCollider> playerCollider;
    Ref<Animator> animationController;
    Ref<SceneObject> playerCharacter;                      // the farmer preview, "PlayerCharacter"
    Ref<SceneObject> playerCameraMovement;                 // "CameraMovement"
    std::map<std::string, Ref<SceneObject>> equippedItems; // the preview's clothing piece per part
    std::map<std::string, Ref<Item>> equippedItemsScript;  // the worn item's card per profile key
    Ref<PathAgent> pathAgentOfTame;
    Ref<SceneObject> tameCharacter; // "TameCharacter"
    Ref<SceneObject> petCharacter;
    std::vector<std::string> listTame = {"Chicken", "Duck",    "Turkey",  "Rabbit", "Sheep",
                                         "Pig",     "Ostrich", "Buffalo", "Cow",    "Bison"};
    std::int32_t currentTameIndex = 0;
    Ref<Item> orderItem;
    std::vector<Ref<Item>> shopItems; // every card, in catalogue order
    float dustTime = 0.0f;
    float currentPosition = ListTop;
    float topPosition = ListTop;
    float bottomPosition = ListTop;

    MeshRebinder meshRebinder;

    // --- the scene's buttons -------------------------------------------------------------------
    void HomeButton();
    void SkinColorButton(int id);
    void AnimationButton(const std::string& animation);
    void RollButton(float distance);
    void FastRollButton(bool isGoTop);
    void RollButtonOfTameBackground(int distance);

    // --- the catalogue ---------------------------------------------------------------------------
    void Initialization();
    Sequence LoadShopItem(std::string itemType, std::string equipmentType, std::string itemName,
                          std::string priceType, std::int32_t price);
    void ChooseItemType(const std::string& filter);
    void AddShopItem(Item* item);

    // --- sorting ---------------------------------------------------------------------------------
    void SortOption();
    void QuickSort(int left, int right, const std::string& option);
    int Partition(int left, int right, const std::string& option);
    bool CompareItem(const Item& a, const Item& b, const std::string& option) const;
    static bool CompareString(std::string_view a, std::string_view b);
    void SwapItem(int left, int right);

    // --- equipping -------------------------------------------------------------------------------
    // Makes the card's item the worn one under its key: saves the profile, moves the slot panel's
    // outline to it, dresses the preview and sorts the list again.
    void EquippedItem(Item* item);
    // Replaces a clothing piece on the farmer preview: the old piece is destroyed and the item's
    // model, rebound to the preview's bones, put on; none (the part bare) when it has no model.
    SceneObject* AddItem(SceneObject* piece, const std::string& part, const std::string& name);
    // Puts a new pet preview of `type` where the old one's body stands (its root while the body is
    // not made yet; a unit in front of the farmer with none); "NoPet" only removes the old one.
    void ReplacePet(const std::string& type);
    // The tame preview takes the grown body of a kind's breed and the kind's controller.
    void ShowTame(const std::string& kind, const std::string& breed);

    // --- buying ----------------------------------------------------------------------------------
    // Each dialog's toggle opens it, writing its question, or closes it: the overlay shows with it
    // and the game clock stands still (time scale 0) while it is open.
    void ShowBuyBackground();
    void ShowBuyGoldBackground(const std::string& text);
    void ShowBBOfBuyGoldBackground(const std::string& name);
    // Confirms the purchase of `orderItem`: pays, adds it to the owned items, saves, equips. A
    // repeat for an item owned by then pays nothing.
    void BuyButton();
    // Starts an exchange from an offer "Name-Gold-Diamonds": the exchange dialog opens when the
    // player has the diamonds. An offer that does not read so is refused with a log line.
    void BuyGoldButton(const std::string& newData);
    // Confirms the pending exchange: diamonds for gold, saved. Refused when the gold would pass the
    // largest 32-bit value; a repeat of an exchange already made pays nothing.
    void BBOfBuyGoldBackground();
    static constexpr const char* ShortOfGold = "You do not have enough Gold, Buy More?";
    // The offers of the short-of-gold dialog.
    static constexpr const char* GoldOffers[] = {"Pouch of Gold-10000-10", "Sack of Gold-120000-100",
                                                 "Chest of Gold-1500000-1000"};

    static std::string StringToPriceText(std::string_view text);

    // Every resource path the shop and its cards load, with its kind, for the content tests: the
    // farmer's bodies and controller, what a new profile wears, every breed's grown body and its
    // kind's controller, the dust, the card template, the pictures, the currency icons and the
    // button faces. (The pet template comes with the pets.)
    static std::vector<ResourceUse> ResourceUses();

    // The start's step reached so far (0 to 7, 8 once the catalogue is under way).
    int StartStep() const { return startStep; }
    // What the worn-item lookups and the catalogue ask of the profile.
    bool Owns(const std::string& key, const std::string& name) const;
    std::string Worn(const std::string& key) const;

    // Every number, flag and text of the shop, for scripted sessions.
    nlohmann::ordered_json DumpState() const;
    // The shown cards, in child order.
    nlohmann::ordered_json DumpCards() const;

private:
    void Start() override;
    void Update() override;
    Sequence StartShop();
    Sequence ShowCatalogue();
    void PlaceOutline(Item& card, SceneObject* slot);
    void WriteCounters();
    void ToggleDialog(SceneObject* dialog, const std::string& question);
    void SaveProfile();
    void MakePet(const std::string& type, const Vec3& place);

    int startStep = 0;
    int pendingCards = 0;         // card sequences of the catalogue still under way
    bool exchangePending = false; // orderGold and orderPrice await their confirm
};
