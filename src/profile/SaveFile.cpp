/*
 * Wraps the POSIX file calls that the save system relies on: looking at a path, reading with a
 * size limit, replacing a file whole, moving one out of the way and locking a folder. Failures
 * come back as results whose text includes the system's own reason where there is one. That reason
 * lives in errno, which later calls may overwrite, so it is copied before any cleanup that comes
 * ahead of the message. The functions keep no state between calls except the counter and salt for
 * temporary names and the table of folder locks, which lasts as long as the process.
 */
#include "profile/SaveFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SaveFile {
namespace {

std::string SystemError(int code) {
    return std::strerror(code);
}

// Returns false with errno still set by the failed write, which WriteAtomically copies at once.
bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // One write may take only part of the bytes, so the loop goes on from the count written so
        // far. A call interrupted by a signal before it wrote anything is simply repeated.
        ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent part, and its folder is then the current one.
    return folder.empty() ? "." : folder;
}

// Makes the rename itself durable. Some file systems refuse to sync a folder; the file is safe anyway.
void SyncFolderOf(const std::string& path) {
    int descriptor = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// A name for this save's temporary file that no other save, in this process or another, is using.
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    char suffix[64];
    // The process number separates running processes, the counter separates saves within one, and
    // the salt mixed with the time guards against a reused process number. The longest suffix,
    // with a 20-character process number and a 10-digit counter, is 48 characters and fits the
    // buffer. HoldFolder finds leftovers by the text ".saving-", so the two must change together.
    std::snprintf(suffix, sizeof suffix, ".saving-%ld-%u-%08x", static_cast<long>(::getpid()),
                  counter.fetch_add(1), salt ^ static_cast<unsigned>(std::time(nullptr)));
    return path + suffix;
}

} // namespace

core::Result<Presence> Examine(const std::string& path) {
    struct stat status {};
    // The name itself is looked at first, without following a link. That way a dangling link is
    // told apart from a free name, although following either one gives the same ENOENT.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return Presence::Missing; // the name is free, or the data folder is not made yet
        }
        return core::Fail("cannot look for " + path + ": " + SystemError(errno));
    }
    if (S_ISLNK(status.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0) {
            // ENOENT here means that the link exists but its target does not. Other errors say
            // nothing certain about the target and are passed on as failures.
            return errno == ENOENT ? Presence::Other
                                   : core::Result<Presence>(
                                         core::Fail("cannot look at " + path + ": " + SystemError(errno)));
        }
        return S_ISREG(target.st_mode) ? Presence::Regular : Presence::Other;
    }
    return S_ISREG(status.st_mode) ? Presence::Regular : Presence::Other;
}

core::Result<std::vector<std::uint8_t>> ReadAll(const std::string& path, std::size_t maxBytes) {
    // Non-blocking, so that opening a FIFO returns at once; what was opened is then checked.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return core::Fail("cannot open " + path + ": " + SystemError(errno));
    }
    struct stat status {};
    // The check is made on the open descriptor rather than the path, so it concerns the very file
    // that is read below, even if the name is given to another file meanwhile.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return core::Fail(path + " is not a regular file");
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            int readError = errno;
            ::close(descriptor);
            return core::Fail("cannot read " + path + ": " + SystemError(readError));
        }
        if (count == 0) {
            ::close(descriptor);
            return bytes;
        }
        // The limit is tested before the bytes are added and counts what was really read, so it
        // also holds for a file that grows during the read. With a limit of 20000, a chunk of
        // 16384 and then one of 3616 pass, while 3617 in the second is refused. A file of exactly
        // maxBytes is accepted.
        if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
            ::close(descriptor);
            return core::Fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
}

core::Status WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string temporary;
    int descriptor = -1;
    // O_EXCL refuses any name that exists, links included, so nothing planted there is written through.
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        temporary = TemporaryName(path);
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name is worth another attempt, since the next call to TemporaryName counts
        // on and gives a different one. Other errors, such as a missing folder, would just repeat.
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor < 0) {
        return core::Fail("cannot create a temporary file beside " + path + ": " + SystemError(errno));
    }
    bool written = WriteAll(descriptor, bytes);
    int writeError = errno;
    // The data must reach the disk before the rename. Otherwise a power cut could leave the new
    // name on a file whose contents were never stored.
    bool synced = written && ::fsync(descriptor) == 0;
    int syncError = errno;
    bool closed = ::close(descriptor) == 0;
    if (!written || !synced || !closed) {
        ::unlink(temporary.c_str());
        return core::Fail("cannot write " + temporary + ": " +
                          SystemError(!written  ? writeError
                                      : !synced ? syncError
                                                : errno));
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        int renameError = errno;
        ::unlink(temporary.c_str());
        return core::Fail("cannot replace " + path + ": " + SystemError(renameError));
    }
    SyncFolderOf(path);
    return core::Success();
}

core::Result<std::string> MoveAside(const std::string& path, std::string_view stamp, std::string_view kind) {
    const std::string base = path + "." + std::string(kind) + "-" + std::string(stamp);
    for (int n = 0; n < 10000; ++n) {
        // The first candidate has no number: for the kind "damaged" and the stamp 20260105-090307
        // the name ends in .damaged-20260105-090307, and the next ones add -1, -2 and so on.
        std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        // A hard link fails when the name is taken, so nothing is ever replaced; then the old name goes.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            ::unlink(path.c_str());
            return candidate;
        }
        if (errno == EEXIST) {
            continue;
        }
        // The source or its folder is gone, so renaming could not succeed either.
        if (errno == ENOENT) {
            return core::Fail("cannot keep " + path + " aside: " + SystemError(errno));
        }
        // File systems without hard links (and folders, which cannot be linked): rename to a free name.
        std::error_code ignored;
        // The status is taken without following links, so a dangling link counts as a taken name
        // too.
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) {
            continue;
        }
        if (std::rename(path.c_str(), candidate.c_str()) == 0) {
            return candidate;
        }
        return core::Fail("cannot keep " + path + " aside: " + SystemError(errno));
    }
    return core::Fail("cannot keep " + path + " aside: every name for it is taken");
}

core::Status LockFolder(const std::string& folder) {
    // One descriptor per folder for the life of the process, whatever name the folder is given: a lock
    // taken on a second descriptor of the same folder would conflict with the first one.
    static std::mutex guard;
    // Keyed by device and inode, so two spellings of one folder meet in the same entry. The
    // descriptors stay open on purpose: closing one would give up its lock.
    static std::map<std::pair<dev_t, ino_t>, int> held;
    std::lock_guard<std::mutex> lock(guard);
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return core::Fail("cannot open the folder " + folder + ": " + SystemError(errno));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        int statError = errno;
        ::close(descriptor);
        return core::Fail("cannot look at the folder " + folder + ": " + SystemError(statError));
    }
    const std::pair<dev_t, ino_t> identity(status.st_dev, status.st_ino);
    // Closing the second descriptor does not release the lock, because flock ties it to the first
    // opening of the folder.
    if (held.contains(identity)) {
        ::close(descriptor);
        return core::Success();
    }
    // Asks without waiting, so a folder held elsewhere is reported at once instead of stalling the
    // start of the game.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        int lockError = errno;
        ::close(descriptor);
        if (lockError == EWOULDBLOCK) {
            return core::Fail("another Wildacre is using the data folder " + folder);
        }
        return core::Fail("cannot lock the folder " + folder + ": " + SystemError(lockError));
    }
    held.emplace(identity, descriptor);
    return core::Success();
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    // Year first and fixed widths make the names sort by time: 5 January 2026, 09:03:07 UTC gives
    // 20260105-090307.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

std::string ModifiedText(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "";
    }
    std::tm parts{};
    localtime_r(&status.st_mtime, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%d %B %Y, %H:%M", &parts);
    // The day is printed with two digits, so "05 January 2026" loses its leading zero while "25
    // December 2026" stays whole.
    return text[0] == '0' ? text + 1 : text;
}

} // namespace SaveFile
