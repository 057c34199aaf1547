#pragma once

#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// File handling for the save file: bounded reads, atomic replacement and keeping damaged files aside.
namespace SaveFile {

// The whole file, unless it is longer than `maxBytes` or cannot be read.
core::Result<std::vector<std::uint8_t>> ReadAll(const std::string& path, std::size_t maxBytes);

// Replaces the file whole: the bytes go to a temporary file beside it, which is flushed to the disk and
// then renamed over the old file, so an interrupted save leaves either the old file or the new one.
core::Status WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Renames the file to "<path>.damaged-<stamp>", or "<path>.damaged-<stamp>-<n>" with the first n that
// is free, and never replaces an existing file. Returns the new path.
core::Result<std::string> MoveAside(const std::string& path, std::string_view stamp);

// The current time in UTC as "YYYYMMDD-HHMMSS", for names of files kept aside.
std::string TimeStamp();

} // namespace SaveFile
