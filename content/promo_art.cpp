/*
 * Paints small square pictures pixel by pixel and hands them out as sprites. A painter such as
 * OrbitHop is a plain function from a point to a colour: it starts with a background gradient and
 * lays shapes over it with Mix, weighted by the coverage that Disc or Box returns, so later shapes
 * cover earlier ones. Paint runs a painter over the whole texture, rounds the corners and stores
 * bytes. PromoApps and DiscSprite keep their results in function statics, made on the first call
 * and returned by reference.
 */
#include "content/promo_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace sb::content {

namespace {

// Side of the pictures in pixels. The painters place their shapes at fixed coordinates within 256,
// so another size would not scale the drawings.
constexpr int kSize = 256;

struct Rgba {
    float r, g, b, a;
};

// Blends all four channels, alpha included. t is not clamped: values outside 0 to 1 run past the
// two colours, and Paint clamps the final result.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Coverage of a disc at (x, y) with a one-pixel soft edge.
float Disc(float x, float y, float cx, float cy, float r) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    // For r = 34 a pixel centre 33.5 away is fully covered, one at 34 is half covered and one at
    // 34.5 is outside.
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

// Coverage of an upright rectangle, soft by one pixel at the edges. The two axes multiply, so
// being outside on either one gives 0.
float Box(float x, float y, float x0, float y0, float x1, float y1) {
    const float cx = std::clamp(std::min(x - x0, x1 - x) + 0.5f, 0.0f, 1.0f);
    const float cy = std::clamp(std::min(y - y0, y1 - y) + 0.5f, 0.0f, 1.0f);
    return cx * cy;
}

// Paints a square picture with rounded corners: `paint` gives the colour of each pixel centre.
std::unique_ptr<Texture2D> Paint(const std::function<Rgba(float, float)>& paint) {
    auto tex = std::make_unique<Texture2D>(kSize, kSize, TextureFormat::RGBA32);
    std::vector<uint8_t>& px = tex->pixels();
    const float radius = 44, s = static_cast<float>(kSize);
    for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i) {
            const float x = static_cast<float>(i) + 0.5f, y = static_cast<float>(j) + 0.5f;
            Rgba c = paint(x, y);
            // The rounded corner: distance to the corner circle's centre.
            const float qx = std::max(std::max(radius - x, x - (s - radius)), 0.0f);
            const float qy = std::max(std::max(radius - y, y - (s - radius)), 0.0f);
            // Along a straight side only one of qx and qy is non-zero and at most 43.5, so the
            // factor stays 1. At the corner pixel both are 43.5, the distance is about 61.5 and
            // the alpha becomes 0.
            c.a *= std::clamp(radius - std::sqrt(qx * qx + qy * qy) + 0.5f, 0.0f, 1.0f);
            uint8_t* p = &px[(static_cast<std::size_t>(j) * kSize + static_cast<std::size_t>(i)) * 4];
            // The clamp keeps the value within a byte, and adding 0.5 turns the truncating cast
            // into rounding.
            p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            p[3] = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255 + 0.5f);
        }
    tex->Apply();
    return tex;
}

// A ringed planet among stars on a violet night.
Rgba OrbitHop(float x, float y) {
    Rgba c = Mix({0.22f, 0.1f, 0.45f, 1}, {0.55f, 0.2f, 0.6f, 1}, y / kSize);
    const float stars[][3] = {{40, 50, 3}, {200, 40, 2.5f}, {220, 120, 2}, {30, 190, 2}, {90, 30, 2}, {180, 220, 3}};
    for (const auto& s : stars) c = Mix(c, {1, 1, 0.9f, 1}, Disc(x, y, s[0], s[1], s[2]));
    // The back half of the ring, the planet, then the front half.
    auto ring = [&](bool front) {
        // Scales the ellipse around (128, 138) to a unit circle. The band is centred on d = 0.85,
        // so it reaches about 93 pixels to each side, well past the planet's radius of 62.
        const float dx = (x - 128) / 110, dy = (y - 138) / 30;
        const float d = std::sqrt(dx * dx + dy * dy);
        const bool isFront = y > 138;
        if (front == isFront)
            c = Mix(c, {1, 0.78f, 0.45f, 1}, std::clamp((0.16f - std::fabs(d - 0.85f)) * 30, 0.f, 1.f));
    };
    ring(false);
    const float planet = Disc(x, y, 128, 128, 62);
    c = Mix(c, Mix({1, 0.86f, 0.3f, 1}, {0.98f, 0.55f, 0.2f, 1}, (y - 66) / 124), planet);
    // Multiplying by the planet's coverage keeps the highlight from spilling over its edge.
    c = Mix(c, {1, 1, 1, 1}, 0.35f * Disc(x, y, 108, 104, 16) * planet);
    ring(true);
    return c;
}

// A sail boat riding a wave under a sunset.
Rgba TinyTides(float x, float y) {
    Rgba c = Mix({1, 0.74f, 0.45f, 1}, {0.98f, 0.45f, 0.5f, 1}, y / 150);
    c = Mix(c, {1, 0.95f, 0.7f, 1}, Disc(x, y, 180, 90, 34));
    // y grows downwards in these pictures, so the water is where y exceeds this line, which swings
    // between 153 and 177.
    const float wave = 165 + 12 * std::sin(x / 22);
    if (y > wave) c = Mix({0.1f, 0.6f, 0.72f, 1}, {0.05f, 0.32f, 0.5f, 1}, (y - wave) / 90);
    c = Mix(c, {1, 1, 1, 1}, std::clamp(1.5f - std::fabs(y - wave) * 0.5f, 0.f, 1.f) * 0.8f);
    // The hull and the sail.
    const float hull = Box(x, y, 70, 148, 150, 162) * Box(x, y, 58 + (y - 148), 0, 162 - (y - 148), 256);
    c = Mix(c, {0.45f, 0.2f, 0.12f, 1}, hull);
    const bool inSail = x > 112 && x < 116 + (y - 60) * 0.5f && y > 60 && y < 144;
    c = Mix(c, {1, 1, 1, 1}, inSail ? 1.0f : 0.0f);
    c = Mix(c, {0.3f, 0.15f, 0.1f, 1}, Box(x, y, 108, 56, 113, 150));
    return c;
}

// A leaning tower of bright blocks.
Rgba StackJack(float x, float y) {
    Rgba c = Mix({0.18f, 0.75f, 0.65f, 1}, {0.1f, 0.45f, 0.55f, 1}, y / kSize);
    const Rgba colours[] = {{0.98f, 0.36f, 0.36f, 1},
                            {1, 0.78f, 0.25f, 1},
                            {0.4f, 0.55f, 0.98f, 1},
                            {0.98f, 0.55f, 0.85f, 1},
                            {0.45f, 0.88f, 0.4f, 1}};
    for (int i = 0; i < 5; ++i) {
        const float fi = static_cast<float>(i);
        // Each block sits 34 higher than the last and 9 further right, odd ones pulled back by 14:
        // x0 runs 62, 57, 80, 75, 98. Blocks are 32 high, which leaves a gap of 2.
        const float x0 = 62 + fi * 9 - (i % 2) * 14, y1 = 222 - fi * 34;
        c = Mix(c, {0, 0, 0, 0.25f}, Box(x, y, x0 + 6, y1 - 28, x0 + 126, y1 + 6));
        c = Mix(c, colours[i], Box(x, y, x0, y1 - 32, x0 + 120, y1));
        c = Mix(c, {1, 1, 1, 1}, 0.3f * Box(x, y, x0 + 6, y1 - 28, x0 + 114, y1 - 22));
    }
    return c;
}

}  // namespace

const std::vector<PromoApp>& PromoApps() {
    static const std::vector<PromoApp> apps = [] {
        // Owns the textures that the sprites point to. They are held through pointers, so growth
        // of the vector does not move a texture already handed to a sprite.
        static std::vector<std::unique_ptr<Texture2D>> textures;
        struct Def {
            const char* id;
            const char* title;
            Rgba (*paint)(float, float);
        };
        const Def defs[] = {{"com.switchback.orbithop", "Orbit Hop", OrbitHop},
                            {"com.switchback.tinytides", "Tiny Tides", TinyTides},
                            {"com.switchback.stackjack", "Stack Jack", StackJack}};
        std::vector<PromoApp> out;
        for (const Def& d : defs) {
            textures.push_back(Paint(d.paint));
            PromoApp app;
            app.packageId = d.id;
            app.title = d.title;
            app.sprite.name = d.title;
            app.sprite.texture = textures.back().get();
            out.push_back(std::move(app));
        }
        return out;
    }();
    return apps;
}

const Sprite& DiscSprite() {
    static const Sprite disc = [] {
        static Texture2D tex(kSize, kSize, TextureFormat::RGBA32);
        std::vector<uint8_t>& px = tex.pixels();
        // The radius is one less than half the size, which keeps the soft edge inside the texture
        // instead of cutting it flat at the sides.
        const float c = kSize * 0.5f;
        for (int j = 0; j < kSize; ++j)
            for (int i = 0; i < kSize; ++i) {
                uint8_t* p = &px[(static_cast<std::size_t>(j) * kSize + static_cast<std::size_t>(i)) * 4];
                // Colour is white even where alpha is 0, so smoothing between pixels brings no
                // dark rim to the edge.
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(
                    Disc(static_cast<float>(i) + 0.5f, static_cast<float>(j) + 0.5f, c, c, c - 1) * 255 + 0.5f);
            }
        tex.Apply();
        Sprite s;
        s.name = "Disc";
        s.texture = &tex;
        return s;
    }();
    return disc;
}

}  // namespace sb::content
