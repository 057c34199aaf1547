#include "content/animals/AnimalTemplates.h"

#include "animals/Animal.h"
#include "animals/BehaviorZone.h"
#include "core/Layers.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace content::animals {

void RegisterAnimalTemplates() {
    Resources::RegisterTemplate("Animal/Animal", [] {
        auto root = SceneObject::CreateDetached("Animal");
        root->AddComponent<Animal>();
        // The marker: a flat sprite facing the camera, tinted and sized by the animal at its spawn.
        SceneObject* icon = SceneObject::Create("AnimalIcon", root.get());
        // At the animal's scale of 0.25 x (level + 1), a small animal's marker is 0.3 across.
        icon->AddComponent<SpriteRenderer>()->size = Vec2(0.6f, 0.6f);
        return root;
    });
    Resources::RegisterTemplate("Animal/BehaviorZone", [] {
        auto zone = SceneObject::CreateDetached("BehaviorZone");
        // Ray casts pass through it: a zone neither blocks a drop on the tiles under it nor takes taps.
        zone->layer = Layers::IgnoreRaycast;
        auto* volume = zone->AddComponent<SphereCollider>();
        volume->SetRadius(BehaviorZone::Radius);
        volume->isTrigger = true;
        zone->AddComponent<BehaviorZone>();
        return zone;
    });
}

} // namespace content::animals
