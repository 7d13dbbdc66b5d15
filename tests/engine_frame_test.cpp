// The engine's lifecycle contracts that the game relies on: hook order within a frame, activation
// running hooks inside the call, templates, weak references, finding components, fixed steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

using sb::Component;
using sb::GameObject;
using sb::World;

// Lets the hooks of any component write to the log of the running test without knowing the
// fixture. While it is null, Note does nothing.
std::vector<std::string>* g_log = nullptr;
void Note(const std::string& s) {
    if (g_log) g_log->push_back(s);
}

class Recorder : public Component {
public:
    // Read when a hook runs. Created and enabled run inside AddComponent, so a tag assigned to the
    // returned component comes too late for them and they are logged as "r"; tests clear the log
    // after setting tags.
    std::string tag = "r";

protected:
    void OnCreated() override { Note(tag + ":created"); }
    void OnEnabled() override { Note(tag + ":enabled"); }
    void OnFirstActive() override {
        Note(tag + ":first");
        StartRoutine(Frames());
    }
    void OnPhysicsStep() override { Note(tag + ":step"); }
    void OnFrame() override { Note(tag + ":frame"); }
    void OnLateFrame() override { Note(tag + ":late"); }
    void OnGui(sb::Gui&) override { Note(tag + ":gui"); }
    void OnDisabled() override { Note(tag + ":disabled"); }
    void OnDestroyed() override { Note(tag + ":destroyed"); }

private:
    // One round takes one frame, with a note before the late hooks and another after the GUI. It
    // waits before its first note, so nothing appears in the frame that starts it.
    sb::Routine Frames() {
        for (;;) {
            co_await sb::NextFrame{};
            Note(tag + ":routine");
            co_await sb::EndOfFrame{};
            Note(tag + ":endofframe");
        }
    }
};

struct EngineTest : ::testing::Test {
    std::vector<std::string> log;
    World world;
    EngineTest() {
        g_log = &log;
        // Makes a frame of 0.02 seconds hold one physics step, so the tests can list the exact
        // hooks of a frame.
        world.time().fixedDeltaTime = 0.02f;
    }
    // Runs before the world is destroyed, so hooks called during its teardown are not noted.
    ~EngineTest() override { g_log = nullptr; }
};

TEST_F(EngineTest, HooksRunInTheDocumentedFrameOrder) {
    GameObject& go = world.CreateObject("A");
    go.AddComponent<Recorder>();
    EXPECT_EQ(log, (std::vector<std::string>{"r:created", "r:enabled"})) << "created and enabled inside AddComponent";
    log.clear();
    world.Frame(0.02);  // exactly one fixed step
    // The routine is missing here because it was started by the first-active hook of this very
    // frame and waits for the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"r:first", "r:step", "r:frame", "r:late", "r:gui"}));
    log.clear();
    world.Frame(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"r:step", "r:frame", "r:routine", "r:late", "r:gui", "r:endofframe"}));
}

TEST_F(EngineTest, ActivationRunsHooksInsideTheCallDownTheTree) {
    GameObject& parent = world.CreateObject("P");
    GameObject& child = world.CreateObject("C", &parent.transform());
    child.AddComponent<Recorder>().tag = "c";
    parent.AddComponent<Recorder>().tag = "p";
    log.clear();

    parent.SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"p:disabled", "c:disabled"}));
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    log.clear();

    // The parent is off, so the child was disabled already and this runs no hook. It only changes
    // the child's own flag, which then keeps it off when the parent returns.
    child.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p:enabled"})) << "an inactive child stays disabled";
    log.clear();
    child.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c:enabled"}));
}

TEST_F(EngineTest, ComponentsOnInactiveObjectsAreCreatedAtFirstActivation) {
    GameObject& go = world.CreateObject("A");
    go.SetActive(false);
    go.AddComponent<Recorder>();
    EXPECT_TRUE(log.empty());
    world.Frame(0.02);
    EXPECT_TRUE(log.empty()) << "no hooks for an inactive object";
    go.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"r:created", "r:enabled"}));
}

TEST_F(EngineTest, FirstActiveRunsOncePerComponentAtTheNextFrame) {
    GameObject& go = world.CreateObject("A");
    go.AddComponent<Recorder>();
    world.Frame(0.02);
    go.SetActive(false);
    go.SetActive(true);
    log.clear();
    world.Frame(0.02);
    // Created and enabled belong to the log cleared above; what counts is that switching off and
    // on does not queue the first-active hook again.
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:first"), 0) << "a reused object does not start again";
}

class Probe : public Component {
public:
    Component* sawChildComponent = nullptr;
    int created = 0;

protected:
    void OnCreated() override {
        ++created;
        // Looks for the child during creation, which works only if the whole tree is built by
        // then.
        if (sb::Transform* c = transform().Find("Model")) sawChildComponent = c->gameObject().GetComponent<Recorder>();
    }
};

TEST_F(EngineTest, TemplatesBuildFreshTreesAndRunHooksAfterTheWholeTree) {
    const sb::Template tmpl(
        "Cube",
        [](GameObject& root) {
            // Probe is added before the model exists. It can still find the model in OnCreated
            // because the hooks wait until the builder has returned, unlike those of a plain
            // AddComponent on an active object.
            root.AddComponent<Probe>();
            GameObject& model = root.world().CreateObject("Model", &root.transform());
            model.AddComponent<Recorder>().tag = "model";
        },
        {1, 2, 3}, sb::Quaternion::Euler(0, 90, 0));
    GameObject& a = world.Instantiate(tmpl);
    GameObject& b = world.Instantiate(tmpl);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.name(), "Cube");
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(a.transform().position(), (sb::Vector3{1, 2, 3}));
    // A yaw of 90 degrees turns forward from +z to +x.
    EXPECT_NEAR(a.transform().forward().x, 1.0f, 1e-5f);
    Probe* p = a.GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->created, 1);
    EXPECT_NE(p->sawChildComponent, nullptr) << "OnCreated sees the whole tree with its fields";
}

TEST_F(EngineTest, ReferencesReadNoneOnceTheObjectIsDestroyed) {
    GameObject& go = world.CreateObject("A");
    GameObject& child = world.CreateObject("B", &go.transform());
    Recorder& r = child.AddComponent<Recorder>();
    sb::Ref<GameObject> ref(&go);
    sb::Ref<Recorder> cref(&r);
    log.clear();
    // Destroying the parent takes the child with it. The hooks run and both references turn empty
    // inside this call, before any frame has passed.
    world.Destroy(&go);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_EQ(log, (std::vector<std::string>{"r:disabled", "r:destroyed"}));
    world.Frame(0.02);  // memory is freed at the end of the frame; the references stay safe
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), nullptr);
}

TEST_F(EngineTest, FindingComponents) {
    GameObject& root = world.CreateObject("Root");
    GameObject& hidden = world.CreateObject("Hidden", &root.transform());
    Recorder& inner = hidden.AddComponent<Recorder>();
    hidden.SetActive(false);
    GameObject& other = world.CreateObject("Other");
    Recorder& visible = other.AddComponent<Recorder>();

    // Inactive objects are skipped unless the argument is true.
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &inner);
    std::vector<Recorder*> all;
    root.GetComponentsInChildren(all, true);
    EXPECT_EQ(all.size(), 1u);
    // The hidden recorder was added first, so a search by order alone would have returned it. The
    // search by name below does find inactive objects.
    EXPECT_EQ(world.FindObjectOfType<Recorder>(), &visible) << "the first ACTIVE one";
    EXPECT_EQ(world.FindObject("Hidden"), &hidden);
}

// GetComponent tells components apart without dynamic_cast for the engine's own classes: by
// exact type for a final class, by family for a family's base; a class between, a game class
// derived from an engine one and a game class of its own still match as their types say.
TEST_F(EngineTest, GetComponentFindsEachKindByWhatItIs) {
    struct Badge : sb::Image {};  // a game class over an engine graphic
    struct Score : Component {};
    GameObject& go = world.CreateObject("Mixed");
    auto& box = go.AddComponent<sb::BoxCollider>();
    auto& rect = go.AddComponent<sb::RectTransform>();
    auto& badge = go.AddComponent<Badge>();
    auto& score = go.AddComponent<Score>();
    EXPECT_EQ(go.GetComponent<sb::BoxCollider>(), &box);
    EXPECT_EQ(go.GetComponent<sb::Collider>(), &box);
    EXPECT_EQ(go.GetComponent<sb::UiComponent>(), &rect) << "the first of the family";
    EXPECT_EQ(go.GetComponent<sb::RectTransform>(), &rect);
    EXPECT_EQ(go.GetComponent<const sb::RectTransform>(), &rect);
    EXPECT_EQ(go.GetComponent<sb::Graphic>(), &badge);
    EXPECT_EQ(go.GetComponent<sb::Image>(), &badge);
    EXPECT_EQ(go.GetComponent<Badge>(), &badge);
    EXPECT_EQ(go.GetComponent<Score>(), &score);
    EXPECT_EQ(go.GetComponent<sb::Text>(), nullptr) << "a graphic of another kind";
    EXPECT_EQ(go.GetComponent<sb::Canvas>(), nullptr);
    EXPECT_EQ(go.GetComponent<sb::Rigidbody>(), nullptr);
    std::vector<sb::Graphic*> graphics;
    go.GetComponentsInChildren(graphics);
    EXPECT_EQ(graphics, (std::vector<sb::Graphic*>{&badge}));
}

TEST_F(EngineTest, FixedStepsFollowScaledTime) {
    struct Counter : Component {
        int steps = 0;
        void OnPhysicsStep() override { ++steps; }
    };
    Counter& c = world.CreateObject("A").AddComponent<Counter>();
    // Uses up the first-active frame, so that the counts below cover physics steps of running
    // frames only.
    world.Frame(1.0 / 60);  // first-active frame
    c.steps = 0;
    struct Case {
        float scale;
        int expected;
    };
    for (const Case& k : {Case{1.0f, 50}, Case{0.5f, 25}, Case{0.0f, 0}}) {
        c.steps = 0;
        world.time().timeScale = k.scale;
        for (int i = 0; i < 60; ++i) world.Frame(1.0 / 60);
        // Sixty frames are one second: at scale 0.5 that is 0.5 / 0.02 = 25 steps. Time short of a
        // full step can carry over between rounds, hence the tolerance of one step.
        EXPECT_NEAR(c.steps, k.expected, 1) << "time scale " << k.scale;
    }
}

// A frame longer than eight fixed steps takes eight and drops what is left, instead of paying it
// back over the next frames; a shorter backlog is kept, and the frame lies that far between states.
TEST(PhysicsClock, ALongFrameTakesAtMostEightStepsAndDropsTheBacklog) {
    struct Counter : Component {
        int steps = 0;
        void OnPhysicsStep() override { ++steps; }
    };
    struct Case {
        double frame;
        int steps;       // in that frame
        float alpha;     // after it
        int stepsAfter;  // in the next frame of 1/60 s
    };
    for (const Case& k : {Case{1.0, 8, 0.0f, 0}, Case{0.17, 8, 0.5f, 1}, Case{0.05, 2, 0.5f, 1}}) {
        World w;
        w.time().fixedDeltaTime = 0.02f;
        Counter& c = w.CreateObject("A").AddComponent<Counter>();
        w.Frame(0.0);  // first-active frame, no step
        c.steps = 0;
        w.Frame(k.frame);
        EXPECT_EQ(c.steps, k.steps) << "frame of " << k.frame << " s";
        EXPECT_NEAR(sb::WorldTestHook::PhysicsAlpha(w), k.alpha, 1e-3) << "frame of " << k.frame << " s";
        c.steps = 0;
        w.Frame(1.0 / 60);
        EXPECT_EQ(c.steps, k.stepsAfter) << "the frame after one of " << k.frame << " s";
    }
}

TEST(Transform, WorldAndLocalSpaces) {
    World world;
    GameObject& parent = world.CreateObject("P");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = world.CreateObject("C", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 1});
    // The local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by 10, which gives
    // x = 12.
    const sb::Vector3 p = child.transform().position();
    EXPECT_NEAR(p.x, 12, 1e-4);  // yaw 90 turns +z into +x; scale 2
    EXPECT_NEAR(p.z, 0, 1e-4);

    // With true the world pose is kept, so the local values take over what the parent had
    // contributed: position 12, scale 2 and yaw 90.
    child.transform().SetParent(nullptr, true);
    EXPECT_NEAR(child.transform().localPosition().x, 12, 1e-4);
    EXPECT_NEAR(child.transform().localScale().x, 2, 1e-4);
    EXPECT_NEAR(child.transform().localEulerAngles().y, 90, 1e-3);

    child.transform().SetParent(&parent.transform(), true);
    EXPECT_NEAR(child.transform().localPosition().z, 1, 1e-4);
    // Moves by one world unit; the parent's scale of 2 does not stretch it, or x would be 14.
    child.transform().Translate({0, 0, 1});  // along its own forward, which is world +x
    EXPECT_NEAR(child.transform().position().x, 13, 1e-4);
}

TEST(Transform, EulerAnglesRoundTrip) {
    const sb::Vector3 cases[] = {{0, 0, 0}, {0, 90, 0}, {45, 45, 0}, {130, 0, 0}, {10, 200, 30}, {0, 270, 0}};
    for (const sb::Vector3& e : cases) {
        const sb::Quaternion q = sb::Quaternion::Euler(e);
        // Compares the rotations and not the angles, since several triples describe the same turn:
        // 270 degrees about y equals -90.
        const sb::Quaternion back = sb::Quaternion::Euler(q.EulerAngles());
        EXPECT_LT(sb::Quaternion::Angle(q, back), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
}

}  // namespace

namespace {

// Notes its frame hook; can switch another object on or off from inside it.
class FrameNote : public Component {
public:
    std::string tag;
    GameObject* toggle = nullptr;
    bool toggleTo = true;

protected:
    void OnFrame() override {
        Note(tag);
        // Runs SetActive while the world is walking its components, which is the case these tests
        // are about. The note comes first, so the component is logged whatever the switch does.
        if (toggle) toggle->SetActive(toggleTo);
    }
};

// Overrides no repeating hook: the frame never reaches it, whatever it does otherwise.
class Quiet : public Component {};

TEST_F(EngineTest, ParkedAndReturningComponentsKeepTheirRegistrationOrder) {
    GameObject* objects[3];
    const char* tags[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        objects[i] = &world.CreateObject(tags[i]);
        objects[i]->AddComponent<FrameNote>().tag = tags[i];
        // Sits beside each noting component to show that one without repeating hooks does not
        // upset the order when its object leaves and returns.
        objects[i]->AddComponent<Quiet>();
    }
    world.Frame(1.0 / 60);
    log.clear();

    // Parked for a few frames, as a pooled object is, then back: it runs in its old place.
    objects[0]->SetActive(false);
    world.Frame(1.0 / 60);
    world.Frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c", "b", "c"}));
    log.clear();
    objects[0]->SetActive(true);
    world.Frame(1.0 / 60);
    // Objects that return go back to their registered place and not to the end, so a pooled object
    // does not change the order in which others run.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));

    // Off and on again within one frame: no gap, no double call.
    log.clear();
    // Leaves and returns between two frames, so the component may still be listed when it comes
    // back; it must be called once and keep its place between the others.
    objects[1]->SetActive(false);
    objects[1]->SetActive(true);
    world.Frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(EngineTest, AnObjectSwitchedOnDuringTheFrameWalkJoinsFromTheNextFrame) {
    // Registered before the switcher on purpose, so that its place in the walk has already passed
    // when the switcher runs.
    GameObject& late = world.CreateObject("late");
    late.AddComponent<FrameNote>().tag = "late";
    GameObject& first = world.CreateObject("first");
    auto& switcher = first.AddComponent<FrameNote>();
    switcher.tag = "first";
    world.Frame(1.0 / 60);

    // "late" was registered first, so it has run when "first" switches it off; the next frame
    // leaves it out.
    log.clear();
    switcher.toggle = &late;
    switcher.toggleTo = false;
    world.Frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "first"}));
    log.clear();
    world.Frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));

    // Switched on during the walk after having left the lists: it joins after the walk.
    log.clear();
    switcher.toggleTo = true;
    world.Frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    log.clear();
    // Stops the switching, so the last frame shows only the effect of the previous one: the
    // returned object runs again, ahead of the switcher as registered.
    switcher.toggle = nullptr;
    world.Frame(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "first"}));
}

}  // namespace
