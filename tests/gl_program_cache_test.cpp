// Shader programs kept as the driver's binaries in the data folder, on real GL (SDL's offscreen
// driver): a program linked once is stored, the next window loads it instead of compiling, and a
// kept file that is damaged is set aside, compiled again and stored again; every window draws.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui_draw.h"
#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "tests/gl_window.h"
#include "tests/temp_dir.h"
#if SB_HAVE_DESKTOP
#include "engine/sdl/desktop.h"
#include "engine/sdl/gl.h"
#endif

namespace {

#if SB_HAVE_DESKTOP
// Opens a window on the folder, draws one frame of a blue UI quad over it, and returns the pixel
// in its middle.
uint32_t DrawOneFrame(const std::string& dataPath) {
    sb::ApplicationInfo info;
    info.dataPath = dataPath;
    sb::World world(info);
    sb::UiDrawList ui;
    sb::UiDrawCommand& quad = ui.Add();
    quad.kind = sb::UiDrawCommand::Kind::Rect;
    quad.rect = {0, 0, 64, 64};
    quad.color = sb::Color::Hex(0x0000ff);
    sb::WorldTestHook::ShowUiDrawList(world, &ui);
    sb::DesktopHost host;
    const sb::DesktopConfig config = sbtest::TestWindow(64, 64);
    std::string error;
    if (!host.Open(world, config, error)) {
        ADD_FAILURE() << error;
        return 0;
    }
    host.RunFrame([&world](double dt) {
        world.Frame(dt);
        return true;
    });
    uint8_t px[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    sb::WorldTestHook::ShowUiDrawList(world, nullptr);
    host.Close();
    return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
}

// The error_code overload makes a missing folder an empty list instead of an exception. The list
// is complete before it is returned, so callers may damage or remove the files while walking it.
// Its order is unspecified.
std::vector<std::filesystem::path> KeptFiles(const std::string& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path());
    return out;
}
#endif

TEST(GlProgramCache, AProgramIsKeptThenLoadedAndADamagedOneIsCompiledAgain) {
#if !SB_HAVE_DESKTOP
    GTEST_SKIP() << "built without the desktop backend";
#else
    const std::string data = sbtest::UseOffscreenGl("sb-programs");
    const std::string folder = data + "/gl-programs";
    constexpr uint32_t kBlue = 0x0000ff;

    const sb::gl::ProgramCacheCounts start = sb::gl::programCacheCounts();
    ASSERT_EQ(DrawOneFrame(data), kBlue);
    const sb::gl::ProgramCacheCounts first = sb::gl::programCacheCounts();
    if (first.stored == start.stored && first.loaded == start.loaded)
        GTEST_SKIP() << "this GL driver offers no program binaries";
    const std::vector<std::filesystem::path> kept = KeptFiles(folder);
    ASSERT_EQ(static_cast<long long>(kept.size()), first.stored - start.stored);
    ASSERT_FALSE(kept.empty());

    ASSERT_EQ(DrawOneFrame(data), kBlue) << "drawn with the kept programs";
    const sb::gl::ProgramCacheCounts second = sb::gl::programCacheCounts();
    EXPECT_EQ(second.loaded - first.loaded, static_cast<long long>(kept.size()));
    EXPECT_EQ(second.stored, first.stored) << "nothing compiled again";
    EXPECT_EQ(second.rejected, first.rejected);

    struct Damage {
        const char* what;
        void (*apply)(const std::filesystem::path&);
    };
    const Damage damages[] = {
        {"a byte of the binary changed",
         [](const std::filesystem::path& p) {
             FILE* f = std::fopen(p.c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             std::fseek(f, -1, SEEK_END);
             const int c = std::fgetc(f);
             std::fseek(f, -1, SEEK_END);
             std::fputc(c ^ 0x5a, f);
             std::fclose(f);
         }},
        {"cut short", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 20); }},
        {"empty", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 0); }},
        // A FIFO under the kept name is refused unread (opening it would wait for a writer), and
        // a link at the temporary name is replaced when the program is stored again.
        {"a FIFO in its place, a link at its temporary name",
         [](const std::filesystem::path& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
             const std::string temp = p.string() + ".tmp", outside = p.parent_path().parent_path().string() + "-out";
             std::fclose(std::fopen(outside.c_str(), "wb"));
             ASSERT_EQ(::symlink(outside.c_str(), temp.c_str()), 0);
         }},
        {"the header names another program",
         [](const std::filesystem::path& p) {
             FILE* f = std::fopen(p.c_str(), "r+b");
             ASSERT_NE(f, nullptr);
             std::fseek(f, 8, SEEK_SET);  // the key
             const int c = std::fgetc(f);
             std::fseek(f, 8, SEEK_SET);
             std::fputc(c ^ 1, f);
             std::fclose(f);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        for (const auto& p : KeptFiles(folder)) d.apply(p);
        const sb::gl::ProgramCacheCounts before = sb::gl::programCacheCounts();
        ASSERT_EQ(DrawOneFrame(data), kBlue) << "drawn with programs compiled again";
        const sb::gl::ProgramCacheCounts after = sb::gl::programCacheCounts();
        EXPECT_EQ(after.rejected - before.rejected, static_cast<long long>(kept.size()));
        EXPECT_EQ(after.stored - before.stored, static_cast<long long>(kept.size())) << "and kept again";
        EXPECT_EQ(after.loaded, before.loaded);
    }
    EXPECT_EQ(std::filesystem::file_size(data + "-out"), 0u) << "nothing written through the link";

    // Files of programs no longer asked for (older sources, another driver) do not pile up: past
    // 64 the least recently used go when a program is stored.
    for (const auto& p : KeptFiles(folder)) std::filesystem::remove(p);
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (int i = 0; i < 70; ++i) {
        const std::filesystem::path stale = folder + "/stale" + std::to_string(i) + ".bin";
        std::fclose(std::fopen(stale.c_str(), "wb"));
        std::filesystem::last_write_time(stale, longAgo + std::chrono::seconds(i));
    }
    ASSERT_EQ(DrawOneFrame(data), kBlue);
    const std::vector<std::filesystem::path> left = KeptFiles(folder);
    EXPECT_EQ(left.size(), 64u);
    std::size_t stale = 0;
    for (const auto& p : left) stale += p.filename().string().rfind("stale", 0) == 0 ? 1 : 0;
    EXPECT_EQ(stale, 64 - kept.size()) << "the programs just stored stay, the oldest stale files go";
    EXPECT_FALSE(std::filesystem::exists(folder + "/stale0.bin"));
    sb::Log::SetQuiet(false);
#endif
}

}  // namespace
