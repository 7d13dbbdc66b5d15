// The end-of-run screenshot: the square crop of any screen shape, one capture at a time, waiting
// for a pending capture, and the share file written once per capture.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/backend.h"
#include "engine/world_test_hook.h"
#include "platform/share.h"
#include "services/GSocialManager.h"

namespace {

TEST(RunScreenshot, TheCropIsTheLargestSquareBelowTheTopMargin) {
    struct Case {
        int w, h, t;
        GSocialManager::Crop crop;
    };
    // The square is as wide as the screen or as high as what remains below the margin, whichever
    // is smaller, and y counts from the bottom. For 1080x1920 with 480 on top, 1440 rows remain,
    // the side is 1080 and y is 1440 - 1080 = 360. For 1536x1600, 1200 rows remain, so x is (1536
    // - 1200) / 2 = 168.
    const Case cases[] = {
        {1080, 1920, 480, {1080, 0, 360}},  // tall: full width
        {1536, 1600, 400, {1200, 168, 0}},  // wide: centred, down to the bottom
        {540, 960, 240, {540, 0, 180}},
    };
    for (const Case& c : cases) {
        const GSocialManager::Crop got = GSocialManager::CropFor(c.w, c.h, c.t);
        EXPECT_EQ(got.side, c.crop.side) << c.w << "x" << c.h;
        EXPECT_EQ(got.x, c.crop.x) << c.w << "x" << c.h;
        EXPECT_EQ(got.y, c.crop.y) << c.w << "x" << c.h;
    }
}

// Stands in for the platform's share sheet: it notes each file path and reports success at once,
// inside the call, so tests need no further frame for the completion.
struct RecordingSheet final : sb::ShareSheet {
    std::vector<std::string> paths;
    void Share(const sb::ShareRequest& r, sb::InplaceFunction<void(sb::ShareResult)> done) override {
        paths.push_back(r.filePath);
        if (done) done(sb::ShareResult::Shared);
    }
};

// A headless world with a red camera and the screenshot component, one frame old when a test gets
// it. The folder's name holds the process id, so test processes running side by side don't share
// files.
struct ScreenshotWorld {
    std::string dir = ::testing::TempDir() + "/shot_" + std::to_string(::getpid());
    sb::World world;
    GSocialManager* social = nullptr;
    // Info reads dir while the world is being constructed, which works only because dir is
    // declared before world; members are initialised in the order of their declaration.
    ScreenshotWorld() : world(Info()) {
        sb::GameObject& cam = world.CreateObject("Camera");
        cam.AddComponent<sb::Camera>().backgroundColor = sb::Color(1, 0, 0);
        social = &world.CreateObject("GSocialManager").AddComponent<GSocialManager>();
        world.Frame(1.0 / 60);
    }
    sb::ApplicationInfo Info() {
        ::mkdir(dir.c_str(), 0755);
        // A share file left by an earlier test in this process would make the checks for a written
        // file meaningless.
        std::remove((dir + "/share_screenshot.png").c_str());
        sb::ApplicationInfo info;
        info.dataPath = dir;
        info.screenWidth = 1080;
        info.screenHeight = 1920;
        return info;
    }
};

// Follows three requests made before a frame has passed: the first capture is taken, the second
// dropped, and the waiter is held back until the first is done.
TEST(RunScreenshot, OneCaptureAtATimeAndWaitersRunAfterIt) {
    ScreenshotWorld s;
    // 480 on a screen 1920 high is 200 on the reference height of 800, since 200 * 1920 / 800 =
    // 480. Converting a second time would give 1152.
    EXPECT_EQ(s.social->topScreenShot, 480) << "converted from the 800-pixel reference once";
    int first = 0, second = 0, waited = 0;
    s.social->WaitScreenShot([&] { ++waited; });
    EXPECT_EQ(waited, 1) << "nothing pending: at once";
    s.social->SaveScreenShot([&] { ++first; });
    s.social->SaveScreenShot([&] { ++second; });
    // The amount added records the order: 10 if the capture's callback has already run, 100 if
    // not. With the 1 from before, the right order ends at 11 and the wrong one at 101.
    s.social->WaitScreenShot([&] { waited += first == 1 ? 10 : 100; });
    EXPECT_EQ(first, 0);
    s.world.Frame(1.0 / 60);
    // A second frame gives the dropped request the chance to show up late, which it must not.
    s.world.Frame(1.0 / 60);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "dropped while the first was pending";
    EXPECT_EQ(waited, 11) << "the waiter ran after the capture";
    ASSERT_TRUE(s.social->screenshotTexture());
    EXPECT_EQ(s.social->screenshotTexture()->width(), 1080);
    EXPECT_EQ(s.social->screenshotTexture()->height(), 1080);
    EXPECT_EQ(s.social->fullScreenshotTexture()->width(), 1080);
    EXPECT_EQ(s.social->fullScreenshotTexture()->height(), 1920);
    // Headless the picture is the camera's clear colour.
    EXPECT_EQ(s.social->screenshotTexture()->pixels()[0], 255);
    EXPECT_EQ(s.social->screenshotTexture()->pixels()[1], 0);
}

// A screen whose every pixel names its place: red and green the row from the top (low and high
// byte), blue the column.
struct PlacedPixels final : sb::Backend {
    bool ReadScreen(sb::World&, const sb::ScreenRect& r, sb::Texture2D& out) override {
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                // Three bytes a pixel, rows packed without gaps, the top row first.
                uint8_t* p = &out.pixels()[(static_cast<std::size_t>(y) * out.width() + x) * 3];
                const int row = r.y + y, column = r.x + x;
                // Row 700 becomes 188 in red and 2 in green, as 2 * 256 + 188 = 700. One byte
                // would not do for screens higher than 256 rows.
                p[0] = static_cast<uint8_t>(row & 255);
                p[1] = static_cast<uint8_t>(row >> 8);
                p[2] = static_cast<uint8_t>(column & 255);
            }
        return true;
    }
};

// The square is cut from the right rows and columns of the full picture: each of its pixels is
// the screen's pixel at (crop x + column, top margin + row), for a tall and a wide screen.
TEST(RunScreenshot, TheSquareHoldsTheScreensPixelsAtTheCropsPlace) {
    struct Case {
        int w, h;
        int left, top;  // where the square starts on the screen, from its top-left corner
        int side;
    };
    // The margin scales with the height: 240 for 960 rows, 200 for 800. The wide screen has 600
    // rows left below it, so the side is 600 and the left edge is (768 - 600) / 2 = 84.
    for (const Case c : {Case{540, 960, 0, 240, 540}, Case{768, 800, 84, 200, 600}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        sb::ApplicationInfo info;
        info.screenWidth = c.w;
        info.screenHeight = c.h;
        sb::World world(info);
        PlacedPixels screen;
        sb::WorldTestHook::SetBackend(world, &screen);
        GSocialManager& social = world.CreateObject("GSocialManager").AddComponent<GSocialManager>();
        world.Frame(1.0 / 60);
        social.SaveScreenShot(nullptr);
        world.Frame(1.0 / 60);
        // The backend is taken out again because screen is declared after world and so is
        // destroyed first; the world must not keep a pointer to it.
        sb::WorldTestHook::SetBackend(world, nullptr);
        const sb::Texture2D& square = *social.screenshotTexture();
        ASSERT_EQ(square.width(), c.side);
        ASSERT_EQ(square.height(), c.side);
        EXPECT_TRUE(square.mipChain() && social.fullScreenshotTexture()->mipChain()) << "both shown scaled down";
        int wrong = 0;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x) {
                const uint8_t* p = &square.pixels()[(static_cast<std::size_t>(y) * c.side + x) * 3];
                const int row = p[0] | p[1] << 8;
                // The column is known only by its low byte, so the expected one is cut the same
                // way: column 84 + 500 = 584 compares as 72.
                if (row != c.top + y || p[2] != ((c.left + x) & 255)) {
                    // A shifted crop makes nearly every pixel wrong, so only the first is
                    // described and the rest are counted.
                    if (++wrong == 1)
                        ADD_FAILURE() << "(" << x << ", " << y << ") shows row " << row << " column " << int(p[2]);
                }
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Holding the shared pointer plays the part of a screen that still shows the picture. The next
// capture then has to go into another texture.
TEST(RunScreenshot, APictureSomeoneStillShowsIsNotOverwrittenByTheNextCapture) {
    ScreenshotWorld s;
    s.social->SaveScreenShot(nullptr);
    s.world.Frame(1.0 / 60);
    const std::shared_ptr<sb::Texture2D> shown = s.social->screenshotTexture();
    const uint32_t version = shown->version();
    s.world.FindObject("Camera")->GetComponent<sb::Camera>()->backgroundColor = sb::Color(0, 0, 1);
    s.social->SaveScreenShot(nullptr);
    s.world.Frame(1.0 / 60);
    EXPECT_NE(s.social->screenshotTexture(), shown);
    // An unchanged version shows that the held texture was not even marked as altered, besides
    // keeping its red pixels.
    EXPECT_EQ(shown->version(), version);
    EXPECT_EQ(shown->pixels()[0], 255) << "the shown picture keeps the first capture";
    EXPECT_EQ(s.social->screenshotTexture()->pixels()[2], 255) << "the new one has the second";
}

TEST(RunScreenshot, TheFullPictureIsWrittenOncePerCaptureAndShared) {
    ScreenshotWorld s;
    RecordingSheet sheet;
    // Installing returns the sheet that was there before; it is put back at the end because the
    // local one dies with the test.
    sb::ShareSheet* previous = sb::InstallShareSheet(&sheet);
    const std::string file = s.dir + "/share_screenshot.png";
    s.social->SaveScreenShot(nullptr);
    s.world.Frame(1.0 / 60);
    int completed = 0;
    s.social->Share([&] { ++completed; });
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Deleting the file makes a second write visible: if it is still absent after the next Share,
    // nothing was written.
    std::remove(file.c_str());
    s.social->Share(nullptr);
    EXPECT_NE(::stat(file.c_str(), &st), 0) << "the same capture is not written again";
    s.social->SaveScreenShot(nullptr);
    s.world.Frame(1.0 / 60);
    s.social->Share(nullptr);
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << "a new capture is written again";
    EXPECT_EQ(completed, 1);
    // Each Share reaches the sheet, including the one that wrote no file, while the completion
    // count stays at 1 because only the first call passed a callback.
    ASSERT_EQ(sheet.paths.size(), 3u);
    EXPECT_EQ(sheet.paths[0], file);
    sb::InstallShareSheet(previous);
}

// Whatever was planted at the share file's name (a link out of the data folder, a hard link to a
// file elsewhere, a FIFO) is replaced by the picture: the file it led to stays byte for byte as it
// was, and sharing does not wait on a FIFO.
TEST(RunScreenshot, TheShareFileReplacesALinkAtItsNameInsteadOfWritingThroughIt) {
    struct Case {
        const char* what;
        int (*plant)(const char* outside, const char* file);
    };
    const Case cases[] = {
        {"symbolic link", [](const char* o, const char* f) { return ::symlink(o, f); }},
        {"hard link", [](const char* o, const char* f) { return ::link(o, f); }},
        {"FIFO", [](const char*, const char* f) { return ::mkfifo(f, 0644); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenshotWorld s;
        RecordingSheet sheet;
        sb::ShareSheet* previous = sb::InstallShareSheet(&sheet);
        const std::string file = s.dir + "/share_screenshot.png", outside = s.dir + "-outside.txt";
        {
            std::FILE* f = std::fopen(outside.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("not yours", f);
            std::fclose(f);
        }
        // Planting comes after the world's constructor, which clears the name; all three calls
        // fail if something already exists there.
        ASSERT_EQ(c.plant(outside.c_str(), file.c_str()), 0);
        s.social->SaveScreenShot(nullptr);
        s.world.Frame(1.0 / 60);
        s.social->Share(nullptr);
        sb::InstallShareSheet(previous);
        char text[32] = {};
        std::FILE* f = std::fopen(outside.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        const std::size_t n = std::fread(text, 1, sizeof text, f);
        std::fclose(f);
        EXPECT_EQ(std::string(text, n), "not yours");
        struct stat st {};
        // lstat looks at the name itself. With stat, a symbolic link still in place would be
        // followed and pass as the regular file behind it.
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A hard link still in place would count 2, one for this name and one for the outside
        // file.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_GT(st.st_size, 8) << "the picture is there";
        std::remove(outside.c_str());
    }
}

}  // namespace
