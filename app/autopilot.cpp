#include "app/autopilot.h"

#include <array>
#include <cmath>

#include "app/input_script.h"
#include "engine/input_feed.h"
#include "engine/system_overlay.h"
#include "platform/ui.h"
#include "run/AutoMap.h"
#include "run/GameManager.h"
#include "run/Player.h"
#include "screens/GStateManager.h"

namespace sb {

namespace {

// A ring cube whose centre lies at `at` (same level within a small tolerance).
// The track's cubes that are out, in the map's order, with their positions read once: the corner
// search looks at them many times a frame.
struct Cubes {
    std::array<const GameObject*, GameDefines::MAX_GROUND_CUBE> object{};
    std::array<Vector3, GameDefines::MAX_GROUND_CUBE> position{};
    std::size_t count = 0;

    explicit Cubes(const AutoMap& map) {
        for (const GameObject* c : map.groundCubes) {
            if (!c || !c->activeInHierarchy()) continue;
            object[count] = c;
            position[count] = c->transform().position();
            ++count;
        }
    }

    bool At(Vector3 at) const {
        for (std::size_t i = 0; i < count; ++i) {
            const Vector3 p = position[i];
            if (std::fabs(p.x - at.x) < 0.3f && std::fabs(p.z - at.z) < 0.3f && std::fabs(p.y - at.y) < 0.3f)
                return true;
        }
        return false;
    }
};

}  // namespace

Autopilot::Autopilot(World& world, uint64_t seed) : Autopilot(world, seed, Settings{}) {}

// The multiplier is odd, so different seeds stay different after the 64-bit wrap, and seed 0 still
// starts from a nonzero value, 0x5eed.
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
    const Cubes cubes(*map);
    // The cube under the character or next ahead of it, in its lane and at its level.
    const GameObject* best = nullptr;
    Vector3 bestPosition;
    float bestAlong = 1e9f;
    for (std::size_t i = 0; i < cubes.count; ++i) {
        const Vector3 q = cubes.position[i];
        const Vector3 rel = q - p;
        const float along = Vector3::Dot(rel, d);
        const float lateral = Vector3::Dot(rel, side);
        if (std::fabs(lateral) > width * 0.5f || std::fabs(rel.y + 1.5f) > 0.3f) continue;
        if (along < -width * 0.5f || along >= bestAlong) continue;
        best = cubes.object[i];
        bestPosition = q;
        bestAlong = along;
    }
    if (!best) return false;
    // Walk the straight run ahead to its last cube: that is where the track turns.
    Vector3 c = bestPosition;
    for (int i = 0; i < map->maxCube; ++i) {
        if (cubes.At(c + d * width)) {
            c += d * width;
            continue;
        }
        // A step down straight on needs no turn; look on from the lower cube.
        const Vector3 down = c + d * (width * 3.5f) - Vector3{0, 1.5f, 0};
        if (cubes.At(down)) return false;
        corner = c;
        return true;
    }
    return false;
}

// True once the character is within tapAt_ of the corner, measured along its direction of travel.
// The caller clears haveCorner_ after tapping.
bool Autopilot::ShouldTurn(const GameManager& gm) {
    Vector3 corner;
    if (!NextCorner(gm, corner)) {
        haveCorner_ = false;
        return false;
    }
    // The same corner is found again on each frame. The tolerance keeps its one drawn distance;
    // drawing anew every frame would favour early taps.
    if (!haveCorner_ || Vector3::Distance(corner, corner_) > 0.5f) {
        // A new corner: choose where this tap will land.
        corner_ = corner;
        haveCorner_ = true;
        // Positive distances lie before the centre and negative ones past it: a mistake draws 1.4
        // to 1.9 early or 1.0 to 1.7 late, a normal tap at most the window either way.
        if (random_.Value() < settings_.mistakeChance)
            tapAt_ = random_.Value() < 0.5f ? random_.Range(1.4f, 1.9f) : random_.Range(-1.7f, -1.0f);
        else
            tapAt_ = random_.Range(-settings_.window, settings_.window);
    }
    const Vector3 p = gm.playerGO->transform().position();
    const float along = Vector3::Dot(corner_ - p, gm.player->direction);
    // The distance shrinks as the character runs: with tapAt_ at 0.2, frames at 0.5 and 0.3 wait
    // and one at 0.1 taps.
    return along <= tapAt_;
}

// Counts play-area taps only; button presses and ad closings do not add to taps_.
void Autopilot::Tap() {
    const Vector2 at{static_cast<float>(world_.app().screenWidth()) * 0.5f,
                     static_cast<float>(world_.app().screenHeight()) * 0.6f};
    InputFeed(world_.input()).FeedTap(at);
    ++taps_;
}

bool Autopilot::Click(const char* name) {
    const RectTransform* target = InputScript::FindClickTarget(world_, name);
    // Nothing was fed, so callers leave their counters standing and try again on the next frame.
    if (!target) return false;
    InputFeed(world_.input()).FeedTap(target->screenRect().center());
    return true;
}

void Autopilot::BeforeFrame() {
    GameManager* gm = GameManager::instance();
    // Looked up until one is found, then kept for the pilot's life.
    if (!screens_) screens_ = world_.FindObjectOfType<GStateManager>();
    if (!gm || !screens_) return;
    const int state = static_cast<int>(gm->state);
    const void* screen = screens_->currentState();
    const void* popup = screens_->currentPopup();
    // Any change restarts the wait, but only a new screen clears chose_, so a popup over the
    // continue offer cannot lead to a second answer.
    if (state != lastState_ || screen != lastScreen_ || popup != lastPopup_) {
        if (screen != lastScreen_) chose_ = false;
        waited_ = 0;
        lastState_ = state;
        lastScreen_ = screen;
        lastPopup_ = popup;
    }
    // An ad on show takes every tap: close it as a player would, a video once it has paid.
    const SystemOverlay& overlay = SystemOverlay::Of(world_);
    if (overlay.modal()) {
        const UiRect* close = overlay.FindControl("AdInterstitialClose");
        const int wait = close ? settings_.popupFrames : settings_.videoFrames;
        if (!close) close = overlay.FindControl("AdVideoClose");
        // The counter advances only on frames where a close control exists, and starts over after
        // the tap.
        if (close && ++adWaited_ >= wait) {
            InputFeed(world_.input()).FeedTap(close->center());
            adWaited_ = 0;
        }
        return;
    }
    adWaited_ = 0;
    // The screens drop whatever comes while they change.
    if (screens_->isBusy()) return;
    OnScreen(*gm, *screens_);
}

void Autopilot::OnScreen(const GameManager& gm, const GStateManager& screens) {
    if (const GState* popup = screens.currentPopup()) {
        if (popup->gameObject().name() == "Rate" && ++waited_ >= settings_.popupFrames && Click("ButtonRateLater"))
            waited_ = 0;
        return;
    }
    const std::string& where = screens.current();
    if (where == "Menu" || where == "TouchToStart") {
        if (++waited_ >= settings_.menuFrames) {
            Tap();
            waited_ = 0;
        }
    } else if (where == "Game") {
        if (gm.state == eGameState::NORMAL && gm.player && gm.player->isOnGround() && ShouldTurn(gm)) {
            Tap();
            haveCorner_ = false;
        }
    } else if (where == "Continue") {
        if (chose_ || ++waited_ < settings_.offerFrames) return;
        const bool take = random_.Value() < settings_.continueChance;
        if (Click(take ? "ButtonMovie" : "ButtonNoThanks")) {
            chose_ = true;
            ++(take ? taken_ : declined_);
        }
    } else if (where == "End") {
        if (++waited_ >= settings_.endFrames && Click("ButtonEndMenu")) waited_ = 0;
    } else if (where == "Store") {
        // A game that opens on the store: the pilot leaves it for the menu, as a player would.
        if (++waited_ >= settings_.menuFrames) {
            InputFeed in(world_.input());
            in.FeedKey(Key::AndroidBack, true);
            in.FeedKey(Key::AndroidBack, false);
            waited_ = 0;
        }
    }
}

}  // namespace sb
