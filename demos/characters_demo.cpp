#include "demos/characters_demo.h"

#include <algorithm>
#include <cmath>

#include "content/game_content.h"
#include "run/Player.h"

namespace sb::demos {

namespace {

constexpr int kColumns = 5;
constexpr float kSpacing = 2.4f;

void BuildCharactersDemo(World& world, Scene&) {
    const content::RunContent& run = content::Run();
    content::ConfigurePhysics(world);
    RenderSettings::Of(world).ambientLight = Color(0.6f, 0.6f, 0.65f);

    const int count = static_cast<int>(run.characters.size());
    const int rows = (count + kColumns - 1) / kColumns;
    const float width = (kColumns - 1) * kSpacing;
    const float depth = (rows - 1) * kSpacing;

    GameObject& camObject = world.CreateObject("Main Camera");
    camObject.SetTag("MainCamera");
    auto& cam = camObject.AddComponent<Camera>();
    cam.backgroundColor = Color::Hex(0xd7e6f2);
    cam.fieldOfView = 30;
    cam.nearClipPlane = 1;
    cam.farClipPlane = 200;
    // From the front and a little above, so every face and silhouette reads; far enough back that
    // the whole sheet fits the screen's width and height.
    const float tanHalf = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
    const float fitWidth = (width * 0.5f + 1.6f) / (tanHalf * cam.aspect());
    const float fitHeight = (depth * 0.5f + 2.0f) / tanHalf;
    const float distance = std::max(fitWidth, fitHeight) + depth * 0.5f;
    const Vector3 centre{width * 0.5f, 0.2f, depth * 0.5f};
    const Vector3 eye = centre + Vector3{0, 0.48f, -0.88f} * distance;
    camObject.transform().SetPosition(eye);
    const Vector3 d = (centre - eye).Normalized();
    camObject.transform().SetRotation(
        Quaternion::Euler(std::asin(-d.y) * kRad2Deg, std::atan2(d.x, d.z) * kRad2Deg, 0));

    GameObject& sun = world.CreateObject("Directional Light");
    auto& light = sun.AddComponent<Light>();
    light.intensity = 0.85f;
    light.color = Color::Hex(0xfff4e0);
    sun.transform().SetEulerAngles({50, 30, 0});

    const content::ThemeContent& theme = run.themes.front();
    for (int i = 0; i < count; ++i) {
        // Rows run away from the camera; the first skin stands front left.
        const Vector3 at{static_cast<float>(i % kColumns) * kSpacing, 0, static_cast<float>(i / kColumns) * kSpacing};
        world.Instantiate(*theme.groundCube).transform().SetPosition(at - Vector3{0, 1, 0});
        GameObject& character = world.Instantiate(*run.characters[static_cast<std::size_t>(i)]);
        character.transform().SetPosition(at + Vector3{0, 0.5f, 0});
        // Turned a little towards the camera's side, like figures on a shelf.
        character.transform().SetEulerAngles({0, 180 + 20, 0});
        if (Player* p = character.GetComponent<Player>()) p->OnStoreDisplay();
    }
}

}  // namespace

void RegisterCharactersDemo(World& world) {
    world.RegisterScene("characters", [](World& w, Scene& s) { BuildCharactersDemo(w, s); });
}

}  // namespace sb::demos
