#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A dictionary as the save file holds it: entries in their stored order (the order in which they were
// added), looked up by key. A value can be missing (null) where the file allows it.
template <class V> using OrderedDictionary = std::vector<std::pair<std::string, V>>;

// An owned-items list. A slot of a list can hold null as well as a name; the game never writes one,
// but a file that has one keeps it.
using ItemList = std::vector<std::optional<std::string>>;

using EquippedItems = OrderedDictionary<std::optional<std::string>>;
using OwnItems = OrderedDictionary<std::optional<ItemList>>;

// Everything the game remembers between runs. Fields are in the order of the save file.
struct UserData {
    // The profile keys, always handled in this order: the seven part keys, then the ten tame kinds.
    static constexpr std::size_t KeyCount = 17;
    static constexpr std::size_t PartKeyCount = 7;
    static constexpr std::array<std::string_view, KeyCount> Keys = {
        "Character", "Torso",  "Head",  "Hip", "LeftHand", "RightHand", "Pet", "Chicken", "Duck",
        "Turkey",    "Rabbit", "Sheep", "Pig", "Ostrich",  "Buffalo",   "Cow", "Bison"};
    // What a new profile wears under each key; a tame kind's default breed is named like the kind.
    static constexpr std::array<std::string_view, KeyCount> DefaultItems = {
        "Farmer", "RedShirt", "BlueHat", "BluePant", "",        "WoodHammer", "NoPet", "Chicken", "Duck",
        "Turkey", "Rabbit",   "Sheep",   "Pig",      "Ostrich", "Buffalo",    "Cow",   "Bison"};

    std::int32_t gold = 0;
    std::int32_t diamond = 0;
    bool isFirstTime = true;
    std::int32_t highestRound = 0;
    std::int32_t currentRound = 1;
    std::optional<EquippedItems> equippedItems = DefaultEquippedItems();
    std::optional<OwnItems> ownItems = DefaultOwnItems();

    static EquippedItems DefaultEquippedItems();
    static OwnItems DefaultOwnItems();

    bool operator==(const UserData&) const = default;
};

// The value stored under a key (the first entry with it), or nullptr when the key is absent.
template <class V> V* FindEntry(OrderedDictionary<V>& dictionary, std::string_view key) {
    for (auto& [entryKey, value] : dictionary) {
        if (entryKey == key) {
            return &value;
        }
    }
    return nullptr;
}

template <class V> const V* FindEntry(const OrderedDictionary<V>& dictionary, std::string_view key) {
    for (const auto& [entryKey, value] : dictionary) {
        if (entryKey == key) {
            return &value;
        }
    }
    return nullptr;
}
