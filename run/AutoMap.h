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

protected:
    void OnFirstActive() override;

private:
    int Score() const;
};
