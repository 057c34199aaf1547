// Equipping from the shop: the profile's worn item under a key, the outline that marks it in the
// slot panels, and the preview that wears it.
#include "animals/Pet.h"
#include "platform/animation/Animator.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "shop/Item.h"
#include "shop/ShopManager.h"

#include <algorithm>
#include <string>

namespace {

// A profile without a worn list gets an empty one first, so the lookup has something to search. A
// key that is already there is overwritten in place and only an unknown key is appended, which
// keeps one entry per key for Worn to find.
void SetWorn(UserData& userData, const std::string& key, const std::string& name) {
    if (!userData.equippedItems) {
        userData.equippedItems = EquippedItems{};
    }
    if (std::optional<std::string>* worn = FindEntry(*userData.equippedItems, key)) {
        *worn = name;
    } else {
        userData.equippedItems->emplace_back(key, name);
    }
}

// Replaces the outline under `slotPath` of a panel with a copy of the card's.
void MoveOutline(const Item& item, SceneObject* panel, const std::string& slotPath) {
    SceneObject* slot = panel != nullptr ? panel->Find(slotPath) : nullptr;
    SceneObject* outline = item.Object()->Find("ItemOutline");
    // Both ends are checked before anything is destroyed, so a failed lookup leaves the slot's
    // earlier outline as it was.
    if (slot == nullptr || outline == nullptr) {
        Log::Error("ShopManager: no \"" + slotPath + "\" or outline for \"" + item.itemName + "\"");
        return;
    }
    // The old outline goes before the copy takes the same name, so the slot has a single child
    // that Find can mean by it.
    if (SceneObject* old = slot->Find("ItemOutline")) {
        DestroyImmediate(old);
    }
    SceneObject* copy = Instantiate(outline, slot);
    // The next call finds the outline to remove by this name, so the two must stay the same.
    copy->SetName("ItemOutline");
    copy->SetLocalPosition(Maths::Zero);
    copy->SetLocalScale(Maths::One);
    copy->SetActive(true);
}

} // namespace

// The profile is changed and saved first because the preview step for clothing reads the name back
// through Worn. A null card changes nothing.
void ShopManager::EquippedItem(Item* item) {
    if (item == nullptr) {
        return;
    }
    SetWorn(userData, item->equipmentType, item->itemName);
    SaveProfile();
    // RollButtonOfTameBackground looks up the card to equip for a kind in this map.
    equippedItemsScript[item->equipmentType] = item;
    if (item->itemType == "Equipment") {
        MoveOutline(*item, equipmentBackground.Get(), item->equipmentType + "Slot");
        // A reference into the map, so the pointer to the piece that AddItem destroys is replaced
        // by its result, even when that is null.
        Ref<SceneObject>& piece = equippedItems[item->equipmentType];
        piece = AddItem(piece.Get(), item->equipmentType, Worn(item->equipmentType));
    } else if (item->itemType == "Tame") {
        // The arrows continue from the equipped kind: "Turkey" gives index 2. A kind not in the
        // list leaves the index alone.
        const auto found = std::find(listTame.begin(), listTame.end(), item->equipmentType);
        if (found != listTame.end()) {
            currentTameIndex = static_cast<std::int32_t>(found - listTame.begin());
        }
        MoveOutline(*item, tameBackground.Get(), "TameSlot");
        ShowTame(item->equipmentType, item->itemName);
    } else if (item->itemType == "Pet") {
        MoveOutline(*item, petBackground.Get(), "PetSlot");
        ReplacePet(item->itemName);
    }
    SortOption();
}

void ShopManager::ReplacePet(const std::string& type) {
    Vec3 place = playerCharacter ? playerCharacter->Position() + Maths::Normalize(playerCharacter->Forward())
                                 : Maths::Zero;
    // The old pet's position has to be read before the pet is destroyed.
    if (petCharacter) {
        // The body is made on the pet's first frame; until then the pet stands at its root.
        const Pet* pet = petCharacter->GetComponent<Pet>();
        place = pet != nullptr && pet->animalCharacter ? pet->animalCharacter->Position()
                                                       : petCharacter->Position();
        DestroyImmediate(petCharacter.Get());
        petCharacter = nullptr;
    }
    if (type != "NoPet") {
        MakePet(type, place);
    }
}

// "Animal/Pet/Pet" at `place`, following the farmer preview.
void ShopManager::MakePet(const std::string& type, const Vec3& place) {
    SceneObject* petTemplate = Resources::LoadTemplate("Animal/Pet/Pet");
    Pet* pet = petTemplate != nullptr ? petTemplate->GetComponent<Pet>() : nullptr;
    if (pet == nullptr) {
        Log::Error("ShopManager: no pet template \"Animal/Pet/Pet\"");
        return;
    }
    // Place, farmer and type are set on the template before it is instantiated, so the new pet
    // starts out with them.
    petTemplate->SetPosition(place);
    pet->Initialization(playerCharacter.Get(), type);
    petCharacter = Instantiate(petTemplate);
}

// The tame preview takes the body of a kind's breed (its grown stage) and the kind's controller.
void ShopManager::ShowTame(const std::string& kind, const std::string& breed) {
    if (!tameCharacter) {
        return;
    }
    // StartShop builds the preview from a chicken, so its body child keeps the name "Chicken"
    // whatever kind it shows, while the source's body is named after its own kind. Only mesh,
    // materials and controller change; the preview object keeps its place and its agent.
    SceneObject* body = tameCharacter->Find("Chicken");
    SceneObject* source = Resources::LoadTemplate("Animal/Tame/" + kind + "/" + breed + "3");
    SceneObject* sourceBody = source != nullptr ? source->Find(kind) : nullptr;
    SkinnedMeshRenderer* to = body != nullptr ? body->GetComponent<SkinnedMeshRenderer>() : nullptr;
    SkinnedMeshRenderer* from =
        sourceBody != nullptr ? sourceBody->GetComponent<SkinnedMeshRenderer>() : nullptr;
    if (to == nullptr || from == nullptr) {
        Log::Error("ShopManager: no tame body for \"" + breed + "\"");
        return;
    }
    to->mesh = from->mesh;
    to->materials = from->materials;
    if (Animator* animator = tameCharacter->GetComponentInChildren<Animator>(true)) {
        animator->SetController("Animal/Tame/" + kind + "/" + kind + "3Animation");
    }
}
