// The game's folders reach the engine only through platform/: no engine, SDK, SDL, GL, Bullet or
// SQLite header may appear in them, so the game stays testable headless and portable.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SourcesIn(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 2 && (n.ends_with(".h") || n.ends_with(".cpp"))) out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// Returns why an include line breaks the layering, or empty when it is fine.
std::string Violation(const std::string& line) {
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) return {};
    const auto open = line.find_first_of("\"<", hash + 8);
    if (open == std::string::npos) return {};
    const char close = line[open] == '"' ? '"' : '>';
    const auto end = line.find(close, open + 1);
    const std::string path = line.substr(open + 1, end - open - 1);
    if (line[open] == '"') {
        for (const char* ok : {"platform/", "run/", "characters/", "screens/", "services/"})
            if (path.rfind(ok, 0) == 0) return {};
        return "quoted include outside the game and platform/: " + path;
    }
    // Angle brackets: the standard library only (its headers have no folder, but for coroutines).
    if (path.find('/') != std::string::npos && path.rfind("experimental/", 0) != 0) return "library header: " + path;
    for (const char* bad : {"SDL", "GL", "epoxy", "bt", "Bullet", "sqlite", "glm", "stb", "nlohmann", "gtest"})
        if (path.rfind(bad, 0) == 0) return "library header: " + path;
    return {};
}

TEST(Layering, TheRuleItselfRejectsWhatItMust) {
    EXPECT_EQ(Violation("#include \"platform/engine.h\""), "");
    EXPECT_EQ(Violation("#include <vector>"), "");
    EXPECT_NE(Violation("#include \"engine/world_internals.h\""), "");
    EXPECT_NE(Violation("#include <SDL2/SDL.h>"), "");
    EXPECT_NE(Violation("#include <btBulletDynamicsCommon.h>"), "");
    EXPECT_NE(Violation("  #include <sqlite3.h>"), "");
}

TEST(Layering, GameFoldersIncludeOnlyPlatformAndEachOther) {
    int files = 0;
    for (const char* folder : {"run", "characters", "screens", "services"})
        for (const std::string& f : SourcesIn(std::string(SB_SOURCE_DIR) + "/" + folder)) {
            ++files;
            std::ifstream in(f);
            std::string line;
            int n = 0;
            while (std::getline(in, line)) {
                ++n;
                const std::string why = Violation(line);
                EXPECT_TRUE(why.empty()) << f << ":" << n << ": " << why;
            }
        }
    EXPECT_GT(files, 0) << "no game sources found under " << SB_SOURCE_DIR;
}

}  // namespace
