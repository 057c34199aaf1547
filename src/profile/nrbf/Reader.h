#pragma once

#include "core/Result.h"
#include "profile/nrbf/Graph.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace nrbf {

// Bounds that keep a damaged or hostile stream from costing more than a little memory and time. A save
// file is a few kilobytes; these leave room for far larger graphs.
struct Limits {
    std::size_t maxInputBytes = std::size_t{4} << 20;
    std::size_t maxObjects = std::size_t{1} << 17;
    std::size_t maxValues = std::size_t{1} << 20; // member values and array slots, null runs included
    int maxDepth = 64;                            // records nested inside records
};

// Reads one MS-NRBF stream, from its header to its message end, into a graph whose references are all
// resolved. Anything after the message end is ignored. Fails, with where and why, on a truncated or
// malformed stream, a dangling or duplicate id, or a stream beyond the limits.
core::Result<Graph> Read(std::span<const std::uint8_t> bytes, const Limits& limits = {});

} // namespace nrbf
