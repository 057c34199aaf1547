#pragma once

#include "core/Result.h"
#include "profile/UserData.h"
#include "profile/nrbf/Graph.h"
#include "profile/nrbf/Reader.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The save file's bytes: an MS-NRBF stream rooted at one UserData object.
namespace ProfileFormat {

// The library that the UserData class record names.
inline constexpr std::string_view GameLibrary =
    "GameLibrary, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Reads a profile as stored, without repairs. Objects are recognised by their member names, so streams
// from other writers (other runtime versions, other library names) read the same.
core::Result<UserData> Decode(std::span<const std::uint8_t> bytes, const nrbf::Limits& limits = {});
core::Result<UserData> FromGraph(const nrbf::Graph& graph);

// Writes the stream exactly as the platform's serializer writes such a profile: breadth first, with its
// ids, metadata reuse and type names. Equal strings are written once and then referenced.
std::vector<std::uint8_t> Encode(const UserData& userData);

} // namespace ProfileFormat
