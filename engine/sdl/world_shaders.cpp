#include "engine/sdl/world_shaders.h"

#include <string>

namespace sb {

namespace {

// Instanced meshes: per vertex position, normal, uv and colour; per instance the model matrix,
// the colour and parameters (x: lit by the sun, 0 or 1). What is linear over a triangle is worked
// out here, once per corner, rather than for every pixel: the fog's heights and depth, and for
// meshes with flat faces (a face's normal is the same at all its corners) the sun's light too.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProj;
#ifndef DEPTH
layout(location = 3) in vec4 aColor;
layout(location = 8) in vec4 iColor;
uniform float uVertexColor;  // 1 multiplies the vertex colours in, 0 ignores them
// The fog plane (normal and offset: dot(n, p) + w is the height above it) and the viewer.
uniform vec4 uFogPlane;
uniform vec3 uEye;
uniform vec3 uForward;
uniform float uOrtho;
// The same at every corner of a triangle (flat faces, one colour per face): not interpolated.
#ifdef FLAT_COLOR
flat out vec4 vColor;
#else
out vec4 vColor;
#endif
// The point's height above the fog plane, its depth in the view, and the height above the plane
// of where its line of sight starts (the eye, or its spot on the view plane when orthographic);
// a hard fog edge needs no depth.
#ifdef HARD_FOG
out vec2 vFog;
#else
out vec3 vFog;
#endif
#endif
#ifdef TEXTURED
layout(location = 2) in vec2 aUV;
out vec2 vUV;
#endif
#ifdef LIT
layout(location = 1) in vec3 aNormal;
layout(location = 9) in vec4 iParams;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#ifdef SMOOTH
out vec3 vNormal;
out float vLit;
#elif defined(SHADOWED)
out vec3 vSun;  // the sun's light here where nothing shades it
#endif
#ifdef SHADOWED
uniform mat4 uShadowMatrix;
out vec4 vShadow;  // where the point lies in the shadow map; w: the depth bias of a flat face
#endif
#endif
void main() {
    mat4 m = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = m * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
#ifndef DEPTH
    vColor = iColor * mix(vec4(1.0), aColor, uVertexColor);
    float depth = dot(world.xyz - uEye, uForward);
    vec3 origin = uOrtho > 0.5 ? world.xyz - uForward * depth : uEye;
#ifdef HARD_FOG
    vFog = vec2(dot(uFogPlane.xyz, world.xyz) + uFogPlane.w, dot(uFogPlane.xyz, origin) + uFogPlane.w);
#else
    vFog = vec3(dot(uFogPlane.xyz, world.xyz) + uFogPlane.w, depth, dot(uFogPlane.xyz, origin) + uFogPlane.w);
#endif
#endif
#ifdef TEXTURED
    vUV = aUV;
#endif
#ifdef LIT
    // The inverse transpose of rotation x scale is rotation x inverse scale: divide by scale squared.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vec3 normal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
#ifdef SHADOWED
    vec4 s = uShadowMatrix * world;
    vShadow = vec4(s.xyz / s.w, 0.0);
#endif
#ifdef SMOOTH
    vNormal = normal;
    vLit = iParams.x;
#else
    float nd = max(dot(normalize(normal), uLightDir), 0.0);
    vec3 sun = uLightColor * (nd * iParams.x);
#ifdef SHADOWED
    vSun = sun;
    vShadow.w = 0.0015 + 0.003 * (1.0 - nd);
#else
    vColor.rgb *= uAmbient + sun;
#endif
#endif
#endif
}
)";

// The inputs must match what kMeshVertex writes under the same defines: with HARD_FOG the height
// where the sight line starts is vFog.y, without it vFog.z, with the depth in vFog.y. The soft fog
// splits the depth by similar triangles: a point 2 below the plane, seen from 6 above it at depth
// 16, lies 16 * 2 / (6 + 2) = 4 behind the plane, so a uFogSoft of 8 gives half the cover. That
// form divides by uFogSoft, which must be above 0. The shadow bias runs from 0.0015 on a face
// towards the sun to 0.0045 on one edge-on to it.
const char* kMeshFragment = R"(
#ifdef DEPTH
void main() {}
#else
#ifdef FLAT_COLOR
flat in vec4 vColor;
#else
in vec4 vColor;
#endif
#ifdef HARD_FOG
in vec2 vFog;
#else
in vec3 vFog;
#endif
// The fog's colour with its cover in alpha (0: no fog), and the depth over which it fades in.
uniform vec4 uFogColor;
uniform float uFogSoft;
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTex;
#endif
#ifdef LIT
uniform vec3 uAmbient;
#ifdef SMOOTH
in vec3 vNormal;
in float vLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
#elif defined(SHADOWED)
in vec3 vSun;
#endif
#ifdef SHADOWED
in vec4 vShadow;
uniform sampler2DShadow uShadowMap;
// 0 where the shadow map has something nearer the sun, else 1; 1 outside the map.
float Sunlit(float bias) {
    vec3 sc = vShadow.xyz;
    if (sc.x > 0.0 && sc.x < 1.0 && sc.y > 0.0 && sc.y < 1.0 && sc.z < 1.0) {
        // One filtered comparison: the linear filter blends the four nearest shadow texels.
        return texture(uShadowMap, vec3(sc.xy, sc.z - bias));
    }
    return 1.0;
}
#endif
#endif
out vec4 fragColor;
// How much of the fog plane lies over this point as the viewer sees it: none above the plane or
// with the viewer beneath it, else the plane's cover, faded in over the first uFogSoft of view
// depth behind the plane (what a translucent sheet blended over the world would show); with a
// hard edge (no softening) the whole cover right behind the plane.
float FogAmount() {
#ifdef HARD_FOG
    return vFog.x >= 0.0 || vFog.y <= 0.0 ? 0.0 : uFogColor.a;
#else
    float below = vFog.x, depth = vFog.y, above = vFog.z;
    if (below >= 0.0 || above <= 0.0) return 0.0;
    float behind = depth * -below / (above - below);
    return uFogColor.a * clamp(behind / uFogSoft, 0.0, 1.0);
#endif
}
void main() {
    vec4 c = vColor;
#ifdef TEXTURED
    // Pictures have their top row first; mesh uvs start at the bottom.
    c *= texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
#endif
#if defined(LIT) && defined(SMOOTH)
    float nd = max(dot(normalize(vNormal), uLightDir), 0.0);
    float lit = 1.0;
#ifdef SHADOWED
    if (nd > 0.0) lit = Sunlit(0.0015 + 0.003 * (1.0 - nd));
#endif
    c.rgb *= uAmbient + uLightColor * (nd * vLit * lit);
#elif defined(LIT) && defined(SHADOWED)
    c.rgb *= uAmbient + vSun * Sunlit(vShadow.w);
#endif
#ifndef WHOLE
    if (c.a <= 0.001) discard;
#endif
    c.rgb = mix(c.rgb, uFogColor.rgb, FogAmount());
    fragColor = c;
}
#endif
)";

// World-space text: positions already in the world, glyph coverage from the atlas's red channel.
const char* kGlyphVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProj;
out vec2 vUV;
void main() {
    vUV = aUV;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Coverage scales only the alpha: 0.5 in the atlas under a colour alpha of 0.8 gives 0.4.
// Discarded pixels write neither colour nor depth, so the empty part of a glyph's quad can't hide
// what is drawn later. Unlike the mesh shader, this one uses v as it comes, without flipping it.
const char* kGlyphFragment = R"(
in vec2 vUV;
uniform vec4 uColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = uColor;
    c.a *= texture(uTex, vUV).r;
    if (c.a <= 0.001) discard;
    fragColor = c;
}
)";

// The fog plane where nothing was drawn: pushed to the far end of the depth range, it only
// passes the depth test where the depth buffer still holds its cleared value.
const char* kFillVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform mat4 uModel;
void main() {
    gl_Position = uViewProj * (uModel * vec4(aPos, 1.0));
    gl_Position.z = gl_Position.w;
}
)";

// The depth test alone decides where this colour lands. The vertex stage puts z equal to w, which
// is depth 1 after the division, so the test has to let equal values pass against a buffer cleared
// to 1.
const char* kFillFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Get appends the variant's lines to `defines`, so a text here must be empty or end in a newline.
struct Source {
    const char* name;
    const char* vertex;
    const char* fragment;
    const char* defines;
};

// Indexed by the pass's number, so the rows must stay in the order of WorldPass. A pass added
// there without a row here would be left with null pointers.
const Source kSources[static_cast<int>(WorldPass::Count)] = {
    {"world lit", kMeshVertex, kMeshFragment, "#define LIT\n"},
    {"world lit textured", kMeshVertex, kMeshFragment, "#define LIT\n#define TEXTURED\n"},
    {"world unlit", kMeshVertex, kMeshFragment, ""},
    {"world unlit textured", kMeshVertex, kMeshFragment, "#define TEXTURED\n"},
    {"world text", kGlyphVertex, kGlyphFragment, ""},
    {"world depth", kMeshVertex, kMeshFragment, "#define DEPTH\n"},
    {"fog fill", kFillVertex, kFillFragment, ""},
};

// The variant bits a pass has: shadows and normals for the lit ones, the fog's edge and flat
// colours for every fogged one, whole surfaces for the untextured ones.
unsigned VariantsOf(WorldPass pass) {
    // A bit listed here doubles the number of programs CompileAll builds for the pass, so a pass
    // lists only those its shader source reacts to.
    switch (pass) {
        case WorldPass::Lit:
            return kShadowed | kSmooth | kHardFog | kWhole | kFlatColor;
        // No kWhole here: a texture can bring the alpha down to nearly nothing even where the
        // vertex colour is opaque, so the discard has to stay.
        case WorldPass::LitTextured:
            return kShadowed | kSmooth | kHardFog | kFlatColor;
        case WorldPass::Unlit:
            return kHardFog | kWhole | kFlatColor;
        case WorldPass::UnlitTextured:
            return kHardFog | kFlatColor;
        // Text, depth and the fog fill have a single program each, as none of the variant defines
        // changes their code.
        default:
            return 0;
    }
}

}  // namespace

WorldShaders::~WorldShaders() {
    // A slot that was never requested, or that failed to build, still has id 0 and owns nothing.
    for (const WorldProgram& p : programs_)
        if (p.id) glDeleteProgram(p.id);
}

const WorldProgram* WorldShaders::Get(WorldPass pass, unsigned variant) {
    variant &= VariantsOf(pass);
    const int i = static_cast<int>(pass) * kWorldVariants + static_cast<int>(variant);
    WorldProgram& p = programs_[i];
    if (p.id) return &p;
    if (failed_[i]) return nullptr;
    // World text and the fog plane may come into any world at any moment (a floating score, a
    // view turned to the sky). Their programs have no variants and are made with the first program
    // any other pass needs, while the shader compiler runs anyway: made later, they would start it
    // again (on software GL its built-in library is rebuilt, several milliseconds and some MiB).
    if (!companionsMade_ && pass != WorldPass::Glyph && pass != WorldPass::FogFill) {
        companionsMade_ = true;
        GLint bound = 0;  // making a program binds it: the caller's stays bound should this one fail
        glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
        Get(WorldPass::Glyph);
        Get(WorldPass::FogFill);
        glUseProgram(static_cast<GLuint>(bound));
    }
    const Source& s = kSources[static_cast<int>(pass)];
    std::string defines = s.defines;
    if (variant & kShadowed) defines += "#define SHADOWED\n";
    if (variant & kSmooth) defines += "#define SMOOTH\n";
    if (variant & kHardFog) defines += "#define HARD_FOG\n";
    if (variant & kWhole) defines += "#define WHOLE\n";
    if (variant & kFlatColor) defines += "#define FLAT_COLOR\n";
    p.id = gl::MakeProgram(s.name, s.vertex, s.fragment, defines.c_str());
    if (!p.id) {
        failed_[i] = true;
        return nullptr;
    }
    p.index = i;
    const auto at = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = at("uViewProj");
    p.model = at("uModel");
    p.color = at("uColor");
    p.shadowMatrix = at("uShadowMatrix");
    p.shadowMap = at("uShadowMap");
    p.lightDir = at("uLightDir");
    p.lightColor = at("uLightColor");
    p.ambient = at("uAmbient");
    p.tex = at("uTex");
    p.vertexColor = at("uVertexColor");
    p.fogPlane = at("uFogPlane");
    p.fogColor = at("uFogColor");
    p.fogSoft = at("uFogSoft");
    p.eye = at("uEye");
    p.forward = at("uForward");
    p.ortho = at("uOrtho");
    // Texture units never change: the picture on 0, the shadow map on 2.
    glUseProgram(p.id);
    if (p.tex >= 0) glUniform1i(p.tex, 0);
    if (p.shadowMap >= 0) glUniform1i(p.shadowMap, 2);
    return &p;
}

// Builds 32 + 16 + 8 + 4 programs for the lit and unlit passes and one for each of the other
// three, 63 in all.
bool WorldShaders::CompileAll() {
    bool ok = true;
    for (int i = 0; i < static_cast<int>(WorldPass::Count); ++i) {
        const WorldPass pass = static_cast<WorldPass>(i);
        // Skips combinations that Get would reduce to another one, such as kShadowed for Unlit.
        // Get stands before `&& ok` so that one failure doesn't keep the rest from being compiled.
        for (unsigned v = 0; v < kWorldVariants; ++v)
            if ((v & VariantsOf(pass)) == v) ok = Get(pass, v) && ok;
    }
    return ok;
}

}  // namespace sb
