/*
 * Feeds Tower::target from the trigger volume: Start climbs two parents to find the tower, and
 * OnTriggerStay offers it one collider at a time.
 */
#include "constructions/DefenseZone.h"

#include "animals/Animal.h"
#include "constructions/Tower.h"
#include "core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneObject.h"

void DefenseZone::Start() {
    SceneObject* structure = Object()->Parent();
    SceneObject* tower = structure != nullptr ? structure->Parent() : nullptr;
    thisOwner = tower != nullptr ? tower->GetComponent<Tower>() : nullptr;
}

void DefenseZone::OnTriggerStay(Collider& other) {
    Tower* tower = thisOwner.Get();
    SceneObject* candidate = other.Object();
    if (tower == nullptr || candidate->layer != Layers::WildAnimal || candidate->Parent() == nullptr) {
        return;
    }
    // The Animal component sits on the parent of the collider's object, while the target stored is
    // the collider's object itself.
    const Animal* animal = candidate->Parent()->GetComponent<Animal>();
    if (animal == nullptr || animal->currentHealth <= 0.0f) {
        return;
    }
    if (!tower->target) {
        tower->target = candidate;
        return;
    }
    // Equal distances change nothing, which also covers the current target being offered again.
    const Vec3 here = Object()->Position();
    if (Maths::Distance(here, tower->target->Position()) > Maths::Distance(here, candidate->Position())) {
        tower->target = candidate;
    }
}
