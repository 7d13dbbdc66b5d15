// The world renderer's shader programs: one small program per pass and kind of surface (and for
// lit surfaces per variant: with the sun's shadows or without, flat faces or smooth), each
// compiled the first time a frame needs it (the text and fog plane ones with the first of any other
// pass) and kept for the life of the GL context.
#pragma once

#include <cstdint>

#include "engine/sdl/gl.h"

namespace sb {

enum class WorldPass : uint8_t {
    Lit,            // lit by the sun with its shadows, fogged
    LitTextured,    // the same with a texture
    Unlit,          // flat colour, fogged (also transparent surfaces)
    UnlitTextured,  // the same with a texture
    Glyph,          // world-space text: glyph coverage in a colour
    Depth,          // depth only (the sun's shadow map)
    FogFill,        // the fog plane over what shows the sky behind it
    Count
};

// Variants, as bits: the sun's shadow map is sampled; the mesh's normals vary across its faces,
// so it is lit per pixel (flat faces are lit once per corner) (those two for the lit passes); the
// fog's edge is hard (no softening: the fog needs neither the view depth nor a division) (every
// fogged pass); nothing drawn is near see-through, so no pixel is dropped (the untextured opaque
// passes; a shader that may drop pixels keeps the rasterizer from settling depth early); the
// colour (with a flat face's sunlight) is the same at every corner of each triangle, so it is not
// interpolated (every fogged pass).
constexpr unsigned kShadowed = 1, kSmooth = 2, kHardFog = 4, kWhole = 8, kFlatColor = 16, kWorldVariants = 32;

// A linked program and the locations of the uniforms it may have (-1 where it has none).
struct WorldProgram {
    GLuint id = 0;
    int index = 0;  // which of the renderer's programs it is (pass and variant)
    GLint viewProj = -1, model = -1, color = -1, shadowMatrix = -1, shadowMap = -1, lightDir = -1, lightColor = -1,
          ambient = -1, tex = -1, vertexColor = -1, fogPlane = -1, fogColor = -1, fogSoft = -1, eye = -1, forward = -1,
          ortho = -1;
};

class WorldShaders {
public:
    WorldShaders() = default;
    ~WorldShaders();
    WorldShaders(const WorldShaders&) = delete;
    WorldShaders& operator=(const WorldShaders&) = delete;

    static constexpr int kPrograms = static_cast<int>(WorldPass::Count) * kWorldVariants;
    // The program of a pass and variant (the bits the pass has), compiled on first use; none
    // when it does not compile (logged once).
    const WorldProgram* Get(WorldPass pass, unsigned variant = 0);
    // Compiles every program now (the first frame then compiles nothing).
    bool CompileAll();

private:
    WorldProgram programs_[kPrograms];
    bool failed_[kPrograms] = {};
    bool companionsMade_ = false;  // the text and fog plane programs, made with the first other one
};

}  // namespace sb
