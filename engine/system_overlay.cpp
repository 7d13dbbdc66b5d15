/*
 * Collects the picture and controls that views lay over the game, and turns pointer and back-key
 * input into calls of their actions. Rect, Label, Control and SetModal fill the state;
 * OnInputPhase tests new input against it, resets it and then runs the actions that were
 * triggered. What should stay on show must therefore be added again after each input phase.
 */
#include "engine/system_overlay.h"

#include "engine/input_feed.h"
#include "platform/engine/input.h"

namespace sb {

void SystemOverlay::Rect(UiRect r, Color c, float radius) {
    if (!Drawn()) return;
    UiDrawCommand& cmd = list_.Add();
    cmd.kind = UiDrawCommand::Kind::Rect;
    cmd.rect = r;
    cmd.color = c;
    cmd.radius = radius;
}

void SystemOverlay::Label(UiRect r, std::string_view text, float size, Color c, TextAnchor align, UiFont font) {
    if (!Drawn()) return;
    UiDrawCommand& cmd = list_.Add();
    cmd.kind = UiDrawCommand::Kind::Text;
    cmd.rect = r;
    cmd.text.assign(text);
    cmd.fontSize = size;
    cmd.color = c;
    cmd.align = align;
    cmd.font = font;
}

void SystemOverlay::Control(std::string_view name, UiRect r, Action onClick) {
    // Slots past controlCount_ are reused from frame to frame. Growing the vector invalidates
    // pointers that FindControl returned earlier.
    if (controlCount_ == controls_.size()) controls_.emplace_back();
    Ctl& c = controls_[controlCount_++];
    c.name.assign(name);
    c.rect = r;
    c.onClick = std::move(onClick);
}

void SystemOverlay::SetModal(Action onBack) {
    modal_ = true;
    onBack_ = std::move(onBack);
}

const UiRect* SystemOverlay::FindControl(std::string_view name) const {
    // Later controls lie on top.
    for (std::size_t i = controlCount_; i-- > 0;)
        if (controls_[i].name == name) return &controls_[i].rect;
    return nullptr;
}

const SystemOverlay::Ctl* SystemOverlay::Hit(Vector2 p) const {
    for (std::size_t i = controlCount_; i-- > 0;)
        if (controls_[i].rect.Contains(p)) return &controls_[i];
    return nullptr;
}

void SystemOverlay::OnInputPhase(World& world) {
    Input& in = world.input();
    const std::vector<PointerEvent>& events = in.pointerEvents();
    taken_.assign(events.size(), 0);
    bool anyTaken = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const PointerEvent& e = events[i];
        const Ctl* hit = Hit(e.position);
        bool take = modal_;
        if (e.button == 0 && e.phase == PointerPhase::Down) {
            // Kept by name, since the controls may have been rebuilt by the time of the release.
            pressed_.assign(hit ? hit->name : std::string_view());
            // Until the release the overlay also takes the events in between, even when the
            // pointer leaves the control.
            capturing_ = hit || modal_;
            take = take || hit;
        } else if (e.button == 0 && e.phase == PointerPhase::Up) {
            // The action is copied and run later, because the reset below clears the control's
            // own.
            if (hit && !pressed_.empty() && hit->name == pressed_ && hit->onClick) fire_.push_back(hit->onClick);
            take = take || capturing_;
            pressed_.clear();
            capturing_ = false;
        } else {
            take = take || capturing_;
        }
        if (take) {
            taken_[i] = 1;
            anyTaken = true;
        }
    }
    if (anyTaken) InputFeed(in).TakePointerEvents(taken_);
    if (modal_) {
        if (in.backKeyUp() && onBack_) fire_.push_back(onBack_);
        InputFeed(in).TakeKeys();
    }
    // The picture is drawn anew by the views at their boundary, right after this.
    list_.Clear();
    for (std::size_t i = 0; i < controlCount_; ++i) controls_[i].onClick = nullptr;
    controlCount_ = 0;
    modal_ = false;
    onBack_ = nullptr;
    // Running after the reset lets an action draw or register controls for the new picture without
    // having them wiped.
    for (std::size_t i = 0; i < fire_.size(); ++i)
        if (fire_[i]) fire_[i]();
    fire_.clear();
}

}  // namespace sb
