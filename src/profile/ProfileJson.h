#pragma once

#include "core/Result.h"
#include "profile/UserData.h"

#include <string>
#include <string_view>

// The profile as JSON, for the profile tool: the fields in file order, each dictionary as an array of
// [key, value] pairs in its stored order, and null wherever the profile holds null.
//
//   {"gold": 0, "diamond": 0, "isFirstTime": true, "highestRound": 0, "currentRound": 1,
//    "equippedItems": [["Character", "Farmer"], ...], "ownItems": [["Character", ["Farmer"]], ...]}
namespace ProfileJson {

// Indented text, one dictionary entry per line, ending with a line break.
std::string ToJson(const UserData& userData);

// Reads that form back. Every field must be present, with its type; unknown fields, duplicate keys
// and numbers outside 32 bits are refused with a message that says where.
core::Result<UserData> FromJson(std::string_view text);

} // namespace ProfileJson
