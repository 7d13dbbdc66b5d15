// The track builder: a ring of 15 ground cubes laid ahead of the character and taken away behind
// it, with turns, step downs, obstacles, gems, the tutorial text and the theme switches.
// Names fixed by the game's design (keep them letter for letter): AutoMap, startPos, maps, gem, tutText, ballons,
// clounds, groundCubes, maxCube, currentNearestCube, farestCubePos, groundCubeWidth, turnCount, count, lootCount,
// isForward, currentMap, isChangeMap, gameMgr, ResetPositionOfArrCube, UpdateMap, PreUpdateNearestCube,
// UpdateNearestCube, InitCurrentMap, PutBigDecoration, PositionToputPlayer, DirectionForPlayer, AddGem, OnTurnAction,
// PutTutext, DisableGameObj, SetGameMgr, PutCloud, PutBaloon.
#pragma once

#include <array>
#include <vector>

#include "platform/engine.h"
#include "run/GameDefines.h"
#include "run/MonoSingleton.h"

class GameManager;
class Map;

class AutoMap : public MonoSingleton<AutoMap> {
public:
    sb::Vector3 startPos;
    std::vector<Map*> maps;
    const sb::Template* gem = nullptr;
    const sb::Template* tutText = nullptr;
    std::vector<const sb::Template*> ballons;
    std::vector<const sb::Template*> clounds;
    std::array<sb::GameObject*, GameDefines::MAX_GROUND_CUBE> groundCubes{};
    int maxCube = 0;
    int currentNearestCube = 0;
    sb::Vector3 farestCubePos;
    float groundCubeWidth = 0;
    int turnCount = 0;
    int count = 0;
    int lootCount = 0;
    bool isForward = true;
    int currentMap = 0;
    bool isChangeMap = false;
    GameManager* gameMgr = nullptr;

    void ResetPositionOfArrCube();
    void UpdateMap(const sb::Transform& player);
    void PreUpdateNearestCube();
    void UpdateNearestCube();
    void InitCurrentMap();
    void PutBigDecoration();
    sb::Vector3 PositionToputPlayer() const;
    bool DirectionForPlayer() const;
    void AddGem(sb::Vector3 position);
    void OnTurnAction();
    void PutTutext();
    void DisableGameObj(sb::GameObject* go);
    void SetGameMgr(GameManager* mgr) { gameMgr = mgr; }
    void PutCloud();
    void PutBaloon();
    // Hands over an object that stays out until the character has left it far behind (an obstacle
    // at a turn, the cube under it, a gem): it goes back to the pool then, out of sight, so the
    // world holds only what lies near the character however long the run lasts.
    void KeepUntilPassed(sb::GameObject* go);

    // How far from the character a kept object goes back to the pool: well beyond the far end of
    // the ring ahead and beyond the bottom of the game view behind.
    static constexpr float kPassedDistance = 45.0f;

protected:
    void OnFirstActive() override;

private:
    int Score() const;
    // Returns the kept objects that lie far behind `player`, oldest first.
    void ReturnPassed(sb::Vector3 player);

    // The kept objects in the order they were placed, which is the order the character passes
    // them: a ring, so that keeping and returning allocate nothing. It holds what lies within
    // kPassedDistance of the character with room to spare.
    static constexpr std::size_t kKeptCapacity = 128;
    std::array<sb::GameObject*, kKeptCapacity> kept{};
    std::size_t keptFirst = 0, keptCount = 0;

    // What the cube being placed brings (the trace's record of it), gathered while it is chosen.
    struct Placing {
        bool turn = false, stepDown = false, themeSwitch = false;
        const char* obstacle = "none";
    };
    Placing placing_;
    int placed_ = 0;  // cubes laid since the start straight was laid, the start straight's included
};
