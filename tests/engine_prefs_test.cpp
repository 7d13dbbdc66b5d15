// The preferences store on disk: values survive a restart with their types, bad files give
// defaults and are kept aside, an interrupted write never costs the last complete store, and a
// folder that cannot be written is survived with one warning.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using sb::Prefs;
using sb::World;
using sb::Log::Level;

// Exercises Prefs both directly and through a World pointed at a scratch folder, so that the file
// format, the log lines and the saving at the end of a frame are checked together. The fixture
// routes the log into a vector, which tests clear just before the start they want to judge. A
// restart is modelled by letting one World go out of scope and building another on the same
// folder. Results are judged from values read back, from bytes and names on disk, and from the
// captured lines. The closing test runs the built program as a separate process and parses what it
// prints.
struct Line {
    Level level;
    std::string text;
};

// A file that cannot be opened gives an empty string, the same as an empty file, so tests that
// care about the difference also check that the name exists.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream closes on return, so the bytes are in the file before the caller opens a store on it.
// Parent folders are not created.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives only the direct children, as a set, so comparisons do not depend on directory order. A
// folder that cannot be opened gives an empty set instead of throwing.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
    return names;
}

struct PrefsTest : ::testing::Test {
    std::string root;  // a scratch folder; the store lives in root + "/data"
    std::string dir;
    std::string file;
    // Holds every line logged while the fixture lives, not just the store's; PrefsLines does the
    // filtering.
    std::vector<Line> lines;

    PrefsTest() {
        root = sb::test::TempDir("sb-prefs-");
        dir = root + "/data";
        // The data folder exists before any store opens, so a plain first start meets an empty
        // folder and not a missing one.
        fs::create_directory(dir);
        file = dir + "/prefs.json";
        sb::Log::SetQuiet(true);
        // The sink captures this fixture, so it must be removed before the fixture goes away. The
        // text arrives as a view and is copied, since it may not outlive the call.
        sb::Log::SetSink([this](Level l, std::string_view t) { lines.push_back({l, std::string(t)}); });
    }
    ~PrefsTest() override {
        // Detached first, because a later log line would otherwise push into a vector that is
        // being destroyed.
        sb::Log::SetSink(nullptr);
        sb::Log::SetQuiet(false);
        std::error_code ec;
        // Deleting the contents needs write permission on the folder. The error code keeps a
        // failed cleanup from throwing out of a destructor.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }

    sb::ApplicationInfo Info(const std::string& dataDir) const {
        sb::ApplicationInfo info;
        info.dataPath = dataDir;
        return info;
    }

    // The store's log lines, or only those of one level.
    std::vector<Line> PrefsLines(const Level* only = nullptr) const {
        // Store lines are recognised by the word "Preferences" in their text; a change to that
        // wording would make the counts in these tests drop to zero.
        std::vector<Line> out;
        for (const Line& l : lines)
            if (l.text.find("Preferences") != std::string::npos && (!only || l.level == *only)) out.push_back(l);
        return out;
    }
    std::vector<Line> PrefsWarnings() const {
        const Level warning = Level::Warning;
        return PrefsLines(&warning);
    }
};

TEST_F(PrefsTest, ValuesAndTheirTypesSurviveARestart) {
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length. Without it the conversion to std::string would
    // stop at the \0 and the end of the text would never be tested.
    const std::string kText = "quote \" backslash \\ newline \n tab \t nul \0 end é✓"s;
    ASSERT_NE(kText.find('\0'), std::string::npos);  // the nul is inside the text
    // \xC3 opens a two-byte sequence that "(" cannot continue, and \xFF never occurs in UTF-8, so
    // two bytes are bad. The literal is split because "b" would otherwise be read as another hex
    // digit of \xFF.
    const std::string invalidUtf8 =
        "a\xC3(\xFF"
        "b";
    {
        World world(Info(dir));
        Prefs& p = world.prefs();
        p.SetInt("BEST", 42);
        p.SetInt("GEM", INT_MIN);
        p.SetInt("SKIN_12", INT_MAX);
        p.SetInt("NEW_USER", 0);
        p.SetString("GPromoManager.NextVisit", "2026-12-24 10:30:00");
        p.SetString("looks-like-a-number", "17");
        p.SetString("text", kText);
        p.SetString("broken", invalidUtf8);
        p.SetInt("replaced", 5);
        // The later call replaces both the value and its type: after the restart the key reads as
        // a string, and as an integer it gives the default.
        p.SetString("replaced", "now a string");
        p.SetInt("deleted", 1);
        p.DeleteKey("deleted");
        // No explicit save: destroying the world writes what is left.
    }
    // Drops the first start's note about the missing store, so the check at the end proves that
    // reading a good file logs nothing.
    lines.clear();
    World world(Info(dir));
    const Prefs& p = world.prefs();
    EXPECT_EQ(p.GetInt("BEST"), 42);
    EXPECT_EQ(p.GetInt("GEM"), INT_MIN);
    EXPECT_EQ(p.GetInt("SKIN_12"), INT_MAX);
    // The default is 1 on purpose: a stored 0 must be told apart from an absent key.
    EXPECT_EQ(p.GetInt("NEW_USER", 1), 0);
    EXPECT_EQ(p.GetString("GPromoManager.NextVisit"), "2026-12-24 10:30:00");
    EXPECT_EQ(p.GetString("looks-like-a-number"), "17");
    // Digits in a string are not converted. The value was stored as the string "17", so the
    // integer read gives the default, -1.
    EXPECT_EQ(p.GetInt("looks-like-a-number", -1), -1);
    EXPECT_EQ(p.GetString("text"), kText);
    // Invalid bytes are stored as U+FFFD: what is read before a restart is what is read after it.
    EXPECT_EQ(p.GetString("broken"),
              "a\xEF\xBF\xBD(\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(p.GetString("replaced"), "now a string");
    EXPECT_EQ(p.GetInt("replaced", -1), -1);
    EXPECT_FALSE(p.HasKey("deleted"));
    EXPECT_TRUE(PrefsLines().empty());
}

TEST_F(PrefsTest, ValuesSetDuringAFrameAreOnDiskWhenTheFrameEnds) {
    World world(Info(dir));
    // A first start: no store yet, which is worth a note but no warning.
    const std::vector<Line> opened = PrefsLines();
    // Asserted rather than expected, because the next line indexes the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].level, Level::Info);
    world.Frame(1.0 / 60);
    world.prefs().SetInt("Audio.Mute", 1);
    world.prefs().SetString("GPromoManager.NextVisit", "soon");
    world.Frame(1.0 / 60);

    // Nothing has called Save and the world has not been destroyed, so whatever this reader finds
    // was written by the frame itself.
    Prefs reader;  // a second look at the folder while the world still runs
    reader.OpenReadOnly(dir);
    EXPECT_EQ(reader.GetInt("Audio.Mute"), 1);
    EXPECT_EQ(reader.GetString("GPromoManager.NextVisit"), "soon");

    world.prefs().SetInt("Audio.Mute", 0);
    world.Frame(1.0 / 60);
    // The reader is opened again to pick up the new file. The default of -1 separates a stored 0
    // from a key that went missing.
    reader.OpenReadOnly(dir);
    EXPECT_EQ(reader.GetInt("Audio.Mute", -1), 0);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(PrefsTest, AbsentKeysAndKeysOfTheOtherTypeGiveTheDefault) {
    WriteAll(file, R"({"BEST": 9, "GPromoManager.NextVisit": "2027-01-01 00:00:00"})");
    World world(Info(dir));
    const Prefs& p = world.prefs();
    // asString picks the getter and, with it, which default and expected value count; the other
    // pair is only filler.
    struct Case {
        const char* key;
        bool asString;
        int intDefault;
        const char* stringDefault;
        int expectedInt;
        const char* expectedString;
    };
    const Case cases[] = {
        {"BEST", false, 0, "", 9, ""},
        {"BEST", true, 0, "none", 0, "none"},  // an integer read as a string
        {"NEW_USER", false, 1, "", 1, ""},
        {"Vibrate", false, 1, "", 1, ""},
        {"GEM", false, 0, "", 0, ""},
        {"GPromoManager.NextVisit", false, 3, "", 3, ""},  // a string read as an integer
        {"GPromoManager.NextVisit", true, 0, "", 0, "2027-01-01 00:00:00"},
        {"GPromoManager.Index", true, 0, "fallback", 0, "fallback"},
        {"best", false, -1, "", -1, ""},  // keys are case-sensitive
        {"", false, 4, "", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.asString ? " as string" : " as integer"));
        if (c.asString)
            EXPECT_EQ(p.GetString(c.key, c.stringDefault), c.expectedString);
        else
            EXPECT_EQ(p.GetInt(c.key, c.intDefault), c.expectedInt);
    }
}

TEST_F(PrefsTest, ABadFileGivesDefaultsIsKeptAsideAndIsLoggedOnce) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Valid JSON that is not an object counts as bad too. The binary case passes its length of 9
    // because its first byte is a nul, and a plain literal would end there and give an empty
    // string.
    const Case cases[] = {
        {"empty (truncated to nothing)", ""},
        {"truncated inside the object", R"({"BEST": 12, "GEM": 3)"},
        {"truncated inside a string", R"({"BEST": 12, "GPromoManager.NextVisit": "2026-)"},
        {"complete object followed by garbage", R"({"BEST": 12} trailing)"},
        {"binary noise", std::string("\x00\x9F\xFF\x01prefs", 9)},
        {"invalid UTF-8 in a string", "{\"name\": \"\xFF\"}"},
        {"an array", "[1, 2, 3]"},
        {"a bare number", "12"},
        {"a bare string", R"("BEST")"},
        {"null", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts in an empty folder, so the file kept aside is numbered 1 every time.
        fs::remove_all(dir);
        fs::create_directory(dir);
        WriteAll(file, c.bytes);
        lines.clear();
        {
            World world(Info(dir));
            Prefs& p = world.prefs();
            // Two of the cut-off cases contain a readable "BEST": 12, yet the default is expected:
            // nothing is salvaged from a file that does not parse as a whole.
            EXPECT_EQ(p.GetInt("BEST", -1), -1);
            EXPECT_EQ(p.GetInt("Vibrate", 1), 1);
            EXPECT_FALSE(p.HasKey("BEST"));
            const std::vector<Line> logged = PrefsLines();
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].level, Level::Warning);
            EXPECT_NE(logged[0].text.find(file), std::string::npos) << logged[0].text;
            EXPECT_NE(logged[0].text.find("prefs.json.corrupt-1"), std::string::npos) << logged[0].text;
            // Kept byte for byte for inspection.
            EXPECT_EQ(ReadAll(file + ".corrupt-1"), c.bytes);
            // The bad file was moved, not copied, which leaves the store's own name free for the
            // next save.
            EXPECT_FALSE(fs::exists(file));
            // The game goes on and saves a sound store in its place.
            p.SetInt("BEST", 3);
            EXPECT_TRUE(p.Save());
        }
        World again(Info(dir));
        EXPECT_EQ(again.prefs().GetInt("BEST"), 3);
        // Neither the save nor the second start touches the file kept aside.
        EXPECT_EQ(ReadAll(file + ".corrupt-1"), c.bytes);
    }
}

// One value the store cannot hold must not cost the progress beside it.
TEST_F(PrefsTest, AValueThatDoesNotReadIsDroppedOrClampedAndTheRestIsKept) {
    struct Case {
        const char* json;
        const char* key;  // the key named in the warning
        bool kept;        // clamped (kept) rather than dropped
        int value;
    };
    // Whole numbers outside the int range are clamped: 2147483648 is one above INT_MAX and becomes
    // 2147483647, and 1e30 ends there too. A fraction such as 12.5 is dropped, as are booleans,
    // null, arrays and objects.
    const Case cases[] = {
        {R"("GEM": 12.5)", "GEM", false, 0},
        {R"("Vibrate": true)", "Vibrate", false, 0},
        {R"("unused": null)", "unused", false, 0},
        {R"("unused": [1, 2])", "unused", false, 0},
        {R"("GEM": {"value": 12})", "GEM", false, 0},
        {R"("GEM": 2147483648)", "GEM", true, INT_MAX},
        {R"("GEM": 18446744073709551615)", "GEM", true, INT_MAX},
        {R"("GEM": -2147483649)", "GEM", true, INT_MIN},
        {R"("GEM": 1e30)", "GEM", true, INT_MAX},
        {R"("a\nb": 0.5)", "a\\nb", false, 0},  // the key is escaped in the log line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        fs::remove_all(dir);
        fs::create_directory(dir);
        // The tested member is spliced in after three good ones, so each case shows that its
        // neighbours survive.
        const std::string bytes =
            std::string(R"({"BEST": 31, "SKIN_4": 1, "GPromoManager.NextVisit": "soon", )") + c.json + "}";
        WriteAll(file, bytes);
        lines.clear();
        {
            World world(Info(dir));
            const Prefs& p = world.prefs();
            EXPECT_EQ(p.GetInt("BEST"), 31);
            EXPECT_EQ(p.GetInt("SKIN_4"), 1);
            EXPECT_EQ(p.GetString("GPromoManager.NextVisit"), "soon");
            // The real key comes from parsing the member, because c.key holds the form seen in the
            // log. For the last case the store's key has a true newline, while c.key has a
            // backslash followed by n.
            const std::string key = nlohmann::json::parse(std::string("{") + c.json + "}").begin().key();
            EXPECT_EQ(p.HasKey(key), c.kept);
            if (c.kept) {
                EXPECT_EQ(p.GetInt(key), c.value);
            }
            const std::vector<Line> logged = PrefsLines();
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].level, Level::Warning);
            EXPECT_NE(logged[0].text.find(std::string("\"") + c.key + "\""), std::string::npos) << logged[0].text;
            EXPECT_NE(logged[0].text.find(c.kept ? "clamped" : "dropped"), std::string::npos) << logged[0].text;
            EXPECT_NE(logged[0].text.find("prefs.json.corrupt-1"), std::string::npos) << logged[0].text;
            // The warning must stay on one line even when the key itself contains a newline.
            EXPECT_EQ(logged[0].text.find('\n'), std::string::npos) << logged[0].text;
            // The original is kept aside, and the store already holds what was kept.
            EXPECT_EQ(ReadAll(file + ".corrupt-1"), bytes);
            // The world is still alive here, so the repaired file was written while opening and
            // not at shutdown. Parsing without exceptions turns bad text into a discarded value,
            // which the next check rejects.
            const nlohmann::json onDisk = nlohmann::json::parse(ReadAll(file), nullptr, false);
            ASSERT_TRUE(onDisk.is_object());
            EXPECT_EQ(onDisk.value("BEST", 0), 31);
            EXPECT_EQ(onDisk.contains(key), c.kept);
        }
        // The second start reads the repaired file, so the same value must not be reported again.
        lines.clear();
        World again(Info(dir));
        EXPECT_EQ(again.prefs().GetInt("BEST"), 31);
        EXPECT_TRUE(PrefsWarnings().empty());
    }

    // Looking only (--print-prefs) keeps the good values too and changes nothing.
    WriteAll(file, R"({"BEST": 7, "GEM": 1.5})");
    Prefs reader;
    reader.OpenReadOnly(dir);
    EXPECT_EQ(reader.GetInt("BEST"), 7);
    EXPECT_FALSE(reader.HasKey("GEM"));
    EXPECT_EQ(ReadAll(file), R"({"BEST": 7, "GEM": 1.5})");
}

// A FIFO in place of the store would block the start until something writes to it. A helper
// thread plays that writer after a long while, so that a blocked open fails the test instead of
// hanging it.
TEST_F(PrefsTest, AFifoInPlaceOfTheStoreIsRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    // done tells the helper to stop; unblocked records that it had to step in, which means an open
    // took too long.
    std::atomic<bool> done{false}, unblocked{false};
    std::thread writer([&] {
        // 200 waits of 50 ms give the opens about ten seconds, and the helper leaves early once
        // done is set.
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        while (!done) {
            unblocked = true;
            // With O_NONBLOCK this open fails at once while nobody is reading, so the helper
            // cannot hang itself. If a reader is waiting it succeeds and releases that reader, and
            // the loop repeats in case a second open blocks as well.
            const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    Prefs reader;
    reader.OpenReadOnly(dir);
    Prefs store;
    store.Open(dir);
    // Must come before the join, since the helper loops until it sees this flag.
    done = true;
    writer.join();
    EXPECT_FALSE(unblocked) << "opening the store waited on the FIFO";
    EXPECT_EQ(reader.ToJson(), "{}");
    EXPECT_EQ(store.ToJson(), "{}");
    const std::vector<Line> warned = PrefsWarnings();
    // One warning comes from the read-only open and one from the normal open. The second belongs
    // to the store, which was opened last.
    ASSERT_EQ(warned.size(), 2u);
    EXPECT_NE(warned[1].text.find("not a regular file"), std::string::npos) << warned[1].text;
    // lstat examines the name without opening it; reading the kept FIFO with ReadAll would block.
    // The type shows that the FIFO itself was moved aside.
    struct stat st {};
    ASSERT_EQ(::lstat((file + ".corrupt-1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    store.SetInt("BEST", 2);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(nlohmann::json::parse(ReadAll(file), nullptr, false), nlohmann::json({{"BEST", 2}}));
}

TEST_F(PrefsTest, AnotherBadFileNeverReplacesOneKeptEarlier) {
    WriteAll(file, "first bad");
    { World world(Info(dir)); }
    WriteAll(file, "second bad");
    { World world(Info(dir)); }
    // The earlier file keeps number 1 and the later one takes the next free number.
    EXPECT_EQ(ReadAll(file + ".corrupt-1"), "first bad");
    EXPECT_EQ(ReadAll(file + ".corrupt-2"), "second bad");
}

// A crash after the temporary file was written but before the rename leaves it beside the last
// complete store. Whatever it holds, the complete store is what the next start reads.
TEST_F(PrefsTest, AnInterruptedWriteKeepsTheLastCompleteStore) {
    struct Case {
        const char* what;
        std::string temp;
    };
    // The complete store holds 7 and 2, so a 99 read back would reveal that the temporary file had
    // been used.
    const Case cases[] = {
        {"half written", R"({"BEST": 99, "GE)"},
        {"fully written, not yet renamed", R"({"BEST": 99, "GEM": 99})"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        {
            World world(Info(dir));
            world.prefs().SetInt("BEST", 7);
            world.prefs().SetInt("GEM", 2);
        }
        const std::string complete = ReadAll(file);
        // Written after the first world has closed, so it stands beside a finished store just as a
        // crash would leave it.
        WriteAll(file + ".tmp", c.temp);
        lines.clear();
        {
            World world(Info(dir));
            EXPECT_EQ(world.prefs().GetInt("BEST"), 7);
            EXPECT_EQ(world.prefs().GetInt("GEM"), 2);
            // The leftover is cleared at the start, before any new save needs the name.
            EXPECT_FALSE(fs::exists(file + ".tmp"));
            EXPECT_EQ(ReadAll(file), complete);
            for (const Line& l : PrefsLines()) EXPECT_EQ(l.level, Level::Info) << l.text;
            // Saved when this world closes, which proves that the leftover did not hinder later
            // writes.
            world.prefs().SetInt("GEM", 3);
        }
        World again(Info(dir));
        EXPECT_EQ(again.prefs().GetInt("BEST"), 7);
        EXPECT_EQ(again.prefs().GetInt("GEM"), 3);
    }
}

// Names in the folder that the store cannot write through: the last complete store stays as it was,
// a failed save says so, and nothing crashes.
TEST_F(PrefsTest, AnObstructedWriteLeavesTheStoreIntact) {
    {
        World world(Info(dir));
        world.prefs().SetInt("BEST", 7);
    }
    const std::string complete = ReadAll(file);
    fs::create_directory(file + ".tmp");  // the temporary name taken by a folder
    // A folder with something in it cannot be cleared by a plain remove, so the temporary name
    // stays taken.
    fs::create_directory(file + ".tmp/inside");
    lines.clear();
    {
        World world(Info(dir));
        Prefs& p = world.prefs();
        EXPECT_EQ(p.GetInt("BEST"), 7);
        p.SetInt("BEST", 8);
        EXPECT_FALSE(p.Save());
        EXPECT_EQ(p.GetInt("BEST"), 8);  // kept in memory
        // A failed save leaves the change marked as unsaved, so it is not mistaken for stored.
        EXPECT_TRUE(p.dirty());
        EXPECT_EQ(ReadAll(file), complete);
    }
    const std::vector<Line> logged = PrefsLines();
    // Counted after the world has closed, so the failed Save and the shutdown together give a
    // single warning.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, Level::Warning);

    // The store's own name taken by a folder: it cannot be read or replaced.
    fs::remove_all(dir);
    // Creates a non-empty folder under the store's own name, which can neither be read as a file
    // nor be replaced by renaming a file onto it.
    fs::create_directories(file + "/inside");
    lines.clear();
    {
        World world(Info(dir));
        EXPECT_EQ(world.prefs().GetInt("BEST", -1), -1);
        world.prefs().SetInt("BEST", 1);
        EXPECT_FALSE(world.prefs().Save());
    }
    EXPECT_TRUE(fs::is_directory(file + "/inside"));
    for (const Line& l : PrefsLines()) EXPECT_EQ(l.level, Level::Warning) << l.text;
    EXPECT_FALSE(PrefsLines().empty());
}

TEST_F(PrefsTest, AnUnwritableFolderIsLoggedOnceAndTheGameGoesOn) {
    struct Case {
        const char* what;
        std::string dataDir;
        // A plain function pointer is enough because the lambdas capture nothing; each receives
        // its path as an argument.
        void (*prepare)(const std::string& dataDir);
    };
    std::vector<Case> cases = {
        {"a file in place of the folder", root + "/plain-file",
         [](const std::string& d) { WriteAll(d, "not a folder"); }},
        {"a folder that does not exist", root + "/missing/data", [](const std::string&) {}},
    };
    // Permission bits do not stop the superuser; elsewhere a read-only folder is the common case.
    if (::geteuid() != 0)
        cases.push_back({"a read-only folder", root + "/read-only", [](const std::string& d) {
                             fs::create_directory(d);
                             // Without the write bit no file can be created inside, while the
                             // execute bit still lets names be looked up.
                             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(c.dataDir);
        lines.clear();
        {
            World world(Info(c.dataDir));
            for (int i = 0; i < 5; ++i) {
                // The value differs each time, 0 to 4, so every frame ends with something new to
                // write and the log has five chances to repeat itself.
                world.prefs().SetInt("BEST", i);  // a change in every frame
                world.Frame(1.0 / 60);
            }
            EXPECT_EQ(world.prefs().GetInt("BEST"), 4);
            EXPECT_TRUE(world.prefs().dirty());
        }
        EXPECT_EQ(PrefsWarnings().size(), 1u);
        std::error_code ec;
        // The fixture restores only its own data folder, so the read-only one is opened up here
        // for the final cleanup. The error code absorbs the case where the path does not exist.
        fs::permissions(c.dataDir, fs::perms::owner_all, ec);
    }
}

TEST_F(PrefsTest, SavingResumesOnceTheFolderCanBeWrittenAgain) {
    const std::string blocked = root + "/later";
    World world(Info(blocked));  // the folder is not there yet
    world.prefs().SetInt("BEST", 5);
    world.Frame(1.0 / 60);
    EXPECT_TRUE(world.prefs().dirty());

    fs::create_directory(blocked);
    world.Frame(1.0 / 60);  // no change since the failed attempt: no retry every frame
    EXPECT_FALSE(fs::exists(blocked + "/prefs.json"));
    // A new change is what triggers the next attempt. The whole store is then written, so BEST,
    // set before the failure, reaches the disk along with GEM.
    world.prefs().SetInt("GEM", 1);
    world.Frame(1.0 / 60);
    EXPECT_FALSE(world.prefs().dirty());

    Prefs reader;
    reader.OpenReadOnly(blocked);
    EXPECT_EQ(reader.GetInt("BEST"), 5);
    EXPECT_EQ(reader.GetInt("GEM"), 1);
}

TEST_F(PrefsTest, KeysThatLookLikePathsAreOnlyData) {
    const std::vector<std::string> keys = {
        "../outside",
        "../../etc/passwd",
        "/tmp/absolute",
        "sub/dir/key",
        "..\\back\\slash",
        "prefs.json",
        "prefs.json.tmp",
        "prefs.json.corrupt-1",
        ".",
        "..",
        "~",
        "%s%n",
        "con:",
    };
    // Taken before any key is set, so a file that escaped into the parent folder would show up as
    // a difference.
    const std::set<std::string> before = Names(root);
    {
        World world(Info(dir));
        // Each key gets its own number, from 100 for the first to 112 for the last, so two keys
        // folded into one would be noticed.
        for (std::size_t i = 0; i < keys.size(); ++i) world.prefs().SetInt(keys[i], static_cast<int>(i) + 100);
        world.prefs().SetString("path-like value", "../../outside");
    }
    // The folder holds exactly one name: no key became a file or subfolder, and no temporary file
    // stayed behind.
    EXPECT_EQ(Names(dir), std::set<std::string>{"prefs.json"});
    EXPECT_EQ(Names(root), before);

    World world(Info(dir));
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(world.prefs().GetInt(keys[i], -1), static_cast<int>(i) + 100) << keys[i];
    EXPECT_EQ(world.prefs().GetString("path-like value"), "../../outside");
}

// --print-prefs only looks: it prints the store as JSON, creates nothing and moves nothing.
struct PrintedStore {
    // Stays -1 when the command cannot be started, and is also the result when it does not exit
    // normally, so it cannot pass for a success.
    int code = -1;
    std::string out;
};

PrintedStore PrintPrefs(const std::string& dataDir) {
    // The folder is wrapped in single quotes for the shell, so its path must not contain one.
    // Error output is discarded, which leaves only the printed JSON to parse.
    const std::string cmd = std::string(SB_BINARY) + " --print-prefs --data-dir '" + dataDir + "' 2>/dev/null";
    PrintedStore r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    // pclose waits for the command and returns a wait status, from which the exit code has to be
    // extracted.
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST_F(PrefsTest, PrintPrefsShowsTheStoredValuesAsJson) {
    {
        World world(Info(dir));
        world.prefs().SetInt("BEST", 31);
        world.prefs().SetInt("SKIN_4", 1);
        world.prefs().SetString("GPromoManager.NextVisit", "2026-12-24 \"noon\"");
    }
    const PrintedStore stored = PrintPrefs(dir);
    EXPECT_EQ(stored.code, 0);
    // Output that is not JSON becomes a discarded value, which fails the comparison and shows the
    // raw text instead of throwing.
    const nlohmann::json printed = nlohmann::json::parse(stored.out, nullptr, false);
    EXPECT_EQ(printed,
              nlohmann::json({{"BEST", 31}, {"SKIN_4", 1}, {"GPromoManager.NextVisit", "2026-12-24 \"noon\""}}))
        << stored.out;

    const PrintedStore none = PrintPrefs(root + "/never-made");
    // A folder that does not exist is no error: the exit code is 0 and the output is an empty
    // object.
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(nlohmann::json::parse(none.out, nullptr, false), nlohmann::json::object()) << none.out;
    EXPECT_FALSE(fs::exists(root + "/never-made"));

    WriteAll(file, R"({"BEST": 1)");
    WriteAll(file + ".tmp", R"({"BEST": 2})");
    // The store is cut off and the temporary file is complete, yet the result is an empty object:
    // the 2 in the temporary file is not used as a substitute.
    const PrintedStore bad = PrintPrefs(dir);
    EXPECT_EQ(bad.code, 0);
    EXPECT_EQ(nlohmann::json::parse(bad.out, nullptr, false), nlohmann::json::object()) << bad.out;
    EXPECT_EQ(ReadAll(file), R"({"BEST": 1)");
    EXPECT_EQ(ReadAll(file + ".tmp"), R"({"BEST": 2})");
    EXPECT_FALSE(fs::exists(file + ".corrupt-1"));
}

}  // namespace
