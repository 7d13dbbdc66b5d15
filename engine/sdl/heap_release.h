// How the windowed game hands freed memory back to the system (glibc; elsewhere these do nothing).
//
// glibc serves a block of 128 KiB or more from a mapping of its own, given back when the block is
// freed; but each time such a block is freed it raises that threshold to the block's size (up to
// 32 MiB), so after the load's large temporaries (synthesized sound, pictures painted, the GL
// driver's compiles) later blocks of the same sizes are carved from the heap instead and stay
// resident once freed. A fixed threshold keeps every large block in a mapping of its own.
// What is left freed in the heap (many small blocks of the load) is handed back once a scene has
// settled in.
#pragma once

namespace sb {

// Large blocks get mappings of their own from now on; called once the first frame is shown (a
// mapping costs its page faults anew each time: through the start, the GL driver's many large
// blocks come quicker from the heap).
void KeepLargeBlocksReturnable();
// Hands the heap's free pages back (a few hundred microseconds for a heap of some tens of MiB):
// once after each scene switch, never in the frames between.
void ReleaseFreedHeap();

}  // namespace sb
