/*
 * Runs a tower from placement through firing to upgrades. Spawning puts the level's structure in
 * the world and then hangs the detection zone on it. From then on each update either lets go of a
 * target that has moved too far or starts a shot, and isAttacking keeps shots from overlapping. An
 * upgrade swaps the mesh on the existing structure, so the zone parented to it stays in place.
 */
#include "constructions/Tower.h"

#include "constructions/Missile.h"
#include "platform/animation/Skinning.h"
#include "platform/audio/Audio.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <string>

void Tower::Update() {
    Construction::Update();
    SceneObject* structure = buildingStructure.Get();
    if (isItem || structure == nullptr || !target || isAttacking) {
        return;
    }
    // Measured from the structure, and exactly 4.0 still counts as in range. Clearing the target
    // leaves the tower idle until something assigns a new one.
    if (Maths::Distance(target->Position(), structure->Position()) > Range) {
        target = nullptr;
        return;
    }
    StartSequence(Attack());
}

Sequence Tower::Attack() {
    // Stays set through the reload, even when no missile could be launched, so Update cannot start
    // a second shot meanwhile.
    isAttacking = true;
    if (SceneObject* missileTemplate = Resources::LoadTemplate(MissilePath); missileTemplate && target) {
        const Vec3 here = Object()->Position();
        const Vec3 towards = target->Position() - here;
        const float halfWidth = constructionCollider ? constructionCollider->Size().x * 0.5f : 0.5f;
        // Starts the missile at the tower's edge: a collider 2 wide gives an offset of 1. A target
        // at the very same position has no direction, hence the zero vector.
        const Vec3 out = glm::length(towards) > 0.0f ? Maths::Normalize(towards) * halfWidth : Vec3(0.0f);
        missileTemplate->SetPosition(here + out + Vec3(0.0f, LaunchHeight, 0.0f));
        SceneObject* clone = Instantiate(missileTemplate);
        if (auto* missile = clone->GetComponent<Missile>()) {
            missile->Initialization(this, target.Get());
        }
    }
    co_await WaitForSeconds(ReloadSeconds);
    isAttacking = false;
}

void Tower::Spawn() {
    StartSequence(StructureSequence());
}

Sequence Tower::StructureSequence() {
    if (SceneObject* structure = Resources::LoadTemplate(StructurePrefix + std::to_string(level))) {
        structure->SetPosition(Object()->Position());
        buildingStructure = Instantiate(structure);
    }
    co_await WaitForEndOfFrame();
    Construction::Spawn();
    // Read again after the wait, since the structure may have gone in the meantime.
    SceneObject* structure = buildingStructure.Get();
    SceneObject* zoneTemplate = Resources::LoadTemplate(ZonePath);
    if (structure == nullptr || zoneTemplate == nullptr) {
        co_return;
    }
    SceneObject* zone = Instantiate(zoneTemplate, structure);
    zone->SetLocalPosition(Vec3(0.0f));
    zone->SetLocalScale(Vec3(1.0f));
    defenseZone = zone;
}

void Tower::Upgrade() {
    Defense::Upgrade();
    StartSequence(UpgradeStep());
}

void Tower::UpgradeModel() {
    SceneObject* structure = buildingStructure.Get();
    // Uses the level as it stands, so it must be raised before this runs.
    const SceneObject* next = Resources::LoadTemplate(StructurePrefix + std::to_string(level));
    if (structure != nullptr && next != nullptr) {
        ReplaceModelMesh(structure, next);
    }
}

void Tower::OnEndDrag(PointerEvent& eventData) {
    if (!isItem) {
        return;
    }
    if (canBuild) {
        DropNew(TemplatePath);
    }
    Construction::OnEndDrag(eventData);
}

std::vector<ResourceUse> Tower::ResourceUses() {
    std::vector<ResourceUse> uses = Defense::ResourceUses();
    for (const char* path : {TemplatePath, ZonePath, MissilePath}) {
        uses.push_back(ResourceUse::Template(path));
    }
    for (int step = 1; step <= MaximumLevel; ++step) {
        const std::string level = std::to_string(step);
        uses.push_back(ResourceUse::Template(StructurePrefix + level));
        uses.push_back(ResourceUse::Template(MissilePath + level));
        uses.push_back(ResourceUse::Of<AudioClip>(MissilePath + level + "Audio", "sound clip"));
    }
    return uses;
}
