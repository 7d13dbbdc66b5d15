#include "engine/sdl/gl.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/data_file.h"
#include "platform/engine/core.h"

namespace sb::gl {

namespace {

// The one place that chooses the shading language's version line and default precision: GLSL 3.30
// core on the desktop, GLSL ES 3.00 (high precision) where GL is WebGL2 or GLES 3.
#ifdef __EMSCRIPTEN__
constexpr const char* kHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
#else
constexpr const char* kHeader = "#version 330 core\n";
#endif

GLuint Compile(const char* name, GLenum type, const char* defines, const char* body) {
    const GLuint s = glCreateShader(type);
    const char* parts[3] = {kHeader, defines, body};
    glShaderSource(s, 3, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        GLsizei n = 0;
        glGetShaderInfoLog(s, sizeof log, &n, log);
        Log::Error(std::string("Shader ") + name + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                   " does not compile: " + std::string(log, static_cast<std::size_t>(n)));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Programs kept as the driver's binaries. A file holds a header (what it is, which program, the
// driver's binary format, the length and a checksum of the binary) and the binary. Anything that
// does not match (another program, another driver, a torn or damaged file) is set aside and the
// program is compiled again; the driver checks its own binaries as well.
struct ProgramCache {
    std::string folder;  // empty: programs are not kept
    bool checked = false, supported = false;
    ProgramCacheCounts counts;
};
ProgramCache& Cache() {
    static ProgramCache cache;
    return cache;
}

#ifndef __EMSCRIPTEN__  // WebGL has no program binaries
constexpr uint32_t kBinaryVersion = 1;

uint64_t Fnv(const void* data, std::size_t n, uint64_t h = 1469598103934665603ull) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}
uint64_t Fnv(const char* text, uint64_t h) { return Fnv(text, std::char_traits<char>::length(text) + 1, h); }

bool BinariesSupported() {
    ProgramCache& c = Cache();
    if (!c.checked) {
        c.checked = true;
        GLint formats = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        c.supported = formats > 0;
    }
    return c.supported && !c.folder.empty();
}

// Which program on which driver: the same sources on another driver or version make another key.
// So does the number of processors the program may run on: software GL's binaries depend on it,
// and runs with different processor sets would otherwise replace each other's files in turn.
uint64_t ProgramKey(const char* vertexBody, const char* fragmentBody, const char* defines) {
    uint64_t h = Fnv(&kBinaryVersion, sizeof kBinaryVersion);
    for (const GLenum what : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
        const auto* text = reinterpret_cast<const char*>(glGetString(what));
        h = Fnv(text ? text : "", h);
    }
    cpu_set_t cpus;
    const int processors = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    h = Fnv(&processors, sizeof processors, h);
    for (const char* part : {kHeader, defines, vertexBody, fragmentBody}) h = Fnv(part, h);
    return h;
}

constexpr uint32_t kBinaryMagic = 0x42505342;  // "BSPB"
struct BinaryHeader {
    uint32_t magic, version;
    uint64_t key;
    uint32_t format, length;
    uint64_t checksum;
};

std::string BinaryPath(uint64_t key) {
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.bin", static_cast<unsigned long long>(key));
    return Cache().folder + name;
}

// The kept program, linked; 0 when there is none or it does not load.
GLuint LoadBinary(const char* name, uint64_t key) {
    ProgramCache& c = Cache();
    const std::string path = BinaryPath(key);
    // Opened without waiting and as a regular file only: a FIFO under the name is never read.
    const int fd = OpenRegularFile(path);
    FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        if (errno == EINVAL) {  // not a file we could have kept
            ++c.counts.rejected;
            std::remove(path.c_str());
            Log::Info(std::string("Shader ") + name + ": its kept binary is not a regular file (compiling it again)");
        }
        return 0;
    }
    BinaryHeader h{};
    std::vector<char> data;
    bool ok = std::fread(&h, sizeof h, 1, f) == 1 && h.magic == kBinaryMagic && h.version == kBinaryVersion &&
              h.key == key && h.length > 0 && h.length <= (64u << 20);
    if (ok) {
        data.resize(h.length);
        ok = std::fread(data.data(), 1, data.size(), f) == data.size() && std::fgetc(f) == EOF &&
             Fnv(data.data(), data.size()) == h.checksum;
    }
    std::fclose(f);
    GLuint p = 0;
    if (ok) {
        p = glCreateProgram();
        glProgramBinary(p, h.format, data.data(), static_cast<GLsizei>(data.size()));
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        if (!linked) {
            glDeleteProgram(p);
            p = 0;
        }
    }
    if (p) {
        ++c.counts.loaded;
        ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // used now: pruned last
    } else {
        ++c.counts.rejected;
        std::remove(path.c_str());
        Log::Info(std::string("Shader ") + name + ": its kept binary does not load (compiling it again)");
    }
    return p;
}

// At most this many kept programs: sources and drivers change over the versions of the game, and
// the files of programs no version asks for any more would otherwise pile up.
constexpr std::size_t kMaxKept = 64;

// Removes the least recently used kept files past kMaxKept (a load or a store marks a use).
void Prune(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    struct Kept {
        std::string path;
        struct timespec used;
    };
    std::vector<Kept> kept;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bin") != 0) continue;
        struct stat st {};
        const std::string path = folder + "/" + name;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) kept.push_back({path, st.st_mtim});
    }
    ::closedir(dir);
    if (kept.size() <= kMaxKept) return;
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
    });
    for (std::size_t i = 0; i + kMaxKept < kept.size(); ++i) std::remove(kept[i].path.c_str());
}

// Keeps a program just linked. The file is written aside and renamed, so a reader never sees half
// of it and a link planted at either name is replaced, never written through.
void StoreBinary(GLuint program, uint64_t key) {
    ProgramCache& c = Cache();
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    std::vector<char> data(static_cast<std::size_t>(length));
    GLsizei got = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &got, &format, data.data());
    if (got <= 0) return;
    const BinaryHeader h{kBinaryMagic,
                         kBinaryVersion,
                         key,
                         format,
                         static_cast<uint32_t>(got),
                         Fnv(data.data(), static_cast<std::size_t>(got))};
    ::mkdir(c.folder.c_str(), 0755);
    std::vector<char> file(sizeof h + h.length);
    std::memcpy(file.data(), &h, sizeof h);
    std::memcpy(file.data() + sizeof h, data.data(), h.length);
    if (ReplaceFile(BinaryPath(key), file.data(), file.size(), false)) {
        ++c.counts.stored;
        Prune(c.folder);
    }
}
#endif

}  // namespace

void SetProgramCache(std::string folder) { Cache().folder = std::move(folder); }

namespace {
bool g_compiled = false;  // a program compiled from source since TakeCompiled last asked
}  // namespace

bool TakeCompiled() { return std::exchange(g_compiled, false); }

void ReleaseCompiler() {
#ifndef __EMSCRIPTEN__  // WebGL has no such call
    glReleaseShaderCompiler();
#endif
}
ProgramCacheCounts programCacheCounts() { return Cache().counts; }

GLuint MakeProgram(const char* name, const char* vertexBody, const char* fragmentBody, const char* defines) {
#ifndef __EMSCRIPTEN__
    const bool keep = BinariesSupported();
    const uint64_t key = keep ? ProgramKey(vertexBody, fragmentBody, defines) : 0;
    if (keep)
        if (const GLuint kept = LoadBinary(name, key)) return kept;
#endif
    g_compiled = true;
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, defines, vertexBody);
    const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, defines, fragmentBody);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
#ifndef __EMSCRIPTEN__
    if (keep) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        GLsizei n = 0;
        glGetProgramInfoLog(p, sizeof log, &n, log);
        Log::Error(std::string("Shader ") + name + " does not link: " + std::string(log, static_cast<std::size_t>(n)));
        glDeleteProgram(p);
        return 0;
    }
#ifndef __EMSCRIPTEN__
    if (keep) StoreBinary(p, key);
#endif
    return p;
}

void SetClampedSampling(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLuint MakeWhiteTexture() {
    const uint8_t white[4] = {255, 255, 255, 255};
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return id;
}

}  // namespace sb::gl
