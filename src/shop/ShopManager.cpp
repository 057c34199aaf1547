/*
 * Runs the shop scene from loading the profile to reporting its state as JSON. Start reads the
 * profile and launches StartShop, which finds the interface nodes, builds the farmer, tame and pet
 * previews over several frames and then hands over to the catalogue. Update stays idle until that
 * sequence has given the farmer an agent, then makes him wander and lets the camera follow. The
 * buttons change the pose, the skin or the list's position, and the tame arrows go through
 * EquippedItem, which also saves. References may be empty when a node or template was not found,
 * so the methods test them before use.
 */
#include "shop/ShopManager.h"

#include "animals/Pet.h"
#include "core/Decimal.h"
#include "core/PriceText.h"
#include "core/Random.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/SaveSystem.h"
#include "shop/Item.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace {

constexpr float AgentAngularSpeed = 360.0f;
const float AgentAcceleration = std::pow(2.0f, 31.0f); // reaches any speed at once
constexpr float FarmerAgentHeight = 0.1f;
constexpr float FarmerAgentRadius = 0.25f;
constexpr float TameAgentRadius = 0.5f;
const Vec3 TamePlace{-1.0f, 1.0f, 0.0f};

// A missing node is logged and returned as null, so the start goes on with an empty reference
// instead of stopping.
SceneObject* Node(std::string_view path) {
    SceneObject* node = SceneManager::Active().Find(path);
    if (node == nullptr) {
        Log::Error("ShopManager: the scene has no node \"" + std::string(path) + "\"");
    }
    return node;
}

// Node already logs a missing node, so the second message is kept for a node that exists without
// the wanted component. Each failure gives one log line.
template <class T> T* NodeComponent(std::string_view path) {
    SceneObject* node = Node(path);
    T* component = node != nullptr ? node->GetComponent<T>() : nullptr;
    if (node != nullptr && component == nullptr) {
        Log::Error("ShopManager: the node \"" + std::string(path) + "\" lacks its component");
    }
    return component;
}

// A null parent passes silently because its own lookup has logged it; only a missing child under
// an existing parent is reported here.
SceneObject* ChildOf(SceneObject* parent, std::string_view name) {
    SceneObject* child = parent != nullptr ? parent->Find(name) : nullptr;
    if (parent != nullptr && child == nullptr) {
        Log::Error("ShopManager: \"" + parent->Name() + "\" has no \"" + std::string(name) + "\"");
    }
    return child;
}

void Hide(SceneObject* node) {
    if (node != nullptr) {
        node->SetActive(false);
    }
}

} // namespace

// The profile must be loaded before the sequence starts, since StartShop reads the worn items and
// the gold and diamond counts from it.
void ShopManager::Start() {
    userData = SaveSystem::Load();
    Application::SetTargetFrameRate(60);
    StartSequence(StartShop());
}

// Eight steps, a frame each: the interface and the farmer's body, his five clothing pieces one at
// a time, his agent and the tame preview, then the tame's agent, the pet and the catalogue.
Sequence ShopManager::StartShop() {
    startStep = 0;
    shopWindow = Node("Interface/ShopBackground/ShopWindow");
    itemSlots = ChildOf(shopWindow.Get(), "ItemSlots");
    equipmentBackground = Node("Interface/EquipmentBackground");
    tameBackground = Node("Interface/TameBackground");
    petBackground = Node("Interface/PetBackground");
    pauseBackground = Node("Interface/PauseBackground");
    Hide(pauseBackground.Get());
    buyBackground = ChildOf(pauseBackground.Get(), "BuyBackground");
    buyGoldBackground = ChildOf(pauseBackground.Get(), "BuyGoldBackground");
    bBOfBuyGoldBackground = ChildOf(pauseBackground.Get(), "BBOfBuyGoldBackground");
    // The dialogs are hidden one by one as well as through their overlay. Otherwise their own
    // active flags would stay set and they would all appear as soon as the overlay is shown.
    Hide(buyBackground.Get());
    Hide(buyGoldBackground.Get());
    Hide(bBOfBuyGoldBackground.Get());
    sortBackground = NodeComponent<Dropdown>("Interface/SortBackground");
    goldText = NodeComponent<Text>("Interface/GoldBackground/Text");
    diamondText = NodeComponent<Text>("Interface/DiamondBackground/Text");
    // The counters can be written only after both text references above are set; WriteCounters
    // skips an empty one.
    WriteCounters();
    shopItems.clear();
    playerCameraMovement = Node("CameraMovement");

    // The worn body's name is followed by a skin number. With SkinVariants at 9 the numbers run
    // from 0 to 8, so the upper end of the range must stay exclusive.
    const std::string bodyPath =
        "Player/Farmers/" + Worn("Character") + std::to_string(Random::Range(0, SkinVariants));
    if (SceneObject* body = Resources::LoadTemplate(bodyPath)) {
        playerCharacter = Instantiate(body);
        playerCharacter->SetName("PlayerCharacter");
    } else {
        Log::Error("ShopManager: no farmer body \"" + bodyPath + "\"");
    }
    co_await WaitForEndOfFrame();

    startStep = 1;
    if (playerCharacter) {
        playerCharacter->SetLocalPosition(Maths::Zero);
        playerCharacter->SetLocalEulerAngles(Vec3(0.0f, PreviewTurnDegrees, 0.0f));
        playerCharacter->SetLocalScale(Maths::One);
    }
    equippedItemsScript.clear();
    equippedItems.clear();
    const char* parts[] = {"Head", "Torso", "Hip", "LeftHand", "RightHand"};
    // All five parts get a null entry before the first wait, so DumpState lists every part even
    // while the pieces are still being put on.
    for (const char* part : parts) {
        equippedItems[part] = nullptr;
    }
    for (const char* part : parts) {
        // One piece is loaded per frame, which spreads the cost. The counter rises with each, from
        // 1 before the head to 6 after the right hand.
        equippedItems[part] = AddItem(nullptr, part, Worn(part));
        co_await WaitForEndOfFrame();
        ++startStep;
    }

    // Step 6: the farmer's agent, trigger box and pose controller, and the tame preview.
    if (playerCharacter) {
        PathAgent* agent = playerCharacter->AddComponent<PathAgent>();
        // With speed 0 the farmer stands still until AnimationButton gives him a walking or
        // running speed.
        agent->speed = 0.0f;
        agent->angularSpeed = AgentAngularSpeed;
        agent->acceleration = AgentAcceleration;
        agent->height = FarmerAgentHeight;
        agent->radius = FarmerAgentRadius;
        // Update begins to work once this reference is set, so the agent's values are filled in
        // first.
        pathAgent = agent;
        BoxCollider* box = playerCharacter->AddComponent<BoxCollider>();
        box->SetSize(Vec3(1.0f, 1.0f, 1.0f));
        // A box one unit high centred at 0.5 reaches from 0 to 1 above the farmer's root, so it
        // stands on the root and does not sink below it.
        box->SetCenter(Vec3(0.0f, 0.5f, 0.0f));
        box->isTrigger = true;
        playerCollider = box;
        playerCharacter->AddComponent<RigidBody>(); // every motion frozen: the agent places the body
        animationController = playerCharacter->GetComponentInChildren<Animator>(true);
        // An Animator that the body brings along is used, and one is added only when there is
        // none, so two never drive the same body.
        if (!animationController) {
            animationController = playerCharacter->AddComponent<Animator>();
        }
        animationController->SetController("Player/Farmers/Animation");
    }
    // The preview starts as a chicken in its worn breed, which agrees with the initial
    // currentTameIndex of 0. ShowTame relies on this body, because it looks for the child
    // "Chicken" later.
    const std::string tamePath = "Animal/Tame/Chicken/" + Worn("Chicken") + "3";
    if (SceneObject* tame = Resources::LoadTemplate(tamePath)) {
        tame->SetPosition(TamePlace);
        tame->SetLocalEulerAngles(Vec3(0.0f, PreviewTurnDegrees, 0.0f));
        tame->SetLocalScale(Maths::One);
        tameCharacter = Instantiate(tame);
        tameCharacter->SetName("TameCharacter");
    } else {
        Log::Error("ShopManager: no tame body \"" + tamePath + "\"");
    }
    co_await WaitForEndOfFrame();

    startStep = 7;
    if (tameCharacter) {
        // Index 0 gives "Chicken" and so the controller "Animal/Tame/Chicken/Chicken3Animation".
        const std::string kind = listTame[static_cast<std::size_t>(currentTameIndex)];
        Animator* animator = tameCharacter->GetComponentInChildren<Animator>(true);
        if (animator == nullptr) {
            animator = tameCharacter->AddComponent<Animator>();
        }
        animator->SetController("Animal/Tame/" + kind + "/" + kind + "3Animation");
        PathAgent* agent = tameCharacter->AddComponent<PathAgent>();
        agent->speed = TameSpeed;
        agent->angularSpeed = AgentAngularSpeed;
        agent->acceleration = AgentAcceleration;
        agent->height = FarmerAgentHeight;
        agent->radius = TameAgentRadius;
        pathAgentOfTame = agent;
    }
    const std::string pet = Worn("Pet");
    // "NoPet" and a missing entry, which Worn returns as an empty string, both mean no pet.
    // Without a farmer there is nobody to follow and no place to derive, so the pet is left out
    // too.
    if (pet != "NoPet" && !pet.empty() && playerCharacter) {
        MakePet(pet, playerCharacter->Position() + Maths::Normalize(playerCharacter->Forward()));
    }
    Initialization();
    startStep = 8;
}

void ShopManager::Update() {
    if (!pathAgent || !playerCharacter) {
        return;
    }
    PathAgent& agent = *pathAgent;
    const Animator* animator = animationController.Get();
    // Moving takes both a walking or running flag and real motion. The speed is compared squared,
    // so 1e-10 stands for 0.00001 units a second. When the agent arrives and slows below that, the
    // farmer counts as stopped and gets a new destination, which keeps him wandering.
    const bool moving = animator != nullptr &&
                        (animator->GetBool("IsWalking") || animator->GetBool("IsRunning")) &&
                        glm::dot(agent.Velocity(), agent.Velocity()) >= 1e-10f;
    if (!moving) {
        // Stopped, or standing: a new point to wander to (with speed 0 it goes nowhere).
        const float x = Random::Range(-WanderRange, WanderRange);
        const float z = Random::Range(-WanderRange, WanderRange);
        agent.SetDestination(playerCharacter->Position() + Vec3(x, 0.0f, z));
    } else {
        dustTime -= Time::DeltaTime();
        if (dustTime <= 0.0f) {
            // The wait shrinks as the speed grows, which keeps the puffs about half a unit apart:
            // roughly 0.17 seconds when walking at 3 and 0.11 when running at 4.5.
            dustTime = 0.5f / agent.speed;
            const float width = playerCollider ? playerCollider->Size().x : 1.0f;
            if (SceneObject* dust = Resources::LoadTemplate("Material/Dust")) {
                // The puff appears half the collider's width behind the farmer, 0.5 units for the
                // box of width 1 made in StartShop.
                dust->SetPosition(playerCharacter->Position() - playerCharacter->Forward() * (width * 0.5f));
                SceneObject* puff = Instantiate(dust);
                // The scale is multiplied on the new puff and not on the template, which keeps its
                // own size for the next one.
                puff->SetLocalScale(puff->LocalScale() * width);
            }
        }
    }
    if (playerCameraMovement) {
        // The step depends on the frame time: at 60 frames a second the factor is 10/60, so the
        // camera closes about a sixth of the gap each frame. It follows whether the farmer moves
        // or stands.
        playerCameraMovement->SetPosition(Maths::Lerp(
            playerCameraMovement->Position(), playerCharacter->Position(), Time::DeltaTime() * FollowRate));
    }
}

void ShopManager::HomeButton() {
    SceneManager::LoadScene("Game");
}

// Only the mesh of the body's "Farmer" child is exchanged, so the preview keeps its clothes, agent
// and current pose. An id without a body is logged and leaves the old skin on.
void ShopManager::SkinColorButton(int id) {
    if (!playerCharacter) {
        return;
    }
    SceneObject* bodyTemplate =
        Resources::LoadTemplate("Player/Farmers/" + Worn("Character") + std::to_string(id));
    SceneObject* source = bodyTemplate != nullptr ? bodyTemplate->Find("Farmer") : nullptr;
    SceneObject* target = playerCharacter->Find("Farmer");
    SkinnedMeshRenderer* from = source != nullptr ? source->GetComponent<SkinnedMeshRenderer>() : nullptr;
    SkinnedMeshRenderer* to = target != nullptr ? target->GetComponent<SkinnedMeshRenderer>() : nullptr;
    if (from == nullptr || to == nullptr) {
        Log::Error("ShopManager: no farmer skin " + std::to_string(id));
        return;
    }
    to->mesh = from->mesh;
}

// The argument is the name of one of the controller's flags. It also picks the agent's speed:
// "IsWalking" gives 3, "IsRunning" gives 4.5, and any other name gives 0, which halts the
// wandering.
void ShopManager::AnimationButton(const std::string& animation) {
    if (pathAgent) {
        pathAgent->speed = animation == "IsWalking" ? WalkSpeed : animation == "IsRunning" ? RunSpeed : 0.0f;
    }
    if (animationController) {
        // Every flag is cleared before the wanted one is set, so at most one pose is on at a time.
        // An empty name leaves them all false.
        for (const std::string& flag : animationController->ParameterNames()) {
            animationController->SetBool(flag, false);
        }
        if (!animation.empty()) {
            animationController->SetBool(animation, true);
        }
    }
    // The pet shares the pose: it follows again, then cheers or falls with the farmer.
    if (Pet* pet = petCharacter ? petCharacter->GetComponent<Pet>() : nullptr) {
        pet->isStopped = false;
        if (animation == "IsWinning") {
            pet->Win();
        } else if (animation == "IsDying") {
            pet->Die();
        }
    }
}

// A negative distance moves towards the top and is held at topPosition; any other moves towards
// the bottom and is held at bottomPosition. This needs the top to be the smaller value. With the
// top at 477.5, a roll of -382 from 668.5 would reach 286.5 and is held at 477.5.
void ShopManager::RollButton(float distance) {
    currentPosition += distance;
    currentPosition =
        distance < 0.0f ? std::max(currentPosition, topPosition) : std::min(currentPosition, bottomPosition);
    if (itemSlots) {
        itemSlots->SetLocalPosition(Vec3(0.0f, currentPosition, 0.0f));
    }
}

// Jumps to either end by setting the same currentPosition that RollButton changes, so a later roll
// continues from there.
void ShopManager::FastRollButton(bool isGoTop) {
    currentPosition = isGoTop ? topPosition : bottomPosition;
    if (itemSlots) {
        itemSlots->SetLocalPosition(Vec3(0.0f, currentPosition, 0.0f));
    }
}

void ShopManager::RollButtonOfTameBackground(int distance) {
    // A kind whose worn breed has no card (a hand-edited profile) is passed over in the same
    // direction, so the arrows never equip a card that is not there.
    const int count = static_cast<int>(listTame.size());
    const int step = distance < 0 ? -1 : 1;
    // The remainder in C++ keeps the sign of the dividend, so count is added before the second
    // remainder. From index 0 a distance of -1 gives -1, then 9, and the list wraps round to
    // "Bison".
    int k = ((distance + currentTameIndex) % count + count) % count;
    // Each kind is tried at most once, and when none has a card nothing changes. With a distance
    // of 1 or -1 the current kind comes up last.
    for (int tried = 0; tried < count; ++tried, k = ((k + step) % count + count) % count) {
        auto found = equippedItemsScript.find(listTame[static_cast<std::size_t>(k)]);
        if (found != equippedItemsScript.end() && found->second) {
            // currentTameIndex is not touched here, because EquippedItem sets it from the card's
            // kind.
            EquippedItem(found->second.Get());
            return;
        }
    }
}

// A profile without owned items, an unknown key and a key without a list all count as not owned.
// Empty entries in a list are passed over, and names must match exactly, including case.
bool ShopManager::Owns(const std::string& key, const std::string& name) const {
    if (!userData.ownItems) {
        return false;
    }
    const std::optional<ItemList>* list = FindEntry(*userData.ownItems, key);
    if (list == nullptr || !*list) {
        return false;
    }
    for (const std::optional<std::string>& owned : **list) {
        if (owned && *owned == name) {
            return true;
        }
    }
    return false;
}

// A missing list, key or value gives an empty string, so callers that need an item must expect
// one. The result is a copy and stays valid when SetWorn changes or extends the list.
std::string ShopManager::Worn(const std::string& key) const {
    if (!userData.equippedItems) {
        return {};
    }
    const std::optional<std::string>* worn = FindEntry(*userData.equippedItems, key);
    return worn != nullptr && *worn ? **worn : std::string();
}

std::string ShopManager::StringToPriceText(std::string_view text) {
    return core::StringToPriceText(text);
}

// The texts are not tied to the profile, so this has to run again after gold or diamonds change or
// the display goes stale.
void ShopManager::WriteCounters() {
    if (goldText) {
        goldText->text = StringToPriceText(std::to_string(userData.gold));
    }
    if (diamondText) {
        diamondText->text = StringToPriceText(std::to_string(userData.diamond));
    }
}

// The old piece is destroyed before the new template is even looked up, so it is gone also when
// null is returned. The caller must store the result over its old pointer.
SceneObject* ShopManager::AddItem(SceneObject* piece, const std::string& part, const std::string& name) {
    if (piece != nullptr) {
        Destroy(piece);
    }
    SceneObject* itemTemplate = Resources::LoadTemplate("Player/Items/" + part + "/" + name);
    if (itemTemplate == nullptr || !playerCharacter) {
        return nullptr;
    }
    // An instance is handed to the rebinder, not the template, since the piece is to hang on this
    // preview's bones.
    return meshRebinder.Rebind(Instantiate(itemTemplate), playerCharacter.Get());
}

namespace {

// A float widened directly to double shows its rounding error when printed, 0.1f as
// 0.10000000149011612, so positions, speeds and times in the dumps go through this conversion.
double Tidy(float value) {
    return core::ShortestDecimal(value);
}

nlohmann::ordered_json Vector(const Vec3& v) {
    return {Tidy(v.x), Tidy(v.y), Tidy(v.z)};
}

} // namespace

// Objects that do not exist yet are written as null, an empty string, false or zero, so the state
// can be read at any step of the start. The ordered JSON type keeps the keys in the order they are
// written here, so two dumps can be compared as text.
nlohmann::ordered_json ShopManager::DumpState() const {
    nlohmann::ordered_json state = nlohmann::ordered_json::object();
    state["startStep"] = startStep;
    state["orderGold"] = orderGold;
    state["orderPrice"] = orderPrice;
    state["sortOption"] = sortBackground ? sortBackground->CurrentText() : std::string();
    state["goldText"] = goldText ? goldText->text : std::string();
    state["diamondText"] = diamondText ? diamondText->text : std::string();
    state["pauseBackground"] = pauseBackground && pauseBackground->ActiveSelf();
    state["buyBackground"] = buyBackground && buyBackground->ActiveSelf();
    state["buyGoldBackground"] = buyGoldBackground && buyGoldBackground->ActiveSelf();
    state["bBOfBuyGoldBackground"] = bBOfBuyGoldBackground && bBOfBuyGoldBackground->ActiveSelf();
    // The name is wrapped in the JSON type so that both branches of the conditional share one type
    // and the null can convert to it. The same pattern returns below.
    state["playerCharacter"] = playerCharacter ? nlohmann::ordered_json(playerCharacter->Name()) : nullptr;
    state["playerPosition"] = playerCharacter ? Vector(playerCharacter->Position()) : nullptr;
    state["agentSpeed"] =
        pathAgent ? nlohmann::ordered_json(Tidy(pathAgent->speed)) : nlohmann::ordered_json(nullptr);
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
    if (animationController) {
        for (const std::string& flag : animationController->ParameterNames()) {
            flags[flag] = animationController->GetBool(flag);
        }
    }
    state["animationFlags"] = std::move(flags);
    nlohmann::ordered_json pieces = nlohmann::ordered_json::object();
    for (const auto& [part, piece] : equippedItems) {
        // A part that is bare, or whose piece is not made yet, keeps its key with a null value.
        pieces[part] = piece ? nlohmann::ordered_json(piece->Name()) : nullptr;
    }
    state["equippedItems"] = std::move(pieces);
    nlohmann::ordered_json cards = nlohmann::ordered_json::object();
    for (const auto& [key, card] : equippedItemsScript) {
        cards[key] = card ? nlohmann::ordered_json(card->itemName) : nullptr;
    }
    state["equippedItemsScript"] = std::move(cards);
    state["tameCharacter"] = tameCharacter ? nlohmann::ordered_json(tameCharacter->Name()) : nullptr;
    state["tamePosition"] = tameCharacter ? Vector(tameCharacter->Position()) : nullptr;
    state["petCharacter"] = petCharacter ? nlohmann::ordered_json(petCharacter->Name()) : nullptr;
    state["listTame"] = listTame;
    state["currentTameIndex"] = currentTameIndex;
    state["orderItem"] = orderItem ? nlohmann::ordered_json(orderItem->itemName) : nullptr;
    state["shopItems"] = shopItems.size();
    // This counts the children now in the list's container, while the entry above counts the cards
    // held in shopItems, so a filter can make the two differ.
    state["shownItems"] = itemSlots ? itemSlots->ChildCount() : 0;
    state["dustTime"] = Tidy(dustTime);
    state["currentPosition"] = Tidy(currentPosition);
    state["topPosition"] = Tidy(topPosition);
    state["bottomPosition"] = Tidy(bottomPosition);
    return state;
}

nlohmann::ordered_json ShopManager::DumpCards() const {
    nlohmann::ordered_json cards = nlohmann::ordered_json::array();
    if (!itemSlots) {
        return cards;
    }
    for (int i = 0; i < itemSlots->ChildCount(); ++i) {
        const SceneObject* node = itemSlots->Child(i);
        const Item* item = node->GetComponent<Item>();
        // Children without an Item are left out, so the array can be shorter than the shownItems
        // count in DumpState.
        if (item == nullptr) {
            continue;
        }
        nlohmann::ordered_json card = nlohmann::ordered_json::object();
        card["itemName"] = item->itemName;
        card["itemType"] = item->itemType;
        card["equipmentType"] = item->equipmentType;
        card["priceType"] = item->priceType;
        card["price"] = item->price;
        card["name"] = item->itemNameText ? item->itemNameText->text : std::string();
        card["priceText"] = item->priceText ? item->priceText->text : std::string();
        card["fontSize"] = item->priceText ? item->priceText->fontSize : 0;
        const Color colour = item->itemBackground ? item->itemBackground->color : Color{};
        // Channels are scaled from 0..1 to 0..255 and rounded to whole numbers, which hides tiny
        // float differences: 0.5 gives 127.5 and is written as 128.
        card["colour"] = {std::lround(colour.r * 255.0f), std::lround(colour.g * 255.0f),
                          std::lround(colour.b * 255.0f), std::lround(colour.a * 255.0f)};
        // The sprite is null both when the card has no image and when its image has no sprite set.
        card["sprite"] = item->buyImage && item->buyImage->sprite != nullptr
                             ? nlohmann::ordered_json(item->buyImage->sprite->slice)
                             : nullptr;
        // The position is relative to the container, so it shows the card's place in the list and
        // does not change when the list is rolled.
        card["position"] = Vector(node->LocalPosition());
        card["path"] = node->Path();
        cards.push_back(std::move(card));
    }
    return cards;
}
