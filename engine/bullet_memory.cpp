#include "engine/bullet_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

#include "engine/out_of_memory.h"

namespace sb {

namespace {

// Each block carries a 16-byte header in front of what Bullet gets: the system pointer and the
// size class (kLarge: not pooled, freed at once).
constexpr std::size_t kHeader = 16;
constexpr std::size_t kClassSizes[] = {32, 64, 128, 256, 512};
constexpr int kClasses = sizeof(kClassSizes) / sizeof(kClassSizes[0]);
constexpr uintptr_t kLarge = ~uintptr_t{0};

struct FreeBlock {
    FreeBlock* next;
};
FreeBlock* g_free[kClasses] = {};
// Blocks on each free list, and blocks reserved for colliders that have not taken them yet: a
// reservation tops the list up to what is promised instead of adding blocks beside the ones that
// earlier colliders gave back (which would grow the lists by every collider ever made).
std::size_t g_freeCount[kClasses] = {};
std::size_t g_promised[kClasses] = {};
int g_worlds = 0;  // physics worlds alive: promises end with the last of them
uint64_t g_systemAllocations = 0;
bool g_installed = false;

int ClassOf(std::size_t size) {
    for (int c = 0; c < kClasses; ++c)
        if (size <= kClassSizes[c]) return c;
    return -1;
}

void* Allocate(std::size_t size, int alignment) {
    const std::size_t align = alignment > 0 ? static_cast<std::size_t>(alignment) : 1;
    const int cls = align <= kHeader ? ClassOf(size) : -1;
    if (cls >= 0) {
        unsigned char* raw;
        if (FreeBlock* b = g_free[cls]) {
            g_free[cls] = b->next;
            --g_freeCount[cls];
            if (g_promised[cls] > 0) --g_promised[cls];
            raw = reinterpret_cast<unsigned char*>(b);
        } else {
            raw = static_cast<unsigned char*>(std::malloc(kHeader + kClassSizes[cls]));
            if (!raw) OutOfMemory();  // Bullet uses what it asked for unchecked
            ++g_systemAllocations;
        }
        auto* header = reinterpret_cast<uintptr_t*>(raw);
        header[0] = reinterpret_cast<uintptr_t>(raw);
        header[1] = static_cast<uintptr_t>(cls);
        return raw + kHeader;
    }
    // Large or over-aligned: straight from the system, aligned inside an oversized block.
    auto* raw = static_cast<unsigned char*>(std::malloc(size + align + kHeader));
    if (!raw) OutOfMemory();
    ++g_systemAllocations;
    uintptr_t p = reinterpret_cast<uintptr_t>(raw) + kHeader;
    p = (p + align - 1) / align * align;
    auto* header = reinterpret_cast<uintptr_t*>(p - kHeader);
    header[0] = reinterpret_cast<uintptr_t>(raw);
    header[1] = kLarge;
    return reinterpret_cast<void*>(p);
}

void Free(void* ptr) {
    if (!ptr) return;
    auto* header = reinterpret_cast<uintptr_t*>(static_cast<unsigned char*>(ptr) - kHeader);
    void* raw = reinterpret_cast<void*>(header[0]);
    const uintptr_t cls = header[1];
    if (cls == kLarge) {
        std::free(raw);
        return;
    }
    auto* b = static_cast<FreeBlock*>(raw);
    b->next = g_free[cls];
    g_free[cls] = b;
    ++g_freeCount[cls];
}

}  // namespace

void InstallBulletMemory() {
    ++g_worlds;
    if (g_installed) return;
    g_installed = true;
    btAlignedAllocSetCustomAligned(&Allocate, &Free);
}

void ReserveBulletBlocks(std::size_t size, std::size_t count) {
    const int cls = ClassOf(size);
    if (cls < 0) return;
    g_promised[cls] += count;
    while (g_freeCount[cls] < g_promised[cls]) {
        auto* b = static_cast<FreeBlock*>(std::malloc(kHeader + kClassSizes[cls]));
        if (!b) return;
        ++g_systemAllocations;
        b->next = g_free[cls];
        g_free[cls] = b;
        ++g_freeCount[cls];
    }
}

void EndBulletWorld() {
    // Every collider went with its world, whether it took its blocks or not: none is owed now.
    if (g_worlds > 0 && --g_worlds == 0)
        for (std::size_t& p : g_promised) p = 0;
}

uint64_t BulletSystemAllocations() { return g_systemAllocations; }

}  // namespace sb
