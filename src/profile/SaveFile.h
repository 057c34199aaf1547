#pragma once

#include "core/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// File handling for the save file: bounded reads of regular files only, atomic replacement through a
// temporary file of each save's own, the lock on the data folder, and keeping damaged files aside.
namespace SaveFile {

enum class Presence {
    Missing, // nothing under the name: a first run
    Regular, // a regular file (or a link to one)
    Other,   // a folder, a FIFO, a device, a dangling link: never read, kept aside like a damaged file
};

// What is under `path`. Fails when the folder cannot be searched or read, so that "no file" is never
// guessed where a file may well be.
core::Result<Presence> Examine(const std::string& path);

// The whole file, unless it is not a regular file, is longer than `maxBytes` or cannot be read. Never
// blocks on a FIFO or a device.
core::Result<std::vector<std::uint8_t>> ReadAll(const std::string& path, std::size_t maxBytes);

// Replaces the file whole: the bytes go to a temporary file beside it with a name no other save uses,
// created exclusively (never through a link), flushed to the disk and then renamed over the old file,
// so an interrupted save leaves either the old file or the new one.
core::Status WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Renames the file to "<path>.damaged-<stamp>", or "<path>.damaged-<stamp>-<n>" with the first n that
// is free, and never replaces an existing file. Returns the new path.
core::Result<std::string> MoveAside(const std::string& path, std::string_view stamp,
                                    std::string_view kind = "damaged");

// Holds an exclusive lock on `folder` for the rest of the process (one game, or the profile tool, at a
// time). Taking it again in the same process succeeds at once; it fails while another process holds it.
core::Status LockFolder(const std::string& folder);

// The current time in UTC as "YYYYMMDD-HHMMSS", for names of files kept aside.
std::string TimeStamp();

// When the file was last written, in local time as "25 December 2026, 14:05"; empty when unknown.
std::string ModifiedText(const std::string& path);

} // namespace SaveFile
