#include "app/autopilot.h"

#include <cmath>

#include "run/AutoMap.h"
#include "run/GameManager.h"
#include "run/Player.h"

namespace sb {

namespace {

// A ring cube whose centre lies at `at` (same level within a small tolerance).
bool CubeAt(const AutoMap& map, Vector3 at) {
    for (const GameObject* c : map.groundCubes) {
        if (!c || !c->activeInHierarchy()) continue;
        const Vector3 p = c->transform().position();
        if (std::fabs(p.x - at.x) < 0.3f && std::fabs(p.z - at.z) < 0.3f && std::fabs(p.y - at.y) < 0.3f) return true;
    }
    return false;
}

}  // namespace

Autopilot::Autopilot(World& world, uint64_t seed) : Autopilot(world, seed, Settings{}) {}

Autopilot::Autopilot(World& world, uint64_t seed, Settings settings)
    : world_(world), random_(seed * 2654435761u + 0x5eed), settings_(settings) {}

bool Autopilot::NextCorner(const GameManager& gm, Vector3& corner) {
    const AutoMap* map = gm.autoMap;
    const Player* player = gm.player;
    if (!map || !player || !gm.playerGO) return false;
    const Vector3 p = gm.playerGO->transform().position();
    const Vector3 d = player->direction;
    const Vector3 side = d == Vector3::Forward() ? Vector3::Right() : Vector3::Forward();
    const float width = map->groundCubeWidth;
    // The cube under the character or next ahead of it, in its lane and at its level.
    const GameObject* best = nullptr;
    float bestAlong = 1e9f;
    for (const GameObject* c : map->groundCubes) {
        if (!c || !c->activeInHierarchy()) continue;
        const Vector3 q = c->transform().position();
        const Vector3 rel = q - p;
        const float along = Vector3::Dot(rel, d);
        const float lateral = Vector3::Dot(rel, side);
        if (std::fabs(lateral) > width * 0.5f || std::fabs(rel.y + 1.5f) > 0.3f) continue;
        if (along < -width * 0.5f || along >= bestAlong) continue;
        best = c;
        bestAlong = along;
    }
    if (!best) return false;
    // Walk the straight run ahead to its last cube: that is where the track turns.
    Vector3 c = best->transform().position();
    for (int i = 0; i < map->maxCube; ++i) {
        if (CubeAt(*map, c + d * width)) {
            c += d * width;
            continue;
        }
        // A step down straight on needs no turn; look on from the lower cube.
        const Vector3 down = c + d * (width * 3.5f) - Vector3{0, 1.5f, 0};
        if (CubeAt(*map, down)) return false;
        corner = c;
        return true;
    }
    return false;
}

bool Autopilot::ShouldTurn(const GameManager& gm) {
    Vector3 corner;
    if (!NextCorner(gm, corner)) {
        haveCorner_ = false;
        return false;
    }
    if (!haveCorner_ || Vector3::Distance(corner, corner_) > 0.5f) {
        // A new corner: choose where this tap will land.
        corner_ = corner;
        haveCorner_ = true;
        if (random_.Value() < settings_.mistakeChance)
            tapAt_ = random_.Value() < 0.5f ? random_.Range(1.4f, 1.9f) : random_.Range(-1.7f, -1.0f);
        else
            tapAt_ = random_.Range(-settings_.window, settings_.window);
    }
    const Vector3 p = gm.playerGO->transform().position();
    const float along = Vector3::Dot(corner_ - p, gm.player->direction);
    return along <= tapAt_;
}

void Autopilot::Tap() {
    world_.input().FeedTap({static_cast<float>(world_.app().screenWidth()) * 0.5f,
                            static_cast<float>(world_.app().screenHeight()) * 0.6f});
    ++taps_;
}

void Autopilot::BeforeFrame() {
    GameManager* gm = GameManager::instance();
    if (!gm) return;
    const int state = static_cast<int>(gm->state);
    if (state != lastState_) {
        waited_ = 0;
        lastState_ = state;
    }
    switch (gm->state) {
        case eGameState::NONE:
            if (++waited_ >= settings_.menuFrames) {
                Tap();
                waited_ = 0;
            }
            break;
        case eGameState::GAMEOVER:
            if (++waited_ >= settings_.lostFrames) {
                Tap();
                waited_ = 0;
            }
            break;
        case eGameState::TOUCHTOPLAY:
            if (++waited_ >= settings_.menuFrames) Tap();
            break;
        case eGameState::NORMAL:
            if (gm->player && gm->player->isOnGround() && ShouldTurn(*gm)) {
                Tap();
                haveCorner_ = false;
            }
            break;
    }
}

}  // namespace sb
