#pragma once

#include <cstdint>
#include <span>

// What the shop sells, one row a card, in the order the cards are made: every hat, shirt and
// hammer, the ten tame kinds' default and shop breeds, and the pets.
struct CatalogueRow {
    const char* itemType;      // "Equipment", "Tame" or "Pet"
    const char* equipmentType; // the profile key it is worn under
    const char* itemName;
    const char* priceType; // "Gold" or "Diamond"
    std::int32_t price;
};

std::span<const CatalogueRow> ShopCatalogue();
