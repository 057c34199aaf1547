#include "profile/SaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace SaveFile {
namespace {

std::string SystemError(int code) {
    return std::strerror(code);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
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

// Makes the rename itself durable. Some file systems refuse to sync a folder; the file is safe anyway.
void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

core::Result<std::vector<std::uint8_t>> ReadAll(const std::string& path, std::size_t maxBytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return core::Fail("cannot open " + path + ": " + SystemError(errno));
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
        std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
        if (bytes.size() + count > maxBytes) {
            return core::Fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
        if (count < sizeof chunk) {
            if (std::ferror(file.get())) {
                return core::Fail("cannot read " + path + ": " + SystemError(errno));
            }
            return bytes;
        }
    }
}

core::Status WriteAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string temporary = path + ".saving";
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return core::Fail("cannot create " + temporary + ": " + SystemError(errno));
    }
    bool written = WriteAll(descriptor, bytes);
    int writeError = errno;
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

core::Result<std::string> MoveAside(const std::string& path, std::string_view stamp) {
    const std::string base = path + ".damaged-" + std::string(stamp);
    for (int n = 0; n < 10000; ++n) {
        std::string candidate = n == 0 ? base : base + "-" + std::to_string(n);
        // A hard link fails when the name is taken, so nothing is ever replaced; then the old name goes.
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            ::unlink(path.c_str());
            return candidate;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno == ENOENT) {
            return core::Fail("cannot keep " + path + " aside: " + SystemError(errno));
        }
        // File systems without hard links (and folders, which cannot be linked): rename to a free name.
        std::error_code ignored;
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

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

} // namespace SaveFile
