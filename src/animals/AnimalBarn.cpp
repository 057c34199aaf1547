// What a tame animal asks of the barn that bred it: where it stands, the breed its farmer wears for the
// kind, the sale of the grown animal and the barn's list of living animals. A tame animal made
// without a barn (a scripted session's) takes its breed from the farmer and, grown, stays where it is.
#include "animals/Animal.h"
#include "constructions/Barn.h"
#include "platform/scene/SceneObject.h"
#include "player/Player.h"

#include <algorithm>

bool Animal::HasBarn() const {
    return static_cast<bool>(barn);
}

Vec3 Animal::BarnPosition() const {
    return barn->Object()->Position();
}

void Animal::SellToBarn() {
    barn->Sell(this);
}

void Animal::LeaveBarn() {
    if (barn) {
        std::erase_if(barn->animals, [this](const Ref<Animal>& animal) { return animal.Get() == this; });
    }
}

const std::string* Animal::BarnBreed() const {
    const Player* farmer = barn && barn->thisOwner ? barn->thisOwner.Get() : nullptr;
    if (farmer == nullptr || !farmer->userData.equippedItems) {
        return nullptr;
    }
    const auto* worn = FindEntry(*farmer->userData.equippedItems, type);
    return worn && *worn ? &**worn : nullptr;
}
