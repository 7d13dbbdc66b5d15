// The numbers by which callers name sound effects (rows of the effects table) and music.
// Names fixed by the game's design (keep them letter for letter): GAudioDefine, BGM, bgm, SFX, Crash, gem, turn,
// UIConfirm.
#pragma once

struct GAudioDefine {
    struct BGM {
        static inline int bgm = 0;
    };
    struct SFX {
        static inline int Crash = 0;
        static inline int gem = 1;
        static inline int turn = 2;
        static inline int UIConfirm = 3;
    };
};
