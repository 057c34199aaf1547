/*
 * Lets a farmer buy a barn from the build menu and earn gold with it. A drop on a free tile
 * charges the owner, sets up the barn template, and passes a copy of it to the owner's StartBuild.
 * Spawn later puts up the structure, and only then does Update start its countdown and breed
 * animals into the list. Sell takes an animal off that list and pays for it, while Destroy kills
 * the rest and removes the barn after a delay. Templates are filled in before Instantiate, so the
 * copy starts out with the values.
 */
#include "constructions/Barn.h"

#include "animals/Animal.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Text.h"
#include "player/Player.h"
#include "round/Gameplay.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

// Clearing isItem is what turns a copied menu item into a placed barn: Update, OnEndDrag and the
// base class all branch on it. Only the health ceiling is set here; Construction::Spawn fills
// currentHealth.
void Barn::Initialization(int newEarnGold, std::string newType, int newLevel, float newFullHealth,
                          int newCost, float newHeight) {
    isItem = false;
    cost = newCost;
    earnGold = newEarnGold;
    type = std::move(newType);
    level = newLevel;
    fullHealth = newFullHealth;
    height = newHeight;
}

void Barn::Start() {
    Construction::Start();
    animals.clear();
}

void Barn::Update() {
    Construction::Update();
    if (isItem || !buildingStructure) {
        return;
    }
    // Dead animals leave the list themselves; a reference that went without it counts no more.
    std::erase_if(animals, [](const Ref<Animal>& animal) { return !animal; });
    if (static_cast<int>(animals.size()) >= MaximumAnimals) {
        return; // the countdown stands still while the barn is full
    }
    generateTime -= Time::DeltaTime();
    if (generateTime <= 0.0f) {
        // The third birth resets this too, so after a sale from a full barn the replacement takes
        // the whole 2 s.
        generateTime = GenerateSeconds;
        GenerateAnimal();
    }
}

std::string Barn::Breed() const {
    if (thisOwner && thisOwner->userData.equippedItems) {
        // FindEntry gives a pointer to an optional name, hence the two checks and the double
        // dereference.
        if (const auto* worn = FindEntry(*thisOwner->userData.equippedItems, type);
            worn && worn->has_value()) {
            if (Resources::LoadTemplate(StructurePath(**worn)) != nullptr) {
                return **worn;
            }
        }
    }
    return type;
}

void Barn::GenerateAnimal() {
    SceneObject* animalTemplate = Resources::LoadTemplate(AnimalPath);
    SceneObject* structure = buildingStructure.Get();
    if (animalTemplate == nullptr || structure == nullptr) {
        return;
    }
    animalTemplate->SetPosition(Object()->Position() + Maths::Normalize(structure->Forward()));
    // The animal is given `type`, not Breed(): the worn breed chooses the barn's structure only.
    if (auto* configured = animalTemplate->GetComponent<Animal>()) {
        configured->Initialization(false, type, level);
    }
    SceneObject* clone = Instantiate(animalTemplate);
    if (thisOwner && thisOwner->gameplayReference && thisOwner->gameplayReference->tames) {
        clone->SetParent(thisOwner->gameplayReference->tames.Get(), true);
    }
    if (auto* animal = clone->GetComponent<Animal>()) {
        // Set on the copy, not on the template, which serves every barn.
        animal->barn = this;
        animals.emplace_back(animal);
    }
}

void Barn::Sell(Animal* animal) {
    if (animal == nullptr) {
        return;
    }
    // The entry goes while the animal still exists, since it is found by its address. Without an
    // owner the animal is still removed, but nobody is paid.
    std::erase_if(animals, [animal](const Ref<Animal>& a) { return a.Get() == animal; });
    if (thisOwner) {
        thisOwner->GoldUpdate(thisOwner->currentGold + earnGold);
    }
    DestroyImmediate(animal->Object());
    if (SceneObject* icon = Resources::LoadTemplate(GoldEarnPath)) {
        icon->SetPosition(Object()->Position() + Vec3(0.0f, height, 0.0f));
        Instantiate(icon);
    }
}

void Barn::RotateButton() {
    Rotate(90.0f);
    KeepSelected();
}

void Barn::Spawn() {
    StartSequence(StructureSequence());
}

Sequence Barn::StructureSequence() {
    if (SceneObject* structure = Resources::LoadTemplate(StructurePath(Breed()))) {
        structure->SetPosition(Object()->Position());
        buildingStructure = Instantiate(structure);
    }
    co_await WaitForEndOfFrame();
    // The qualified call runs the base step; a plain Spawn() would start this sequence over again.
    // If no structure was loaded, it only fills the health.
    Construction::Spawn();
}

void Barn::Destroy() {
    Construction::Destroy();
    StartSequence(TeardownSequence());
}

Sequence Barn::TeardownSequence() {
    if (Player* owner = thisOwner.Get()) {
        // Expired references go along with this barn, so the label counts living barns only, such
        // as "4/5".
        std::erase_if(owner->barns, [this](const Ref<Barn>& b) { return !b || b.Get() == this; });
        if (owner->barnText) {
            owner->barnText->text =
                std::to_string(owner->barns.size()) + "/" + std::to_string(Player::MaximumBarns);
        }
    }
    // Each death takes the animal out of the list: walk a copy.
    const std::vector<Ref<Animal>> dying = animals;
    for (const Ref<Animal>& animal : dying) {
        if (animal) {
            animal->Die();
        }
    }
    // The wait outlasts the base's DestroySequence, which still needs this object at the end of
    // the frame to rebuild the navigation.
    co_await WaitForSeconds(TeardownSeconds);
    DestroyImmediate(Object());
}

void Barn::OnEndDrag(PointerEvent& eventData) {
    if (!isItem) {
        return;
    }
    // OnDrag sets canBuild over a free tile. A drag refused for lack of gold also ends here, with
    // canBuild false, and just returns the item.
    if (Player* owner = thisOwner.Get(); canBuild && owner != nullptr) {
        if (static_cast<int>(owner->barns.size()) < Player::MaximumBarns) {
            if (SceneObject* templ = Resources::LoadTemplate(TemplatePath)) {
                owner->GoldUpdate(owner->currentGold - cost);
                templ->SetPosition(Object()->Position());
                if (auto* placed = templ->GetComponent<Barn>()) {
                    // Integer division rounds down: a barn costing 55 pays 5 per animal.
                    placed->Initialization(cost / 10, type, level, fullHealth, cost, ItemHalfHeight());
                }
                SceneObject* clone = Instantiate(templ);
                PutUnderConstructions(clone);
                owner->StartBuild(clone);
            }
        } else if (SceneObject* icon = Resources::LoadTemplate(FullBarnPath)) {
            icon->SetPosition(Object()->Position());
            Instantiate(icon);
        }
    }
    // Must come last: it moves the item back to its slot and clears canBuild, and the drop above
    // reads both the position and the flag.
    Construction::OnEndDrag(eventData);
}

std::vector<ResourceUse> Barn::ResourceUses() {
    std::vector<ResourceUse> uses = Construction::ResourceUses();
    for (const char* path : {TemplatePath, AnimalPath, GoldEarnPath, FullBarnPath}) {
        uses.push_back(ResourceUse::Template(path));
    }
    // The first PartKeyCount keys are not breeds and are skipped; each remaining key names one
    // structure.
    for (const std::string_view kind : std::span(UserData::Keys).subspan(UserData::PartKeyCount)) {
        uses.push_back(ResourceUse::Template(StructurePath(std::string(kind))));
    }
    return uses;
}
