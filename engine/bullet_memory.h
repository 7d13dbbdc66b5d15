// Where Bullet's memory comes from: small blocks are kept on free lists, so the tree nodes, proxies
// and pair records that come and go as objects move, park and return are reused instead of going
// back to the system allocator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sb {

// Installs the free lists as Bullet's allocator (once per process, before any Bullet object
// exists; every physics world calls it first, and EndBulletWorld once its Bullet objects are
// gone). Main thread only, like the physics service.
void InstallBulletMemory();
void EndBulletWorld();
// Promises `count` blocks that fit `size` bytes and tops the free lists up to every block promised
// and not yet taken, so that Bullet finds them there later (a collider made ahead of play: its
// proxy and tree nodes once it joins the world).
void ReserveBulletBlocks(std::size_t size, std::size_t count);
// Blocks Bullet's allocator has taken from the system allocator so far (benchmarks read it).
uint64_t BulletSystemAllocations();

}  // namespace sb
