// Any bytes as the preferences file: the store loads without a fault, what it keeps is what it
// writes, and what it writes reads back unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/engine.h"
#include "platform/prefs.h"

namespace {

// A scratch folder under $TMPDIR (tools/fuzz.sh points it at a folder it removes afterwards, on a
// memory file system when there is one: the store syncs what it writes).
std::string MakeFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/sb-fuzz-prefs-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
}

void WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Empties the folder: the store's file, its temporary and every file kept aside.
void Clear(const std::string& dir) {
    const std::string file = dir + "/prefs.json";
    ::unlink(file.c_str());
    ::unlink((file + ".tmp").c_str());
    for (int n = 1;; ++n) {
        const std::string aside = file + ".corrupt-" + std::to_string(n);
        if (::unlink(aside.c_str()) != 0) break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string dir = MakeFolder();
    static const bool quiet = (sb::Log::SetQuiet(true), true);
    (void)quiet;
    Clear(dir);
    WriteFile(dir + "/prefs.json", data, size);

    // Looking only must change nothing and see what the game sees.
    sb::Prefs look;
    look.OpenReadOnly(dir);
    const std::string seen = look.ToJson();

    sb::Prefs store;
    store.Open(dir);
    const std::string kept = store.ToJson();
    if (kept != seen) std::abort();
    // Whatever was kept is on disk now or goes there with the next save; either way it reads back.
    store.SetInt("fuzz.touched", 1);
    if (!store.Save()) std::abort();
    store.DeleteKey("fuzz.touched");
    if (!store.Save()) std::abort();
    sb::Prefs again;
    again.OpenReadOnly(dir);
    if (again.ToJson() != kept) std::abort();
    return 0;
}
