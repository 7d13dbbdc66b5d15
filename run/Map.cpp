/*
 * Dresses the track with a theme's pieces taken from the pool. Each piece is spawned, put at a
 * start pose and tweened to its final one, so it rises or grows into view. Without a pool nothing
 * is placed, and the two obstacle methods also need a non-empty obstacle list.
 */
#include "run/Map.h"

#include "platform/tween.h"
#include "run/AutoMap.h"
#include "run/GPoolManager.h"
#include "run/GameDefines.h"

using sb::Vector3;

namespace {
constexpr float kTween = GameDefines::TIME_DECORATION_TWEEN;
constexpr Vector3 kObstacleScale{1.5f, 1.5f, 1.5f};
}  // namespace

void Map::PutObstacle(Vector3 pos, Vector3 rot) {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool || obstacle.empty()) return;
    // These stay out (their shrink-and-return is cancelled) until the character has left them far
    // behind.
    AutoMap* track = AutoMap::instance();
    sb::TweenEngine& tw = world().tweens();
    sb::Random& rnd = world().random();
    if (sb::GameObject* o =
            pool->Spawn(obstacle[static_cast<std::size_t>(rnd.Range(0, static_cast<int>(obstacle.size())))])) {
        sb::Transform& t = o->transform();
        // Spawn has just run the enable handlers, which may have started the timed shrink. The
        // kill must come after Spawn and before the new tweens, or it would end those as well.
        tw.Kill(&t);
        t.SetPosition(pos);
        tw.Move(t, pos + Vector3{0, 1, 0}, kTween);
        tw.Scale(t, kObstacleScale, kTween);
        t.SetLocalEulerAngles(rot);
        if (track) track->KeepUntilPassed(o);
    }
    if (sb::GameObject* d = pool->Spawn(groundCubeDecoration)) {
        if (track) track->KeepUntilPassed(d);
        sb::Transform& t = d->transform();
        tw.Kill(&t);
        // The cube rises three units to pos while the obstacle rises one unit to stand above it:
        // for pos.y = 0, from -3 to 0 and from 0 to 1.
        t.SetPosition(pos - Vector3{0, 3, 0});
        tw.Move(t, pos, kTween);
        tw.Scale(t, Vector3::One(), kTween);
    }
}

void Map::PutObstacleByWay(Vector3 pos, Vector3 rot, Vector3 direction) {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool || obstacle.empty()) return;
    sb::TweenEngine& tw = world().tweens();
    sb::Random& rnd = world().random();
    // One draw picks the side for the obstacle and both cubes, so the spur stays in one piece.
    const float s = rnd.Value() > 0.5f ? 1.0f : -1.0f;
    if (sb::GameObject* o =
            pool->Spawn(obstacle[static_cast<std::size_t>(rnd.Range(0, static_cast<int>(obstacle.size())))])) {
        sb::Transform& t = o->transform();
        // Unlike in PutObstacle, no tween is killed and nothing is kept until passed, so a shrink
        // begun on enabling runs on.
        t.SetPosition(pos + direction * (2 * s));
        tw.Move(t, pos + Vector3{0, 1, 0} + direction * (2 * s), kTween);
        tw.Scale(t, kObstacleScale, kTween);
        t.SetLocalEulerAngles(rot);
    }
    // With direction (2, 0, 0) and s = -1 the cubes end at x offsets -2 and -4, and the obstacle
    // at -4, over the outer cube.
    for (const float k : {1.0f, 2.0f}) {
        sb::GameObject* d = pool->Spawn(groundCubeDecoration);
        if (!d) continue;
        sb::Transform& t = d->transform();
        t.SetPosition(pos + direction * (k * s) - Vector3{0, 3, 0});
        tw.Move(t, pos + direction * (k * s), kTween);
        tw.Scale(t, Vector3::One(), kTween);
    }
}

void Map::PutBigDecoration(Vector3 pos) {
    if (!bigDecoration) {
        if (AutoMap* map = AutoMap::instance()) map->PutBaloon();
        return;
    }
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    if (sb::GameObject* d = pool->Spawn(bigDecoration)) {
        d->transform().SetPosition(pos);
        // A reused instance may still have its old size, so it is set to zero before growing to 2.
        d->transform().SetLocalScale(Vector3::Zero());
        world().tweens().Scale(d->transform(), Vector3{2, 2, 2}, 0.3f);
    }
}
