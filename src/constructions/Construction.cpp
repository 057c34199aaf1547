/*
 * Carries a construction through its two lives, as a draggable menu item and as a placed building,
 * with isItem telling which. An item is lit or darkened by the owner's gold, follows the pointer
 * over the land tiles, and returns to its slot at the end of the drag; derived classes do the
 * actual placing before that. A placed one gets its health, collider and navigation in Spawn,
 * shows its panel and repair sign from Update, and falls through ApplyDamage, Destroy and Remove.
 * The dragged item and the tile marker are shared by all constructions.
 */
#include "constructions/Construction.h"

#include "platform/navigation/NavMeshBuilder.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Input.h"
#include "platform/scene/Log.h"
#include "platform/scene/PointerEvent.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/RectTransform.h"
#include "player/Player.h"
#include "round/Gameplay.h"

#include <cmath>

// Static, so there is one dragged item and one marker at a time, whichever construction is being
// dragged.
Ref<SceneObject> Construction::draggedItem;
Ref<SceneObject> Construction::tileMarker;

namespace {

constexpr const char* NormalMaterial = "Material/Material";
constexpr const char* DarkMaterial = "Material/DarkMaterial";

// The farmer component sits on a menu item's fifth ancestor: item, slot, menu background, world
// interface, camera rig, farmer.
Player* OwnerOfItem(const SceneObject* item) {
    const SceneObject* node = item;
    for (int i = 0; i < 5 && node != nullptr; ++i) {
        node = node->Parent();
    }
    // A chain of fewer than five ancestors ends in null, and the item then has no owner and cannot
    // be dragged.
    return node != nullptr ? node->GetComponent<Player>() : nullptr;
}

} // namespace

// --- start and frame steps ----------------------------------------------------------------------

void Construction::Start() {
    if (!isItem) {
        return;
    }
    // The slot is remembered because the drag detaches the item, and OnEndDrag needs somewhere to
    // return it to.
    thisParent = Object()->Parent();
    thisOwner = OwnerOfItem(Object());
}

void Construction::Update() {
    if (isItem) {
        // While dragged the item keeps the affordability it had when the drag began.
        if (!onDrag) {
            canDrag = thisOwner && thisOwner->currentGold >= cost;
            SetPreviewMaterial(canDrag);
        }
        return;
    }

    // The selection panel hides itself 1.5 s after the last selection.
    if (information && information->ActiveSelf()) {
        selectedTime -= Time::DeltaTime();
        if (selectedTime <= 0.0f && isSelected) {
            // Cleared first, so the expiry fires once and SelectedSequence takes its hiding
            // branch.
            isSelected = false;
            StartSequence(SelectedSequence());
        }
    }

    // Repair indicator, and the call for auto-repair.
    if (currentHealth == 0.0f || currentHealth == fullHealth) {
        if (repair) {
            repair->SetActive(false);
        }
        return;
    }
    if (repair) {
        repair->SetActive(true);
    }
    Player* owner = thisOwner.Get();
    // A site he was sent to build keeps him: damage waits until it stands.
    if (owner == nullptr || !owner->isAutoRepair || owner->IsBuildingSite()) {
        return;
    }
    if (!owner->target) {
        RepairButton();
        return;
    }
    if (const SceneObject* body = owner->playerCharacter.Get()) {
        const float toTarget = Maths::Distance(body->Position(), owner->target->Position());
        const float toThis = Maths::Distance(body->Position(), Object()->Position());
        // Only a strictly nearer construction takes the owner over: with his target 5 away and
        // this one 3 away he switches. When this is already his target the distances are equal,
        // and the order is not given again each frame.
        if (toTarget > toThis) {
            RepairButton();
        }
    }
}

void Construction::SetPreviewMaterial(bool bright) {
    if (!buildingStructure) {
        return;
    }
    const Material* material = Resources::Load<Material>(bright ? NormalMaterial : DarkMaterial);
    if (material == nullptr) {
        return;
    }
    for (MeshRenderer* renderer : buildingStructure->GetComponentsInChildren<MeshRenderer>(true)) {
        renderer->SetMaterial(material);
    }
    // A gate's preview has a skinned leaf as well.
    for (SkinnedMeshRenderer* renderer :
         buildingStructure->GetComponentsInChildren<SkinnedMeshRenderer>(true)) {
        // The number of slots is kept so that every part of the leaf changes; a renderer with none
        // gets a single one below.
        for (const Material*& slot : renderer->materials) {
            slot = material;
        }
        if (renderer->materials.empty()) {
            renderer->materials.push_back(material);
        }
    }
}

// --- drag and drop -------------------------------------------------------------------------------

void Construction::OnBeginDrag(PointerEvent& eventData) {
    if (!isItem) {
        return;
    }
    if (!canDrag) {
        // Refused: no drag or end-drag follows for this gesture; the item goes straight back.
        eventData.dragTarget = nullptr;
        // A virtual call, so a derived drop handler runs as well; it has to check canBuild before
        // it charges or places anything.
        OnEndDrag(eventData);
        return;
    }
    onDrag = true;
    if (Input::TouchCount() > 0) {
        // The latest touch is taken as the dragging finger, and OnDrag follows this id even when
        // other fingers come and go.
        fingerId = Input::GetTouch(Input::TouchCount() - 1).fingerId;
    }
    draggedItem = Object();
    SceneObject* item = Object();
    // Off its slot the item can be placed in world space by OnDrag. OnEndDrag undoes this turn and
    // scale.
    item->SetParent(nullptr, true);
    item->SetRotation(Maths::Euler(0.0f, 45.0f, 0.0f));
    item->SetLocalScale(Vec3(1.0f));
}

void Construction::OnDrag(PointerEvent& /*eventData*/) {
    if (!isItem) {
        return;
    }
    Vec2 screenPoint;
    if (Input::TouchCount() > 0) {
        bool found = false;
        for (int i = 0; i < Input::TouchCount(); ++i) {
            const Touch touch = Input::GetTouch(i);
            if (touch.fingerId == fingerId) {
                screenPoint = touch.position;
                found = true;
                break;
            }
        }
        // With the dragging finger gone the item stays put, rather than jumping to another finger.
        if (!found) {
            return;
        }
    } else {
        screenPoint = Input::MousePosition();
    }
    // Shifted before the ray is cast, so the tile chosen is the one under the shifted point, not
    // the one under the finger.
    screenPoint.y += DragLiftPixels;

    const Camera* camera = thisOwner ? thisOwner->playerCamera.Get() : nullptr;
    RaycastHit hit;
    // Without a hit the item, its material and canBuild keep what the last hit gave them.
    if (camera == nullptr || !Physics::RaycastFromScreen(*camera, screenPoint, hit)) {
        return;
    }
    const SceneObject* land = hit.object;
    // A tile takes a drop only where the ray meets it at ground height: 0.005 off passes, 0.02 off
    // is refused.
    const bool onGround =
        std::abs(static_cast<double>(hit.point.y) - static_cast<double>(GroundHeight)) <= 0.01;
    const bool isLand = land != nullptr && land->Parent() != nullptr && land->Parent()->Name() == "Lands";
    if (onGround && isLand) {
        // A valid drop snaps to the tile's own position, one unit up, so the exact point hit
        // within the tile does not matter.
        Object()->SetPosition(land->Position() + Vec3(0.0f, 1.0f, 0.0f));
        SetPreviewMaterial(true);
        canBuild = true;
        MarkTile(land->Position() + Vec3(0.0f, 1.0f, 0.0f), land->Rotation(), true);
    } else {
        Object()->SetPosition(hit.point);
        SetPreviewMaterial(false);
        canBuild = false;
        // A land tile hit at the wrong height still lends the marker its rotation; anything else
        // gets the same 45 degrees as the dragged item.
        const bool onLand = land != nullptr && land->Parent() != nullptr && land->Parent()->Name() == "Lands";
        MarkTile(hit.point, onLand ? land->Rotation() : Maths::Euler(0.0f, 45.0f, 0.0f), false);
    }
}

void Construction::MarkTile(const Vec3& top, const Quat& turn, bool free) {
    // Made on first use and then moved about until ClearTileMarker. A missing mesh costs only the
    // marker; the drag goes on.
    if (!tileMarker) {
        const Mesh* mesh = Resources::Load<Mesh>("Material/Meshes/TileMarker");
        if (mesh == nullptr) {
            return;
        }
        SceneObject* marker = SceneObject::Create("TileMarker");
        auto* renderer = marker->AddComponent<MeshRenderer>();
        renderer->mesh = mesh;
        renderer->castShadows = false;
        tileMarker = marker;
    }
    tileMarker->SetPosition(top);
    tileMarker->SetRotation(turn);
    if (auto* renderer = tileMarker->GetComponent<MeshRenderer>()) {
        renderer->SetMaterial(
            Resources::Load<Material>(free ? "Material/FreeTileMaterial" : "Material/RefusedTileMaterial"));
    }
}

void Construction::ClearTileMarker() {
    if (tileMarker) {
        DestroyImmediate(tileMarker.Get());
    }
    tileMarker = nullptr;
}

void Construction::OnEndDrag(PointerEvent& /*eventData*/) {
    ClearTileMarker();
    onDrag = false;
    draggedItem = nullptr;
    SceneObject* item = Object();
    if (thisParent) {
        item->SetParent(thisParent.Get(), false);
    }
    item->SetLocalPosition(Vec3(0.0f));
    item->SetLocalRotation(Maths::Identity);
    item->SetLocalScale(Vec3(1.0f));
    // The next drag has to find a free tile again before it can build. Overrides read this flag,
    // so they call this method last.
    canBuild = false;
}

float Construction::ItemHalfHeight() const {
    // At the drop the item is still off its slot, where its rectangle would resolve to nothing: it
    // is measured in the slot's rectangle, where it sits in the menu.
    const auto* rect = Object()->GetComponent<RectTransform>();
    if (rect == nullptr) {
        return 0.0f;
    }
    const auto* slot = thisParent ? thisParent->GetComponent<RectTransform>() : nullptr;
    const float slotHeight = slot != nullptr ? slot->Size().y : 0.0f;
    // The anchors give a share of the slot's height and sizeDelta adds to it: anchors 0 to 1 in a
    // slot 80 high with sizeDelta -20 make (80 - 20) * 0.5 = 30.
    return ((rect->anchorMax.y - rect->anchorMin.y) * slotHeight + rect->sizeDelta.y) * 0.5f;
}

void Construction::PutUnderConstructions(SceneObject* clone) const {
    Gameplay* gameplay = thisOwner ? thisOwner->gameplayReference.Get() : nullptr;
    if (gameplay != nullptr && gameplay->constructions) {
        clone->SetParent(gameplay->constructions.Get(), true);
    }
    // Cleared after the parent is set, so the copy lines up with the constructions' parent, or
    // with the world when there is none.
    clone->SetLocalRotation(Maths::Identity);
}

// --- completion, rotation, panel -----------------------------------------------------------------

void Construction::Spawn() {
    // Filled before the structure check, so a construction without a structure has its health too.
    currentHealth = fullHealth;
    SceneObject* structure = buildingStructure.Get();
    if (structure == nullptr) {
        return;
    }
    // The parent comes first: the position and scale set below are local to it.
    structure->SetParent(Object(), true);
    structure->SetLocalPosition(Vec3(0.0f));
    Rotate(225.0f);
    structure->SetLocalScale(Vec3(1.0f));
    structure->layer = Object()->layer;
    auto* box = structure->AddComponent<BoxCollider>();
    box->SetSize(Vec3(1.0f, height, 1.0f));
    // Half the height up, so the box stands on the base: a height of 2 spans 0 to 2.
    box->SetCenter(Vec3(0.0f, height * 0.5f, 0.0f));
    box->isTrigger = true;
    constructionCollider = box;
    // Last, once the structure and its collider are in place.
    RebuildNavigation();
}

void Construction::Rotate(float angle) {
    if (SceneObject* structure = buildingStructure.Get()) {
        // Adds to the present angle, so four turns of 90 degrees come back to the start.
        structure->SetLocalEulerAngles(structure->LocalEulerAngles() + Vec3(0.0f, angle, 0.0f));
    }
}

void Construction::Selected(bool newIsSelected) {
    isSelected = newIsSelected;
    StartSequence(SelectedSequence());
}

void Construction::KeepSelected() {
    Selected(true);
}

Sequence Construction::SelectedSequence() {
    if (isSelected) {
        selectedTime = SelectionSeconds;
        if (information) {
            information->SetActive(true);
        }
        co_return;
    }
    co_await WaitForSeconds(HideDelaySeconds);
    if (information) {
        // Reads isSelected again after the wait: a construction selected anew in the meantime
        // keeps its panel.
        information->SetActive(isSelected);
    }
}

void Construction::RepairButton() {
    // Repair goes through the same StartBuild as a new building. With no structure standing,
    // before completion or after destruction, there is nothing to repair.
    if (buildingStructure && thisOwner) {
        thisOwner->StartBuild(Object());
    }
}

// --- damage and destruction ----------------------------------------------------------------------

void Construction::ApplyDamage(float damage) {
    // Excess damage is dropped: 25 against 10 health leaves 0, not -15.
    currentHealth = std::max(0.0f, currentHealth - damage);
    // A construction already falling is not destroyed a second time.
    if (currentHealth <= 0.0f && !isDestroyed) {
        // Virtual, so a derived class adds its own teardown, as the barn does.
        Destroy();
    }
}

void Construction::Destroy() {
    StartSequence(DestroySequence());
}

Sequence Construction::DestroySequence() {
    // Set before anything is removed, so further damage during the fall cannot start a second
    // destruction.
    isDestroyed = true;
    Remove();
    co_await WaitForEndOfFrame();
    RebuildNavigation();
}

void Construction::Remove() {
    if (buildingStructure) {
        DestroyImmediate(buildingStructure.Get());
    }
    isSelected = false;
    // With isSelected false this hides the panel after the usual delay. The construction's own
    // object stays; removing it is left to the derived class.
    StartSequence(SelectedSequence());
}

void Construction::RebuildNavigation() {
    // Only the tiles under the structure that came or went are rebuilt.
    if (Engine* engine = Engine::Current()) {
        // Without an engine or a builder in the scene this does nothing. A failed update is only
        // logged, and the building or the destruction carries on.
        if (auto* builder = engine->GetScene().FindComponent<NavMeshBuilder>()) {
            if (const core::Status updated = builder->UpdateNavMesh(); !updated) {
                Log::Error("Construction: the navigation mesh was not updated for \"" + Object()->Name() +
                           "\": " + updated.ErrorMessage());
            }
        }
    }
}

std::vector<ResourceUse> Construction::ResourceUses() {
    // Barn::ResourceUses starts from this list and adds its own templates.
    return {ResourceUse::Of<Material>(NormalMaterial, "material"),
            ResourceUse::Of<Material>(DarkMaterial, "material")};
}
