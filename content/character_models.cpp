/*
 * Builds the voxel look of each character, plus a note and a heart, as a list of coloured boxes
 * returned by value; the functions share no state. Characters face +z, stay within -0.5 to 0.5 in
 * x and z, and have their lowest boxes at y -0.5, except Ghost, which ends at -0.44. Pair is given
 * only the positive-x part of a left and right couple. Details such as visors and pupils start on
 * the surface they decorate and stand slightly proud of it, so the two faces do not coincide.
 */
#include "content/character_models.h"

#include "content/voxel_boxes.h"

namespace sb::content::models {

Boxes Robot() {
    const Color steel = Color::Hex(0x9aa7b8), dark = Color::Hex(0x5d6a7c), visor = Color::Hex(0x40e8ff),
                lamp = Color::Hex(0xff4d4d);
    // The mast and its lamp continue the head: the head ends at y 0.42, the mast runs from there
    // to 0.5 and the lamp to 0.56. A taller head means moving both.
    Boxes b = {B(-0.3f, -0.22f, -0.22f, 0.3f, 0.16f, 0.22f, steel),
               B(-0.1f, -0.08f, 0.22f, 0.1f, 0.06f, 0.24f, lamp),
               B(-0.2f, 0.16f, -0.18f, 0.2f, 0.42f, 0.18f, steel),
               B(-0.16f, 0.25f, 0.18f, 0.16f, 0.33f, 0.2f, visor),
               Col(0.02f, 0.02f, 0.42f, 0.5f, dark),
               Col(0.05f, 0.05f, 0.5f, 0.56f, lamp)};
    Pair(b, B(0.08f, -0.5f, -0.12f, 0.24f, -0.22f, 0.12f, dark));
    Pair(b, B(0.3f, -0.18f, -0.1f, 0.42f, 0.12f, 0.1f, dark));
    Pair(b, B(0.2f, 0.24f, -0.05f, 0.25f, 0.34f, 0.05f, dark));
    return b;
}

Boxes Penguin() {
    const Color orange = Color::Hex(0xff9f1c);
    // The white front is sunk into the black body: it starts at z 0.2, behind the body's front at
    // 0.24, and ends at 0.26, so only 0.02 stands out.
    Boxes b = {Col(0.28f, 0.24f, -0.42f, 0.28f, kBlack), B(-0.2f, -0.4f, 0.2f, 0.2f, 0.2f, 0.26f, kWhite),
               Col(0.22f, 0.2f, 0.28f, 0.52f, kBlack), B(-0.15f, 0.3f, 0.18f, 0.15f, 0.46f, 0.22f, kWhite),
               B(-0.05f, 0.33f, 0.22f, 0.05f, 0.39f, 0.34f, orange)};
    Pair(b, B(0.06f, 0.4f, 0.22f, 0.11f, 0.45f, 0.23f, kBlack));
    Pair(b, B(0.04f, -0.5f, -0.05f, 0.22f, -0.42f, 0.28f, orange));
    Pair(b, B(0.28f, -0.22f, -0.08f, 0.36f, 0.16f, 0.08f, kBlack));
    return b;
}

Boxes Frog() {
    const Color green = Color::Hex(0x4cbb47), light = Color::Hex(0xc8ef8a), dark = Color::Hex(0x2f8a35),
                mouth = Color::Hex(0xd94a4a);
    // The upper block is shifted 0.04 in z, so its front lies at 0.26 + 0.04 = 0.30. That lines up
    // with the lower block's front, and the mouth starts there.
    Boxes b = {Col(0.38f, 0.3f, -0.44f, -0.08f, green), B(-0.28f, -0.42f, 0.3f, 0.28f, -0.16f, 0.32f, light),
               Col(0.34f, 0.26f, -0.08f, 0.1f, green, 0, 0.04f), B(-0.2f, -0.06f, 0.3f, 0.2f, -0.02f, 0.31f, mouth)};
    Pair(b, B(0.1f, 0.1f, 0.04f, 0.32f, 0.3f, 0.24f, kWhite));
    Pair(b, B(0.16f, 0.14f, 0.24f, 0.26f, 0.25f, 0.26f, kBlack));
    Pair(b, B(0.3f, -0.5f, -0.34f, 0.44f, -0.3f, 0.02f, dark));
    Pair(b, B(0.18f, -0.5f, 0.16f, 0.3f, -0.44f, 0.36f, dark));
    return b;
}

Boxes Cat() {
    const Color fur = Color::Hex(0x2e2b3a), eye = Color::Hex(0xffe14a), nose = Color::Hex(0xff8fb1);
    // The last two boxes form a hooked tail: both end at y 0.32, and the second reaches sideways
    // to x 0.12. It hooks one way only, so it stays out of Pair.
    Boxes b = {B(-0.18f, -0.3f, -0.34f, 0.18f, -0.02f, 0.22f, fur), B(-0.2f, -0.12f, 0.12f, 0.2f, 0.22f, 0.44f, fur),
               B(-0.03f, 0.0f, 0.44f, 0.03f, 0.04f, 0.46f, nose), B(-0.04f, -0.16f, -0.46f, 0.04f, 0.32f, -0.36f, fur),
               B(-0.04f, 0.24f, -0.46f, 0.12f, 0.32f, -0.38f, fur)};
    Pair(b, B(0.08f, 0.22f, 0.24f, 0.19f, 0.36f, 0.36f, fur));
    Pair(b, B(0.06f, 0.06f, 0.44f, 0.14f, 0.13f, 0.46f, eye));
    Pair(b, B(0.05f, -0.5f, 0.08f, 0.16f, -0.3f, 0.2f, fur));
    Pair(b, B(0.05f, -0.5f, -0.32f, 0.16f, -0.3f, -0.2f, fur));
    return b;
}

Boxes Knight() {
    const Color armour = Color::Hex(0xc9ced6), dark = Color::Hex(0x6e7480), plume = Color::Hex(0xe0313c),
                shield = Color::Hex(0xb8262f), gold = Color::Hex(0xf2c14e), belt = Color::Hex(0x6b4226);
    // The two sides differ, so shield, arm and pole are listed singly. Both gold bars start at x
    // 0.36, the shield's outer face, and end at 0.37; where they cross, the shared colour hides
    // the overlap.
    Boxes b = {B(-0.28f, -0.16f, -0.18f, 0.28f, 0.18f, 0.18f, armour),
               B(-0.28f, -0.2f, -0.18f, 0.28f, -0.14f, 0.18f, belt),
               Col(0.22f, 0.22f, 0.18f, 0.46f, armour),
               B(-0.16f, 0.3f, 0.22f, 0.16f, 0.34f, 0.23f, kBlack),
               Col(0.04f, 0.2f, 0.46f, 0.6f, plume, 0, -0.04f),
               B(0.3f, -0.22f, -0.14f, 0.36f, 0.2f, 0.2f, shield),
               B(0.36f, -0.04f, -0.1f, 0.37f, 0.02f, 0.16f, gold),
               B(0.36f, -0.18f, 0.0f, 0.37f, 0.16f, 0.06f, gold),
               B(-0.4f, -0.12f, -0.1f, -0.28f, 0.14f, 0.1f, armour),
               B(-0.44f, -0.14f, 0.04f, -0.4f, 0.5f, 0.08f, dark)};
    Pair(b, B(0.06f, -0.5f, -0.12f, 0.26f, -0.2f, 0.12f, dark));
    return b;
}

Boxes Ninja() {
    const Color suit = Color::Hex(0x232a3f), skin = Color::Hex(0xf1c27d), band = Color::Hex(0xe63946),
                hilt = Color::Hex(0x8d5a2b);
    // The face builds up in steps of 0.01: head front at z 0.2, skin strip to 0.21, eyes to 0.22.
    // The headband stands 0.01 out from the head on all four sides, and its two loose ends hang at
    // different heights, so each is its own box.
    Boxes b = {B(-0.26f, -0.16f, -0.16f, 0.26f, 0.2f, 0.16f, suit),
               B(-0.34f, -0.12f, -0.1f, 0.34f, 0.14f, 0.1f, suit),
               Col(0.2f, 0.2f, 0.2f, 0.5f, suit),
               B(-0.16f, 0.3f, 0.2f, 0.16f, 0.38f, 0.21f, skin),
               B(-0.21f, 0.4f, -0.21f, 0.21f, 0.45f, 0.21f, band),
               B(-0.12f, 0.4f, -0.42f, -0.04f, 0.45f, -0.21f, band),
               B(0.04f, 0.36f, -0.4f, 0.12f, 0.41f, -0.21f, band),
               B(0.12f, -0.1f, -0.24f, 0.18f, 0.54f, -0.17f, hilt),
               B(0.06f, 0.3f, -0.25f, 0.24f, 0.34f, -0.16f, kBlack)};
    Pair(b, B(0.06f, 0.32f, 0.21f, 0.12f, 0.36f, 0.22f, kBlack));
    Pair(b, B(0.06f, -0.5f, -0.12f, 0.24f, -0.16f, 0.12f, suit));
    return b;
}

Boxes Chick() {
    const Color yellow = Color::Hex(0xffd93d), wing = Color::Hex(0xffbf1f), orange = Color::Hex(0xff8c1a);
    // The three columns stack without overlap: each starts where the one below ends, at y 0.06 and
    // then 0.34, so a changed height must be changed in both.
    Boxes b = {Col(0.28f, 0.28f, -0.42f, 0.06f, yellow), Col(0.21f, 0.21f, 0.06f, 0.34f, yellow),
               Col(0.03f, 0.06f, 0.34f, 0.44f, orange), B(-0.06f, 0.14f, 0.21f, 0.06f, 0.22f, 0.32f, orange)};
    Pair(b, B(0.08f, 0.22f, 0.21f, 0.14f, 0.28f, 0.22f, kBlack));
    Pair(b, B(0.28f, -0.3f, -0.14f, 0.34f, -0.02f, 0.14f, wing));
    Pair(b, B(0.06f, -0.5f, -0.02f, 0.16f, -0.42f, 0.18f, orange));
    return b;
}

Boxes Pig() {
    const Color pink = Color::Hex(0xf5a3b5), deep = Color::Hex(0xe07a94), nostril = Color::Hex(0x9c3d58);
    // The snout ends at z 0.32, where the nostrils begin. The small tail box is off centre, x 0.02
    // to 0.08, and has no twin, so it is listed here.
    Boxes b = {Col(0.32f, 0.28f, -0.4f, 0.12f, pink), Col(0.26f, 0.24f, 0.12f, 0.44f, pink),
               B(-0.1f, 0.2f, 0.24f, 0.1f, 0.32f, 0.32f, deep), B(0.02f, -0.1f, -0.34f, 0.08f, 0.0f, -0.28f, deep)};
    Pair(b, B(0.03f, 0.24f, 0.32f, 0.07f, 0.28f, 0.33f, nostril));
    Pair(b, B(0.1f, 0.34f, 0.24f, 0.16f, 0.4f, 0.25f, kBlack));
    Pair(b, B(0.12f, 0.44f, -0.06f, 0.26f, 0.54f, 0.08f, deep));
    Pair(b, B(0.1f, -0.5f, -0.1f, 0.26f, -0.4f, 0.12f, deep));
    return b;
}

Boxes Alien() {
    const Color skin = Color::Hex(0x8be04e), suit = Color::Hex(0x7b4bd1), ball = Color::Hex(0xff5cf0);
    Boxes b = {Col(0.16f, 0.13f, -0.3f, 0.06f, suit), Col(0.3f, 0.26f, 0.06f, 0.44f, skin),
               B(-0.22f, 0.0f, -0.04f, 0.22f, 0.06f, 0.04f, suit)};
    Pair(b, B(0.06f, 0.16f, 0.26f, 0.24f, 0.3f, 0.28f, kBlack));
    Pair(b, B(0.12f, 0.44f, -0.02f, 0.15f, 0.56f, 0.02f, skin));
    // The ball hides the stalk's tip: the stalk ends at y 0.56, inside the ball's 0.54 to 0.6, and
    // is narrower than the ball.
    Pair(b, B(0.1f, 0.54f, -0.04f, 0.17f, 0.6f, 0.04f, ball));
    Pair(b, B(0.16f, -0.22f, -0.05f, 0.3f, -0.14f, 0.05f, skin));
    Pair(b, B(0.05f, -0.5f, -0.05f, 0.12f, -0.3f, 0.05f, skin));
    return b;
}

Boxes RaceCar() {
    const Color blue = Color::Hex(0x1e6fd9), stripe = kWhite, glass = Color::Hex(0x9fe0ff), tyre = Color::Hex(0x202020),
                lamp = Color::Hex(0xffe066);
    // The stripe lies 0.01 above the lower body along its whole length. The cabin starts at the
    // same y -0.14 and covers the middle, so the stripe shows only ahead and behind.
    Boxes b = {B(-0.3f, -0.4f, -0.44f, 0.3f, -0.14f, 0.44f, blue),
               B(-0.06f, -0.14f, -0.44f, 0.06f, -0.13f, 0.44f, stripe),
               B(-0.22f, -0.14f, -0.22f, 0.22f, 0.1f, 0.14f, blue), B(-0.2f, -0.12f, 0.14f, 0.2f, 0.06f, 0.16f, glass),
               B(-0.34f, 0.04f, -0.5f, 0.34f, 0.1f, -0.38f, tyre)};
    Pair(b, B(0.22f, -0.36f, 0.44f, 0.28f, -0.28f, 0.46f, lamp));
    // The tyres reach y -0.5 while the body stops at -0.4, which leaves 0.1 of clearance. They
    // begin at x 0.3, the body's side, and so stay outside it.
    Pair(b, B(0.3f, -0.5f, 0.16f, 0.4f, -0.22f, 0.38f, tyre));
    Pair(b, B(0.3f, -0.5f, -0.36f, 0.4f, -0.22f, -0.14f, tyre));
    Pair(b, B(0.2f, -0.14f, -0.46f, 0.24f, 0.04f, -0.42f, tyre));
    return b;
}

Boxes Panda() {
    Boxes b = {Col(0.3f, 0.26f, -0.36f, 0.12f, kWhite), B(-0.3f, -0.1f, -0.26f, 0.3f, 0.06f, 0.26f, kBlack),
               Col(0.26f, 0.24f, 0.12f, 0.46f, kWhite), B(-0.05f, 0.22f, 0.24f, 0.05f, 0.27f, 0.26f, kBlack)};
    Pair(b, B(0.06f, 0.28f, 0.24f, 0.17f, 0.38f, 0.25f, kBlack));
    // The ears rest on the head's top at y 0.46 and must move with it.
    Pair(b, B(0.14f, 0.46f, -0.06f, 0.28f, 0.58f, 0.06f, kBlack));
    Pair(b, B(0.3f, -0.24f, -0.1f, 0.4f, 0.06f, 0.1f, kBlack));
    Pair(b, B(0.08f, -0.5f, -0.12f, 0.26f, -0.36f, 0.12f, kBlack));
    return b;
}

Boxes Astronaut() {
    const Color suit = Color::Hex(0xeef1f5), grey = Color::Hex(0x9aa2ad), visor = Color::Hex(0xf2b632),
                patch = Color::Hex(0xff6b35);
    // The two chest patches differ in size and colour, so each is its own box; both start at the
    // chest's front, z 0.2.
    Boxes b = {B(-0.28f, -0.2f, -0.2f, 0.28f, 0.18f, 0.2f, suit),
               B(-0.22f, -0.16f, -0.34f, 0.22f, 0.22f, -0.2f, grey),
               Col(0.25f, 0.24f, 0.18f, 0.5f, suit),
               B(-0.18f, 0.24f, 0.24f, 0.18f, 0.42f, 0.26f, visor),
               B(0.06f, 0.0f, 0.2f, 0.18f, 0.1f, 0.21f, patch),
               B(-0.16f, 0.02f, 0.2f, -0.08f, 0.08f, 0.21f, Color::Hex(0x2d6cdf))};
    Pair(b, B(0.28f, -0.16f, -0.12f, 0.4f, 0.14f, 0.12f, suit));
    Pair(b, B(0.06f, -0.5f, -0.14f, 0.26f, -0.2f, 0.14f, suit));
    Pair(b, B(0.06f, -0.5f, -0.14f, 0.26f, -0.42f, 0.16f, grey));
    return b;
}

Boxes Dj() {
    const Color hoodie = Color::Hex(0x8a3ffc), skin = Color::Hex(0xc68642), band = kBlack, cup = Color::Hex(0xff4fa3),
                jeans = Color::Hex(0x2b3a67), shoe = kWhite;
    Boxes b = {B(-0.3f, -0.14f, -0.18f, 0.3f, 0.2f, 0.18f, hoodie), Col(0.21f, 0.2f, 0.2f, 0.48f, skin),
               B(-0.22f, 0.42f, -0.21f, 0.22f, 0.52f, 0.21f, Color::Hex(0x241a12)),
               B(-0.18f, 0.3f, 0.2f, 0.18f, 0.36f, 0.22f, band), B(-0.27f, 0.48f, -0.04f, 0.27f, 0.56f, 0.04f, band)};
    Pair(b, B(0.21f, 0.26f, -0.09f, 0.3f, 0.42f, 0.09f, cup));
    // These strips join the cups to the bar over the head: each starts at y 0.42, the top of the
    // cup, and ends at 0.5, inside the bar that begins at 0.48. Lowering a cup alone opens a gap.
    Pair(b, B(0.24f, 0.42f, -0.03f, 0.27f, 0.5f, 0.03f, band));
    Pair(b, B(0.3f, -0.1f, -0.1f, 0.4f, 0.16f, 0.1f, hoodie));
    Pair(b, B(0.06f, -0.44f, -0.12f, 0.26f, -0.14f, 0.12f, jeans));
    Pair(b, B(0.06f, -0.5f, -0.12f, 0.28f, -0.44f, 0.2f, shoe));
    return b;
}

Boxes Teddy() {
    const Color fur = Color::Hex(0xb07a4f), muzzle = Color::Hex(0xe8c9a0), heart = Color::Hex(0xe8384f);
    // Two overlapping boxes make the heart, one narrow and tall (y -0.22 to -0.04), one wide and
    // low (y -0.18 to -0.08). They share depth and colour, so they read as one shape.
    Boxes b = {Col(0.3f, 0.26f, -0.4f, 0.12f, fur),
               B(-0.12f, -0.22f, 0.26f, 0.12f, -0.04f, 0.28f, heart),
               B(-0.16f, -0.18f, 0.26f, 0.16f, -0.08f, 0.28f, heart),
               Col(0.25f, 0.23f, 0.12f, 0.46f, fur),
               B(-0.1f, 0.16f, 0.23f, 0.1f, 0.28f, 0.3f, muzzle),
               B(-0.04f, 0.24f, 0.3f, 0.04f, 0.28f, 0.31f, kBlack)};
    Pair(b, B(0.08f, 0.32f, 0.23f, 0.14f, 0.38f, 0.24f, kBlack));
    Pair(b, B(0.14f, 0.44f, -0.06f, 0.28f, 0.58f, 0.06f, fur));
    Pair(b, B(0.18f, 0.46f, 0.06f, 0.24f, 0.54f, 0.07f, muzzle));
    Pair(b, B(0.3f, -0.24f, -0.1f, 0.4f, 0.06f, 0.1f, fur));
    Pair(b, B(0.08f, -0.5f, -0.12f, 0.26f, -0.36f, 0.16f, fur));
    return b;
}

Boxes Ghost() {
    const Color sheet = Color::Hex(0xf4f7ff), shade = Color::Hex(0xc9d3f2), cheek = Color::Hex(0xffb3c7);
    Boxes b = {Col(0.3f, 0.28f, -0.3f, 0.3f, sheet), Col(0.22f, 0.22f, 0.3f, 0.46f, sheet),
               B(-0.08f, -0.02f, 0.28f, 0.08f, 0.08f, 0.29f, kBlack)};
    Pair(b, B(0.06f, 0.12f, 0.28f, 0.16f, 0.26f, 0.29f, kBlack));
    Pair(b, B(0.18f, 0.04f, 0.28f, 0.24f, 0.08f, 0.29f, cheek));
    // The ragged hem: tongues hang lower at the corners than between them.
    Pair(b, B(0.16f, -0.44f, -0.28f, 0.3f, -0.3f, 0.28f, shade));
    // The middle tongue straddles x 0, so it is added once instead of through Pair. It ends at y
    // -0.4, against -0.44 at the corners.
    b.push_back(B(-0.08f, -0.4f, -0.28f, 0.08f, -0.3f, 0.28f, shade));
    Pair(b, B(0.3f, -0.1f, -0.08f, 0.38f, 0.12f, 0.08f, sheet));
    return b;
}

Boxes Slime() {
    const Color jelly = Color::Hex(0x2ed5a8), deep = Color::Hex(0x1f9e7c), shine = Color::Hex(0xc8fff0);
    // The darker base is 0.02 larger than the jelly on every side and starts at the same y -0.5,
    // so it shows as a rim up to -0.42.
    Boxes b = {Col(0.38f, 0.36f, -0.5f, 0.04f, jelly),
               Col(0.28f, 0.26f, 0.04f, 0.22f, jelly),
               Col(0.4f, 0.38f, -0.5f, -0.42f, deep),
               B(-0.3f, 0.1f, 0.26f, -0.2f, 0.18f, 0.27f, shine),
               B(-0.1f, -0.2f, 0.36f, 0.1f, -0.16f, 0.37f, deep),
               B(0.24f, -0.3f, 0.36f, 0.3f, -0.1f, 0.4f, jelly)};
    Pair(b, B(0.08f, -0.1f, 0.36f, 0.22f, 0.06f, 0.37f, kWhite));
    Pair(b, B(0.12f, -0.06f, 0.37f, 0.18f, 0.02f, 0.38f, kBlack));
    return b;
}

Boxes Skeleton() {
    const Color bone = Color::Hex(0xe9e4d4), gap = Color::Hex(0x4a4458);
    Boxes b = {Col(0.04f, 0.04f, -0.2f, 0.2f, bone), Col(0.22f, 0.18f, 0.2f, 0.48f, bone),
               B(-0.14f, 0.2f, 0.1f, 0.14f, 0.26f, 0.2f, bone), B(-0.03f, 0.28f, 0.18f, 0.03f, 0.32f, 0.19f, gap),
               B(-0.22f, -0.24f, -0.06f, 0.22f, -0.16f, 0.06f, bone)};
    Pair(b, B(0.06f, 0.34f, 0.18f, 0.15f, 0.42f, 0.19f, gap));
    for (int i = 0; i < 3; ++i) {
        // Ribs are 0.05 high and 0.09 apart, which leaves gaps of 0.04: -0.08 to -0.03, 0.01 to
        // 0.06, 0.10 to 0.15. A fourth would span 0.19 to 0.24 and cut into the jaw, which starts
        // at 0.2.
        const float y = -0.08f + 0.09f * static_cast<float>(i);
        Pair(b, B(0.04f, y, -0.1f, 0.22f, y + 0.05f, 0.12f, bone));
    }
    Pair(b, B(0.22f, -0.16f, -0.03f, 0.28f, 0.18f, 0.03f, bone));
    Pair(b, B(0.1f, -0.5f, -0.03f, 0.16f, -0.24f, 0.03f, bone));
    Pair(b, B(0.08f, -0.5f, -0.03f, 0.18f, -0.46f, 0.12f, bone));
    return b;
}

Boxes Dragon() {
    const Color scale = Color::Hex(0xb3202a), belly = Color::Hex(0xf2c14e), wing = Color::Hex(0x6e1119),
                horn = Color::Hex(0xf7f0dc);
    Boxes b = {
        B(-0.22f, -0.36f, -0.26f, 0.22f, 0.06f, 0.2f, scale),   B(-0.16f, -0.3f, 0.2f, 0.16f, 0.02f, 0.22f, belly),
        B(-0.18f, 0.02f, 0.0f, 0.18f, 0.3f, 0.36f, scale),      B(-0.12f, 0.04f, 0.36f, 0.12f, 0.18f, 0.46f, scale),
        B(-0.08f, -0.3f, -0.46f, 0.08f, -0.16f, -0.26f, scale), B(-0.04f, -0.26f, -0.5f, 0.04f, -0.04f, -0.44f, belly),
        B(-0.02f, 0.06f, -0.26f, 0.02f, 0.2f, 0.0f, belly)};
    Pair(b, B(0.08f, 0.2f, 0.3f, 0.14f, 0.26f, 0.31f, Color::Hex(0xffe14a)));
    Pair(b, B(0.08f, 0.3f, 0.04f, 0.13f, 0.44f, 0.1f, horn));
    Pair(b, B(0.22f, -0.04f, -0.2f, 0.46f, 0.04f, 0.06f, wing));
    // The wing bends upwards here: this panel stands on the flat part's top at y 0.04 and carries
    // the wing from x 0.46 out to 0.5.
    Pair(b, B(0.3f, 0.04f, -0.22f, 0.5f, 0.3f, -0.16f, wing));
    Pair(b, B(0.08f, -0.5f, -0.12f, 0.2f, -0.36f, 0.1f, scale));
    return b;
}

// The caller picks the colour, so one shape serves differently coloured notes. It spans y -0.32 to
// 0.32 and is therefore centred in height.
Boxes Note(Color c) {
    return {B(-0.2f, -0.32f, -0.06f, 0.04f, -0.12f, 0.06f, c), B(-0.02f, -0.2f, -0.04f, 0.04f, 0.32f, 0.04f, c),
            B(0.04f, 0.14f, -0.04f, 0.2f, 0.32f, 0.04f, c), B(0.14f, 0.04f, -0.04f, 0.2f, 0.14f, 0.04f, c)};
}

// The rows narrow downwards, with half widths 0.3, 0.24, 0.12 and 0.04, and each overlaps the one
// above by at least 0.02 in height, so no gap opens. The notch between the lobes, x -0.02 to 0.02,
// is closed below y 0.06 by the second row.
Boxes Heart() {
    const Color red = Color::Hex(0xff3b6b), light = Color::Hex(0xff8fab);
    return {B(-0.3f, 0.0f, -0.06f, -0.02f, 0.24f, 0.06f, red),    B(0.02f, 0.0f, -0.06f, 0.3f, 0.24f, 0.06f, red),
            B(-0.24f, -0.12f, -0.06f, 0.24f, 0.06f, 0.06f, red),  B(-0.12f, -0.24f, -0.06f, 0.12f, -0.1f, 0.06f, red),
            B(-0.04f, -0.32f, -0.06f, 0.04f, -0.22f, 0.06f, red), B(-0.24f, 0.12f, 0.06f, -0.14f, 0.2f, 0.07f, light)};
}

}  // namespace sb::content::models
