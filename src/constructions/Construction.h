#pragma once

#include "core/Maths.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Sequence.h"

#include <vector>

class SceneObject;
class BoxCollider;
class Player;
struct PointerEvent;
struct ResourceUse;

// Every structure the farmer builds. One class plays two roles, told apart by `isItem`:
//  - a menu item: a small preview in a slot of the farmer's in-world build menu, dragged onto the
//    map; a drop on a free ground tile pays the cost and creates a placed construction, and the item
//    goes back to its slot;
//  - a placed construction under the map's construction container: a site until the farmer has
//    built it, then a structure with a trigger volume that takes damage, is repaired, shows a
//    selection panel when tapped and is destroyed at 0 health.
// Barns and defences (walls, gates, towers) derive from it; each kind says what a drop creates and
// what its completed structure does.
class Construction : public Component {
public:
    static constexpr float SelectionSeconds = 1.5f; // the panel stays up this long after a tap
    static constexpr float HideDelaySeconds = 0.1f;
    static constexpr float DragLiftPixels = 135.0f; // the preview floats above the finger
    static constexpr float GroundHeight = 1.0f;     // top face of a ground-level land tile
    static constexpr int Layer = 11;

    // Every resource path a construction loads, with its kind (the preview's materials).
    static std::vector<ResourceUse> ResourceUses();

    // --- data model, in declaration order ------------------------------------------------------
    Ref<Player> thisOwner;
    static Ref<SceneObject> draggedItem; // the menu item being dragged, for the whole family
    static Ref<SceneObject> tileMarker;  // marks where the dragged item would land, while it is dragged
    Ref<SceneObject> thisParent;         // a menu item's slot
    float fullHealth = 0.0f;
    float currentHealth = 0.0f;
    int cost = 0;
    bool onDrag = false;
    int fingerId = 0;
    bool isItem = true;
    bool canDrag = false;
    bool canBuild = false;
    Ref<BoxCollider> constructionCollider;
    Ref<SceneObject> buildingStructure;
    Ref<SceneObject> information; // the selection panel, "Information"
    Ref<SceneObject> repair;      // the repair indicator, "Repair"
    float height = 0.0f;
    bool isDestroyed = false;

    // Completes a placed construction (the farmer has built the site).
    virtual void Spawn();
    // Starts destruction.
    virtual void Destroy();

    // Shows (true) or starts hiding (false) the selection panel.
    void Selected(bool newIsSelected);
    // Turns the building structure about the vertical axis.
    void Rotate(float angle);
    // Asks the owner to come and repair (a panel button; auto-repair calls it too).
    void RepairButton();
    void ApplyDamage(float damage);
    // Removes the building structure at once.
    void Remove();

    bool IsSelected() const { return isSelected; }

protected:
    void OnBeginDrag(PointerEvent& eventData) override;
    void OnDrag(PointerEvent& eventData) override;
    void OnEndDrag(PointerEvent& eventData) override;
    void Start() override;  // the start step
    void Update() override; // the frame step

    Sequence SelectedSequence();
    Sequence DestroySequence();
    // Shows the panel and restarts its 1.5 s (rotate and upgrade buttons keep it up this way).
    void KeepSelected();
    void RebuildNavigation();
    // Places `clone` under the map's construction container with identity local rotation.
    void PutUnderConstructions(SceneObject* clone) const;
    // Half the height of the menu item's rectangle: the height a drop gives the placed construction.
    float ItemHalfHeight() const;
    void SetPreviewMaterial(bool bright);
    // Marks the place the dragged item would land on (`free`: the drop builds there), turned as the
    // piece of land it is on; ClearTileMarker takes the mark away.
    static void MarkTile(const Vec3& top, const Quat& turn, bool free);
    static void ClearTileMarker();

private:
    float selectedTime = 0.0f;
    bool isSelected = false;
};
