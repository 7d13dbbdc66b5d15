// What the platform's own SDK views show over the game, as a phone's ad and leaderboard views sit
// over the engine's view: drawn after the game's frame (and after any capture the game makes of
// it), and hit by the pointer before the game's UI sees it.
//
// Views rebuild their picture every frame at their frame boundary (the input phase): the overlay
// first hit-tests this frame's input against the controls of the picture the player saw last
// frame, then clears it for the views to draw again. A modal view covers the screen: while one is
// shown every pointer event, key tap and back key of the frame goes to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui_draw.h"
#include "engine/world_internals.h"
#include "platform/function.h"

namespace sb {

class SystemOverlay final : public EngineSystem {
public:
    using Action = InplaceFunction<void(), 32>;

    explicit SystemOverlay(World& world) : world_(world) {}
    static SystemOverlay& Of(World& world) { return InternalsOf(world).System<SystemOverlay>(); }
    // Before every other input-phase system: the game's UI must not see what a view took.
    int order() const override { return -200; }
    void OnInputPhase(World& world) override;

    // ---- drawing this frame (screen pixels, origin top left, back to front)
    UiDrawList& draw() { return list_; }
    void Rect(UiRect r, Color c, float radius = 0);
    void Label(UiRect r, std::string_view text, float size, Color c, TextAnchor align = TextAnchor::MiddleCenter,
               UiFont font = UiFont::Body);
    // A named control: a click (press and release inside it) runs `onClick` at the next frame
    // boundary. Scripted clicks find it by name.
    void Control(std::string_view name, UiRect r, Action onClick);
    // This frame's picture covers the screen; `onBack` (optional) answers the back key.
    void SetModal(Action onBack = nullptr);

    bool modal() const { return modal_; }
    bool empty() const { return list_.size() == 0; }
    // The rectangle of the control named `name` in the picture now shown, or none.
    const UiRect* FindControl(std::string_view name) const;

private:
    struct Ctl {
        std::string name;
        UiRect rect;
        Action onClick;
    };
    const Ctl* Hit(Vector2 p) const;
    // The picture is kept only where something draws it (as the UI's draw list); the controls
    // always are.
    bool Drawn() const { return InternalsOf(world_).services().uiDrawListWanted(); }

    World& world_;
    UiDrawList list_;
    std::vector<Ctl> controls_;
    std::size_t controlCount_ = 0;
    bool modal_ = false;
    Action onBack_;
    std::string pressed_;     // the control a press went down on, until it is released
    bool capturing_ = false;  // a press that the overlay took is held
    std::vector<uint8_t> taken_;
    std::vector<Action> fire_;
};

}  // namespace sb
