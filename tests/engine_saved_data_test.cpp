// Finished saves into the data folder are announced, once each and only once the file is
// complete: the browser backend copies the folder to its database on that signal, so a missed or
// early announcement loses progress there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/saved_data.h"
#include "platform/engine.h"
#include "platform/engine/render.h"
#include "platform/prefs.h"
#include "sdk/leaderboard_store.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SavedDataTest : ::testing::Test {
    std::string dir;
    std::vector<std::string> seen;  // the store's text at each announcement

    SavedDataTest() {
        dir = sb::test::TempDir("sb-saved-");
        sb::Log::SetQuiet(true);
        sb::SetSavedDataListener([this] { seen.push_back(ReadAll(dir + "/prefs.json")); });
    }
    ~SavedDataTest() override {
        sb::SetSavedDataListener(nullptr);
        sb::Log::SetQuiet(false);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(SavedDataTest, EachFinishedPreferencesWriteIsAnnouncedAfterTheFileIsComplete) {
    sb::ApplicationInfo info;
    info.dataPath = dir;
    sb::World world(info);
    world.prefs().SetInt("BEST", 3);
    world.prefs().SetInt("GEM", 9);
    world.Frame(1.0 / 60);  // one write for the frame's changes
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("\"BEST\": 3"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("\"GEM\": 9"), std::string::npos) << seen[0];

    world.Frame(1.0 / 60);  // nothing changed: nothing written, nothing announced
    world.prefs().SetInt("BEST", 3);
    world.Frame(1.0 / 60);
    EXPECT_EQ(seen.size(), 1u);

    // A write that fails announces nothing; the one that works afterwards does.
    fs::create_directory(dir + "/prefs.json.tmp");
    fs::create_directory(dir + "/prefs.json.tmp/inside");
    world.prefs().SetInt("BEST", 4);
    EXPECT_FALSE(world.prefs().Save());
    EXPECT_EQ(seen.size(), 1u);
    fs::remove_all(dir + "/prefs.json.tmp");
    EXPECT_TRUE(world.prefs().Save());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].find("\"BEST\": 4"), std::string::npos) << seen[1];
}

TEST_F(SavedDataTest, ASavedPictureIsAnnouncedAndAFailedOneIsNot) {
    sb::Texture2D picture(4, 2);
    ASSERT_TRUE(picture.SavePNG(dir + "/share.png"));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_FALSE(picture.SavePNG(dir + "/no-such-folder/share.png"));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SavedDataTest, EachStoredScoreIsAnnouncedAfterItsCommit) {
    sb::sdk::LeaderboardStore store;
    std::string error;
    ASSERT_TRUE(store.Open(dir + "/leaderboard.db", error)) << error;
    const std::size_t opened = seen.size();
    store.beforeCommit = [&] { EXPECT_EQ(seen.size(), opened) << "announced before the commit"; };
    ASSERT_TRUE(store.Report("high", "me", 12, 1));
    EXPECT_EQ(seen.size(), opened + 1);
}

}  // namespace
