/*
 * Builds a new profile's two dictionaries by pairing Keys with DefaultItems by index, so under
 * each key the equipped item is also the one owned.
 */
#include "profile/UserData.h"

EquippedItems UserData::DefaultEquippedItems() {
    EquippedItems items;
    items.reserve(KeyCount);
    for (std::size_t i = 0; i < KeyCount; ++i) {
        items.emplace_back(std::string(Keys[i]), std::string(DefaultItems[i]));
    }
    return items;
}

OwnItems UserData::DefaultOwnItems() {
    OwnItems items;
    items.reserve(KeyCount);
    for (std::size_t i = 0; i < KeyCount; ++i) {
        items.emplace_back(std::string(Keys[i]), ItemList{std::string(DefaultItems[i])});
    }
    return items;
}
