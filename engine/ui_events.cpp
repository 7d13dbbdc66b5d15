// The event system: pointer presses, clicks, hover, drags and selection, sent to the handlers
// found on the raycast hit and its parents.
//
// Per pointer (and per mouse button) the system keeps one PointerEventData:
//  - down: the hover follows the hit (exit and enter), a press elsewhere than the selected object's
//    handler clears the selection, then the press goes to the first object up from the hit that
//    handles pointer down (or, without one, click); the drag target is the first that handles drags.
//  - move: hover follows the hit; a pressed pointer that has moved `dragThreshold` pixels from its
//    press begins a drag on the drag target. When the drag target is not the pressed object, the
//    pressed object gets its pointer up at once and will not be clicked.
//  - up: pointer up to the pressed object; a click when the hit's click handler is that object;
//    end drag when dragging; then hover follows the hit. A finger (pointer id other than 0) leaves
//    everything it hovered when lifted; the mouse keeps hovering.
// Key taps follow the frame's pointer events, each as a submit to the selected object (or the first
// of its parents) that handles submits, else to the default submit target.
#include <cmath>

#include "engine/ui_layout.h"
#include "platform/engine/world.h"

namespace sb {

namespace {

constexpr int kMaxChain = 64;

// True when `c` takes part in events of handler type H.
template <class H>
H* Eligible(Component* c) {
    if (!c->alive() || !c->isActiveAndEnabled()) return nullptr;
    H* h = dynamic_cast<H*>(c);
    if (!h) return nullptr;
    if (auto* t = ComponentAs<EventTrigger>(c); t && !t->HasEntry(H::kType)) return nullptr;
    return h;
}

template <class H>
bool Handles(const GameObject& go) {
    for (std::size_t i = 0; i < go.componentCount(); ++i)
        if (Eligible<H>(go.componentAt(i))) return true;
    return false;
}

// The first object from `go` up through its parents that handles H.
template <class H>
GameObject* FindHandler(GameObject* go) {
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (o.alive() && o.activeInHierarchy() && Handles<H>(o)) return &o;
    }
    return nullptr;
}

// Sends the event to every eligible component of `go`. The component count is read each time:
// a handler may add components; destroyed ones read as not alive.
template <class H, class Data, class Call>
bool Execute(GameObject* go, Data& data, Call call) {
    if (!go || !go->alive()) return false;
    bool any = false;
    for (std::size_t i = 0; i < go->componentCount(); ++i)
        if (H* h = Eligible<H>(go->componentAt(i))) {
            call(*h, data);
            any = true;
        }
    return any;
}

// NOLINTNEXTLINE(bugprone-macro-parentheses): Handler and Method name a type and a member
#define SB_SEND(Handler, Method, go, data) Execute<Handler>((go), (data), [](Handler& h, auto& d) { h.Method(d); })

PointerButton ButtonOf(int b) {
    return b == 1 ? PointerButton::Right : (b == 2 ? PointerButton::Middle : PointerButton::Left);
}

}  // namespace

UiSystem::PointerState* UiSystem::FindPointer(int pointerId, PointerButton button, bool create) {
    for (auto& p : pointers_)
        if (p->inUse && p->data.pointerId == pointerId && p->data.button == button) return p.get();
    if (!create) return nullptr;
    PointerState* slot = nullptr;
    for (auto& p : pointers_)
        if (!p->inUse) {
            slot = p.get();
            break;
        }
    if (!slot) {
        pointers_.push_back(std::make_unique<PointerState>());
        slot = pointers_.back().get();
    }
    slot->data = PointerEventData{};
    slot->data.pointerId = pointerId;
    slot->data.button = button;
    slot->lastPress = nullptr;
    slot->inUse = true;
    slot->pressed = false;
    return slot;
}

void UiSystem::SetSelectedGameObject(GameObject* go) {
    if (selecting_) return;
    if (go == selected_.get()) return;
    selecting_ = true;
    UiEventData data;
    GameObject* old = selected_.get();
    SB_SEND(DeselectHandler, OnDeselect, old, data);
    selected_ = go;
    SB_SEND(SelectHandler, OnSelect, go, data);
    selecting_ = false;
}

void UiSystem::HandleEnterExit(PointerEventData& e, GameObject* newEnter) {
    GameObject* old = e.pointerEnter.get();
    if (old == newEnter && newEnter) return;
    // The objects the pointer leaves and enters, leaf first, kept as references: handlers may
    // destroy or move objects while the events go out.
    Ref<GameObject> leaving[kMaxChain];
    Ref<GameObject> entering[kMaxChain];
    int nLeave = 0, nEnter = 0;
    const Transform* common = nullptr;
    if (old && newEnter)
        for (const Transform* t = &newEnter->transform(); t && !common; t = t->parent())
            if (old->transform().IsChildOf(*t)) common = t;
    for (Transform* t = old ? &old->transform() : nullptr; t && t != common && nLeave < kMaxChain; t = t->parent())
        leaving[nLeave++] = &t->gameObject();
    for (Transform* t = newEnter ? &newEnter->transform() : nullptr; t && t != common && nEnter < kMaxChain;
         t = t->parent())
        entering[nEnter++] = &t->gameObject();

    for (int i = 0; i < nLeave; ++i) SB_SEND(PointerExitHandler, OnPointerExit, leaving[i].get(), e);
    e.pointerEnter = newEnter;
    for (int i = 0; i < nEnter; ++i) SB_SEND(PointerEnterHandler, OnPointerEnter, entering[i].get(), e);
}

void UiSystem::ProcessPointer(const PointerEvent& ev) {
    const PointerButton button = ButtonOf(ev.button);
    Graphic* hit = Raycast(ev.position);
    GameObject* hitGo = hit ? &hit->gameObject() : nullptr;
    PointerState& hover = *FindPointer(ev.pointerId, PointerButton::Left, true);
    Ref<GameObject> hitRef(hitGo);

    // Every slot of this pointer sees the new position.
    for (auto& p : pointers_)
        if (p->inUse && p->data.pointerId == ev.pointerId) {
            p->data.delta = ev.position - p->data.position;
            p->data.position = ev.position;
        }

    switch (ev.phase) {
        case PointerPhase::Move: {
            HandleEnterExit(hover.data, hitRef.get());
            for (std::size_t i = 0; i < pointers_.size(); ++i) {
                PointerState& s = *pointers_[i];
                if (!s.inUse || !s.pressed || s.data.pointerId != ev.pointerId) continue;
                PointerEventData& d = s.data;
                if (&s != &hover) d.pointerEnter = hover.data.pointerEnter;
                if (!d.pointerDrag) continue;
                if (!d.dragging) {
                    const Vector2 moved = d.position - d.pressPosition;
                    if (std::sqrt(moved.x * moved.x + moved.y * moved.y) < dragThreshold_) continue;
                    d.dragging = true;
                    SB_SEND(BeginDragHandler, OnBeginDrag, d.pointerDrag.get(), d);
                }
                if (d.pointerPress && d.pointerPress != d.pointerDrag) {
                    SB_SEND(PointerUpHandler, OnPointerUp, d.pointerPress.get(), d);
                    d.eligibleForClick = false;
                    d.pointerPress = nullptr;
                    d.rawPointerPress = nullptr;
                }
                SB_SEND(DragHandler, OnDrag, d.pointerDrag.get(), d);
            }
            break;
        }
        case PointerPhase::Down: {
            HandleEnterExit(hover.data, hitRef.get());
            PointerState& s = *FindPointer(ev.pointerId, button, true);
            PointerEventData& d = s.data;
            if (s.pressed) break;  // a second down without an up: keep the first press
            d.position = ev.position;
            d.delta = {};
            d.pressPosition = ev.position;
            d.pointerEnter = hover.data.pointerEnter;
            d.eligibleForClick = true;
            d.dragging = false;
            d.used = false;
            s.pressed = true;

            if (GameObject* selectable = FindHandler<SelectHandler>(hitRef.get()); selectable != selected_.get())
                SetSelectedGameObject(nullptr);

            // The pressed object is known before the press goes out, so its handler sees it.
            GameObject* press = FindHandler<PointerDownHandler>(hitRef.get());
            const bool handlesDown = press != nullptr;
            if (!press) press = FindHandler<PointerClickHandler>(hitRef.get());
            const double now = world_.time().realtimeSinceStartup;
            if (press && press == s.lastPress.get() && now - d.clickTime < 0.3)
                ++d.clickCount;
            else
                d.clickCount = 1;
            d.clickTime = now;
            d.pointerPress = press;
            d.rawPointerPress = hitRef.get();
            if (handlesDown) SB_SEND(PointerDownHandler, OnPointerDown, press, d);
            d.pointerDrag = FindHandler<DragHandler>(hitRef.get());
            if (!d.pointerDrag) d.pointerDrag = FindHandler<BeginDragHandler>(hitRef.get());
            break;
        }
        case PointerPhase::Up: {
            PointerState* s = FindPointer(ev.pointerId, button, false);
            if (s && s->pressed) {
                PointerEventData& d = s->data;
                s->pressed = false;
                GameObject* press = d.pointerPress.get();
                SB_SEND(PointerUpHandler, OnPointerUp, press, d);
                GameObject* clickHandler = FindHandler<PointerClickHandler>(hitRef.get());
                if (press && press == clickHandler && d.eligibleForClick)
                    SB_SEND(PointerClickHandler, OnPointerClick, press, d);
                s->lastPress = press;
                if (d.pointerDrag && d.dragging) SB_SEND(EndDragHandler, OnEndDrag, d.pointerDrag.get(), d);
                d.eligibleForClick = false;
                d.pointerPress = nullptr;
                d.rawPointerPress = nullptr;
                d.pointerDrag = nullptr;
                d.dragging = false;
            }
            if (ev.pointerId != 0) {
                // A lifted finger is gone: it leaves what it hovered and frees its slots.
                HandleEnterExit(hover.data, nullptr);
                bool anyPressed = false;
                for (auto& p : pointers_)
                    if (p->inUse && p->data.pointerId == ev.pointerId && p->pressed) anyPressed = true;
                if (!anyPressed)
                    for (auto& p : pointers_)
                        if (p->inUse && p->data.pointerId == ev.pointerId) p->inUse = false;
            } else {
                HandleEnterExit(hover.data, hitRef.get());
            }
            break;
        }
    }
}

void UiSystem::ProcessSubmit() {
    GameObject* target = FindHandler<SubmitHandler>(selected_.get());
    if (!target) target = FindHandler<SubmitHandler>(submitTarget_.get());
    UiEventData data;
    SB_SEND(SubmitHandler, OnSubmit, target, data);
}

void UiSystem::ProcessInput() {
    const Input& input = world_.input();
    const auto& events = input.pointerEvents();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const PointerEvent e = events[i];
        ProcessPointer(e);
    }
    for (int i = 0; i < input.keyTaps(); ++i) ProcessSubmit();
}

bool UiSystem::IsPointerOverGameObject(int pointerId) const {
    for (const auto& p : pointers_)
        if (p->inUse && (pointerId < 0 || p->data.pointerId == pointerId) && p->data.pointerEnter) return true;
    return false;
}

}  // namespace sb
