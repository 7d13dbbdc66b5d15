#include "app/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "content/content.h"

namespace sb {

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    std::size_t i = 0;
    while (i <= path.size()) {
        const std::size_t slash = path.find('/', i);
        cur = path.substr(0, slash == std::string::npos ? path.size() : slash);
        if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Session::Session(Options options) : options_(std::move(options)) {}

Session::~Session() {
    world_.reset();
    Log::SetFile("");
}

bool Session::Init(std::string& error) {
    std::string dir = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!MakeDirectories(dir)) {
        error = "cannot create the data folder " + dir;
        return false;
    }
    Log::SetFile(dir + "/switchback.log");
    ApplicationInfo info;
    info.dataPath = dir;
    info.screenWidth = options_.windowWidth;
    info.screenHeight = options_.windowHeight;
    const uint64_t seed = options_.seeded ? options_.seed : 1;
    world_ = std::make_unique<World>(info, seed);
    Log::Info("Switchback " + world_->app().version() + (options_.headless ? " headless" : "") + ", seed " +
              std::to_string(seed) + ", data folder " + dir);
    content::Register(*world_);
    const std::string first = options_.demo.empty() ? content::FirstScene() : options_.demo;
    if (!world_->LoadScene(first)) {
        error = "unknown scene or demo: " + first;
        return false;
    }
    return true;
}

bool Session::Step(double realDeltaTime) {
    if (options_.headless) world_->input().BeginFrame();  // a window backend feeds and clears input itself
    world_->Frame(realDeltaTime);
    if (world_->app().quitRequested()) return false;
    if (options_.frames >= 0 && static_cast<long>(world_->time().frameCount) >= options_.frames) return false;
    return true;
}

int Session::Finish() {
    world_->Shutdown();
    return 0;
}

}  // namespace sb
