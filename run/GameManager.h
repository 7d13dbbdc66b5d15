// The run controller: owns the run state, drives the character every physics step, watches the
// fog, feeds the track builder and stages the camera views, the sun and the fog plane.
// Names fixed by the game's design (keep them letter for letter): GameManager, OnLostDelegate, OnLost, currentCamera,
// cmTrans, autoMap, sun, fogPlane, lockMaterial, unlockMaterial, headingBiasMenu, headingBiasGame, sunRotationMenu,
// sunRotationGame, followOffsetMenu, followOffsetGame, followOffsetGame_01, currentFollowOffsetGame, playerGO, player,
// loopCount, playerMgr, currentFogHeight, fogPlaneMenuColor, isPrepairChangeMap, PrepairChangeMap, ChangeMap, state,
// NONE, SetState, Run, EndGame, End, CreatePlayer, RemovePlayer, ResetPlayer, Clear, NewRun, Continue, TouchHandler,
// PlayeGame, QuitGame, ChangeView, SetFogPlaneColor, UpdateFogLaneHeight, TweenFogLanePosY.
#pragma once

#include "platform/camera_rig.h"
#include "platform/engine.h"
#include "platform/fields.h"
#include "platform/function.h"
#include "run/MonoSingleton.h"
#include "run/eGameState.h"

class AutoMap;
class Player;
class PlayerManager;

class GameManager : public MonoSingleton<GameManager> {
public:
    using OnLostDelegate = sb::Event<>;

    OnLostDelegate OnLost;
    sb::CameraRig* currentCamera = nullptr;
    sb::OrbitalFollow* cmTrans = nullptr;
    AutoMap* autoMap = nullptr;
    sb::Transform* sun = nullptr;
    sb::Transform* fogPlane = nullptr;
    sb::MaterialPtr lockMaterial;
    sb::MaterialPtr unlockMaterial;
    int headingBiasMenu = 90;
    int headingBiasGame = 0;
    // Degrees the camera's heading leans on the menu and in the game.
    static constexpr sb::FieldList<GameManager, 2> kFields{
        "GameManager",
        {{sb::Field<GameManager>::Int("headingBiasMenu", &GameManager::headingBiasMenu, -180, 180),
          sb::Field<GameManager>::Int("headingBiasGame", &GameManager::headingBiasGame, -180, 180)}}};
    sb::Vector3 sunRotationMenu{130, 0, 0};
    sb::Vector3 sunRotationGame{45, 45, 0};
    sb::Vector3 followOffsetMenu{-20, 20, -20};
    sb::Vector3 followOffsetGame{-15, 25, -25};
    sb::Vector3 followOffsetGame_01{15, 25, -25};
    sb::Vector3 currentFollowOffsetGame;
    sb::GameObject* playerGO = nullptr;
    Player* player = nullptr;
    int loopCount = 0;
    PlayerManager* playerMgr = nullptr;
    float currentFogHeight = 0;
    sb::Color fogPlaneMenuColor{0.75f, 0.85f, 0.95f, 1};
    bool isPrepairChangeMap = false;
    eGameState state = eGameState::NONE;

    void SetState(eGameState s);
    void Run() { SetState(eGameState::NORMAL); }
    void EndGame() { SetState(eGameState::GAMEOVER); }
    void End();
    void CreatePlayer();
    void RemovePlayer();
    void ResetPlayer();
    void Clear();
    void NewRun();
    void Continue();
    void TouchHandler();
    void PlayeGame();
    void QuitGame();
    void ChangeView();
    void SetFogPlaneColor(sb::Color c);
    void PrepairChangeMap() { isPrepairChangeMap = true; }
    void ChangeMap();
    void UpdateFogLaneHeight();
    void TweenFogLanePosY();

protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnPhysicsStep() override;

private:
    sb::Material* FogMaterial() const;
    sb::Vector3 FollowOffset() const;
    void SetFollowOffset(sb::Vector3 v);
    void SetHeadingBias(float degrees);
};
