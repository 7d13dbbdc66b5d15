// The layer map, checked over every source folder: each folder includes only the layers below it
// and the libraries its job needs. platform/ includes nothing of the engine; the game reaches the
// engine only through platform/; content/ builds with the game and platform/ alone; engine/ knows
// nothing of the game and no window system; only the backends engine/sdl/ and engine/web/ include
// SDL or GL, and only the web backend emscripten; demos/ builds on content/, never the reverse. A
// folder takes the rule of the nearest folder above it that has one; a top folder without a rule
// fails, so a new folder gets its place in the map before it lands.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Where an included header lives: a layer of the tree, a library, or the standard library.
enum Kind : unsigned {
    kStd = 1u << 0,
    kPosix = 1u << 1,  // sys/, arpa/, netinet/, unistd.h, fcntl.h, dirent.h
    kPlatform = 1u << 2,
    kEngine = 1u << 3,  // engine/ outside engine/sdl/
    kSdlBackend = 1u << 4,
    kRun = 1u << 5,
    kContent = 1u << 6,
    kApp = 1u << 7,
    kSdk = 1u << 8,
    kTestCode = 1u << 9,  // tests/, bench/
    kBullet = 1u << 10,
    kJson = 1u << 11,
    kStb = 1u << 12,
    kSdl = 1u << 13,  // SDL2, GL through epoxy
    kSqlite = 1u << 14,
    kTestLib = 1u << 15,     // GoogleTest, Google Benchmark
    kLocal = 1u << 16,       // a quoted name without a folder: beside the including file
    kOther = 1u << 17,       // a library no folder may use yet
    kWebBackend = 1u << 18,  // engine/web/
    kEmscripten = 1u << 19,  // emscripten.h, emscripten/
    kCharacters = 1u << 20,
    kScreens = 1u << 21,
    kServices = 1u << 22,
    // The game: one layer split by subject. Its folders call each other (the game's singletons
    // reach across subjects), so each has a bit of its own only to pin the directions that no
    // source takes and none should.
    kGame = kRun | kCharacters | kScreens | kServices,
    kOnline = 1u << 23,     // online/: the online leaderboard client
    kCurl = 1u << 24,       // libcurl
    kDemos = 1u << 25,      // demos/: developer scenes on top of the content
    kServerLib = 1u << 26,  // Boost, hiredis, OpenSSL: the leaderboard server's libraries
    kServer = 1u << 27,     // server/
};

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

Kind Classify(const std::string& path, bool quoted) {
    if (quoted) {
        if (path.find('/') == std::string::npos) return kLocal;
        if (StartsWith(path, "platform/")) return kPlatform;
        if (StartsWith(path, "engine/sdl/")) return kSdlBackend;
        if (StartsWith(path, "engine/web/")) return kWebBackend;
        if (StartsWith(path, "engine/")) return kEngine;
        if (StartsWith(path, "run/")) return kRun;
        if (StartsWith(path, "characters/")) return kCharacters;
        if (StartsWith(path, "screens/")) return kScreens;
        if (StartsWith(path, "services/")) return kServices;
        if (StartsWith(path, "content/")) return kContent;
        if (StartsWith(path, "demos/")) return kDemos;
        if (StartsWith(path, "app/")) return kApp;
        if (StartsWith(path, "sdk/")) return kSdk;
        if (StartsWith(path, "online/")) return kOnline;
        if (StartsWith(path, "tests/") || StartsWith(path, "bench/")) return kTestCode;
        if (StartsWith(path, "server/")) return kServer;
        return kOther;
    }
    for (const char* p : {"bt", "LinearMath/", "BulletCollision/", "BulletDynamics/"})
        if (StartsWith(path, p)) return kBullet;
    if (StartsWith(path, "nlohmann/")) return kJson;
    if (StartsWith(path, "stb/")) return kStb;
    if (StartsWith(path, "SDL") || StartsWith(path, "epoxy/") || StartsWith(path, "GL")) return kSdl;
    if (StartsWith(path, "sqlite")) return kSqlite;
    if (StartsWith(path, "emscripten")) return kEmscripten;
    if (StartsWith(path, "curl/")) return kCurl;
    if (StartsWith(path, "boost/") || StartsWith(path, "hiredis/") || StartsWith(path, "openssl/")) return kServerLib;
    if (StartsWith(path, "gtest/") || StartsWith(path, "gmock/") || StartsWith(path, "benchmark/")) return kTestLib;
    if (StartsWith(path, "sys/") || StartsWith(path, "arpa/") || StartsWith(path, "netinet/") || path == "unistd.h" ||
        path == "fcntl.h" || path == "dirent.h")
        return kPosix;
    if (StartsWith(path, "experimental/") || path.find('/') == std::string::npos) return kStd;
    return kOther;
}

constexpr unsigned kGameUses = kStd | kPlatform | kGame;

// What each folder may include. Every folder that holds sources needs an entry.
struct Rule {
    const char* folder;
    unsigned allowed;
};
const Rule kRules[] = {
    {"platform", kStd | kPlatform},
    {"engine", kStd | kPosix | kPlatform | kEngine | kBullet | kJson | kStb},
    {"engine/sdl", kStd | kPosix | kPlatform | kEngine | kSdlBackend | kSdl | kStb},
    // The web backend draws with the desktop's renderers and compiles the stb implementations.
    {"engine/web", kStd | kPosix | kPlatform | kEngine | kSdlBackend | kWebBackend | kSdl | kEmscripten | kStb},
    {"sdk", kStd | kPosix | kPlatform | kEngine | kSdk | kJson | kSqlite},
    // The online client joins the SDKs' frame; HTTP through libcurl or the browser's fetch.
    {"online", kStd | kPosix | kPlatform | kEngine | kSdk | kOnline | kJson | kCurl | kEmscripten},
    // The run knows nothing of the screens that show it: they read the run, never the reverse.
    {"run", kGameUses & ~kScreens},
    {"characters", kGameUses},
    {"screens", kGameUses},
    {"services", kGameUses},
    {"content", kGameUses | kContent},
    // The demos build on the game's content; the content never reaches for a demo.
    {"demos", kGameUses | kContent | kDemos},
    {"app", kStd | kPosix | kPlatform | kEngine | kSdlBackend | kWebBackend | kEmscripten | kGame | kContent | kDemos |
                kApp | kSdk | kOnline | kJson},
    // The leaderboard server: its own libraries and the game's headless replay (app/) that
    // verifies runs; never the window, the engine's insides or the game's screens.
    {"server", kStd | kPosix | kServer | kServerLib | kApp | kPlatform},
    {"tests", ~0u & ~kOther},
    {"bench", ~0u & ~kOther},
};

// The rule of a folder, or of the nearest folder above it that has one (platform/engine: platform).
const Rule* RuleFor(std::string folder) {
    for (;;) {
        for (const Rule& r : kRules)
            if (folder == r.folder) return &r;
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos) return nullptr;
        folder.resize(slash);
    }
}

// Why an include line breaks the rule `allowed`, or empty when it is fine (or not an include).
std::string Violation(const std::string& line, unsigned allowed) {
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) return {};
    const auto open = line.find_first_of("\"<", hash + 8);
    if (open == std::string::npos) return {};
    const bool quoted = line[open] == '"';
    const auto end = line.find(quoted ? '"' : '>', open + 1);
    const std::string path = line.substr(open + 1, end - open - 1);
    const Kind k = Classify(path, quoted);
    if ((allowed | kLocal) & k) return {};
    return (quoted ? "header of a layer it may not use: " : "library header it may not use: ") + path;
}

bool IsSource(const std::string& n) { return n.size() > 2 && (n.ends_with(".h") || n.ends_with(".cpp")); }

// Every folder under `root` (relative names, "engine/sdl") that holds sources, and its sources.
void Walk(const std::string& root, const std::string& rel, std::vector<std::pair<std::string, std::string>>& out) {
    DIR* d = opendir((root + "/" + rel).c_str());
    if (!d) return;
    std::vector<std::string> dirs;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.empty() || n[0] == '.') continue;
        const std::string child = rel.empty() ? n : rel + "/" + n;
        if (e->d_type == DT_DIR) {
            if (rel.empty() && (n == "build" || n == "tools")) continue;
            dirs.push_back(child);
        } else if (IsSource(n) && !rel.empty()) {
            out.emplace_back(rel, root + "/" + child);
        }
    }
    closedir(d);
    for (const std::string& c : dirs) Walk(root, c, out);
}

TEST(Layering, TheRulesRejectWhatTheyMust) {
    const unsigned game = RuleFor("run")->allowed;
    const unsigned platform = RuleFor("platform")->allowed;
    const unsigned engine = RuleFor("engine")->allowed;
    const unsigned content = RuleFor("content")->allowed;
    const unsigned sdl = RuleFor("engine/sdl")->allowed;
    struct Case {
        const char* line;
        unsigned rule;
        bool ok;
    };
    const Case cases[] = {
        {"#include \"platform/engine.h\"", game, true},
        {"#include <vector>", game, true},
        {"#include <experimental/coroutine>", platform, true},
        {"#include \"engine/world_internals.h\"", game, false},
        {"#include <SDL2/SDL.h>", game, false},
        {"#include <btBulletDynamicsCommon.h>", game, false},
        {"  #include <sqlite3.h>", game, false},
        {"#include \"content/game_content.h\"", game, false},
        {"#include \"engine/frame_clock.h\"", platform, false},
        {"#include \"run/GameManager.h\"", engine, false},
        {"#include <SDL.h>", engine, false},
        {"#include <btBulletDynamicsCommon.h>", engine, true},
        {"#include \"engine/ui_draw.h\"", content, false},
        {"#include \"run/GameManager.h\"", content, true},
        {"#include \"demos/demos.h\"", content, false},
        {"#include \"demos/demos.h\"", game, false},
        {"#include \"content/screens_ui.h\"", RuleFor("demos")->allowed, true},
        {"#include \"engine/world_internals.h\"", RuleFor("demos")->allowed, false},
        {"#include \"app/session.h\"", sdl, false},
        {"#include <SDL.h>", sdl, true},
        {"#include <emscripten.h>", sdl, false},
        {"#include <emscripten.h>", RuleFor("engine/web")->allowed, true},
        {"#include \"engine/web/web_host.h\"", engine, false},
        {"#include \"engine/web/web_host.h\"", sdl, false},
        {"#include \"somewhere/else.h\"", RuleFor("app")->allowed, false},
        {"#include <curl/curl.h>", RuleFor("online")->allowed, true},
        {"#include <curl/curl.h>", RuleFor("sdk")->allowed, false},
        {"#include <curl/curl.h>", game, false},
        {"#include \"online/http.h\"", RuleFor("sdk")->allowed, false},
        {"#include \"online/http.h\"", game, false},
        {"#include \"sdk/frame_pump.h\"", RuleFor("online")->allowed, true},
        {"#include \"run/GameManager.h\"", RuleFor("online")->allowed, false},
        {"// #include \"engine/x.h\" in a comment", game, true},
        {"#include \"screens/GStateManager.h\"", game, false},
        {"#include \"services/GAudioManager.h\"", game, true},
        {"#include \"characters/Store.h\"", RuleFor("screens")->allowed, true},
        {"#include <boost/asio.hpp>", game, false},
        {"#include <hiredis/hiredis.h>", engine, false},
        {"#include <hiredis/hiredis.h>", RuleFor("server")->allowed, true},
        {"#include \"server/api.h\"", engine, false},
        {"#include <SDL.h>", RuleFor("server")->allowed, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Violation(c.line, c.rule).empty(), c.ok) << c.line;
}

TEST(Layering, EveryFolderIncludesOnlyWhatItsLayerMayUse) {
    std::vector<std::pair<std::string, std::string>> sources;
    Walk(SB_SOURCE_DIR, "", sources);
    ASSERT_FALSE(sources.empty()) << "no sources found under " << SB_SOURCE_DIR;
    bool sawGame = false, sawSdl = false;
    for (const auto& [folder, file] : sources) {
        sawGame = sawGame || folder == "run";
        sawSdl = sawSdl || folder == "engine/sdl";
        const Rule* rule = RuleFor(folder);
        if (!rule) {
            ADD_FAILURE() << file << ": the folder " << folder << " has no place in the layer map yet";
            continue;
        }
        std::ifstream in(file);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            const std::string why = Violation(line, rule->allowed);
            EXPECT_TRUE(why.empty()) << file << ":" << n << ": " << why;
        }
    }
    EXPECT_TRUE(sawGame && sawSdl) << "the walk missed folders";
}

// Tests and benchmarks reach a world's engine side through its one test hook
// (engine/world_test_hook.h), never by its parts directly, so the parts can change behind it.
TEST(Layering, TestsReachAWorldsEngineSideOnlyThroughItsTestHook) {
    std::vector<std::pair<std::string, std::string>> sources;
    Walk(SB_SOURCE_DIR, "", sources);
    // Spelled in pieces, so that this file does not match itself.
    const std::string reach = std::string("Internals") + "Of(";
    const std::string include = std::string("#include \"engine/world_") + "internals.h\"";
    int checked = 0;
    for (const auto& [folder, file] : sources) {
        if (!StartsWith(folder, "tests") && !StartsWith(folder, "bench")) continue;
        ++checked;
        std::ifstream in(file);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            EXPECT_EQ(line.find(reach), std::string::npos) << file << ":" << n << ": use sb::WorldTestHook";
            EXPECT_EQ(line.find(include), std::string::npos)
                << file << ":" << n << ": include engine/world_test_hook.h";
        }
    }
    EXPECT_GT(checked, 0) << "the walk found no tests";
}

}  // namespace
