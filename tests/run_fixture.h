// A small run world for the run tests: the pool, the player manager, a run controller without a
// camera rig, the track builder with plain themes made of bare templates, and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/PlayerManager.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/tween.h"
#include "run/AutoMap.h"
#include "run/GPoolManager.h"
#include "run/GameManager.h"
#include "run/Map.h"

namespace runtest {

// Builds a small world by hand, steps it at 60 frames a second and answers questions about what
// the pool has handed out. RunWorld wires the managers and themes between BeginBuild and EndBuild,
// then runs one frame so that the start track exists before a test begins. Tests drive it through
// Frame and Seconds and read results through Spawned, Slot and Logged. Haptics that record their
// calls, installed for one scope, let them count vibrations too.
constexpr int kGround = 8;

inline void GroundCube(sb::GameObject& g) {
    g.SetLayer(kGround);
    g.AddComponent<sb::BoxCollider>().SetSize({2, 2, 2});
}

struct RunWorld {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<sb::Template>> templates;  // outlive the world that uses them
    // Members are destroyed in reverse order, so the world goes first, while the templates and the
    // log above it still exist.
    sb::World world;
    GPoolManager* pool = nullptr;
    PlayerManager* pm = nullptr;
    GameManager* gm = nullptr;
    AutoMap* map = nullptr;
    std::vector<Map*> themes;

    // Each template sits behind its own unique_ptr, so the returned pointer stays valid when the
    // vector grows.
    const sb::Template* Make(const std::string& name, sb::Template::Builder b = nullptr) {
        templates.push_back(std::make_unique<sb::Template>(name, std::move(b)));
        return templates.back().get();
    }

    // `themeCount` themes named Theme0.. with ground cubes Ground0..; `withBig`: theme i has a big
    // decoration when withBig(i).
    explicit RunWorld(int themeCount = 2, bool (*withBig)(int) = nullptr, uint64_t seed = 7) : world({}, seed) {
        sb::Log::SetQuiet(true);
        // The sink captures this, so the destructor has to remove it; a later log line would
        // otherwise be written into a dead vector.
        sb::Log::SetSink([this](sb::Log::Level, std::string_view l) { log.emplace_back(l); });
        // All fields below are set before the first frame, because the hooks that run in it
        // already lay track from the themes.
        world.BeginBuild();
        pool = &world.CreateObject("GPoolManager").AddComponent<GPoolManager>();
        pm = &world.CreateObject("PlayerManager").AddComponent<PlayerManager>();
        sb::GameObject& maps = world.CreateObject("Maps");
        for (int i = 0; i < themeCount; ++i) {
            const std::string n = std::to_string(i);
            auto& m = world.CreateObject("Theme" + n, &maps.transform()).AddComponent<Map>();
            m.groundCube = Make("Ground" + n, GroundCube);
            m.groundCubeDecoration = Make("Deco" + n, GroundCube);
            m.obstacle = {Make("ObstacleA" + n), Make("ObstacleB" + n)};
            // Red grows by 0.1 per theme, so theme 0 is (0, 0.5, 0.5) and theme 1 is (0.1, 0.5,
            // 0.5).
            m._color = sb::Color(0.1f * static_cast<float>(i), 0.5f, 0.5f);
            m.bigDecoration = (withBig && withBig(i)) ? Make("Big" + n) : nullptr;
            themes.push_back(&m);
        }
        map = &world.CreateObject("AutoMap").AddComponent<AutoMap>();
        map->maps = themes;
        map->gem = Make("Gem");
        map->tutText = Make("TutText");
        map->ballons = {Make("Balloon0"), Make("Balloon1"), Make("Balloon2")};
        map->clounds = {Make("Cloud")};
        sb::GameObject& sun = world.CreateObject("Sun");
        sb::GameObject& fog = world.CreateObject("Fog");
        sb::GameObject& surface = world.CreateObject("Plane", &fog.transform());
        surface.AddComponent<sb::MeshRenderer>(sb::Mesh::Plane(), std::make_shared<sb::Material>("Fog"));
        gm = &world.CreateObject("GameManager").AddComponent<GameManager>();
        gm->autoMap = map;
        gm->sun = &sun.transform();
        gm->fogPlane = &fog.transform();
        world.EndBuild();
        Frame();  // first-active hooks: the straight start is laid
    }
    ~RunWorld() {
        sb::Log::SetSink(nullptr);
        sb::Log::SetQuiet(false);
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Frame(1.0 / 60.0);
    }
    // Adding 0.5 before the cast rounds to the nearest frame: 0.55 s gives 33 frames even if the
    // product lands just below 33.
    void Seconds(double s) { Frame(static_cast<int>(s * 60.0 + 0.5)); }

    // Live instances of a template handed out by the pool.
    int Spawned(const sb::Template* t) const {
        // When no pool belongs to t the result is 0, so a template that was never spawned needs no
        // special case.
        for (const auto& p : pool->pools())
            if (p->gameObject() == t) return static_cast<int>(p->spawnedCount());
        return 0;
    }
    int SpawnedObstacles(int theme) const {
        int n = 0;
        for (const sb::Template* t : themes[static_cast<std::size_t>(theme)]->obstacle) n += Spawned(t);
        return n;
    }
    sb::GameObject* Slot(int i) const { return map->groundCubes[static_cast<std::size_t>(i)]; }
    // The slots form a ring. Adding maxCube before the modulo keeps the index from going negative:
    // with maxCube 10 and nearest cube 0 the result is slot 9.
    sb::GameObject* Newest() const { return Slot((map->currentNearestCube + map->maxCube - 1) % map->maxCube); }
    // Compares whole lines; a line that merely contains the text does not count.
    bool Logged(const std::string& line) const {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }
};

inline bool Near(sb::Vector3 a, sb::Vector3 b, float eps = 1e-3f) { return sb::Vector3::Distance(a, b) < eps; }

}  // namespace runtest

namespace runtest {

// Haptics that remember what they were asked to play.
struct RecordingHaptics final : sb::Haptics {
    std::vector<sb::HapticType> played;
    void Play(sb::HapticType t) override { played.push_back(t); }
    bool supported() const override { return true; }
    int Count(sb::HapticType t) const {
        int n = 0;
        for (auto p : played) n += p == t;
        return n;
    }
};

// Puts the earlier haptics back at the end of the scope. Declare it after the haptics it installs,
// so that it is destroyed first and no dead object stays installed.
struct InstallHapticsFor {
    sb::Haptics* previous;
    explicit InstallHapticsFor(sb::Haptics& h) : previous(sb::InstallHaptics(&h)) {}
    ~InstallHapticsFor() { sb::InstallHaptics(previous); }
};

}  // namespace runtest
