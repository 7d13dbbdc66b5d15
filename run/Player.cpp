/*
 * Moves the character and reacts to what it meets. The run controller calls Move once per physics
 * step; it refreshes the ground flag, advances along the heading and works out landings and falls
 * from the time spent in the air. ChangeDirection relies on the flag left by the last Move. Die
 * ends the life, and Reset must follow before Move does anything again. Trail, landing and death
 * pieces come from the pool.
 */
#include "run/Player.h"

#include <algorithm>
#include <vector>

#include "characters/PlayerManager.h"
#include "platform/trace.h"
#include "platform/tween.h"
#include "run/GPoolManager.h"
#include "run/GameDefines.h"
#include "run/GameManager.h"
#include "services/GAudioManager.h"
#include "services/GHapticFeedback.h"

using sb::Vector3;

void Player::OnFirstActive() {
    onAirTime = 0;
    isAlive = true;
    m_IsOnGround = false;
    isPerformOnairAction = false;
    distFromGround = GameDefines::DISTANCE_FROM_GROUND;
    deltaDistance = 0;
    direction = transform().forward();
    speed = GameDefines::DEFAULT_PLAYER_SPEED;
    Init();
}

void Player::Reset(Vector3 pos, bool isForwardDir) {
    // Leaves only the vertical axis to physics, as Move does the horizontal travel itself. This
    // also replaces the full freeze set by OnStoreDisplay.
    if (auto* body = GetComponent<sb::Rigidbody>())
        body->SetConstraints(sb::RigidbodyConstraints::FreezePositionX | sb::RigidbodyConstraints::FreezePositionZ |
                             sb::RigidbodyConstraints::FreezeRotation);
    transform().SetPosition(pos);
    // Die switched the object off, so a revived character has to be switched on again.
    gameObject().SetActive(true);
    if (child) child->SetEulerAngles(Vector3::Zero());
    // The root keeps zero rotation and only the child turns: the root's forward is the reference
    // that the heading is compared with.
    transform().SetLocalEulerAngles(Vector3::Zero());
    transform().SetLocalScale(Vector3::One());
    deltaDistance = 0;
    onAirTime = 0;
    m_IsOnGround = false;
    isAlive = true;
    isPerformOnairAction = false;
    direction = isForwardDir ? Vector3::Forward() : Vector3::Right();
    UpdateDirectionOfChild();
}

void Player::UpdateDirectionOfChild() {
    if (!child) return;
    child->SetLocalEulerAngles(direction != transform().forward() ? Vector3{0, 90, 0} : Vector3::Zero());
}

bool Player::Move() {
    if (!isAlive) return false;
    // Die clears the flag, so the start action runs again on the first step after a revival.
    if (!isStarted) {
        isStarted = true;
        OnStartToRunAction();
    }
    // Tested before the step's own travel, and the result holds for the whole step.
    m_IsOnGround = IsOnGround();
    const float dt = world().time().deltaTime;
    // At speed 8 and a step of 0.02 s this adds 0.16. Distance flown counts too, but pieces are
    // dropped only on the ground.
    deltaDistance += speed * dt;
    transform().Translate(direction * (speed * dt));
    if (m_IsOnGround) {
        isPerformOnairAction = false;
        bool landed = false;
        // Short gaps are not landings: with 0.02 s steps, 5 steps in the air give 0.1 s and no
        // effect, while 15 give 0.3 s, so Land runs and the caller gets true. The time is cleared
        // only after this test.
        if (onAirTime > 0.2f) {
            Land();
            landed = true;
        }
        if (deltaDistance > distanceToSpawnCube) {
            SpawnCubeOnMoving();
            // Set to zero instead of reduced by the spacing, so a long flight leaves one piece,
            // not a burst.
            deltaDistance = 0;
        }
        onAirTime = 0;
        return landed;
    }
    onAirTime += dt;
    // The flag limits the action to once per flight; touching ground rearms it.
    if (onAirTime > 0.05f && !isPerformOnairAction) {
        isPerformOnairAction = true;
        OnAirAction();
    }
    // Ends a fall of 1.5 s even if the character has not yet dropped below the fog limit.
    if (!(onAirTime < 1.5f)) Die();
    return false;
}

bool Player::IsOnGround() const {
    const Vector3 p = transform().position();
    // One hit is enough, so the character is grounded until all four points have left the track.
    // Running forward past an edge at z = 1, at z = 1.4 the rear ray starts at 0.9 and still hits.
    const Vector3 from[4] = {
        {p.x - 0.5f, p.y, p.z}, {p.x + 0.5f, p.y, p.z}, {p.x, p.y, p.z - 0.5f}, {p.x, p.y, p.z + 0.5f}};
    sb::Physics& physics = world().physics();
    for (const Vector3& o : from)
        if (physics.Raycast(o, Vector3{0, -1, 0}, distFromGround, layerMask)) return true;
    return false;
}

void Player::ChangeDirection() {
    // In the air a touch is dropped whole: no turn, no sound and no score.
    if (!m_IsOnGround) return;
    // There are just two headings; anything other than forward turns to forward.
    direction = direction == Vector3::Forward() ? Vector3::Right() : Vector3::Forward();
    // The new direction holds from the next physics step on: the step count names that moment.
    if (sb::Tracing())
        sb::Trace("run.turn", {{"direction", direction == Vector3::Forward() ? "forward" : "right"},
                               {"step", static_cast<int64_t>(world().time().fixedStepCount)}});
    Turn();
    GHapticFeedback::Play(sb::HapticType::LightImpact);
    if (GAudioManager* audio = GAudioManager::instance()) audio->PlaySFX(GAudioDefine::SFX::turn);
    if (PlayerManager* pm = PlayerManager::instance()) pm->IncreaseScore(1);
}

void Player::Turn() {
    const float yaw = direction != transform().forward() ? 90.0f : 0.0f;
    if (child) {
        if (flashTurn)
            child->SetLocalEulerAngles({0, yaw, 0});
        else
            world().tweens().Rotate(*child, {0, yaw, 0}, 0.2f);
    }
    OnTurnAction();
}

void Player::Land() { SpawnCubeOnLanding(); }

void Player::OnTurnAction() { SpawnCubeOnTurning(); }

void Player::Die() {
    // Comes first, so the screenshot request and the OnLost listeners run while the character is
    // still shown and isAlive is still true.
    if (gameMgr) gameMgr->EndGame();  // characters shown in the store have no run controller
    GHapticFeedback::Play(sb::HapticType::MediumImpact);
    if (GAudioManager* audio = GAudioManager::instance()) audio->PlaySFX(GAudioDefine::SFX::Crash);
    gameObject().SetActive(false);
    isAlive = false;
    // The pieces have no parent once spawned, so switching the character off does not hide them.
    SpawnCubeOnDie();
    isStarted = false;
}

void Player::SpawnCubeOnTurning() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    if (sb::GameObject* go = pool->Spawn(cubeOnMoving)) {
        // The pool hands pieces back as they were left, so scale, position and rotation are all
        // set anew.
        go->transform().SetLocalScale(Vector3::One());
        go->transform().SetPosition(transform().position());
        go->transform().SetLocalEulerAngles(Vector3::Zero());
    }
}

void Player::SpawnCubeOnMoving() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    if (sb::GameObject* go = pool->Spawn(cubeOnMoving)) {
        go->transform().SetLocalScale(Vector3::One());
        // Slightly behind the character, against its heading.
        go->transform().SetPosition(transform().position() - direction * 0.1f);
        go->transform().SetLocalEulerAngles(Vector3::Zero());
    }
}

void Player::SpawnCubeOnLanding() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::Random& rnd = world().random();
    for (int i = 0; i < 5; ++i) {
        sb::GameObject* go = pool->Spawn(cubeOnLanding);
        if (!go) continue;
        // The floor of 0.2 keeps pieces from vanishing: a draw of 0.1 gives scale 0.1, and a draw
        // of 0.8 gives 0.4.
        go->transform().SetLocalScale(Vector3::One() * (std::max(rnd.Value(), 0.2f) * 0.5f));
        go->transform().SetPosition(transform().position());
        if (auto* body = go->GetComponent<sb::Rigidbody>()) body->SetVelocity(rnd.OnUnitSphere() * 10.0f);
    }
}

void Player::SpawnCubeOnDie() {
    GPoolManager* pool = GPoolManager::instance();
    if (!pool) return;
    sb::Random& rnd = world().random();
    for (int i = 0; i < 5; ++i) {
        sb::GameObject* go = pool->Spawn(cubeOnDie);
        if (!go) continue;
        go->transform().SetLocalScale(Vector3::One());
        go->transform().SetPosition(transform().position());
        if (auto* body = go->GetComponent<sb::Rigidbody>()) {
            // Each piece flies off in a random direction at speed 10, replacing whatever velocity
            // it had from an earlier use.
            body->SetVelocity(rnd.OnUnitSphere() * 10.0f);
            body->AddTorque({0, 100, 200});
        }
    }
}

void Player::OnContact(const sb::Contact& contact) {
    // Once dead, further obstacle contacts are ignored, so one crash is not counted twice.
    if (!isAlive || !contact.gameObject || !contact.gameObject->CompareTag("Obstacle")) return;
    // The shake belongs to the obstacle, so it does not depend on the character, which Die
    // switches off next.
    world().tweens().ShakeScale(contact.gameObject->transform(), 0.5f, 1.0f, 10, 90.0f, true);
    Die();
}

void Player::SetUnLockMaterial(bool isUnLock) {
    GameManager* gm = GameManager::instance();
    // The materials belong to the run controller; without one the look stays as it is.
    if (!gm) return;
    const sb::MaterialPtr& m = isUnLock ? gm->unlockMaterial : gm->lockMaterial;
    // Walked in place (no list of renderers): the store switches looks while a finger drags.
    struct Walk {
        static void Apply(sb::GameObject& go, const sb::MaterialPtr& material) {
            for (std::size_t i = 0; i < go.componentCount(); ++i)
                if (auto* r = dynamic_cast<sb::MeshRenderer*>(go.componentAt(i)); r && r->alive())
                    r->SetSharedMaterial(material);
            const sb::Transform& t = go.transform();
            // Recurses through the whole hierarchy, so renderers on nested parts change too.
            for (std::size_t i = 0; i < t.childCount(); ++i) Apply(t.GetChild(i)->gameObject(), material);
        }
    };
    Walk::Apply(gameObject(), m);
}

void Player::OnStoreDisplay() {
    // Holds the displayed character in place, with gravity unable to pull it down; Reset restores
    // the running constraints.
    if (auto* body = GetComponent<sb::Rigidbody>()) body->SetConstraints(sb::RigidbodyConstraints::FreezeAll);
    OnStoreAction();
}
