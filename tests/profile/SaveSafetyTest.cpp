// The save file against what a careless player, a second game or a hostile file can do to it.
#include "profile/ProfileFormat.h"
#include "profile/SaveFile.h"
#include "profile/SaveSystem.h"
#include "profile/nrbf/Writer.h"
#include "support/ProfileFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using profile_test::ProfileTest;
using profile_test::ReadBytes;
using profile_test::WriteBytes;

using SaveSafetyTest = ProfileTest;

UserData WithGold(int gold) {
    UserData userData;
    userData.gold = gold;
    return userData;
}

// A small stream whose ownItems map `keys` keys to one shared list of `slots` null slots: a few
// kilobytes that would become keys * slots items once every reference is copied out.
std::vector<std::uint8_t> SharedListStream(int keys, int slots) {
    using nrbf::BinaryType;
    using nrbf::PrimitiveType;
    nrbf::Writer out;
    out.Header(1);
    out.Library(2, "GameLibrary");
    const nrbf::Writer::Member profile[] = {
        {"gold", BinaryType::Primitive, PrimitiveType::Int32},
        {"diamond", BinaryType::Primitive, PrimitiveType::Int32},
        {"isFirstTime", BinaryType::Primitive, PrimitiveType::Boolean},
        {"highestRound", BinaryType::Primitive, PrimitiveType::Int32},
        {"currentRound", BinaryType::Primitive, PrimitiveType::Int32},
        {"equippedItems", BinaryType::Object},
        {"ownItems", BinaryType::Object},
    };
    out.ClassWithTypes(1, "UserData", profile, 2);
    out.Int32(0);
    out.Int32(0);
    out.Boolean(true);
    out.Int32(0);
    out.Int32(1);
    out.Null();
    out.Reference(3);
    const nrbf::Writer::Member dictionary[] = {{"HashSize", BinaryType::Primitive, PrimitiveType::Int32},
                                               {"KeyValuePairs", BinaryType::Object}};
    out.ClassWithTypes(3, "Dictionary", dictionary);
    out.Int32(keys * 2 + 1);
    out.Reference(4);
    out.SystemClassArray(4, keys, "Pair");
    const nrbf::Writer::Member pair[] = {{"key", BinaryType::String}, {"value", BinaryType::Object}};
    for (int i = 0; i < keys; ++i) {
        const std::int32_t id = -10 - i;
        if (i == 0) {
            out.ClassWithTypes(id, "Pair", pair);
        } else {
            out.ClassWithId(id, -10);
        }
        out.String(100000 + i, "k" + std::to_string(i));
        out.Reference(5);
    }
    const nrbf::Writer::Member list[] = {{"_items", BinaryType::StringArray},
                                         {"_size", BinaryType::Primitive, PrimitiveType::Int32}};
    out.ClassWithTypes(5, "List", list);
    out.Reference(6);
    out.Int32(slots);
    out.StringArray(6, slots);
    out.NullRun(static_cast<std::uint32_t>(slots));
    out.MessageEnd();
    return out.Take();
}

TEST_F(SaveSafetyTest, ASharedListReferencedFromManyKeysIsADamagedFileNotAnAllocationFailure) {
    const std::vector<std::uint8_t> crafted = SharedListStream(100, 900000);
    ASSERT_LT(crafted.size(), 4096u); // 100 x 900,000 slots: gigabytes once copied out
    core::Result<UserData> decoded = ProfileFormat::Decode(crafted);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.ErrorMessage().find("MB once read"), std::string::npos) << decoded.ErrorMessage();
    // The same shape within bounds reads, so the bound is on what is produced, not on the shape.
    EXPECT_TRUE(ProfileFormat::Decode(SharedListStream(3, 10)));

    WriteBytes(SaveFilePath(), crafted);
    EXPECT_EQ(SaveSystem::Load(), UserData{});
    EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
    EXPECT_EQ(SaveSystem::TakeNotice().rfind("Your saved game could not be read.\nIt was kept as "
                                             "UserData.game.damaged-",
                                             0),
              0u);
}

TEST_F(SaveSafetyTest, AFifoOrAFolderUnderTheNameIsKeptAsideAndNeverRead) {
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        ASSERT_EQ(fifo ? ::mkfifo(SaveFilePath().c_str(), 0644) : ::mkdir(SaveFilePath().c_str(), 0755), 0);
        EXPECT_EQ(SaveSystem::Load(), UserData{}); // returns at once: nothing waits on the FIFO
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(SaveFilePath())));
        ASSERT_EQ(FolderContents().size(), 1u);
        EXPECT_EQ(FolderContents()[0].rfind("UserData.game.damaged-", 0), 0u);
        EXPECT_TRUE(SaveSystem::Save(WithGold(5)));
        EXPECT_EQ(SaveSystem::Load().gold, 5);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
}

TEST_F(SaveSafetyTest, ALinkPlantedUnderTheOldTemporaryNameIsNeverWrittenThrough) {
    const std::filesystem::path victim = folder / "victim";
    WriteBytes(victim, {1, 2, 3});
    std::filesystem::create_symlink(victim, SaveFilePath().string() + ".saving");
    ASSERT_TRUE(SaveSystem::Save(WithGold(3)));
    EXPECT_EQ(ReadBytes(victim), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(SaveSystem::Load().gold, 3);
    for (const std::string& name : FolderContents()) {
        EXPECT_EQ(name.find(".saving-"), std::string::npos) << name; // no temporary file left
    }
}

// Runs `body` in a child process and returns its exit code (the child never returns into the test).
template <class Body> int InChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST_F(SaveSafetyTest, TwoGamesOnOneFolderNeverLoseTheFileOnlyOneOfThemSaves) {
    constexpr int Saves = 100;
    pid_t games[2];
    for (int g = 0; g < 2; ++g) {
        games[g] = ::fork();
        if (games[g] == 0) {
            SaveSystem::Load();
            int saved = 0;
            for (int i = 0; i < Saves; ++i) {
                saved += SaveSystem::Save(WithGold(g * 1000 + i)) ? 1 : 0;
            }
            ::_exit(saved);
        }
    }
    int saved[2];
    for (int g = 0; g < 2; ++g) {
        int status = 0;
        ::waitpid(games[g], &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        saved[g] = WEXITSTATUS(status);
    }
    // One game held the folder for its whole run; the other was told and saved nothing.
    ASSERT_EQ(std::min(saved[0], saved[1]), 0);
    ASSERT_EQ(std::max(saved[0], saved[1]), Saves);
    const int winner = saved[0] == Saves ? 0 : 1;
    core::Result<UserData> last = SaveSystem::ReadFile(SaveFilePath());
    ASSERT_TRUE(last) << last.ErrorMessage();
    EXPECT_EQ(last->gold, winner * 1000 + Saves - 1);
}

TEST_F(SaveSafetyTest, ASecondGameReadsButNeverSavesWhileTheFirstHoldsTheFolder) {
    ASSERT_TRUE(SaveFile::WriteAtomically(SaveFilePath(), ProfileFormat::Encode(WithGold(1))));
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t first = ::fork();
    if (first == 0) {
        ::close(done[1]);   // so that the read below ends with the test, whatever happens to it
        SaveSystem::Load(); // the first game takes the folder and keeps it while it runs
        char byte = 1;
        ::write(ready[1], &byte, 1);
        ::read(done[0], &byte, 1);
        ::_exit(0);
    }
    ::close(done[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(SaveSystem::Load().gold, 1);
    EXPECT_NE(SaveSystem::TakeNotice().find("Another Wildacre game is using this save folder"),
              std::string::npos);
    EXPECT_FALSE(SaveSystem::Save(WithGold(2)));
    core::Result<std::string> restored = SaveSystem::RestoreBackup(1);
    ASSERT_FALSE(restored);
    EXPECT_NE(restored.ErrorMessage().find("another Wildacre"), std::string::npos);
    ::close(done[1]);
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_EQ(SaveSystem::ReadFile(SaveFilePath())->gold, 1);
}

TEST_F(SaveSafetyTest, AFolderTheGameCannotSearchIsReportedAndNeverSavedOver) {
    ASSERT_TRUE(SaveSystem::Save(WithGold(7)));
    const std::vector<std::uint8_t> before = ReadBytes(SaveFilePath());
    const int code = InChild([this] {
        // Root reads any folder, so the child gives that up and owns the folder instead.
        if (::geteuid() == 0) {
            if (::chown(folder.c_str(), 65534, 65534) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                return 10;
            }
        }
        if (::chmod(folder.c_str(), 0600) != 0) {
            return 11;
        }
        const UserData loaded = SaveSystem::Load();
        const std::string notice = SaveSystem::TakeNotice();
        ::chmod(folder.c_str(), 0755); // readable again: the save must still refuse
        const bool saved = SaveSystem::Save(WithGold(9)).Ok();
        if (loaded.gold != 0 || notice.find("cannot be read") == std::string::npos) {
            return 12;
        }
        return saved ? 13 : 0;
    });
    ::chown(folder.c_str(), 0, 0);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadBytes(SaveFilePath()), before);
}

// A child saves `next` under the tracer's eye and is killed at its `stop`-th system call entry or exit.
// Returns false once the save finished before that stop.
bool KillSaveAtStop(int stop, const UserData& next) {
    pid_t child = ::fork();
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::raise(SIGSTOP);
        static_cast<void>(SaveSystem::Save(next)); // the tracer decides how far it gets
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int i = 0; i < stop; ++i) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status)) {
            return false;
        }
    }
    ::kill(child, SIGKILL);
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
    ::waitpid(child, &status, 0);
    return true;
}

TEST_F(SaveSafetyTest, AGameKilledAtEveryStepOfASaveLeavesTheOldOrTheNewProfile) {
    const UserData old = WithGold(1);
    const UserData next = WithGold(2);
    int stops = 0;
    int sawOld = 0;
    int sawNew = 0;
    for (int stop = 1;; ++stop) {
        ASSERT_TRUE(SaveSystem::Save(old));
        if (!KillSaveAtStop(stop, next)) {
            break;
        }
        stops = stop;
        core::Result<UserData> left = SaveSystem::ReadFile(SaveFilePath());
        ASSERT_TRUE(left) << "killed at stop " << stop << ": " << left.ErrorMessage();
        ASSERT_TRUE(*left == old || *left == next) << "killed at stop " << stop;
        (*left == old ? sawOld : sawNew) += 1;
        for (int n = 1; n <= SaveSystem::BackupCount; ++n) {
            if (std::filesystem::exists(SaveSystem::BackupPath(n))) {
                EXPECT_TRUE(SaveSystem::ReadFile(SaveSystem::BackupPath(n)))
                    << "backup " << n << ", stop " << stop;
            }
        }
    }
    EXPECT_GT(stops, 20); // the save was really cut at every one of its system calls
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    // The next game's first look clears what the killed saves left behind.
    SaveSystem::Load();
    for (const std::string& name : FolderContents()) {
        EXPECT_EQ(name.find(".saving-"), std::string::npos) << name;
    }
}

} // namespace
