/*
 * Lays an endless track from a fixed ring of pooled cubes. ResetPositionOfArrCube lays the start
 * straight; after that each UpdateMap call checks the oldest cube and, once the player has left it
 * behind, PreUpdateNearestCube picks the direction and extras of one new cube and
 * UpdateNearestCube swaps it into the oldest slot. farestCubePos carries the track's far end
 * through these steps and has to be moved before the swap. Kept objects such as gems wait in a
 * second ring until the player is far past them. OnFirstActive must run first, because it sets the
 * ring size and cube width.
 */
#include "run/AutoMap.h"

#include "characters/PlayerManager.h"
#include "platform/trace.h"
#include "platform/tween.h"
#include "run/GPoolManager.h"
#include "run/GameManager.h"
#include "run/Map.h"

using sb::Vector3;

namespace {

// Gives null when there is no pool manager, so each caller checks the result before using it.
sb::GameObject* SpawnFromPool(const sb::Template* tmpl) {
    GPoolManager* pool = GPoolManager::instance();
    return pool ? pool->Spawn(tmpl) : nullptr;
}

}  // namespace

// Without a PlayerManager the score counts as 0, which also means no step downs and no balloons.
int AutoMap::Score() const {
    const PlayerManager* pm = PlayerManager::instance();
    return pm ? pm->score() : 0;
}

// maxCube and groundCubeWidth must be set before the reset, which uses both to lay the start
// straight.
void AutoMap::OnFirstActive() {
    lootCount = world().random().Range(0, 20);
    maxCube = GameDefines::MAX_GROUND_CUBE;
    groundCubes.fill(nullptr);
    groundCubeWidth = GameDefines::GROUND_CUBE_WIDTH;
    ResetPositionOfArrCube();
}

void AutoMap::ResetPositionOfArrCube() {
    // A new run starts from a cleared pool: what was kept went back with everything else.
    keptFirst = keptCount = 0;
    // Slot 0 gets the cube at startPos, the first one the player leaves, so the ring starts with
    // its oldest cube at index 0.
    currentNearestCube = 0;
    currentMap = 0;
    turnCount = 0;
    count = 0;
    isForward = true;
    // The start cubes count as 0 to maxCube - 1, so with a ring of 15 the first cube traced later
    // has index 15.
    placed_ = maxCube;
    if (maps.empty()) return;
    for (int i = 0; i < maxCube; ++i) {
        sb::GameObject* cube = SpawnFromPool(maps[0]->groundCube);
        groundCubes[static_cast<std::size_t>(i)] = cube;
        if (!cube) continue;
        // A cube of the last run may still have its shrink-and-return pending; it must not take
        // a start cube away. Its entry tween may have been cut short too, so the start cube is
        // also set straight.
        world().tweens().Kill(&cube->transform());
        cube->SetActive(true);
        cube->transform().SetPosition(startPos + Vector3::Forward() * (static_cast<float>(i) * groundCubeWidth));
        cube->transform().SetLocalEulerAngles(Vector3::Zero());
        cube->transform().SetLocalScale(Vector3::One());
    }
    // With 15 cubes the far end is startPos plus 14 widths forward; later placements add their
    // offsets to this point.
    if (sb::GameObject* last = groundCubes[static_cast<std::size_t>(maxCube - 1)])
        farestCubePos = last->transform().position();
}

// Kept objects are returned first, so that happens even when the oldest slot is empty. At most one
// cube is replaced per call.
void AutoMap::UpdateMap(const sb::Transform& player) {
    ReturnPassed(player.position());
    sb::GameObject* oldest = groundCubes[static_cast<std::size_t>(currentNearestCube)];
    // If maps was empty at activation the slots are still null, and this return keeps the
    // placement code from indexing an empty list.
    if (!oldest) return;
    if (Vector3::Distance(oldest->transform().position(), player.position()) > 15.0f) PreUpdateNearestCube();
}

// Chooses the next cube's place and extras, moves farestCubePos there, then calls
// UpdateNearestCube once on either path. maps must not be empty.
void AutoMap::PreUpdateNearestCube() {
    sb::Random& rnd = world().random();
    const int score = Score();

    placing_ = Placing{};
    ++count;
    // The test is made after the increment, so for a limit of N the theme changes on placement N +
    // 1. currentMap moves on before the spawn, so this same cube already has the new theme.
    if (count > GameDefines::NUMBER_OF_CUBE_TO_CHANGE_ENVIROMENT) {
        placing_.themeSwitch = true;
        count = 0;
        ++lootCount;
        currentMap = (currentMap + 1) % static_cast<int>(maps.size());
        if (gameMgr) gameMgr->PrepairChangeMap();
        isChangeMap = true;
    }

    // A theme switch leaves isChangeMap set until a step down can happen, which needs a turn
    // already made and a score above 10. While turnCount is 1, each placement with such a score is
    // a step down too.
    if ((isChangeMap || turnCount == 1) && turnCount != 0 && score > 10) {
        isChangeMap = false;
        placing_.stepDown = true;
        if (gameMgr) gameMgr->UpdateFogLaneHeight();
        Vector3 dir;
        if (rnd.Value() > 0.5f) {
            dir = Vector3::Forward();
            if (!isForward) {
                OnTurnAction();
                isForward = true;
            }
        } else {
            dir = Vector3::Right();
            if (isForward) {
                OnTurnAction();
                isForward = false;
            }
        }
        // The step is GROUND_CUBE_OFFSET_X widths along dir and GROUND_CUBE_OFFSET_Y down. The
        // lower height stays in farestCubePos, so all later cubes continue from it.
        farestCubePos += dir * (groundCubeWidth * GameDefines::GROUND_CUBE_OFFSET_X) -
                         Vector3{0, GameDefines::GROUND_CUBE_OFFSET_Y, 0};
        UpdateNearestCube();
        return;
    }

    Map& map = *maps[static_cast<std::size_t>(currentMap)];
    const float level = static_cast<float>(score) / static_cast<float>(GameDefines::SCORE_TO_MAX_LEVEL);
    // About 40% of cubes go forward and 60% right. While turnCount is 0 the right branch is
    // forced, so the first cube after the start straight makes the first turn.
    if (rnd.Value() > 0.6f && turnCount != 0) {
        if (isForward) {
            // Two separate draws must both pass: at half the top level that is 0.5 * 0.1, about 5%
            // of these cubes, and from the top level on about 10%.
            if (rnd.Value() > 1.0f - level && rnd.Value() > 0.9f) {
                placing_.obstacle = "side";
                map.PutObstacleByWay(farestCubePos, Vector3::Zero(), Vector3::Right() * groundCubeWidth);
            }
        } else {
            OnTurnAction();
            isForward = true;
            // Whole-number division: no obstacle here below the top level, almost always from it on.
            const int wholeLevel = score / GameDefines::SCORE_TO_MAX_LEVEL;
            if (rnd.Value() > static_cast<float>(1 - wholeLevel)) {
                placing_.obstacle = "corner";
                map.PutObstacle(farestCubePos + Vector3::Right() * groundCubeWidth, Vector3::Zero());
            }
        }
        farestCubePos += Vector3::Forward() * groundCubeWidth;
    } else {
        if (isForward) {
            OnTurnAction();
            isForward = false;
            if (rnd.Value() > 1.0f - level) {
                placing_.obstacle = "corner";
                // farestCubePos is still the corner cube here, so the obstacle stands one width
                // straight ahead, where the track would have gone without the turn.
                map.PutObstacle(farestCubePos + Vector3::Forward() * groundCubeWidth, Vector3{0, 90, 0});
            }
        } else {
            if (rnd.Value() > 1.0f - level && rnd.Value() > 0.9f) {
                placing_.obstacle = "side";
                map.PutObstacleByWay(farestCubePos, Vector3{0, 90, 0}, Vector3::Forward() * groundCubeWidth);
            }
        }
        farestCubePos += Vector3::Right() * groundCubeWidth;
    }
    UpdateNearestCube();
}

void AutoMap::UpdateNearestCube() {
    sb::TweenEngine& tw = world().tweens();
    const std::size_t slot = static_cast<std::size_t>(currentNearestCube);
    // The old cube leaves the ring at once but stays visible for 2 seconds, then shrinks, and goes
    // back to the pool only when the shrink ends. The callback holds its own pointer because the
    // slot is about to be overwritten.
    if (sb::GameObject* old = groundCubes[slot]) {
        tw.CreateSequence().AppendInterval(2.0f).Append(
            tw.Scale(old->transform(), Vector3::Zero(), GameDefines::TIME_DECORATION_TWEEN).OnComplete([this, old] {
                DisableGameObj(old);
            }));
    }

    sb::GameObject* cube = SpawnFromPool(maps[static_cast<std::size_t>(currentMap)]->groundCube);
    groundCubes[slot] = cube;
    if (cube) {
        sb::Transform& t = cube->transform();
        // Picks the pose the cube enters from. lootCount grows by one per theme switch, so cubes
        // of one theme enter alike: 11 % 8 = 3 slides in from 5 units along +x, and after the next
        // switch 12 % 8 = 4 starts 2 units back along z.
        switch (lootCount % 8) {
            case 0:
                t.SetPosition(farestCubePos);
                t.SetLocalScale(Vector3::Zero());
                break;
            case 1:
                t.SetPosition(farestCubePos - Vector3{0, 5, 0});
                t.SetEulerAngles({0, 180, 90});
                break;
            case 2:
                t.SetPosition(farestCubePos - Vector3{0, 5, 0});
                break;
            case 3:
                t.SetPosition(farestCubePos + Vector3{5, 0, 0});
                break;
            case 4:
                t.SetPosition(farestCubePos - Vector3{0, 0, 2});
                break;
            case 5:
                t.SetPosition(farestCubePos - Vector3{5, 0, 0});
                break;
            case 6:
                t.SetPosition(farestCubePos);
                t.SetLocalScale({0, 2, 0});
                break;
            default:
                t.SetPosition(farestCubePos + Vector3{0, 5, 0});
                break;
        }
        // A reused cube may still have its old shrink-and-return pending, which would take it off
        // the track. The kill must come before the new tweens, or it would stop those as well.
        tw.Kill(&t);
        tw.Scale(t, Vector3::One(), 0.6f).SetEase(sb::Ease::OutBack);
        tw.Rotate(t, Vector3::Zero(), 0.6f).SetEase(sb::Ease::OutBack);
        tw.Move(t, farestCubePos, 0.6f);
    }

    const bool gemPlaced = world().random().Value() > 0.98f;
    if (gemPlaced) AddGem(farestCubePos);
    // The slot just filled is now the newest, so the next one round the ring is the oldest.
    currentNearestCube = (currentNearestCube + 1) % maxCube;
    if (sb::Tracing())
        sb::Trace("track.placed", {{"index", placed_},
                                   {"direction", isForward ? "forward" : "right"},
                                   {"turn", placing_.turn},
                                   {"stepDown", placing_.stepDown},
                                   {"obstacle", placing_.obstacle},
                                   {"gem", gemPlaced},
                                   {"themeSwitch", placing_.themeSwitch},
                                   {"theme", currentMap}});
    ++placed_;
    placing_ = Placing{};
}

// Being active marks an object as still out, so one that has already gone back is not returned
// twice.
void AutoMap::DisableGameObj(sb::GameObject* go) {
    if (go && go->activeInHierarchy())
        if (GPoolManager* pool = GPoolManager::instance()) pool->Despawn(go);
}

void AutoMap::KeepUntilPassed(sb::GameObject* go) {
    // Past the ring's room (never in play: it holds several times what lies within reach) an
    // object stays out until the run is cleared.
    if (!go || keptCount == kKeptCapacity) return;
    // Wraps round the array: with keptFirst 126 and keptCount 5 the write goes to (126 + 5) % 128
    // = 3.
    kept[(keptFirst + keptCount) % kKeptCapacity] = go;
    ++keptCount;
}

// Stops at the first active object still within kPassedDistance, since those behind it in the ring
// were placed later. An inactive entry is dropped from the ring without being despawned.
void AutoMap::ReturnPassed(Vector3 player) {
    while (keptCount > 0) {
        sb::GameObject* go = kept[keptFirst];
        // One that went back by other means (a gem taken) is left to whoever has it now, unless
        // it too lies far behind.
        if (go->activeInHierarchy() && Vector3::Distance(go->transform().position(), player) <= kPassedDistance) return;
        DisableGameObj(go);
        keptFirst = (keptFirst + 1) % kKeptCapacity;
        --keptCount;
    }
}

void AutoMap::AddGem(Vector3 position) {
    sb::GameObject* g = SpawnFromPool(gem);
    if (!g) return;
    KeepUntilPassed(g);
    sb::TweenEngine& tw = world().tweens();
    // A gem reused from the pool may still have its last growth tween running, which would work
    // against the new one from zero scale.
    tw.Kill(&g->transform());
    g->transform().SetPosition(position + Vector3{0, 1.7f, 0});
    g->transform().SetLocalScale(Vector3::Zero());
    tw.Scale(g->transform(), Vector3::One(), 1.0f);
}

// Call this before farestCubePos moves, so that the tutorial text lands above the corner cube. The
// text appears on the first two turns of a run only.
void AutoMap::OnTurnAction() {
    placing_.turn = true;
    ++turnCount;
    if (turnCount <= 2) PutTutext();
}

void AutoMap::PutTutext() {
    sb::GameObject* t = SpawnFromPool(tutText);
    if (!t) return;
    t->transform().SetLocalScale(Vector3::Zero());
    world().tweens().Scale(t->transform(), Vector3{1.5f, 1.5f, 1.5f}, GameDefines::TIME_DECORATION_TWEEN);
    t->transform().SetPosition(farestCubePos + Vector3{0, 1, 0});
}

// Reads currentMap, so it has to run after the index has moved on for the new theme's fog colour
// and decoration to be used.
void AutoMap::InitCurrentMap() {
    if (gameMgr) gameMgr->SetFogPlaneColor(maps[static_cast<std::size_t>(currentMap)]->_color);
    PutBigDecoration();
}

void AutoMap::PutBigDecoration() {
    maps[static_cast<std::size_t>(currentMap)]->PutBigDecoration(farestCubePos + Vector3{-5, -2.5f, 5});
}

// Takes the fifth oldest cube, which leaves four behind the player: with the oldest at 12 in a
// ring of 15, (12 + 4) % 15 = 1.
Vector3 AutoMap::PositionToputPlayer() const {
    const sb::GameObject* c = groundCubes[static_cast<std::size_t>((currentNearestCube + 4) % maxCube)];
    return c ? c->transform().position() : startPos;
}

// True means forward: from the player's cube to the next, z grows more than x. A gain of (0, 3) in
// x and z gives true, (3, 0) gives false. If either cube is absent it answers forward, the
// direction a run starts in.
bool AutoMap::DirectionForPlayer() const {
    const sb::GameObject* a = groundCubes[static_cast<std::size_t>((currentNearestCube + 5) % maxCube)];
    const sb::GameObject* b = groundCubes[static_cast<std::size_t>((currentNearestCube + 4) % maxCube)];
    if (!a || !b) return true;
    const Vector3 pa = a->transform().position(), pb = b->transform().position();
    return (pa.z - pb.z) > (pa.x - pb.x);
}

void AutoMap::PutBaloon() {
    if (Score() == 0) return;
    struct Release {
        float threshold;
        Vector3 offset;
        float seconds;
    };
    // Each balloon has its own draw, so the chances are about 90%, 70% and 50%, and one call may
    // release anything from none to three.
    static constexpr Release kReleases[3] = {
        {0.1f, {-5, -5, 10}, 5.0f}, {0.3f, {-3, -5, 15}, 7.0f}, {0.5f, {0, -5, 13}, 8.0f}};
    sb::TweenEngine& tw = world().tweens();
    for (std::size_t i = 0; i < 3; ++i) {
        if (!(world().random().Value() > kReleases[i].threshold)) continue;
        sb::GameObject* b = SpawnFromPool(i < ballons.size() ? ballons[i] : nullptr);
        if (!b) continue;
        tw.Kill(&b->transform());
        b->transform().SetLocalScale(Vector3::Zero());
        tw.Scale(b->transform(), Vector3{2, 2, 2}, 0.5f);
        b->transform().SetPosition(farestCubePos + kReleases[i].offset);
        // The run's Clear may already have taken the balloon back while it was still rising (the
        // tween outlives that return): only a balloon that is still out goes back to the pool.
        tw.MoveY(b->transform(), 20.0f, kReleases[i].seconds).SetRelative().OnComplete([b] {
            if (!b->activeInHierarchy()) return;
            if (GPoolManager* pool = GPoolManager::instance()) pool->Despawn(b);
        });
    }
}

void AutoMap::PutCloud() {
    if (clounds.empty()) return;
    sb::Random& rnd = world().random();
    const sb::Template* tmpl = clounds[static_cast<std::size_t>(rnd.Range(0, static_cast<int>(clounds.size())))];
    sb::GameObject* c = SpawnFromPool(tmpl);
    if (!c) return;
    c->transform().SetLocalScale(Vector3{2, 2, 2});
    // The cloud hangs 10 above the track's far end, with an even chance of lying 10 ahead of it or
    // 10 behind it along z.
    c->transform().SetPosition(farestCubePos + (rnd.Value() > 0.5f ? Vector3{0, 10, 10} : Vector3{0, 10, -10}));
}
