// The running character's controller: moves it every physics step, tests the ground, turns on a
// tap, detects landings, air time and death, and throws off trail, landing and death pieces.
// Names fixed by the game's design (keep them letter for letter): Player, layerMask, child, cubeOnMoving,
// cubeOnLanding, Land, cubeOnDie, Die, cubeOnTurning, Turn, flashTurn, isStarted, isAlive, distanceToSpawnCube,
// isPerformOnairAction, speed, distFromGround, deltaDistance, onAirTime, direction, gameMgr, isOnGround, IsOnGround,
// Reset, Move, ChangeDirection, UpdateDirectionOfChild, SetGameMgr, SetUnLockMaterial, OnStoreDisplay, OnStoreAction,
// OnStartToRunAction, SpawnCubeOnTurning, SpawnCubeOnLanding, SpawnCubeOnDie, SpawnCubeOnMoving, OnAirAction,
// OnTurnAction, Init.
#pragma once

#include <cstdint>

#include "platform/engine.h"

class GameManager;

class Player : public sb::Component {
public:
    uint32_t layerMask = 0;          // layers whose colliders count as ground
    sb::Transform* child = nullptr;  // the model; only it shows the running direction
    const sb::Template* cubeOnMoving = nullptr;
    const sb::Template* cubeOnLanding = nullptr;
    const sb::Template* cubeOnDie = nullptr;
    const sb::Template* cubeOnTurning = nullptr;  // kept on the template; nothing reads it
    bool flashTurn = false;
    bool isStarted = false;
    bool isAlive = false;
    float distanceToSpawnCube = 0.8f;
    bool isPerformOnairAction = false;
    float speed = 0;
    float distFromGround = 0;
    float deltaDistance = 0;
    float onAirTime = 0;
    sb::Vector3 direction = sb::Vector3::Forward();
    GameManager* gameMgr = nullptr;

    bool isOnGround() const { return m_IsOnGround; }

    void Reset(sb::Vector3 pos, bool isForwardDir);
    // One physics step of motion; true exactly when the character has just landed after more
    // than 0.2 s in the air.
    bool Move();
    bool IsOnGround() const;
    void ChangeDirection();
    void UpdateDirectionOfChild();
    void SetGameMgr(GameManager* mgr) { gameMgr = mgr; }
    void SetUnLockMaterial(bool isUnLock);
    void OnStoreDisplay();

    virtual void Turn();
    virtual void Land();
    virtual void OnStoreAction() {}
    virtual void OnStartToRunAction() {}
    virtual void Die();
    virtual void SpawnCubeOnTurning();
    virtual void SpawnCubeOnLanding();
    virtual void SpawnCubeOnDie();
    virtual void SpawnCubeOnMoving();
    virtual void OnAirAction() {}
    virtual void OnTurnAction();
    virtual void Init() {}

protected:
    void OnFirstActive() override;
    void OnContact(const sb::Contact& contact) override;

private:
    bool m_IsOnGround = false;
};
