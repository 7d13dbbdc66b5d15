/*
 * Runs one attempt at the track. While the state is NORMAL, each physics step moves the character,
 * compares its height with the fog, drags the fog plane along and feeds the track; a touch only
 * changes the state or the heading between steps. A theme switch is requested through a flag and
 * carried out on a landing. Camera blends start from currentFollowOffsetGame, which is stored
 * again when a blend completes and not on its every frame, so the start point holds still
 * meanwhile.
 */
#include "run/GameManager.h"

#include "characters/PlayerManager.h"
#include "platform/trace.h"
#include "platform/tween.h"
#include "run/AutoMap.h"
#include "run/GPoolManager.h"
#include "run/GameDefines.h"
#include "run/Player.h"
#include "services/GHapticFeedback.h"
#include "services/GSocialManager.h"

using sb::Vector3;

namespace {
constexpr Vector3 kPlayerStart{0, 1.5f, 0};

const char* NameOf(eGameState s) {
    switch (s) {
        case eGameState::NONE:
            return "NONE";
        case eGameState::NORMAL:
            return "NORMAL";
        case eGameState::GAMEOVER:
            return "GAMEOVER";
        case eGameState::TOUCHTOPLAY:
            return "TOUCHTOPLAY";
    }
    return "?";
}

void TraceState(eGameState from, eGameState to) {
    if (sb::Tracing()) sb::Trace("run.state", {{"from", NameOf(from)}, {"to", NameOf(to)}});
}

// The camera's views by name: the menu's, the game's and the mirrored one after odd theme switches.
void TraceSwing(const char* view, float seconds) {
    if (sb::Tracing()) sb::Trace("camera.swing", {{"view", view}, {"seconds", seconds}});
}
}  // namespace

void GameManager::OnCreated() {
    playerMgr = PlayerManager::instance();
    // Stays null without a camera rig; the offset and heading helpers at the end then change
    // nothing, and the views are simply skipped.
    cmTrans = currentCamera ? currentCamera->GetStage<sb::OrbitalFollow>(0) : nullptr;
    if (sb::Camera* cam = sb::Camera::main()) cam->depthTexture = true;
}

void GameManager::OnFirstActive() {
    SB_ASSERT(autoMap && sun && fogPlane, "GameManager needs autoMap, sun and fogPlane set before it runs");
    loopCount = 0;
    // Read after OnCreated has found the orbital stage, so the first blend starts where the camera
    // was placed.
    currentFollowOffsetGame = FollowOffset();
    if (autoMap) autoMap->SetGameMgr(this);
    sun->SetLocalEulerAngles(sunRotationMenu);
    fogPlane->SetPosition(Vector3::Zero());
    SetFogPlaneColor(fogPlaneMenuColor);
}

void GameManager::OnPhysicsStep() {
    // Without a character (a run state set before CreatePlayer) there is nothing to drive.
    if (state != eGameState::NORMAL || !player) return;
    // Move must stay on the left of the test: it has to run on every step, whether or not a switch
    // is pending. It returns true only on the step that ends a flight of more than 0.2 s, so the
    // theme changes at a landing.
    if (player->Move() && isPrepairChangeMap) {
        GHapticFeedback::Play(sb::HapticType::MediumImpact);
        ChangeMap();
    }
    const Vector3 p = playerGO->transform().position();
    // The limit uses the height the fog is heading for, not the plane's eased position. At the
    // start it is -2; after one step down the fog height is -1.5 and the limit -3.5.
    if (p.y < currentFogHeight - 2) player->Die();
    // Only x and z follow the character; y is kept because the height tween drives it.
    fogPlane->SetPosition({p.x, fogPlane->position().y, p.z});
    if (player->isOnGround()) autoMap->UpdateMap(playerGO->transform());
}

void GameManager::SetState(eGameState s) {
    // Repeating the current state does nothing, so a second GAMEOVER neither asks for another
    // screenshot nor raises OnLost again.
    if (s == state) return;
    TraceState(state, s);
    // Stored before the entry actions, so an OnLost listener already reads the new state.
    state = s;
    switch (s) {
        case eGameState::GAMEOVER:
            End();
            if (OnLost.HasListeners()) OnLost.Raise();
            break;
        case eGameState::NORMAL:
            world().time().timeScale = 1;
            break;
        case eGameState::NONE:
        case eGameState::TOUCHTOPLAY:
            break;
    }
}

void GameManager::End() {
    if (GSocialManager* social = GSocialManager::instance()) social->SaveScreenShot(nullptr);
}

void GameManager::CreatePlayer() {
    playerGO = playerMgr->SpawnMain();
    player = playerGO->GetComponent<Player>();
    player->Reset(kPlayerStart, true);
    player->SetGameMgr(this);
    if (currentCamera) {
        currentCamera->SetFollow(&playerGO->transform());
        currentCamera->SetLookAt(&playerGO->transform());
    }
}

void GameManager::RemovePlayer() { playerMgr->DeSpawnMain(); }

// Needs CreatePlayer to have run, since it uses the character without a check.
void GameManager::ResetPlayer() { player->Reset(kPlayerStart, true); }

void GameManager::Clear() {
    if (GPoolManager* pool = GPoolManager::instance()) pool->DespawnEverything();
}

void GameManager::NewRun() {
    if (state != eGameState::NONE) TraceState(state, eGameState::NONE);
    state = eGameState::NONE;
    autoMap->ResetPositionOfArrCube();
    SetHeadingBias(static_cast<float>(headingBiasMenu));
    SetFollowOffset(followOffsetMenu);
    TraceSwing("menu", 0);
    // Taken after the menu offset is set, so that the blend in PlayeGame leaves from the menu
    // view.
    currentFollowOffsetGame = FollowOffset();
    sun->SetLocalEulerAngles(sunRotationMenu);
    isPrepairChangeMap = false;
    currentFogHeight = 0;
    world().tweens().MoveY(*fogPlane, 0, GameDefines::TIME_DECORATION_TWEEN);
    fogPlane->SetPosition(Vector3::Zero());
    SetFogPlaneColor(fogPlaneMenuColor);
}

void GameManager::Continue() {
    // One unit above the spot the track gives, so the character drops onto it once the run goes
    // on.
    const Vector3 pos = autoMap->PositionToputPlayer() + Vector3{0, 1, 0};
    const bool forward = autoMap->DirectionForPlayer();
    player->Reset(pos, forward);
    // The character stays put in this state, as physics steps drive it only in NORMAL; the next
    // touch starts it.
    SetState(eGameState::TOUCHTOPLAY);
}

void GameManager::TouchHandler() {
    // Not while the game is frozen (a move away from the pause popup).
    if (world().time().timeScale <= 0) return;
    // The touch that starts the run does not also turn the character; in NONE and GAMEOVER a touch
    // is ignored.
    if (state == eGameState::TOUCHTOPLAY)
        SetState(eGameState::NORMAL);
    else if (state == eGameState::NORMAL)
        player->ChangeDirection();
}

void GameManager::PlayeGame() {
    SetState(eGameState::NORMAL);
    TraceSwing("game", 1.0f);
    world()
        .tweens()
        .Value(
            0.0f, 1.0f, 1.0f,
            [this](float p) {
                // Every value is computed from fixed ends, not from the last frame. With the
                // default settings, at p = 0.5 the heading is 45 and the sun stands at (87.5,
                // 22.5, 0).
                SetFollowOffset(Vector3::Lerp(currentFollowOffsetGame, followOffsetGame, p));
                SetHeadingBias(sb::Lerp(static_cast<float>(headingBiasMenu), static_cast<float>(headingBiasGame), p));
                sun->SetLocalEulerAngles(Vector3::Lerp(sunRotationMenu, sunRotationGame, p));
            })
        .SetLink(&gameObject())
        .OnComplete([this] { currentFollowOffsetGame = FollowOffset(); });
    autoMap->InitCurrentMap();
}

void GameManager::QuitGame() { world().app().Quit(); }

void GameManager::ChangeView() {
    ++loopCount;
    // The first switch makes loopCount 1 and swings to x = 15, the second makes it 2 and swings
    // back to x = -15, with the default offsets.
    const bool mirrored = loopCount % 2 == 1;
    const Vector3 target = mirrored ? followOffsetGame_01 : followOffsetGame;
    TraceSwing(mirrored ? "mirrored" : "game", GameDefines::CHANGE_VIEW_DURATION);
    world()
        .tweens()
        .Value(0.0f, 1.0f, GameDefines::CHANGE_VIEW_DURATION,
               [this, target](float p) { SetFollowOffset(Vector3::Lerp(currentFollowOffsetGame, target, p)); })
        .SetLink(&gameObject())
        .OnComplete([this] { currentFollowOffsetGame = FollowOffset(); });
}

sb::Material* GameManager::FogMaterial() const {
    // No plane or no renderer under it yields null, and SetFogPlaneColor then leaves the colour
    // alone.
    if (!fogPlane) return nullptr;
    sb::MeshRenderer* r = fogPlane->gameObject().GetComponentInChildren<sb::MeshRenderer>(true);
    return r ? &r->material() : nullptr;
}

void GameManager::SetFogPlaneColor(sb::Color c) {
    if (sb::Material* m = FogMaterial())
        world()
            .tweens()
            .MaterialColor(*m, "_TintColor", c, GameDefines::TIME_DECORATION_TWEEN)
            .SetLink(&fogPlane->gameObject());  // the material lives in a renderer under the plane
}

void GameManager::ChangeMap() {
    // Cleared here so that one request gives one switch; later landings change nothing until
    // PrepairChangeMap is called again.
    isPrepairChangeMap = false;
    ChangeView();
    autoMap->InitCurrentMap();
}

void GameManager::UpdateFogLaneHeight() {
    // Adds up over the run: 0, -1.5, -3 and so on. The death limit in OnPhysicsStep drops at once,
    // while the plane takes half a second to follow.
    currentFogHeight -= GameDefines::GROUND_CUBE_OFFSET_Y;
    TweenFogLanePosY();
}

void GameManager::TweenFogLanePosY() {
    world().tweens().MoveY(*fogPlane, currentFogHeight, GameDefines::TIME_DECORATION_TWEEN);
}

Vector3 GameManager::FollowOffset() const { return cmTrans ? cmTrans->followOffset() : Vector3{}; }
void GameManager::SetFollowOffset(Vector3 v) {
    if (cmTrans) cmTrans->SetFollowOffset(v);
}
void GameManager::SetHeadingBias(float degrees) {
    if (cmTrans) cmTrans->SetHeadingBias(degrees);
}
