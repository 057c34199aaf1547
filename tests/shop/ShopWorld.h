#pragma once

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Dropdown.h"
#include "profile/SaveSystem.h"
#include "shop/Item.h"
#include "shop/ShopManager.h"
#include "support/HeadlessWorld.h"
#include "support/UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The shop scene of the game's content, opened on a profile (a new one unless given) and run until
// its start has built the catalogue.
class ShopWorld {
public:
    explicit ShopWorld(const UserData* profile = nullptr) {
        if (profile != nullptr) {
            EXPECT_TRUE(SaveSystem::Save(*profile).Ok());
        }
        world.LoadScene("Shop");
        shop = world.GetScene().Find("ShopManager")->GetComponent<ShopManager>();
    }

    // Frames until the catalogue shows; false if it never does.
    bool Open() {
        return world.StepUntil([this] { return Shown() > 0; }, 2.0);
    }

    int Shown() const { return shop->itemSlots ? shop->itemSlots->ChildCount() : 0; }

    // The shown cards' item names, in child order.
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (int i = 0; i < Shown(); ++i) {
            names.push_back(shop->itemSlots->Child(i)->GetComponent<Item>()->itemName);
        }
        return names;
    }

    Item* Card(const std::string& name) const {
        for (const Ref<Item>& item : shop->shopItems) {
            if (item && item->itemName == name) {
                return item.Get();
            }
        }
        ADD_FAILURE() << "no card " << name;
        return nullptr;
    }

    void Sort(const std::string& option) {
        const auto& options = shop->sortBackground->options;
        const auto found = std::find(options.begin(), options.end(), option);
        ASSERT_NE(found, options.end()) << option;
        ASSERT_TRUE(
            ui.ChooseDropdownOption("Interface/SortBackground", static_cast<int>(found - options.begin())));
    }

    HeadlessWorld world;
    UiDriver ui{world};
    ShopManager* shop = nullptr;
};

// A new profile, as the game makes it.
inline UserData NewProfile() {
    return UserData{};
}

inline void Wear(UserData& profile, const std::string& key, const std::string& name, bool own = true) {
    for (auto& [entryKey, worn] : *profile.equippedItems) {
        if (entryKey == key) {
            worn = name;
        }
    }
    if (own) {
        for (auto& [entryKey, list] : *profile.ownItems) {
            if (entryKey == key) {
                list->push_back(name);
            }
        }
    }
}

inline void Own(UserData& profile, const std::string& key, const std::string& name) {
    for (auto& [entryKey, list] : *profile.ownItems) {
        if (entryKey == key) {
            list->push_back(name);
        }
    }
}
