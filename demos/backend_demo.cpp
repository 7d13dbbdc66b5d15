#include "demos/backend_demo.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/ui.h"

namespace sb::demos {

namespace {

// Turns `t` to look at `target` (no roll).
void LookAt(Transform& t, Vector3 target) {
    const Vector3 d = (target - t.position()).Normalized();
    const float yaw = std::atan2(d.x, d.z) * kRad2Deg;
    const float pitch = std::asin(-d.y) * kRad2Deg;
    t.SetRotation(Quaternion::Euler(pitch, yaw, 0));
}

class DemoSpin final : public Component {
public:
    float degreesPerSecond = 90;

protected:
    void OnFrame() override {
        transform().SetRotation(Quaternion::AngleAxis(degreesPerSecond * world().time().deltaTime, Vector3::Up()) *
                                transform().rotation());
    }
};

// Moves its object along a polyline at a constant speed, round and round.
class DemoRunner final : public Component {
public:
    std::vector<Vector3> path;
    float speed = 2.5f;

protected:
    void OnFrame() override {
        if (path.size() < 2) return;
        travelled_ += speed * world().time().deltaTime;
        float total = 0;
        for (std::size_t i = 1; i < path.size(); ++i) total += Vector3::Distance(path[i - 1], path[i]);
        float s = std::fmod(travelled_, total);
        for (std::size_t i = 1; i < path.size(); ++i) {
            const float len = Vector3::Distance(path[i - 1], path[i]);
            if (s <= len) {
                transform().SetPosition(Vector3::Lerp(path[i - 1], path[i], s / len));
                return;
            }
            s -= len;
        }
    }

private:
    float travelled_ = 0;
};

// The screen overlay's label line from the immediate-mode pass, counting taps and back keys.
class DemoOverlay final : public Component {
protected:
    void OnFrame() override {
        // Taps and back keys, counted on screen: one click or touch must count once.
        const Input& in = world().input();
        taps_ += in.taps();
        if (in.backKeyUp()) ++backs_;
    }
    void OnGui(Gui& gui) override {
        const Time& t = world().time();
        std::snprintf(line_, sizeof line_, "Desktop backend  frame %llu  %.0f fps\ntaps %d  back %d",
                      static_cast<unsigned long long>(t.frameCount),
                      t.unscaledDeltaTime > 0 ? 1.0 / t.unscaledDeltaTime : 0.0, taps_, backs_);
        GuiStyle style;
        style.fontSize = static_cast<int>(22.0f * static_cast<float>(world().app().screenHeight()) / 960.0f);
        style.color = Color::Hex(0x1d2b3a);
        style.alignment = TextAnchor::UpperCenter;
        gui.DrawLabel({0, 12, static_cast<float>(world().app().screenWidth()), 60}, line_, style);
    }

private:
    char line_[128] = {};
    int taps_ = 0, backs_ = 0;
};

// A child of `parent` at a rectangle of the 540 x 960 layout (pixels, origin top left).
GameObject& At(World& w, Transform& parent, const char* name, float x, float y, float width, float height) {
    GameObject& go = w.CreateObject(name, &parent);
    RectTransform& rt = go.AddComponent<RectTransform>();
    rt.SetAnchors({0, 1}, {0, 1});
    rt.SetPivot({0, 1});
    rt.SetSizeDelta({width, height});
    rt.SetAnchoredPosition({x, -y});
    return go;
}

// The UI panel with its drop shadow, the play icon and the title, on a canvas laid out at 540 x 960.
void BuildPanel(World& w, GameObject& overlay) {
    Canvas& canvas = overlay.AddComponent<Canvas>();
    canvas.SetScaleMode(Canvas::ScaleMode::ScaleWithScreenSize);
    canvas.SetReferenceResolution({540, 960});
    canvas.SetMatchWidthOrHeight(1);
    Transform& root = overlay.transform();
    Image& panel =
        At(w, root, "Panel", kDemoPanel[0], kDemoPanel[1], kDemoPanel[2], kDemoPanel[3]).AddComponent<Image>();
    panel.SetColor(Color::Hex(kDemoPanelColor));
    panel.SetCornerRadius(24);
    panel.SetRaycastTarget(false);
    Shadow& shadow = panel.gameObject().AddComponent<Shadow>();
    shadow.SetEffectColor(Color(0, 0, 0, 0.35f));
    shadow.SetEffectDistance({4, -6});
    shadow.SetUseGraphicAlpha(false);
    Text& icon = At(w, root, "Icon", 44, kDemoPanel[1], 64, kDemoPanel[3]).AddComponent<Text>();
    icon.SetFont(UiFont::Icon);
    icon.SetText("\xef\x81\x8b");  // U+F04B, play
    icon.SetFontSize(48);
    icon.SetColor(Color::Hex(0xffd23f));
    icon.SetRaycastTarget(false);
    Text& title = At(w, root, "Title", 124, kDemoPanel[1], 380, kDemoPanel[3]).AddComponent<Text>();
    title.SetFont(UiFont::Display);
    title.SetText("SWITCHBACK");
    title.SetFontSize(40);
    title.SetAlignment(TextAnchor::MiddleLeft);
    title.SetColor(Color::White());
    title.SetRaycastTarget(false);
}

MaterialPtr Lit(const char* name, uint32_t rgb) {
    auto m = std::make_shared<Material>(name, MaterialKind::Lit);
    m->SetColor(Color::Hex(rgb));
    return m;
}

GameObject& Cube(World& w, const char* name, Vector3 pos, Vector3 scale, const MaterialPtr& mat,
                 const MeshPtr& mesh = Mesh::Cube()) {
    GameObject& go = w.CreateObject(name);
    go.transform().SetPosition(pos);
    go.transform().SetLocalScale(scale);
    go.AddComponent<MeshRenderer>(mesh, mat);
    return go;
}

void Build(World& w, Scene&) {
    const Color sky = Color::Hex(0x9fd3e6);
    // Camera behind and above the marker, looking down the track.
    GameObject& camGo = w.CreateObject("Main Camera");
    camGo.SetTag("MainCamera");
    camGo.transform().SetPosition(kDemoMarkerPosition + Vector3{-5.5f, 9.0f, -6.5f});
    LookAt(camGo.transform(), kDemoMarkerPosition);
    Camera& cam = camGo.AddComponent<Camera>();
    cam.backgroundColor = sky;
    cam.fieldOfView = 55;
    cam.farClipPlane = 250;
    cam.depthTexture = true;

    GameObject& sun = w.CreateObject("Sun");
    sun.transform().SetEulerAngles({50, -20, 0});
    Light& light = sun.AddComponent<Light>();
    light.color = Color::Hex(0xfff4e0);
    light.intensity = 0.75f;
    light.shadows = true;
    RenderSettings::Of(w).ambientLight = Color(0.42f, 0.45f, 0.52f);

    // The track: runs of tiles turning between +z and +x.
    const MaterialPtr tileA = Lit("TileA", 0x2a9d8f), tileB = Lit("TileB", 0x238b7e);
    std::vector<Vector3> centres;
    Vector3 p{0, -0.5f, -4};
    const int runs[] = {8, 5, 6, 4, 7, 5, 6};
    for (std::size_t r = 0; r < std::size(runs); ++r) {
        const Vector3 dir = r % 2 == 0 ? Vector3{0, 0, 1} : Vector3{1, 0, 0};
        for (int i = 0; i < runs[r]; ++i) {
            centres.push_back(p);
            p += dir;
        }
    }
    for (std::size_t i = 0; i < centres.size(); ++i) Cube(w, "Tile", centres[i], {1, 1, 1}, i % 2 ? tileA : tileB);

    // The marker the camera looks at, and a runner going round the far part of the track.
    Cube(w, "Marker", kDemoMarkerPosition, {0.8f, 0.8f, 0.8f}, Lit("Marker", kDemoMarkerColor));
    GameObject& runner =
        Cube(w, "Runner", centres[12] + Vector3{0, 0.9f, 0}, {0.6f, 0.6f, 0.6f}, Lit("Runner", 0xf4f1de));
    DemoRunner& run = runner.AddComponent<DemoRunner>();
    for (std::size_t i = 12; i < centres.size(); ++i) run.path.push_back(centres[i] + Vector3{0, 0.8f, 0});

    // Trees beside the track: trunks and crowns.
    const MaterialPtr trunk = Lit("Trunk", 0x8d5a3b), crown = Lit("Crown", 0x4caf50),
                      crownDark = Lit("Crown2", 0x2e7d32);
    const Vector3 trees[] = {{2.2f, 0, -1.5f}, {2, 0, 6},  {-1.5f, 0, 7}, {6, 0, 3},
                             {9, 0, 13},       {3, 0, 12}, {13, 0, 16}};
    for (std::size_t i = 0; i < std::size(trees); ++i) {
        Cube(w, "Trunk", trees[i] + Vector3{0, 0.4f, 0}, {0.3f, 0.8f, 0.3f}, trunk, Mesh::Cylinder());
        Cube(w, "Crown", trees[i] + Vector3{0, 1.5f, 0}, {1.2f, 1.6f, 1.2f}, i % 2 ? crown : crownDark, Mesh::Cone());
    }
    Cube(w, "Ball", {1.6f, 0.45f, 1.0f}, {0.9f, 0.9f, 0.9f}, Lit("Ball", 0x3d5a80), Mesh::Sphere());

    // A spinning gem: a voxel model with its colours in the vertices.
    std::vector<VoxelBox> gem = {{{-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}, Color::Hex(0xe63946)},
                                 {{-0.15f, 0.3f, -0.15f}, {0.15f, 0.5f, 0.15f}, Color::Hex(0xffd166)},
                                 {{-0.15f, -0.5f, -0.15f}, {0.15f, -0.3f, 0.15f}, Color::Hex(0xffd166)}};
    auto gemMat = std::make_shared<Material>("Gem", MaterialKind::VertexColor);
    GameObject& gemGo = Cube(w, "Gem", centres[9] + Vector3{0, 1.3f, 0}, {1, 1, 1}, gemMat, Mesh::Voxels(gem, "Gem"));
    gemGo.AddComponent<DemoSpin>();

    // Cubes sinking under the fog plane, deeper and deeper.
    const MaterialPtr sunk = Lit("Sunk", 0xe9c46a);
    for (int i = 0; i < 6; ++i) {
        const float f = static_cast<float>(i);
        Cube(w, "Sinking", {-1.8f - 0.8f * f, 0.1f - 0.6f * f, 0.6f + 1.1f * f}, {1, 1, 1}, sunk);
    }

    // The fog plane: a translucent sky-coloured sheet that softens into what sinks under it.
    auto fog = std::make_shared<Material>("Fog", MaterialKind::Transparent);
    fog->SetColor(Color::White());
    fog->SetColor("_TintColor", Color(sky.r, sky.g, sky.b, 0.92f));
    fog->SetFloat("_EdgeSoftness", 1.5f);
    Cube(w, "Fog Plane", {4, -0.85f, 10}, {400, 1, 400}, fog, Mesh::Plane());

    // World text facing the camera.
    GameObject& hint = w.CreateObject("Hint");
    hint.transform().SetPosition(kDemoMarkerPosition + Vector3{0, 1.6f, 0});
    hint.transform().SetEulerAngles({0, camGo.transform().eulerAngles().y, 0});
    TextMesh& tm = hint.AddComponent<TextMesh>();
    tm.SetText("TAP TO TURN");
    tm.characterSize = 0.7f;
    tm.color = Color::Hex(0xffffff);

    GameObject& overlay = w.CreateObject("Overlay");
    overlay.AddComponent<DemoOverlay>();
    BuildPanel(w, overlay);
}

}  // namespace

void RegisterBackendDemo(World& world) {
    world.RegisterScene("backend", [](World& w, Scene& s) { Build(w, s); });
}

}  // namespace sb::demos
