#include "engine/sdl/world_shaders.h"

namespace sb {

namespace {

// Instanced meshes: per vertex position, normal, uv and colour; per instance the model matrix,
// the colour and parameters (x: lit by the sun, 0 or 1).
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
out vec4 vColor;
out vec3 vWorld;
#endif
#ifdef TEXTURED
layout(location = 2) in vec2 aUV;
out vec2 vUV;
#endif
#ifdef LIT
layout(location = 1) in vec3 aNormal;
layout(location = 9) in vec4 iParams;
uniform mat4 uShadowMatrix;
out vec3 vNormal;
out float vLit;
out vec4 vShadow;
#endif
void main() {
    mat4 m = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = m * vec4(aPos, 1.0);
    gl_Position = uViewProj * world;
#ifndef DEPTH
    vColor = iColor * mix(vec4(1.0), aColor, uVertexColor);
    vWorld = world.xyz;
#endif
#ifdef TEXTURED
    vUV = aUV;
#endif
#ifdef LIT
    // The inverse transpose of rotation x scale is rotation x inverse scale: divide by scale squared.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vLit = iParams.x;
    vShadow = uShadowMatrix * world;
#endif
}
)";

const char* kMeshFragment = R"(
#ifdef DEPTH
void main() {}
#else
in vec4 vColor;
in vec3 vWorld;
// The fog plane (normal and offset: dot(n, p) + w is the height above it), its colour with its
// cover in alpha (0: no fog), the depth over which it fades in, and the viewer.
uniform vec4 uFogPlane;
uniform vec4 uFogColor;
uniform float uFogSoft;
uniform vec3 uEye;
uniform vec3 uForward;
uniform float uOrtho;
#ifdef TEXTURED
in vec2 vUV;
uniform sampler2D uTex;
#endif
#ifdef LIT
in vec3 vNormal;
in float vLit;
in vec4 vShadow;
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#endif
out vec4 fragColor;
// How much of the fog plane lies over this point as the viewer sees it: none above the plane or
// with the viewer beneath it, else the plane's cover, faded in over the first uFogSoft of view
// depth behind the plane (what a translucent sheet blended over the world would show).
float FogAmount() {
    float below = dot(uFogPlane.xyz, vWorld) + uFogPlane.w;
    float depth = dot(vWorld - uEye, uForward);
    vec3 origin = uOrtho > 0.5 ? vWorld - uForward * depth : uEye;
    float above = dot(uFogPlane.xyz, origin) + uFogPlane.w;
    if (below >= 0.0 || above <= 0.0) return 0.0;
    float behind = depth * -below / (above - below);
    return uFogColor.a * clamp(behind / uFogSoft, 0.0, 1.0);
}
void main() {
    vec4 c = vColor;
#ifdef TEXTURED
    // Pictures have their top row first; mesh uvs start at the bottom.
    c *= texture(uTex, vec2(vUV.x, 1.0 - vUV.y));
#endif
#ifdef LIT
    float nd = max(dot(normalize(vNormal), uLightDir), 0.0);
    float lit = 1.0;
    vec3 sc = vShadow.xyz / vShadow.w;
    if (uShadows != 0 && nd > 0.0 && sc.x > 0.0 && sc.x < 1.0 && sc.y > 0.0 && sc.y < 1.0 && sc.z < 1.0) {
        // One filtered comparison: the linear filter blends the four nearest shadow texels.
        float bias = 0.0015 + 0.003 * (1.0 - nd);
        lit = texture(uShadowMap, vec3(sc.xy, sc.z - bias));
    }
    c.rgb *= uAmbient + uLightColor * (nd * vLit * lit);
#endif
    if (c.a <= 0.001) discard;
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

const char* kFillFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

struct Source {
    const char* name;
    const char* vertex;
    const char* fragment;
    const char* defines;
};

const Source kSources[static_cast<int>(WorldPass::Count)] = {
    {"world lit", kMeshVertex, kMeshFragment, "#define LIT\n"},
    {"world lit textured", kMeshVertex, kMeshFragment, "#define LIT\n#define TEXTURED\n"},
    {"world unlit", kMeshVertex, kMeshFragment, ""},
    {"world unlit textured", kMeshVertex, kMeshFragment, "#define TEXTURED\n"},
    {"world text", kGlyphVertex, kGlyphFragment, ""},
    {"world depth", kMeshVertex, kMeshFragment, "#define DEPTH\n"},
    {"fog fill", kFillVertex, kFillFragment, ""},
};

}  // namespace

WorldShaders::~WorldShaders() {
    for (const WorldProgram& p : programs_)
        if (p.id) glDeleteProgram(p.id);
}

const WorldProgram* WorldShaders::Get(WorldPass pass) {
    const int i = static_cast<int>(pass);
    WorldProgram& p = programs_[i];
    if (p.id) return &p;
    if (failed_[i]) return nullptr;
    const Source& s = kSources[i];
    p.id = gl::MakeProgram(s.name, s.vertex, s.fragment, s.defines);
    if (!p.id) {
        failed_[i] = true;
        return nullptr;
    }
    const auto at = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = at("uViewProj");
    p.model = at("uModel");
    p.color = at("uColor");
    p.shadowMatrix = at("uShadowMatrix");
    p.shadows = at("uShadows");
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

bool WorldShaders::CompileAll() {
    bool ok = true;
    for (int i = 0; i < static_cast<int>(WorldPass::Count); ++i) ok = Get(static_cast<WorldPass>(i)) && ok;
    return ok;
}

}  // namespace sb
