/*
 * Describes the run's scenery, obstacles, gem and character as lists of coloured boxes. B takes
 * two opposite corners; Col takes half-widths in x and z, then bottom and top, a colour and an
 * optional x and z centre. Most models stand on y = 0, while the ground and decoration cubes, the
 * gem and the runner also reach below it. Each call returns a new list, and details are kept
 * slightly proud of the surface behind them so that they show.
 */
#include "content/run_models.h"

#include "content/voxel_boxes.h"

namespace sb::content::models {

namespace {
const Color kBark = Color::Hex(0x7a4e2d);
}  // namespace

// A cube of side 2 around the origin. The two boxes meet at y = 0.72, leaving the top colour a
// band 0.28 deep; move both values together or a gap or overlap appears.
Boxes GroundCube(GroundColors c) { return {B(-1, -1, -1, 1, 0.72f, 1, c.side), B(-1, 0.72f, -1, 1, 1, 1, c.top)}; }

Boxes DecorationCube(Color c) { return {B(-1, -1, -1, 1, 1, 1, c)}; }

Boxes PineTree() {
    const Color g1 = Color::Hex(0x2f7d3b), g2 = Color::Hex(0x3c9a48), g3 = Color::Hex(0x4fb45a);
    return {Col(0.1f, 0.1f, 0, 0.3f, kBark), Col(0.4f, 0.4f, 0.3f, 0.55f, g1), Col(0.3f, 0.3f, 0.55f, 0.8f, g2),
            Col(0.16f, 0.16f, 0.8f, 1.05f, g3)};
}

// The sprout is shifted by 0.12, so it covers x 0.06 to 0.18, and it starts at the bark's top,
// passing through the thin pale lid.
Boxes Stump() {
    return {Col(0.32f, 0.32f, 0, 0.42f, kBark), Col(0.26f, 0.26f, 0.42f, 0.46f, Color::Hex(0xd9b382)),
            Col(0.06f, 0.2f, 0.42f, 0.62f, Color::Hex(0x5f9e3a), 0.12f, 0)};
}

// Each arm is an elbow starting at the trunk's side, x = 0.13 or -0.13, with an upright standing
// on its outer end. The arms sit at different heights, their tips at 0.82 and 0.66.
Boxes Cactus() {
    const Color g = Color::Hex(0x3f9d4f), d = Color::Hex(0x2f7d3c);
    return {Col(0.13f, 0.13f, 0, 1.0f, g),
            B(0.13f, 0.42f, -0.08f, 0.34f, 0.54f, 0.08f, d),
            B(0.22f, 0.54f, -0.08f, 0.34f, 0.82f, 0.08f, g),
            B(-0.34f, 0.3f, -0.08f, -0.13f, 0.42f, 0.08f, d),
            B(-0.34f, 0.42f, -0.08f, -0.22f, 0.66f, 0.08f, g),
            Col(0.05f, 0.05f, 1.0f, 1.08f, Color::Hex(0xff6f91))};
}

// The upper block is shifted by 0.05 and spans x -0.21 to 0.31, still inside the lower one's 0.38.
Boxes Rock() {
    const Color a = Color::Hex(0xa08566), b = Color::Hex(0xc2a482);
    return {Col(0.38f, 0.34f, 0, 0.36f, a), Col(0.26f, 0.24f, 0.36f, 0.58f, b, 0.05f, 0)};
}

Boxes TrafficCone() {
    const Color o = Color::Hex(0xff7a1a);
    return {Col(0.4f, 0.4f, 0, 0.08f, o), Col(0.26f, 0.26f, 0.08f, 0.4f, o), Col(0.2f, 0.2f, 0.4f, 0.55f, kWhite),
            Col(0.13f, 0.13f, 0.55f, 0.9f, o)};
}

// The crossbar is 0.36 wide against the body's 0.2, so it sticks out 0.16 at both sides in x; in z
// it stays hidden inside.
Boxes Hydrant() {
    const Color r = Color::Hex(0xd7263d), d = Color::Hex(0xa31b2e);
    return {Col(0.3f, 0.3f, 0, 0.1f, d), Col(0.2f, 0.2f, 0.1f, 0.75f, r), Col(0.36f, 0.08f, 0.4f, 0.55f, d),
            Col(0.24f, 0.24f, 0.75f, 0.85f, d), Col(0.08f, 0.08f, 0.85f, 0.95f, r)};
}

// The nose starts on the head's face at z = -0.26 and points to negative z. The red scarf has
// half-width 0.27, just 0.01 more than the head, which keeps it visible.
Boxes Snowman() {
    return {Col(0.36f, 0.36f, 0, 0.45f, kWhite),
            Col(0.26f, 0.26f, 0.45f, 0.78f, kWhite),
            B(-0.04f, 0.6f, -0.4f, 0.04f, 0.66f, -0.26f, Color::Hex(0xff8c1a)),
            Col(0.22f, 0.22f, 0.78f, 0.82f, kBlack),
            Col(0.15f, 0.15f, 0.82f, 1.05f, kBlack),
            B(-0.27f, 0.45f, -0.27f, 0.27f, 0.5f, 0.27f, Color::Hex(0xd7263d))};
}

Boxes IceBlock() {
    return {Col(0.38f, 0.38f, 0, 0.7f, Color::Hex(0x9fdcf2)), Col(0.3f, 0.3f, 0.7f, 0.78f, Color::Hex(0xd6f3ff))};
}

// Two crossing ribbons have half-length 0.4 against the box's 0.38 and rise to 0.66 over its 0.62,
// so they show on the sides and on top.
Boxes Present() {
    const Color r = Color::Hex(0xcf2a3a), g = Color::Hex(0xf5c542);
    return {Col(0.38f, 0.38f, 0, 0.62f, r), Col(0.4f, 0.07f, 0, 0.66f, g), Col(0.07f, 0.4f, 0, 0.66f, g),
            B(-0.2f, 0.66f, -0.05f, -0.02f, 0.82f, 0.05f, g), B(0.02f, 0.66f, -0.05f, 0.2f, 0.82f, 0.05f, g)};
}

// The baubles must follow their tiers: the red one reaches z = -0.39 on a tier ending at -0.38,
// the blue one -0.28 on a tier ending at -0.27.
Boxes SmallXmasTree() {
    const Color g = Color::Hex(0x1f7a3f);
    return {Col(0.08f, 0.08f, 0, 0.2f, kBark),
            Col(0.38f, 0.38f, 0.2f, 0.45f, g),
            Col(0.27f, 0.27f, 0.45f, 0.7f, g),
            Col(0.15f, 0.15f, 0.7f, 0.92f, g),
            Col(0.07f, 0.07f, 0.92f, 1.05f, Color::Hex(0xffd93d)),
            B(0.3f, 0.3f, -0.39f, 0.38f, 0.38f, -0.3f, Color::Hex(0xe63946)),
            B(-0.25f, 0.55f, -0.28f, -0.17f, 0.63f, -0.2f, Color::Hex(0x4cc9f0))};
}

// The sweet is three nested slabs. The smaller the slab, the thicker it is (0.07, 0.09, 0.1), so
// the rings show on both faces.
Boxes Lollipop() {
    const Color p = Color::Hex(0xff4f9a), w = Color::Hex(0xfff0f6);
    return {Col(0.04f, 0.04f, 0, 0.55f, w), B(-0.36f, 0.55f, -0.07f, 0.36f, 1.1f, 0.07f, p),
            B(-0.2f, 0.68f, -0.09f, 0.2f, 0.98f, 0.09f, w), B(-0.1f, 0.76f, -0.1f, 0.1f, 0.9f, 0.1f, p)};
}

Boxes Gumdrop() {
    const Color a = Color::Hex(0x8a5cf6), b = Color::Hex(0xb794ff);
    return {Col(0.38f, 0.38f, 0, 0.3f, a), Col(0.28f, 0.28f, 0.3f, 0.52f, b), Col(0.14f, 0.14f, 0.52f, 0.64f, a)};
}

// The spots are plates 0.01 thick: two on the negative z faces of the cap's tiers, one lying on
// top at 0.85.
Boxes Mushroom() {
    const Color r = Color::Hex(0xd63a3a);
    return {Col(0.12f, 0.12f, 0, 0.5f, Color::Hex(0xf1e6d0)),
            Col(0.4f, 0.4f, 0.5f, 0.72f, r),
            Col(0.26f, 0.26f, 0.72f, 0.85f, r),
            B(-0.3f, 0.6f, -0.41f, -0.16f, 0.7f, -0.4f, kWhite),
            B(0.1f, 0.75f, -0.27f, 0.2f, 0.85f, -0.26f, kWhite),
            B(0.2f, 0.85f, 0.0f, 0.08f, 0.86f, 0.12f, kWhite)};
}

Boxes Log() {
    return {B(-0.4f, 0, -0.22f, 0.4f, 0.4f, 0.22f, Color::Hex(0x5e4a32)),
            B(0.4f, 0.04f, -0.18f, 0.42f, 0.36f, 0.18f, Color::Hex(0xb08b5b)),
            B(-0.1f, 0.4f, -0.1f, 0.2f, 0.46f, 0.1f, Color::Hex(0x6f8f3a))};
}

Boxes NeonPyramid() {
    const Color m = Color::Hex(0xff2bd6), c = Color::Hex(0x25f4ff);
    return {Col(0.4f, 0.4f, 0, 0.22f, m), Col(0.28f, 0.28f, 0.22f, 0.5f, c), Col(0.16f, 0.16f, 0.5f, 0.78f, m),
            Col(0.06f, 0.06f, 0.78f, 1.0f, c)};
}

// The yellow band is 0.02 wider than the cube on every side, so it wraps around it.
Boxes NeonCube() {
    return {Col(0.36f, 0.36f, 0, 0.72f, Color::Hex(0x25f4ff)), Col(0.38f, 0.38f, 0.3f, 0.42f, Color::Hex(0xfaff00))};
}

// The crown starts at 2.0 while the trunk runs to 2.2, which buries the trunk's end. The last box
// is a tuft attached to the crown's side at x = 1.5.
Boxes BigTree() {
    const Color g1 = Color::Hex(0x3b8f43), g2 = Color::Hex(0x57b05c);
    return {Col(0.35f, 0.35f, 0, 2.2f, kBark), Col(1.5f, 1.5f, 2.0f, 3.2f, g1), Col(1.1f, 1.1f, 3.2f, 4.1f, g2),
            Col(0.6f, 0.6f, 4.1f, 4.7f, g1), B(1.5f, 2.4f, -0.6f, 1.8f, 2.9f, 0.4f, g2)};
}

Boxes Pyramid() {
    const Color a = Color::Hex(0xd9a55b), b = Color::Hex(0xe8bd78);
    Boxes out;
    for (int i = 0; i < 6; ++i) {
        // Steps shrink from half-width 1.5 at i = 0 to 0.25 at i = 5, where the top reaches 3.0. A
        // seventh step would have no width, so a taller pyramid needs a smaller decrement.
        const float h = 1.5f - 0.25f * static_cast<float>(i);
        out.push_back(Col(h, h, 0.5f * static_cast<float>(i), 0.5f * static_cast<float>(i + 1), (i % 2) ? a : b));
    }
    return out;
}

Boxes Towers() {
    const Color a = Color::Hex(0x5c6f8f), b = Color::Hex(0x7f93b5), w = Color::Hex(0xffe39a), r = Color::Hex(0x38465e);
    return {Col(0.6f, 0.6f, 0, 4.5f, a, -0.7f, 0.6f),   Col(0.62f, 0.62f, 4.5f, 4.7f, r, -0.7f, 0.6f),
            Col(0.5f, 0.5f, 0, 3.0f, b, 0.8f, -0.4f),   Col(0.52f, 0.52f, 3.0f, 3.15f, r, 0.8f, -0.4f),
            Col(0.45f, 0.45f, 0, 2.0f, a, 0.6f, 1.0f),  B(-1.32f, 1.0f, 0.2f, -1.3f, 3.8f, 1.0f, w),
            B(0.28f, 0.8f, -0.7f, 0.3f, 2.6f, -0.1f, w)};
}

// The small side peak spans x 1.3 to 1.9, so it is partly sunk into the base, which ends at 1.6.
Boxes SnowMountain() {
    const Color s = Color::Hex(0x8aa6bf), t = Color::Hex(0xb7cde0);
    return {Col(1.6f, 1.6f, 0, 1.0f, s), Col(1.2f, 1.2f, 1.0f, 2.0f, s), Col(0.8f, 0.8f, 2.0f, 2.8f, t),
            Col(0.45f, 0.45f, 2.8f, 3.4f, kWhite), Col(0.3f, 0.3f, 0, 0.9f, t, 1.6f, -1.0f)};
}

Boxes BigXmasTree() {
    const Color g = Color::Hex(0x1d7040), g2 = Color::Hex(0x278c4f);
    return {Col(0.3f, 0.3f, 0, 0.6f, kBark),
            Col(1.5f, 1.5f, 0.6f, 1.5f, g),
            Col(1.1f, 1.1f, 1.5f, 2.4f, g2),
            Col(0.7f, 0.7f, 2.4f, 3.2f, g),
            Col(0.35f, 0.35f, 3.2f, 3.8f, g2),
            Col(0.2f, 0.2f, 3.8f, 4.2f, Color::Hex(0xffd93d)),
            B(1.5f, 1.0f, -0.2f, 1.62f, 1.2f, 0.0f, Color::Hex(0xe63946)),
            B(-0.3f, 1.9f, -1.2f, -0.1f, 2.1f, -1.1f, Color::Hex(0x4cc9f0)),
            B(0.2f, 2.8f, -0.8f, 0.4f, 3.0f, -0.7f, Color::Hex(0xf72585))};
}

// The legs end at y = 1.0, where the floor begins, and their outer edges at 1.0 stay under the
// walls at 1.1. The dark doorway is on the negative z side.
Boxes SwampHut() {
    const Color w = Color::Hex(0x6b5a3e), r = Color::Hex(0x3f5a35), p = Color::Hex(0x4a3c2a);
    return {Col(0.1f, 0.1f, 0, 1.0f, p, -0.9f, -0.9f),
            Col(0.1f, 0.1f, 0, 1.0f, p, 0.9f, -0.9f),
            Col(0.1f, 0.1f, 0, 1.0f, p, -0.9f, 0.9f),
            Col(0.1f, 0.1f, 0, 1.0f, p, 0.9f, 0.9f),
            Col(1.1f, 1.1f, 1.0f, 2.2f, w),
            Col(1.3f, 1.3f, 2.2f, 2.6f, r),
            Col(0.8f, 0.8f, 2.6f, 3.0f, r),
            B(-0.3f, 1.0f, -1.12f, 0.3f, 1.8f, -1.1f, Color::Hex(0x2a2118))};
}

// Built around the origin, from -0.4 to 0.24, with its widest layer across the middle and a longer
// taper below.
Boxes GemStone() {
    const Color a = Color::Hex(0x2ee6d6), b = Color::Hex(0x16b3c7), c = Color::Hex(0x9ffcf3);
    return {Col(0.3f, 0.3f, -0.08f, 0.1f, a), Col(0.2f, 0.2f, 0.1f, 0.24f, c), Col(0.22f, 0.22f, -0.26f, -0.08f, b),
            Col(0.1f, 0.1f, -0.4f, -0.26f, b)};
}

Boxes Cloud() {
    return {Col(1.0f, 0.6f, 0, 0.6f, kWhite), Col(0.6f, 0.45f, 0.6f, 1.0f, kWhite, -0.2f, 0),
            Col(0.5f, 0.4f, 0, 0.5f, Color::Hex(0xe9eef5), 1.2f, 0.1f)};
}

// The feet are at y = -0.5 and the hair ends at 0.54. The figure faces positive z: the shoes reach
// further that way, and the eyes, in the shoe colour, sit on the face at z = 0.2. A second hair
// box covers the back of the head.
Boxes Runner() {
    const Color shirt = Color::Hex(0xff8a3d), pants = Color::Hex(0x3d5a98), skin = Color::Hex(0xffd2a8),
                hair = Color::Hex(0x4a2e1f), shoe = Color::Hex(0x2b2b33);
    return {
        B(-0.3f, -0.5f, -0.12f, -0.06f, -0.42f, 0.2f, shoe),     B(0.06f, -0.5f, -0.12f, 0.3f, -0.42f, 0.2f, shoe),
        B(-0.28f, -0.42f, -0.12f, -0.06f, -0.12f, 0.12f, pants), B(0.06f, -0.42f, -0.12f, 0.28f, -0.12f, 0.12f, pants),
        B(-0.3f, -0.12f, -0.16f, 0.3f, 0.2f, 0.16f, shirt),      B(-0.4f, -0.08f, -0.1f, -0.3f, 0.16f, 0.1f, shirt),
        B(0.3f, -0.08f, -0.1f, 0.4f, 0.16f, 0.1f, shirt),        B(-0.22f, 0.2f, -0.2f, 0.22f, 0.5f, 0.2f, skin),
        B(-0.24f, 0.42f, -0.22f, 0.24f, 0.54f, 0.22f, hair),     B(-0.24f, 0.28f, -0.22f, 0.24f, 0.54f, -0.1f, hair),
        B(-0.14f, 0.32f, 0.2f, -0.06f, 0.4f, 0.21f, shoe),       B(0.06f, 0.32f, 0.2f, 0.14f, 0.4f, 0.21f, shoe)};
}

}  // namespace sb::content::models
