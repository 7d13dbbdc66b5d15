// The skin carousel: where items stand on the track for a few positions, which cells are used and
// hidden, cells bound to items cyclically and kept while they stay bound (no respawn), a looping
// carousel showing one skin twice with two characters, and disabling parking every character.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/GCarouselView.h"
#include "characters/PlayerManager.h"
#include "characters/PlayerSkinCell.h"
#include "characters/Store.h"
#include "platform/engine.h"
#include "platform/engine/animation.h"
#include "platform/ui.h"
#include "run/Player.h"

namespace {

using sb::GameObject;

// The "Scroll" clip moves a cell's x from 0 to 100 over the track, so x / 100 reads its place.
sb::AnimatorControllerPtr TrackController() {
    static const sb::AnimatorControllerPtr c = [] {
        auto clip = std::make_shared<sb::AnimationClip>("Scroll", 1.0f);
        clip->LocalPosition("", {{0, {0, 0, 0}}, {1, {100, 0, 0}}});
        auto ctl = std::make_shared<sb::AnimatorController>("Track");
        ctl->AddState("Scroll", clip);
        return ctl;
    }();
    return c;
}

struct CarouselWorld {
    std::vector<std::unique_ptr<sb::Template>> skins;
    sb::Template cellTemplate{"Cell", [](GameObject& g) {
                                  GameObject& root = g.world().CreateObject("Root", &g.transform());
                                  g.AddComponent<sb::Animator>().SetController(TrackController());
                                  g.AddComponent<PlayerSkinCell>().root = &root.transform();
                              }};
    sb::World world;
    PlayerManager* pm = nullptr;
    GCarouselView* carousel = nullptr;

    explicit CarouselWorld(int skinCount, bool loop = false) {
        sb::Log::SetQuiet(true);
        for (int i = 0; i < skinCount; ++i)
            skins.push_back(std::make_unique<sb::Template>("Skin" + std::to_string(i),
                                                           [](GameObject& g) { g.AddComponent<Player>(); }));
        world.BeginBuild();
        pm = &world.CreateObject("PlayerManager").AddComponent<PlayerManager>();
        for (auto& t : skins) pm->skins.push_back({t.get(), 10});
        GameObject& handle = world.CreateObject("Store");
        handle.AddComponent<Store>();
        GameObject& track = world.CreateObject("Track");
        GameObject& base = world.Instantiate(cellTemplate);
        base.transform().SetParent(&track.transform(), false);
        GameObject& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<sb::Canvas>();
        GameObject& area = world.CreateObject("Carousel", &canvas.transform());
        area.AddComponent<sb::RectTransform>().Stretch();
        carousel = &area.AddComponent<GCarouselView>();
        carousel->m_Viewport = area.GetComponent<sb::RectTransform>();
        carousel->m_CellInterval = 0.25f;
        carousel->m_CellOffset = 0.5f;
        carousel->m_Loop = loop;
        carousel->m_CellBase = base.GetComponent<PlayerSkinCell>();
        carousel->m_CellTemplate = &cellTemplate;
        carousel->m_HandleObject = &handle;
        world.EndBuild();
        world.Frame(1.0 / 60);
    }
    ~CarouselWorld() { sb::Log::SetQuiet(false); }

    struct Shown {
        std::string skin;
        float pos;
        GameObject* character;
    };
    // What each visible cell shows and where, by cell number.
    std::map<int, Shown> Layout() const {
        std::map<int, Shown> out;
        const auto& cells = carousel->cells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!cells[i]->gameObject().activeSelf()) continue;
            GameObject* c = cells[i]->player.get();
            out[static_cast<int>(i)] = {c ? c->name() : "", cells[i]->transform().localPosition().x / 100, c};
        }
        return out;
    }
};

TEST(Carousel, LoopIndexWrapsIntoTheList) {
    struct {
        int index, length, want;
    } cases[] = {{-1, 5, 4}, {-5, 5, 0}, {-6, 5, 4}, {7, 5, 2}, {4, 5, 4}, {0, 5, 0}, {3, 0, 3}, {-2, 0, -2}};
    for (const auto& c : cases) EXPECT_EQ(GCarouselView::GetLoopIndex(c.index, c.length), c.want) << c.index;
}

TEST(Carousel, ItemsStandOneIntervalApartAroundTheOffset) {
    struct Slot {
        int cell;
        const char* skin;
        float pos;
    };
    struct Case {
        float position;
        std::vector<Slot> want;
    } cases[] = {
        {3, {{1, "Skin1", 0}, {2, "Skin2", 0.25f}, {3, "Skin3", 0.5f}, {4, "Skin4", 0.75f}, {0, "Skin5", 1}}},
        // Four slots only; the fifth cell is hidden.
        {3.1f, {{2, "Skin2", 0.225f}, {3, "Skin3", 0.475f}, {4, "Skin4", 0.725f}, {0, "Skin5", 0.975f}}},
        // Without looping the slots of items -2 and -1 have their cells hidden.
        {0, {{0, "Skin0", 0.5f}, {1, "Skin1", 0.75f}, {2, "Skin2", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CarouselWorld w(8);
        w.carousel->UpdatePosition(3);  // five cells exist from then on
        w.carousel->UpdatePosition(c.position);
        EXPECT_EQ(w.carousel->cells().size(), 5u);
        const auto shown = w.Layout();
        ASSERT_EQ(shown.size(), c.want.size());
        for (const Slot& s : c.want) {
            ASSERT_TRUE(shown.count(s.cell)) << s.cell;
            EXPECT_EQ(shown.at(s.cell).skin, s.skin);
            EXPECT_NEAR(shown.at(s.cell).pos, s.pos, 1e-4f);
        }
    }
}

TEST(Carousel, CellsKeepTheirCharactersWhileBoundAndAreReusedAtTheOtherEnd) {
    CarouselWorld w(8);
    w.carousel->UpdatePosition(3);
    const auto before = w.Layout();
    w.carousel->UpdatePosition(4);  // item 1 leaves the left end; its cell comes back for item 6
    const auto moved = w.Layout();
    EXPECT_EQ(moved.at(1).skin, "Skin6");
    EXPECT_NEAR(moved.at(1).pos, 1, 1e-4f);
    for (int cell : {2, 3, 4, 0}) EXPECT_EQ(moved.at(cell).character, before.at(cell).character) << cell;
    w.carousel->UpdatePosition(3);  // and back: the same characters, none made anew
    const auto back = w.Layout();
    for (int cell : {2, 3, 4, 0}) EXPECT_EQ(back.at(cell).character, before.at(cell).character) << cell;
    EXPECT_EQ(back.at(1).skin, "Skin1");
    // Skin1's character was parked while Skin6 showed and is the one taken back.
    EXPECT_EQ(back.at(1).character, before.at(1).character);
    ASSERT_EQ(w.pm->transform().childCount(), 1u);
    EXPECT_EQ(w.pm->transform().GetChild(0)->gameObject().name(), "Skin6");
    EXPECT_EQ(w.carousel->GetPlayerByID(3)->gameObject().name(), "Skin3");
    EXPECT_EQ(w.carousel->GetPlayerByID(6)->gameObject().name(), "Skin1");  // cell 1 now shows item 1
}

TEST(Carousel, ALoopShowsOneSkinInTwoCellsWithTwoCharacters) {
    CarouselWorld w(3, true);
    w.carousel->UpdatePosition(0);  // items -2..2 are skins 1, 2, 0, 1, 2
    const auto shown = w.Layout();
    ASSERT_EQ(shown.size(), 5u);
    std::map<std::string, std::vector<GameObject*>> bySkin;
    for (const auto& [cell, s] : shown) bySkin[s.skin].push_back(s.character);
    ASSERT_EQ(bySkin["Skin1"].size(), 2u);
    ASSERT_EQ(bySkin["Skin2"].size(), 2u);
    EXPECT_NE(bySkin["Skin1"][0], bySkin["Skin1"][1]);
    EXPECT_NE(bySkin["Skin2"][0], bySkin["Skin2"][1]);
    EXPECT_EQ(bySkin["Skin0"].size(), 1u);
}

TEST(Carousel, DisablingHidesEveryCellAndParksTheCharacters) {
    CarouselWorld w(8);
    w.carousel->UpdatePosition(3);
    w.carousel->gameObject().SetActive(false);
    EXPECT_TRUE(w.Layout().empty());
    int parked = 0;
    for (std::size_t i = 0; i < w.pm->transform().childCount(); ++i) {
        GameObject& c = w.pm->transform().GetChild(i)->gameObject();
        EXPECT_FALSE(c.activeSelf());
        ++parked;
    }
    EXPECT_EQ(parked, 5);
    for (PlayerSkinCell* c : w.carousel->cells()) EXPECT_EQ(c->player.get(), nullptr);
    // Opened again it lays out where it was left and takes the parked characters back.
    w.carousel->gameObject().SetActive(true);
    w.carousel->Init();
    EXPECT_EQ(w.Layout().size(), 5u);
    EXPECT_EQ(w.pm->transform().childCount(), 0u);
}

}  // namespace
