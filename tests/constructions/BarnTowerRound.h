#pragma once

#include "animals/Animal.h"
#include "constructions/Barn.h"
#include "constructions/BarnMenu.h"
#include "constructions/BuildRound.h"
#include "constructions/Tower.h"
#include "platform/animation/Skinning.h"
#include "platform/navigation/PathAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

#include <string>

// A building round with barns and towers at hand, and wild animals made where a test wants them.
class BarnTowerRound : public BuildRound {
public:
    static constexpr const char* BarnMenuPath = "Player/CameraMovement/WorldInterface/BarnBackground";
    static constexpr const char* TowerItem =
        "Player/CameraMovement/WorldInterface/DefenseBackground/TowerSlot/Item";

    explicit BarnTowerRound(unsigned seed = 1) : BuildRound(seed) {}

    static std::string BarnItem(const std::string& kind) {
        return std::string(BarnMenuPath) + "/" + kind + "Slot/Item";
    }

    // Drags the barn of `kind` from the barn menu onto the tile (paging the menu to it first).
    void DropBarn(const std::string& kind, const SceneObject* tile) {
        if (!farmer->worldBarnBackground->ActiveSelf()) {
            EXPECT_TRUE(ui.PressButton("Player/Interface/BarnButton"));
        }
        world.Frames(1);
        SceneObject* item = SceneManager::Active().Find(BarnItem(kind));
        auto* menu = SceneManager::Active().Find(BarnMenuPath)->GetComponent<::BarnMenu>();
        menu->ShowPage(item->Parent()->SiblingIndex());
        world.Frames(1);
        const std::string path = BarnItem(kind);
        const Vec2 start = CentreOf(path);
        const Vec2 end = AimAt(tile);
        DragThrough({start, start + (end - start) * 0.5f, end, end}, 4);
    }

    // A built barn of `kind` on the tile, the farmer having walked over and built it.
    Barn* BuildBarn(const std::string& kind, const SceneObject* tile) {
        const std::size_t before = Placed().size();
        DropBarn(kind, tile);
        if (Placed().size() != before + 1) {
            ADD_FAILURE() << "the barn drop made no construction";
            return nullptr;
        }
        auto* barn = dynamic_cast<Barn*>(Placed().back());
        EXPECT_TRUE(world.StepUntil([this] { return !farmer->target; }, 10.0)) << "the farmer did not finish";
        return barn;
    }

    // A wild animal of `size` made as a wave makes it, its body put at `at` and held still there.
    Animal* MakeWild(const char* size, int level, const Vec3& at) {
        SceneObject* templ = Resources::LoadTemplate("Animal/Animal");
        templ->SetPosition(at);
        templ->GetComponent<Animal>()->Initialization(true, size, level);
        SceneObject* clone = Instantiate(templ);
        clone->SetParent(gameplay->wilds.Get(), true);
        auto* animal = clone->GetComponent<Animal>();
        world.Frames(3); // the body comes a frame after the start
        Hold(*animal, at);
        return animal;
    }

    // Stops the animal's own behaviour and stands its body at `at`.
    void Hold(Animal& animal, const Vec3& at) {
        animal.isStopped = true;
        if (animal.pathAgent) {
            animal.pathAgent->isStopped = true;
            animal.pathAgent->Warp(at);
        }
        if (animal.animalCharacter) {
            animal.animalCharacter->SetPosition(at);
        }
    }

    // The body collider object a tower aims at.
    static SceneObject* BodyOf(const Animal& animal) {
        return animal.animalCollider ? animal.animalCollider->Object() : nullptr;
    }
};
