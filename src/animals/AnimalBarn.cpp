// What a tame animal asks of the barn that bred it: where it stands, the breed its farmer wears for the
// kind, the sale of the grown animal and the barn's list of living animals.
//
// Barns breed in a later stage of the game; until their component is part of it no tame animal has a
// barn, and a tame animal made without one (a scripted session's) takes its breed from the farmer and,
// grown, stays where it is.
#include "animals/Animal.h"
#include "platform/scene/SceneObject.h"

#if __has_include("constructions/Barn.h")
#include "constructions/Barn.h"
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
        std::erase_if(barn->animals, [this](const auto& animal) { return animal == this; });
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

#else

bool Animal::HasBarn() const {
    return false;
}

Vec3 Animal::BarnPosition() const {
    return Object()->Position();
}

void Animal::SellToBarn() {}

void Animal::LeaveBarn() {}

const std::string* Animal::BarnBreed() const {
    return nullptr;
}

#endif
