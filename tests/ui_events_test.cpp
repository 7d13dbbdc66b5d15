// The UI event system: raycast order across canvases, canvas groups, clicks, hover, drags,
// button identity, bubbling to parents, selection and the pointer-event trigger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input_feed.h"
#include "engine/ui_draw.h"
#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

using sb::Canvas;
using sb::CanvasGroup;
using sb::GameObject;
using sb::Image;
using sb::PointerEventData;
using sb::PointerPhase;
using sb::UiSystem;
using sb::Vector2;
using sb::World;

using Log = std::vector<std::string>;

// The left button gets an empty suffix, so a left press logs as "A:down" and a right one as
// "A:down/right". A value that is neither Left nor Right reads as middle.
const char* ButtonName(sb::PointerButton b) {
    return b == sb::PointerButton::Left ? "" : (b == sb::PointerButton::Right ? "/right" : "/middle");
}

// Records every event it gets as "object:event".
class Probe : public sb::Component,
              public sb::PointerEnterHandler,
              public sb::PointerExitHandler,
              public sb::PointerDownHandler,
              public sb::PointerUpHandler,
              public sb::PointerClickHandler,
              public sb::SelectHandler,
              public sb::DeselectHandler {
public:
    // Not owned; Probed points it at the fixture's log. The handlers use it unchecked, so it must
    // be set before the first event arrives.
    Log* log = nullptr;
    // Holds copies, so a test can look at the state of an early event after later ones have run.
    // Selection events are logged but leave no copy here.
    std::vector<PointerEventData> seen;
    void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
    void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }
    // Selection events carry no button or position, so these two handlers bypass Note and write to
    // the log directly.
    void OnSelect(sb::UiEventData&) override { log->push_back(gameObject().name() + ":select"); }
    void OnDeselect(sb::UiEventData&) override { log->push_back(gameObject().name() + ":deselect"); }

private:
    // Joins object, event and button into one entry, such as "A:click/right", so that a whole
    // sequence can be compared with a single expected Log.
    void Note(const char* what, PointerEventData& e) {
        log->push_back(gameObject().name() + ":" + what + ButtonName(e.button));
        seen.push_back(e);
    }
};

// A drag area (a scroll view's viewport).
class DragProbe : public sb::Component, public sb::BeginDragHandler, public sb::DragHandler, public sb::EndDragHandler {
public:
    // Shared with the probes of the same test, so the log shows how drag events interleave with
    // the presses of other objects. It must be set before the first drag.
    Log* log = nullptr;
    std::vector<Vector2> positions;
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }

private:
    void Note(const char* what, PointerEventData& e) {
        // The marker is added just when the flag is off, so a begin, drag or end that arrives
        // without it breaks the log comparison without a check of its own.
        log->push_back(gameObject().name() + ":" + what + (e.dragging ? "" : "(not dragging)"));
        positions.push_back(e.position);
    }
};

// Gives each test a fresh world with one canvas and an empty log. Tests place boxes, feed pointer
// events one frame at a time and compare the log with the expected sequence.
class UiEvents : public ::testing::Test {
protected:
    UiEvents() : world(Info()) {
        canvas = &world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // Static, because the constructor calls it to build the world before the other members are
    // initialised.
    static sb::ApplicationInfo Info() {
        sb::ApplicationInfo info;
        info.screenWidth = 1080;  // the reference size: canvas units are pixels
        info.screenHeight = 1920;
        return info;
    }
    // An image at a screen rectangle (top-left origin) under `parent`.
    GameObject& Box(const char* name, GameObject* parent, float x, float y, float w, float h) {
        // A null parent means the fixture's canvas. Siblings draw in creation order, so of two
        // overlapping boxes under one parent the later one lies on top.
        GameObject& go = world.CreateObject(name, &(parent ? parent : canvas)->transform());
        sb::RectTransform& rt = go.AddComponent<sb::RectTransform>();
        // With anchors and pivot all at the top-left corner, the size delta is the plain size and
        // the anchored position is the offset between the two corners. Anchored y grows upwards,
        // hence the negated y below. A box at (100, 100) of size 200 x 200 in a parent at the
        // screen's corner covers 100 to 300 on both axes.
        rt.SetAnchors({0, 1}, {0, 1});
        rt.SetPivot({0, 1});
        rt.SetSizeDelta({w, h});
        // Relative to the parent's top-left corner.
        rt.SetAnchoredPosition({x, -y});
        go.AddComponent<Image>();
        return go;
    }
    // Adds the probe and connects it to the log in one step. The object must be fully placed by
    // the caller; the returned reference is for tests that inspect the copied event data.
    Probe& Probed(GameObject& go) {
        Probe& p = go.AddComponent<Probe>();
        p.log = &log;
        return p;
    }
    // Feeds one event and runs one frame, in which it is dispatched, so the log is complete on
    // return. Id 0 acts as the mouse, which keeps hovering after a release; the finger test passes
    // another id.
    void Pointer(PointerPhase phase, float x, float y, int button = 0, int id = 0) {
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedPointer({phase, {x, y}, button, id});
        world.Frame(1.0 / 60);
    }
    // Press and release fall in two separate frames at the same point, so no movement can turn the
    // click into a drag.
    void Click(float x, float y, int button = 0) {
        Pointer(PointerPhase::Down, x, y, button);
        Pointer(PointerPhase::Up, x, y, button);
    }
    UiSystem& ui() { return UiSystem::Of(world); }

    World world;
    GameObject* canvas = nullptr;
    Log log;
};

// A and B overlap on two different canvases, while Parent, Child and Sibling overlap on a third,
// well away from them. Canvas order and drawing order within a canvas are thus tested apart.
TEST_F(UiEvents, RaycastTakesTheTopCanvasThenTheLastDrawnGraphic) {
    GameObject& low = world.CreateObject("Low");
    low.AddComponent<Canvas>().SetSortOrder(0);
    GameObject& high = world.CreateObject("High");
    high.AddComponent<Canvas>().SetSortOrder(1);
    GameObject& a = Box("A", &low, 0, 0, 100, 100);
    GameObject& b = Box("B", &high, 0, 0, 100, 100);
    GameObject& parent = Box("Parent", canvas, 500, 500, 100, 100);
    GameObject& child = Box("Child", &parent, 0, 0, 50, 50);
    GameObject& sibling = Box("Sibling", canvas, 500, 500, 20, 20);

    // Parent covers 500 to 600, Child 500 to 550 and Sibling 500 to 520 on both axes. So (540,
    // 540) meets Child over Parent, (510, 510) meets all three and Sibling wins, (590, 590) meets
    // Parent alone, and (800, 800) meets nothing, which must give null.
    struct Case {
        int lowOrder, highOrder;
        Vector2 at;
        GameObject* want;
    } cases[] = {
        {0, 1, {50, 50}, &b},        {2, 1, {50, 50}, &a},
        {5, 5, {50, 50}, &b},  // equal orders: the canvas enabled first draws first, below
        {0, 1, {540, 540}, &child},  {0, 1, {510, 510}, &sibling},  // a later sibling lies over the earlier one's child
        {0, 1, {590, 590}, &parent}, {0, 1, {800, 800}, nullptr},
    };
    // Both orders are set again for each case, so no case depends on the one before. No frame runs
    // in between: the raycast has to follow the new orders at once.
    for (const Case& c : cases) {
        low.GetComponent<Canvas>()->SetSortOrder(c.lowOrder);
        high.GetComponent<Canvas>()->SetSortOrder(c.highOrder);
        sb::Graphic* hit = ui().Raycast(c.at);
        EXPECT_EQ(hit ? &hit->gameObject() : nullptr, c.want) << c.lowOrder << "/" << c.highOrder << " at " << c.at.x;
    }
    std::vector<sb::Graphic*> all;
    // The full list runs from the topmost graphic down, so the child comes before its parent.
    // Sibling ends at 520 and is not among the hits.
    ui().RaycastAll({540, 540}, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(&all[0]->gameObject(), &child);
    EXPECT_EQ(&all[1]->gameObject(), &parent);
}

// The steps build on each other: each starts from the group and flag settings the previous one
// left. Two points tell the boxes apart: (50, 50) lies in Shield and Under, (5, 5) in Inner as
// well.
TEST_F(UiEvents, WhatRaycastsPassThrough) {
    GameObject& under = Box("Under", canvas, 0, 0, 100, 100);
    GameObject& overlay = world.CreateObject("Overlay");
    overlay.AddComponent<Canvas>().SetSortOrder(10);
    GameObject& shield = Box("Shield", &overlay, 0, 0, 100, 100);
    GameObject& inner = Box("Inner", &shield, 0, 0, 10, 10);
    // The group sits on the overlay's root, so its settings reach both Shield and Inner.
    CanvasGroup& group = overlay.AddComponent<CanvasGroup>();
    auto hitAt = [&](float x, float y) -> GameObject* {
        sb::Graphic* g = ui().Raycast({x, y});
        return g ? &g->gameObject() : nullptr;
    };
    EXPECT_EQ(hitAt(50, 50), &shield);
    // A group that does not block lets pointers through its whole tree...
    group.SetBlocksRaycasts(false);
    EXPECT_EQ(hitAt(50, 50), &under);
    EXPECT_EQ(hitAt(5, 5), &under);
    // ...except below a group that ignores its parents.
    CanvasGroup& own = inner.AddComponent<CanvasGroup>();
    own.SetIgnoreParentGroups(true);
    EXPECT_EQ(hitAt(5, 5), &inner);
    group.SetBlocksRaycasts(true);
    // Not interactable still blocks: the widgets below decide what that means.
    group.SetInteractable(false);
    EXPECT_EQ(hitAt(50, 50), &shield);
    EXPECT_FALSE(CanvasGroup::AllowsInteraction(shield));
    EXPECT_TRUE(CanvasGroup::AllowsInteraction(inner));  // it ignores its parents
    // Under belongs to the other canvas and has no group above it, so the overlay's group does not
    // concern it.
    EXPECT_TRUE(CanvasGroup::AllowsInteraction(under));
    // Raycast targets off, disabled graphics, inactive objects, disabled canvases: not hit.
    shield.GetComponent<Image>()->SetRaycastTarget(false);
    EXPECT_EQ(hitAt(50, 50), &under);
    // Each switch is turned back on before the next is tried, so a hit on Under can be put down to
    // one cause.
    shield.GetComponent<Image>()->SetRaycastTarget(true);
    shield.GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(hitAt(50, 50), &under);
    shield.GetComponent<Image>()->SetEnabled(true);
    shield.SetActive(false);
    EXPECT_EQ(hitAt(50, 50), &under);
    shield.SetActive(true);
    // The last check uses (5, 5) because Inner, with a group of its own, would still be hit there
    // if Shield alone were gone. A disabled canvas takes its whole tree out.
    overlay.GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(hitAt(5, 5), &under);
}

// The release goes to the object that was pressed, wherever the pointer is by then, and hover is
// updated after it. In the second case A therefore gets its up before its exit, and B gets an
// enter but no up or click.
TEST_F(UiEvents, ClickNeedsDownAndUpOnTheSameObject) {
    Probed(Box("A", canvas, 0, 0, 100, 100));
    Probed(Box("B", canvas, 200, 0, 100, 100));
    struct Case {
        Vector2 down, up;
        Log want;
    } cases[] = {
        {{50, 50}, {60, 55}, {"A:enter", "A:down", "A:up", "A:click"}},
        {{50, 50}, {250, 50}, {"A:enter", "A:down", "A:up", "A:exit", "B:enter"}},
        {{250, 50}, {50, 50}, {"B:enter", "B:down", "B:up", "B:exit", "A:enter"}},
        {{500, 500}, {50, 50}, {"A:enter"}},  // pressed on nothing
    };
    for (const Case& c : cases) {
        log.clear();
        Pointer(PointerPhase::Move, 1000, 1000);  // start hovering nothing
        // The move itself logs an exit for whatever the previous case left hovered, such as
        // "A:exit" after the first one, so the log is cleared once more.
        log.clear();
        Pointer(PointerPhase::Down, c.down.x, c.down.y);
        Pointer(PointerPhase::Up, c.up.x, c.up.y);
        EXPECT_EQ(log, c.want) << "down at " << c.down.x << ", up at " << c.up.x;
    }
}

TEST_F(UiEvents, APressDraggedOffExitsAndGivesNoClick) {
    Probe& a = Probed(Box("A", canvas, 0, 0, 100, 100));
    Pointer(PointerPhase::Down, 50, 50);
    Pointer(PointerPhase::Move, 300, 300);
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:exit"}));
    // Back over the button before the release: enter again, and the click counts.
    Pointer(PointerPhase::Move, 40, 40);
    Pointer(PointerPhase::Up, 40, 40);
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:exit", "A:enter", "A:up", "A:click"}));
    // The data names the pressed object while the press lasts, and where it went down.
    ASSERT_GE(a.seen.size(), 2u);
    // The first copy is the enter and the second the down, taken while the handler ran. The press
    // fields are thus already filled in when OnPointerDown is called.
    EXPECT_EQ(a.seen[1].pointerPress.get(), &a.gameObject());
    EXPECT_EQ(a.seen[1].pressPosition, (Vector2{50, 50}));
    EXPECT_TRUE(a.seen[1].eligibleForClick);

    // The pointer still rests on A from the release at (40, 40), so this press logs no second
    // enter. The release outside still reaches A as an up, without a click.
    log.clear();
    Pointer(PointerPhase::Down, 50, 50);
    Pointer(PointerPhase::Move, 300, 300);
    Pointer(PointerPhase::Up, 300, 300);
    EXPECT_EQ(log, (Log{"A:down", "A:exit", "A:up"}));
}

TEST_F(UiEvents, SecondaryButtonsReachHandlersWithTheirIdentity) {
    Probe& a = Probed(Box("A", canvas, 0, 0, 100, 100));
    // Hovers A beforehand, so that its enter event does not show up in the expected lists of the
    // cases.
    Pointer(PointerPhase::Move, 50, 50);
    log.clear();
    struct Case {
        int button;
        sb::PointerButton want;
        Log events;
    } cases[] = {
        {1, sb::PointerButton::Right, {"A:down/right", "A:up/right", "A:click/right"}},
        {2, sb::PointerButton::Middle, {"A:down/middle", "A:up/middle", "A:click/middle"}},
        {0, sb::PointerButton::Left, {"A:down", "A:up", "A:click"}},
    };
    for (const Case& c : cases) {
        log.clear();
        a.seen.clear();
        Click(50, 50, c.button);
        EXPECT_EQ(log, c.events);
        for (const PointerEventData& e : a.seen) EXPECT_EQ(e.button, c.want);
    }
    // Buttons are pressed independently: a right release does not end a left press.
    log.clear();
    // The left press stays open while the right button goes down and up, and each button earns a
    // click of its own. The sequence has no second enter, since both buttons belong to one
    // pointer.
    Pointer(PointerPhase::Down, 50, 50, 0);
    Pointer(PointerPhase::Down, 50, 50, 1);
    Pointer(PointerPhase::Up, 50, 50, 1);
    Pointer(PointerPhase::Up, 50, 50, 0);
    EXPECT_EQ(log, (Log{"A:down", "A:down/right", "A:up/right", "A:click/right", "A:up", "A:click"}));
}

// Label has no handlers, so hits on it are passed up to Button, the nearest object that has them.
// The point (20, 20) lies in Label, which covers 10 to 110 across and 10 to 60 down.
TEST_F(UiEvents, EventsBubbleFromALabelToItsButton) {
    GameObject& button = Box("Button", canvas, 0, 0, 200, 100);
    Probe& p = Probed(button);
    GameObject& label = Box("Label", &button, 10, 10, 100, 50);
    label.AddComponent<sb::Text>().SetText("Play");
    Click(20, 20);
    EXPECT_EQ(log, (Log{"Button:enter", "Button:down", "Button:up", "Button:click"}));
    ASSERT_FALSE(p.seen.empty());
    // The down event tells the two objects apart: pointerPress is the one that handles the press,
    // while rawPointerPress and pointerEnter name the graphic that was hit.
    EXPECT_EQ(p.seen[1].pointerPress.get(), &button);
    EXPECT_EQ(p.seen[1].rawPointerPress.get(), &label);
    EXPECT_EQ(p.seen[1].pointerEnter.get(), &label);
    // Moving within the button, from the label to the button's own graphic, neither exits nor
    // enters the button again.
    log.clear();
    Pointer(PointerPhase::Move, 150, 80);
    EXPECT_EQ(log, Log{});
}

// Item handles presses but not drags, so its parent View is the one to receive the drag.
TEST_F(UiEvents, DragsBeginAtTheThresholdAndTakeThePressAway) {
    GameObject& view = Box("View", canvas, 0, 0, 1000, 400);
    DragProbe& drag = view.AddComponent<DragProbe>();
    // View and Item write to the same log, which lets the test check the order of events between
    // them.
    drag.log = &log;
    Probed(Box("Item", &view, 100, 100, 200, 200));
    ui().SetDragThreshold(10);

    Pointer(PointerPhase::Down, 150, 150);
    // Distance is measured from where the press went down, not from the last position: the next
    // move is again 6 px further, but 12 px from the press, and that starts the drag.
    Pointer(PointerPhase::Move, 156, 150);  // 6 px: below the threshold
    EXPECT_EQ(log, (Log{"Item:enter", "Item:down"}));
    Pointer(PointerPhase::Move, 162, 150);  // 12 px: the drag begins, the item loses the press
    Pointer(PointerPhase::Move, 190, 150);
    Pointer(PointerPhase::Up, 190, 150);
    // The move that starts the drag yields three entries: View begins, Item gets an up that ends
    // its press, and View gets its first drag. The final release therefore ends the drag and gives
    // Item neither an up nor a click.
    EXPECT_EQ(log, (Log{"Item:enter", "Item:down", "View:begin", "Item:up", "View:drag", "View:drag", "View:end"}));
    EXPECT_EQ(drag.positions.back(), (Vector2{190, 150}));

    // A press that stays within the threshold is a click, not a drag.
    log.clear();
    Pointer(PointerPhase::Down, 150, 150);
    // Moving 5 across and 3 down is about 5.8 px, still under the threshold of 10.
    Pointer(PointerPhase::Move, 155, 153);
    Pointer(PointerPhase::Up, 155, 153);
    EXPECT_EQ(log, (Log{"Item:down", "Item:up", "Item:click"}));
}

TEST_F(UiEvents, FingersLeaveWhatTheyHoveredWhenLiftedTheMouseStays) {
    Probed(Box("A", canvas, 0, 0, 100, 100));
    // Id 3 stands for a finger: once lifted it points at nothing, so an exit follows the click.
    Pointer(PointerPhase::Down, 50, 50, 0, 3);
    Pointer(PointerPhase::Up, 50, 50, 0, 3);
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:up", "A:click", "A:exit"}));
    EXPECT_FALSE(ui().IsPointerOverGameObject(3));
    log.clear();
    // The mouse is a separate pointer with its own hover state, so it enters A anew, and it stays
    // there after the release.
    Click(50, 50);
    EXPECT_EQ(log, (Log{"A:enter", "A:down", "A:up", "A:click"}));
    EXPECT_TRUE(ui().IsPointerOverGameObject(0));
}

TEST_F(UiEvents, SelectionMovesBetweenObjectsAndClearsOnAPressElsewhere) {
    GameObject& a = Box("A", canvas, 0, 0, 100, 100);
    GameObject& b = Box("B", canvas, 200, 0, 100, 100);
    Probed(a);
    Probed(b);
    ui().SetSelectedGameObject(&a);
    // Selecting the same object again must log nothing, neither a deselect nor a second select. On
    // a real change the old object hears of it before the new one.
    ui().SetSelectedGameObject(&a);  // already selected: nothing
    ui().SetSelectedGameObject(&b);
    EXPECT_EQ(log, (Log{"A:select", "A:deselect", "B:select"}));
    EXPECT_EQ(ui().currentSelectedGameObject(), &b);
    // Pressing the selected object keeps the selection; pressing anything else clears it.
    log.clear();
    Pointer(PointerPhase::Down, 250, 50);
    Pointer(PointerPhase::Up, 250, 50);
    EXPECT_EQ(ui().currentSelectedGameObject(), &b);
    // A press on empty space moves the hover first and then clears the selection, hence "B:exit"
    // before "B:deselect".
    Pointer(PointerPhase::Down, 700, 700);
    EXPECT_EQ(ui().currentSelectedGameObject(), nullptr);
    EXPECT_EQ(log, (Log{"B:enter", "B:down", "B:up", "B:click", "B:exit", "B:deselect"}));
    // A selected object that is destroyed reads as no selection.
    ui().SetSelectedGameObject(&a);
    // The selection is read straight after the call, with no frame in between, so it must already
    // count a destroyed object as gone.
    world.Destroy(&a);
    EXPECT_EQ(ui().currentSelectedGameObject(), nullptr);
}

// Selects another object from inside its own select handler: the nested change is refused.
class Greedy : public sb::Component, public sb::SelectHandler {
public:
    // The object to ask for from within the handler; the test sets it before selecting this one.
    GameObject* other = nullptr;
    bool sawSelecting = false;
    void OnSelect(sb::UiEventData&) override {
        UiSystem& ui = UiSystem::Of(world());
        // Read before the nested call, so it shows the state that the outer selection set up.
        sawSelecting = ui.alreadySelecting();
        ui.SetSelectedGameObject(other);
    }
};

TEST_F(UiEvents, ASelectionChangeFromInsideAHandlerIsIgnored) {
    GameObject& a = Box("A", canvas, 0, 0, 10, 10);
    GameObject& b = Box("B", canvas, 20, 0, 10, 10);
    Greedy& g = a.AddComponent<Greedy>();
    g.other = &b;
    ui().SetSelectedGameObject(&a);
    EXPECT_TRUE(g.sawSelecting);
    EXPECT_EQ(ui().currentSelectedGameObject(), &a);
    // The mark must be lifted once the outer call returns, or later selections would be refused as
    // well.
    EXPECT_FALSE(ui().alreadySelecting());
}

// Button has a trigger for presses and nothing for drags. The press stops at the trigger, while
// the drag passes it by and reaches View.
TEST_F(UiEvents, TriggerTakesOnlyTheEventsItListsAndLeavesDragsToItsParent) {
    GameObject& view = Box("View", canvas, 0, 0, 1000, 400);
    DragProbe& drag = view.AddComponent<DragProbe>();
    drag.log = &log;
    GameObject& button = Box("Button", &view, 0, 0, 200, 200);
    sb::EventTrigger& trigger = button.AddComponent<sb::EventTrigger>();
    int downs = 0;
    // The listener receives the base type; the cast checks that a pointer event still arrives with
    // its full pointer data.
    trigger.AddListener(sb::UiEventType::PointerDown, [&](sb::UiEventData& e) {
        ++downs;
        EXPECT_NE(dynamic_cast<PointerEventData*>(&e), nullptr);
    });
    // A second listener joins the same entry.
    trigger.Get(sb::UiEventType::PointerDown).Add([&](sb::UiEventData&) { ++downs; });
    EXPECT_EQ(trigger.triggers().size(), 1u);
    Pointer(PointerPhase::Down, 50, 50);
    Pointer(PointerPhase::Move, 100, 50);
    Pointer(PointerPhase::Up, 100, 50);
    // One press calls both listeners, so the count is two even though there is a single entry.
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(log, (Log{"View:begin", "View:drag", "View:end"}));
    EXPECT_FALSE(trigger.HasEntry(sb::UiEventType::Drag));
}

// Destroys its own object when pressed.
class SelfDestruct : public sb::Component, public sb::PointerDownHandler, public sb::PointerClickHandler {
public:
    int clicks = 0;
    // Destroys the object while its own event is still being dispatched, so the event system must
    // not rely on the pressed object afterwards.
    void OnPointerDown(PointerEventData&) override { world().Destroy(&gameObject()); }
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

TEST_F(UiEvents, AnObjectDestroyedByItsOwnHandlerGetsNoFurtherEvents) {
    GameObject& doomed = Box("Doomed", canvas, 0, 0, 100, 100);
    SelfDestruct& s = doomed.AddComponent<SelfDestruct>();
    Probe& under = Probed(Box("Under", nullptr, 0, 0, 100, 100));
    (void)s;
    // Under lies on top, so move it away first: the press must reach the doomed object.
    under.gameObject().SetActive(false);
    // With Under inactive the press lands on Doomed, which destroys itself in the handler. Under
    // is then brought back, so that the release has something beneath it.
    Pointer(PointerPhase::Down, 50, 50);
    under.gameObject().SetActive(true);
    Pointer(PointerPhase::Up, 50, 50);
    // Under is hovered at the release but was never pressed, so it gets neither an up nor a click.
    EXPECT_EQ(log, (Log{"Under:enter"}));
}

// Follows the canvas groups above it.
class GroupWatcher : public sb::Component, public sb::CanvasGroupChangedHandler {
public:
    int changes = 0;
    bool allowed = true;
    // Asks for the combined state of the groups from inside the callback, so a group must have
    // taken on its new setting before it notifies.
    void OnCanvasGroupChanged() override {
        ++changes;
        allowed = CanvasGroup::AllowsInteraction(gameObject());
    }
};

TEST_F(UiEvents, WidgetsHearOfChangesInTheGroupsAboveThem) {
    GameObject& panel = Box("Panel", canvas, 0, 0, 100, 100);
    CanvasGroup& group = panel.AddComponent<CanvasGroup>();
    // The watcher sits on a child without a group of its own, so each change it counts has come
    // down from Panel.
    GroupWatcher& w = Box("Button", &panel, 0, 0, 10, 10).AddComponent<GroupWatcher>();
    group.SetAlpha(0.5f);  // alpha is no interaction change
    EXPECT_EQ(w.changes, 0);
    group.SetInteractable(false);
    EXPECT_EQ(w.changes, 1);
    EXPECT_FALSE(w.allowed);
    group.SetInteractable(false);  // unchanged
    EXPECT_EQ(w.changes, 1);
    // The group's interactable flag is still false here, but a disabled group no longer applies,
    // so interaction is allowed again.
    group.SetEnabled(false);
    EXPECT_EQ(w.changes, 2);
    EXPECT_TRUE(w.allowed);
}

}  // namespace

namespace {

// Notes the frame phases around the UI: what the pointer did before OnFrame, and a text changed
// in OnLateFrame.
class Phases : public sb::Component, public sb::PointerDownHandler {
public:
    bool pressed = false;
    // Rewritten in each frame hook with what the pointer handler has noted so far. It is true
    // after the press frame only if the press was dispatched before OnFrame.
    bool pressedBeforeFrame = false;
    // Must be set before the first frame, since the late hook uses it unchecked.
    sb::Text* text = nullptr;
    void OnPointerDown(sb::PointerEventData&) override { pressed = true; }

protected:
    void OnFrame() override { pressedBeforeFrame = pressed; }
    // The text changes with the frame number, so a drawn string tells which frame's late hook ran
    // before it was drawn.
    void OnLateFrame() override { text->SetFormat("late {0}", world().time().frameCount); }
};

TEST(UiFrame, PointersAreDispatchedBeforeFrameHooksAndDrawingFollowsLateHooks) {
    sb::ApplicationInfo info;
    info.screenWidth = 1080;
    info.screenHeight = 1920;
    World world(info);
    GameObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& area = world.CreateObject("Area", &canvas.transform());
    // Fills the canvas, so the press at (500, 500) is sure to land on this object.
    area.AddComponent<sb::RectTransform>().Stretch();
    Phases& p = area.AddComponent<Phases>();
    p.text = &area.AddComponent<sb::Text>();
    world.Frame(1.0 / 60);  // first-active hooks run

    sb::InputFeed(world.input()).BeginFrame();
    sb::InputFeed(world.input()).FeedPointer({PointerPhase::Down, {500, 500}, 0, 0});
    // The draw list is asked for ahead of the frame that should produce it, and read once that
    // frame is done.
    sb::WorldTestHook::WantUiDrawList(world);
    world.Frame(1.0 / 60);
    EXPECT_TRUE(p.pressedBeforeFrame);
    const sb::UiDrawList* list = sb::WorldTestHook::UiDrawListOf(world);
    ASSERT_NE(list, nullptr);
    // The stretched text is the one graphic in this world, so the list holds a single entry.
    ASSERT_EQ(list->size(), 1u);
    // Had the list been built before the late hooks, it would still carry the previous frame's
    // number.
    EXPECT_EQ((*list)[0].text, "late " + std::to_string(world.time().frameCount));
}

}  // namespace
