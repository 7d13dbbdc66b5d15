// The store as a person uses it, on the store scene (a stand-in menu over the game scene): opening
// it centres the selected skin; buying with enough gems, one gem short and an owned skin; choosing
// a skin for the next run and keeping it across a restart; left and right by buttons, keys and
// drags; the back key; a stored skin index outside the list; a hard pull past the last skin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "characters/PlayerManager.h"
#include "characters/Store.h"
#include "content/content.h"
#include "demos/demos.h"
#include "engine/input_feed.h"
#include "engine/system_overlay.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "run/GPoolManager.h"
#include "run/GameManager.h"
#include "run/Player.h"
#include "screens/GStateManager.h"
#include "sdk/ads_network.h"
#include "tests/temp_dir.h"

namespace {

using sb::GameObject;
using sb::Vector2;

constexpr double kDt = 1.0 / 60;

struct StoreWorld {
    std::unique_ptr<sb::sdk::AdsNetwork> net;  // outlives the world, whose ad manager holds its objects
    sb::World world;
    GStateManager* mgr = nullptr;
    Store* store = nullptr;
    PlayerManager* pm = nullptr;

    // `setup` fills the preferences before the scene loads, as a saved game would.
    template <class F>
    explicit StoreWorld(const F& setup, bool ads = false) {
        sb::Log::SetQuiet(true);
        if (ads) {
            sb::sdk::AdsConfig c;
            c.latency = 0;
            c.videoSeconds = 1;
            net = std::make_unique<sb::sdk::AdsNetwork>(world, c);
            sb::InstallAds(net.get());
        }
        setup(world.prefs());
        sb::content::Register(world);
        sb::demos::Register(world);
        EXPECT_TRUE(world.LoadScene("store"));
        Frames(2);
        mgr = world.FindObjectOfType<GStateManager>();
        store = world.FindObject("Store")->GetComponent<Store>();
        pm = PlayerManager::instance();
        Idle();
    }
    StoreWorld() : StoreWorld([](sb::Prefs&) {}) {}
    ~StoreWorld() {
        sb::Log::SetQuiet(false);
        if (net) sb::InstallAds(nullptr);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            sb::InputFeed(world.input()).BeginFrame();
            world.Frame(kDt);
        }
    }
    void Idle() {
        for (int i = 0; i < 300 && mgr && mgr->isBusy(); ++i) Frames(1);
        Frames(40);  // snaps and automatic scrolls settle too
    }
    Vector2 CentreOf(const std::string& path) {
        GameObject* root = world.FindObject(path.substr(0, path.find('/')));
        EXPECT_NE(root, nullptr) << path;
        sb::Transform* t = root->transform().Find(path.substr(path.find('/') + 1));
        EXPECT_NE(t, nullptr) << path;
        return t->gameObject().GetComponent<sb::RectTransform>()->screenRect().center();
    }
    void Pointer(sb::PointerPhase p, Vector2 at) {
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedPointer({p, at, 0, 0});
        world.Frame(kDt);
    }
    void Click(const std::string& path) {
        const Vector2 at = CentreOf(path);
        for (sb::PointerPhase p : {sb::PointerPhase::Move, sb::PointerPhase::Down, sb::PointerPhase::Up})
            Pointer(p, at);
    }
    void Key(sb::Key k) {
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedKey(k, true);
        world.Frame(kDt);
        sb::InputFeed(world.input()).BeginFrame();
        sb::InputFeed(world.input()).FeedKey(k, false);
        world.Frame(kDt);
    }
    void OpenStore() {
        Click("Menu/Content/StoreButton");
        Idle();
        ASSERT_EQ(mgr->current(), "Store");
    }
    bool Shown(const char* name) {
        sb::Transform* t = world.FindObject("Store")->transform().Find(std::string("Content/") + name);
        return t && t->gameObject().activeSelf();
    }
};

// What the buy and select buttons show for the centred skin.
struct Buttons {
    bool select, buy, buyInteractable;
    std::string price;
    sb::Color shadow;
};
Buttons Read(StoreWorld& w) {
    return {w.Shown("Select"), w.Shown("Buy"), w.store->m_BuyButton->interactable(), w.store->m_PriceText->text(),
            w.store->btnBuyShadow->effectColor()};
}
bool Same(sb::Color a, sb::Color b) {
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f &&
           std::fabs(a.a - b.a) < 1e-3f;
}
// The character the carousel shows for a skin, and whether it wears its owned look.
bool ShowsOwnedLook(StoreWorld& w, int index) {
    Player* p = w.store->m_Carousel->GetPlayerByID(index);
    if (!p) return false;
    std::vector<sb::MeshRenderer*> rs;
    p->gameObject().GetComponentsInChildren(rs, true);
    return !rs.empty() && rs[0]->sharedMaterial() == GameManager::instance()->unlockMaterial;
}

TEST(Store, OpensOnTheSelectedSkinAndShowsItsSelectButton) {
    StoreWorld w([](sb::Prefs& p) {
        p.SetInt("SKIN", 3);
        p.SetInt("SKIN_3", 1);
    });
    w.OpenStore();
    EXPECT_EQ(w.store->index(), 3);
    EXPECT_FLOAT_EQ(w.store->m_Carousel->currentScrollPosition(), 3);
    const Buttons b = Read(w);
    EXPECT_TRUE(b.select);
    EXPECT_FALSE(b.buy);
    EXPECT_TRUE(ShowsOwnedLook(w, 3));
    EXPECT_FALSE(ShowsOwnedLook(w, 4));
    // The world is neither lit nor drawn by its own light and camera while the store shows.
    EXPECT_EQ(sb::Camera::main()->cullingMask, 0u);
    EXPECT_EQ(w.store->m_GameLight->cullingMask, 0u);
    EXPECT_TRUE(w.world.FindObject("StoreStage")->activeSelf());
}

TEST(Store, BuyingTakesTheGemsOnlyWhenThereAreEnough) {
    struct Case {
        const char* name;
        int gems;
        bool bought;
        int gemsAfter;
    } cases[] = {{"enough", 120, true, 20}, {"exactly", 100, true, 0}, {"one short", 99, false, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreWorld w([&](sb::Prefs& p) { p.SetInt("GEM", c.gems); });
        w.pm->skins[5].price = 100;
        w.OpenStore();
        for (int i = 0; i < 5; ++i) w.Key(sb::Key::Right), w.Idle();
        ASSERT_EQ(w.store->index(), 5);
        Buttons b = Read(w);
        EXPECT_FALSE(b.select);
        EXPECT_TRUE(b.buy);
        EXPECT_EQ(b.price, "100");
        EXPECT_EQ(b.buyInteractable, c.bought);
        EXPECT_TRUE(Same(b.shadow, c.bought ? Store::kActiveShadow : Store::kInactiveShadow));
        EXPECT_FALSE(ShowsOwnedLook(w, 5));
        GameObject* before = &w.store->m_Carousel->GetPlayerByID(5)->gameObject();

        w.store->OnButtonBuy();  // also when the button could not be pressed
        EXPECT_EQ(w.pm->gem(), c.gemsAfter);
        EXPECT_EQ(w.world.prefs().GetInt("GEM", -1), c.bought ? c.gemsAfter : c.gems);
        EXPECT_EQ(w.pm->SkinAvaiable(5), c.bought);
        b = Read(w);
        EXPECT_EQ(b.select, c.bought);
        EXPECT_EQ(b.buy, !c.bought);
        // The character stays and only changes its look; buying does not select.
        EXPECT_EQ(&w.store->m_Carousel->GetPlayerByID(5)->gameObject(), before);
        EXPECT_EQ(ShowsOwnedLook(w, 5), c.bought);
        EXPECT_EQ(w.pm->skin, 0);
    }
}
TEST(Store, AWatchedVideoPaysTwentyFiveGemsAndTheBuyButtonFollowsAtOnce) {
    for (const double watch : {1.5, 0.3}) {
        SCOPED_TRACE(watch);
        const bool paid = watch > 1;
        StoreWorld w([](sb::Prefs& p) { p.SetInt("GEM", 99); }, true);
        w.pm->skins[5].price = 100;
        w.OpenStore();
        w.store->m_Carousel->ScrollTo(5, 0);
        w.Idle();
        ASSERT_EQ(w.store->index(), 5);
        Buttons b = Read(w);
        EXPECT_EQ(b.price, "100");
        EXPECT_FALSE(b.buyInteractable);
        EXPECT_TRUE(Same(b.shadow, Store::kInactiveShadow));
        // The video is ready: its button can be pressed and shows the red shadow.
        ASSERT_TRUE(w.store->btnVideo->interactable());
        EXPECT_TRUE(Same(w.store->btnVideoShadow->effectColor(), Store::kActiveShadow));
        w.Click("Store/Content/FreeGems");
        w.Frames(static_cast<int>(watch * 60));
        const sb::UiRect* close = sb::SystemOverlay::Of(w.world).FindControl("AdVideoClose");
        ASSERT_NE(close, nullptr);
        w.Pointer(sb::PointerPhase::Down, close->center());
        w.Pointer(sb::PointerPhase::Up, close->center());
        w.Frames(2);
        EXPECT_EQ(w.pm->gem(), paid ? 124 : 99);
        b = Read(w);
        EXPECT_EQ(b.buyInteractable, paid);
        EXPECT_TRUE(Same(b.shadow, paid ? Store::kActiveShadow : Store::kInactiveShadow));
        // Granted gems are held in memory until the next save.
        EXPECT_EQ(w.world.prefs().GetInt("GEM", -1), 99);
    }
}

TEST(Store, WithoutAVideoTheFreeGemsButtonWaits) {
    StoreWorld w;  // no ads client: nothing ever loads
    w.OpenStore();
    EXPECT_FALSE(w.store->btnVideo->interactable());
    EXPECT_TRUE(Same(w.store->btnVideoShadow->effectColor(), Store::kInactiveShadow));
    w.store->FreeGemClicked();
    w.Frames(5);
    EXPECT_EQ(w.pm->gem(), 0);
}

TEST(Store, AnOwnedSkinIsChosenForTheNextRunAndKeptAcrossARestart) {
    const std::string dir = sb::test::TempDir("sb_store_");
    {
        StoreWorld w([&](sb::Prefs& p) {
            p.Open(dir);
            p.SetInt("SKIN_2", 1);
        });
        w.OpenStore();
        w.Click("Store/Content/Right");
        w.Idle();
        w.Click("Store/Content/Right");
        w.Idle();
        ASSERT_EQ(w.store->index(), 2);
        EXPECT_TRUE(Read(w).select);  // already owned: nothing to buy
        EXPECT_FALSE(Read(w).buy);
        w.Click("Store/Content/Select");
        w.Idle();
        EXPECT_EQ(w.mgr->current(), "Menu");
        EXPECT_EQ(w.pm->skin, 2);
        EXPECT_EQ(w.world.prefs().GetInt("SKIN", -1), 2);
        // Back on the menu the world is drawn again and the run's character is the chosen one.
        EXPECT_EQ(sb::Camera::main()->cullingMask, sb::kAllLayers);
        EXPECT_FALSE(w.world.FindObject("StoreStage")->activeSelf());
        GameManager* gm = GameManager::instance();
        ASSERT_NE(gm->player, nullptr);
        EXPECT_EQ(gm->player->gameObject().name(), w.pm->skins[2].character->name());
        // A tap on the play area starts the run: the chosen character runs and leaves its own trail.
        w.Pointer(sb::PointerPhase::Down, {540, 900});
        w.Pointer(sb::PointerPhase::Up, {540, 900});
        w.Frames(180);
        EXPECT_EQ(gm->state, eGameState::NORMAL);
        const sb::Template* trail = gm->player->cubeOnMoving;
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->name(), w.pm->skins[2].character->name() + "Trail");
        std::size_t spawned = 0;
        for (const auto& pool : GPoolManager::instance()->pools())
            if (pool->gameObject() == trail) spawned = pool->spawnedCount();
        EXPECT_GT(spawned, 0u);
        ASSERT_TRUE(w.world.prefs().Save());
    }
    StoreWorld again([&](sb::Prefs& p) { p.Open(dir); });
    EXPECT_EQ(again.pm->skin, 2);
    EXPECT_EQ(GameManager::instance()->player->gameObject().name(), again.pm->skins[2].character->name());
}

TEST(Store, LeftAndRightStepThroughTheSkinsAndHideAtTheEnds) {
    StoreWorld w;
    w.OpenStore();
    const int last = static_cast<int>(w.pm->skins.size()) - 1;
    EXPECT_FALSE(w.Shown("Left"));
    EXPECT_TRUE(w.Shown("Right"));
    w.Key(sb::Key::Left);  // nothing before the first
    w.Idle();
    EXPECT_EQ(w.store->index(), 0);
    for (int i = 0; i < last; ++i) {
        w.Key(sb::Key::Right);
        w.Idle();
    }
    EXPECT_EQ(w.store->index(), last);
    EXPECT_TRUE(w.Shown("Left"));
    EXPECT_FALSE(w.Shown("Right"));
    w.Key(sb::Key::Right);
    w.Idle();
    EXPECT_EQ(w.store->index(), last);
    w.Click("Store/Content/Left");
    w.Idle();
    EXPECT_EQ(w.store->index(), last - 1);
    // The gamepad steps the same way.
    w.Key(sb::Key::GamepadLeft);
    w.Idle();
    EXPECT_EQ(w.store->index(), last - 2);
    w.Key(sb::Key::GamepadRight);
    w.Idle();
    EXPECT_EQ(w.store->index(), last - 1);
}

TEST(Store, AFingerDragsTheCarouselAndButtonsWaitForItsRelease) {
    StoreWorld w;
    w.OpenStore();
    const Vector2 at = w.CentreOf("Store/Content/Carousel");
    const float width = w.world.FindObject("Store")
                            ->transform()
                            .Find("Content/Carousel")
                            ->gameObject()
                            .GetComponent<sb::RectTransform>()
                            ->screenRect()
                            .width;
    w.Pointer(sb::PointerPhase::Down, at);
    w.Pointer(sb::PointerPhase::Move, {at.x - 12, at.y});  // past the drag threshold: the drag starts here
    // A third of the area to the left: one item with the store's sensitivity of three.
    for (int i = 1; i <= 10; ++i) w.Pointer(sb::PointerPhase::Move, {at.x - 12 - width / 3 * i / 10.0f, at.y});
    EXPECT_TRUE(w.store->m_Carousel->dragging());
    EXPECT_NEAR(w.store->m_Carousel->currentScrollPosition(), 1, 1e-3f);
    w.store->OnButtonRight();  // pressed while the finger is down: nothing
    w.store->OnButtonLeft();
    EXPECT_FALSE(w.store->m_Carousel->autoScrolling());
    w.Frames(30);  // held still, then let go: it settles on the item under it
    w.Pointer(sb::PointerPhase::Up, {at.x - 12 - width / 3, at.y});
    w.Idle();
    EXPECT_EQ(w.store->index(), 1);
    EXPECT_FLOAT_EQ(w.store->m_Carousel->currentScrollPosition(), 1);
}

TEST(Store, TheBackKeyReturnsToTheMenuWithoutChangingTheSkin) {
    StoreWorld w;
    w.OpenStore();
    w.Key(sb::Key::Right);
    w.Idle();
    w.Key(sb::Key::Escape);
    w.Idle();
    EXPECT_EQ(w.mgr->current(), "Menu");
    EXPECT_EQ(w.pm->skin, 0);
    EXPECT_FALSE(w.world.prefs().HasKey("SKIN"));
}

TEST(Store, AStoredSkinOutsideTheListOpensOnTheFirstSkin) {
    for (int stored : {19, 42, -1}) {
        SCOPED_TRACE(stored);
        StoreWorld w([&](sb::Prefs& p) { p.SetInt("SKIN", stored); });
        EXPECT_EQ(w.pm->skin, 0);
        EXPECT_EQ(GameManager::instance()->player->gameObject().name(), w.pm->skins[0].character->name());
        w.OpenStore();
        EXPECT_EQ(w.store->index(), 0);
        EXPECT_TRUE(Read(w).select);
    }
}

TEST(Store, AHardPullPastTheLastSkinKeepsTheLastOneCentred) {
    StoreWorld w;
    w.OpenStore();
    const int last = static_cast<int>(w.pm->skins.size()) - 1;
    w.store->m_Carousel->ScrollTo(last, 0);
    w.Idle();
    ASSERT_EQ(w.store->index(), last);
    const Vector2 at = w.CentreOf("Store/Content/Carousel");
    w.Pointer(sb::PointerPhase::Down, at);
    // Far past the end: the rubber band lets the position round to one beyond the last item.
    for (int i = 1; i <= 20; ++i) w.Pointer(sb::PointerPhase::Move, {at.x - 200.0f * i, at.y});
    ASSERT_GT(w.store->m_Carousel->currentScrollPosition(), last + 0.5f);
    EXPECT_EQ(w.store->index(), last);
    EXPECT_EQ(Read(w).price, std::to_string(w.pm->GetSkinPrice(last)));
    w.Pointer(sb::PointerPhase::Up, {at.x - 4000, at.y});
    w.Idle();
    // The spring back brings it to the end (the damped approach stops a hair short of exact).
    EXPECT_NEAR(w.store->m_Carousel->currentScrollPosition(), static_cast<float>(last), 1e-3f);
    EXPECT_EQ(w.store->index(), last);
}

}  // namespace
