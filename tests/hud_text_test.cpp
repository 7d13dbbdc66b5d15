// The HUD texts following the player manager, the text colour fader, and the score overlay's pop
// and count routine.
#include <gtest/gtest.h>

#include <string>

#include "characters/GTextColorTrackBest.h"
#include "characters/GTextGem.h"
#include "characters/GTextScore.h"
#include "characters/GTextTrackBest.h"
#include "characters/PlayerManager.h"
#include "characters/ScoreOverlay.h"
#include "characters/TextColorTween.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

// Every test gets a fresh world whose player manager exists before any text is built. A frame
// lasts 0.05 s, so 10 frames are half a second; the frame counts below are chosen from that.
struct HudTest : ::testing::Test {
    sb::World world;
    PlayerManager* pm = nullptr;
    static constexpr double kDt = 0.05;

    HudTest() { pm = &world.CreateObject("PlayerManager").AddComponent<PlayerManager>(); }

    // A text object carrying the component T, set up by `setup` before it is created.
    template <class T, class F>
    T& Follower(F&& setup, sb::Text** text = nullptr) {
        // Components added between BeginBuild and EndBuild wait for EndBuild before they start, so
        // the format set by setup is already there when the text is first written.
        world.BeginBuild();
        sb::GameObject& go = world.CreateObject("Text");
        sb::Text& t = go.AddComponent<sb::Text>();
        T& c = go.AddComponent<T>();
        setup(c);
        world.EndBuild();
        if (text) *text = &t;
        return c;
    }
    // The component must share its object with an sb::Text; the lookup is not checked.
    static const std::string& TextOf(const sb::Component& c) { return c.GetComponent<sb::Text>()->text(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
};

TEST_F(HudTest, ScoreTextShowsTheScoreInItsFormatWithNumericItems) {
    struct Case {
        const char* format;
        int score;
        const char* shown;
    };
    // The score is set before the follower exists, so this checks what a text shows on starting,
    // not on a change. Followers from earlier rounds live on in the world, and only the newest is
    // looked at.
    for (const Case c : {Case{"", 7, "7"}, Case{"{0}", 12, "12"}, Case{"SCORE {0:000}", 7, "SCORE 007"},
                         Case{"{0:#,0}", 12345, "12,345"}}) {
        pm->SetScore(c.score);
        GTextScore& t = Follower<GTextScore>([&](GTextScore& s) { s.m_Format = c.format; });
        EXPECT_EQ(TextOf(t), c.shown) << c.format;
    }
}

TEST_F(HudTest, ADisabledTextStopsFollowingAndCatchesUpWhenEnabled) {
    GTextScore& t = Follower<GTextScore>([](GTextScore&) {});
    pm->SetScore(3);
    EXPECT_EQ(TextOf(t), "3");
    t.SetEnabled(false);
    pm->SetScore(4);
    EXPECT_EQ(TextOf(t), "3");
    // Enabling reads the current score at once; no frame has to run for the 4 to appear.
    t.SetEnabled(true);
    EXPECT_EQ(TextOf(t), "4");
}

TEST_F(HudTest, BestTextShowsTheBestUntilTheScoreBeatsIt) {
    pm->SetBest(10);
    GTextTrackBest& t = Follower<GTextTrackBest>([](GTextTrackBest& b) {
        b.m_NormalFormat = "BEST {0}";
        b.m_NewFormat = "NEW {0}!";
    });
    struct Case {
        int score;
        const char* shown;
    };
    // The new format needs a score strictly above the best: a tie at 10 still reads BEST 10, while
    // 11 switches to the new format and shows the score itself.
    for (const Case c : {Case{0, "BEST 10"}, Case{10, "BEST 10"}, Case{11, "NEW 11!"}, Case{12, "NEW 12!"}}) {
        pm->SetScore(c.score);
        EXPECT_EQ(TextOf(t), c.shown) << c.score;
    }
    // Empty formats give the bare number. The score stands at 12 by now, so 12 is shown and not
    // the 10 set as best.
    GTextTrackBest& plain = Follower<GTextTrackBest>([](GTextTrackBest&) {});
    EXPECT_EQ(TextOf(plain), "12");
}

TEST_F(HudTest, GemTextPlacesTheDecimalBalanceIntoItsFormat) {
    struct Case {
        const char* format;
        const char* shown;
    };
    // The balance goes in as text, so numeric format items do not apply to it.
    for (const Case c : {Case{"", "25"}, Case{"{0} gems", "25 gems"}, Case{"{0:000}", "25"}}) {
        pm->SetGem(25);
        GTextGem& t = Follower<GTextGem>([&](GTextGem& g) { g.m_Format = c.format; });
        EXPECT_EQ(TextOf(t), c.shown) << c.format;
    }
    pm->SetGem(26);
    // Three objects are named Text by now and all follow the change. The bare 26 rules out the one
    // whose format adds "gems".
    EXPECT_EQ(TextOf(*world.FindObject("Text")->GetComponent<GTextGem>()), "26");
}

TEST_F(HudTest, LeavingAfterThePlayerManagerIsGoneTouchesNothing) {
    GTextScore& t = Follower<GTextScore>([](GTextScore&) {});
    // pm must not be used from here on. Disabling and enabling the follower makes it leave and
    // rejoin a manager that has been destroyed, and the text keeps the 0 it took at its start.
    world.Destroy(&pm->gameObject());
    t.SetEnabled(false);
    t.SetEnabled(true);
    EXPECT_EQ(TextOf(t), "0");
}

// ---------------------------------------------------------------------------------------------
// Colours

constexpr sb::Color kNormal{1, 1, 1, 1};
// Only green and blue differ from kNormal. Green runs from 1 to 0.5, so 0.75 marks the middle of
// the fade.
constexpr sb::Color kNew{1, 0.5f, 0, 1};

TEST_F(HudTest, BestColourIsSetAtOnceFirstThenFadesOverHalfASecondOfGameTime) {
    pm->SetBest(10);
    pm->SetScore(10);
    sb::Text* text = nullptr;
    world.BeginBuild();
    sb::GameObject& go = world.CreateObject("Best");
    text = &go.AddComponent<sb::Text>();
    // Blue is neither of the two colours, so the check after EndBuild proves that the first colour
    // was really written.
    text->SetColor({0, 0, 1, 1});
    TextColorTween& fader = go.AddComponent<TextColorTween>();
    fader.m_Text = text;
    GTextColorTrackBest& best = go.AddComponent<GTextColorTrackBest>();
    best.m_NormalColor = kNormal;
    best.m_NewColor = kNew;
    world.EndBuild();
    EXPECT_EQ(text->color(), kNormal);  // the first colour, without a fade

    Frames(1);
    pm->SetScore(11);
    EXPECT_EQ(fader.targetColor(), kNew);
    // Half of the 0.5 s fade. One frame moves green by about 0.05, so the tolerance of 0.06 allows
    // for one frame more or less.
    Frames(5);  // 0.25 s
    EXPECT_NEAR(text->color().g, 0.75f, 0.06f);
    world.time().timeScale = 0;  // the fade follows the game's time
    // These ten frames last 0.5 s of unscaled time, enough to finish the fade if it ignored
    // timeScale.
    Frames(10);
    EXPECT_NEAR(text->color().g, 0.75f, 0.06f);
    world.time().timeScale = 1;
    // 0.3 s for the 0.25 s that remain; the spare frame lets the fade land exactly on its target
    // before the exact comparison.
    Frames(6);
    EXPECT_EQ(text->color(), kNew);
}

TEST_F(HudTest, ColourFaderIgnoresItsPresentTargetAndRestartsFromTheShownColour) {
    sb::GameObject& go = world.CreateObject("Label");
    sb::Text& text = go.AddComponent<sb::Text>();
    text.SetColor({0.3f, 0.3f, 0.3f, 1});
    TextColorTween& fader = go.AddComponent<TextColorTween>();
    fader.m_Text = &text;

    fader.color(sb::Color{0, 0, 0, 0});  // the construction default: ignored
    // The ignored request does not count as the first colour, so the next one is still set at once
    // although it asks for a second.
    EXPECT_FALSE(fader.isInit());
    EXPECT_EQ(text.color(), (sb::Color{0.3f, 0.3f, 0.3f, 1}));

    Frames(1);
    fader.SetColor({0, 0, 0, 1}, 1.0f);  // first colour: at once
    EXPECT_EQ(text.color(), (sb::Color{0, 0, 0, 1}));
    fader.SetColor({1, 1, 1, 1}, 1.0f);
    Frames(10);  // half way
    const float half = text.color().r;
    EXPECT_NEAR(half, 0.5f, 0.06f);
    fader.SetColor({1, 1, 1, 1}, 10.0f);  // already the target: the running fade goes on unchanged
    // Together with the ten frames before, this makes 1.05 s, enough for the running one-second
    // fade. A restart over 10 s would have covered only about a twentieth of the way by now.
    Frames(11);
    EXPECT_EQ(text.color(), (sb::Color{1, 1, 1, 1}));

    fader.SetColor({0, 0, 0, 1}, 1.0f);
    Frames(10);
    const float mid = text.color().r;
    fader.SetColor({1, 0, 0, 1}, 1.0f);  // restarts from the colour shown now
    // No frame has run since the call, so the text must not jump to either end of the old fade.
    EXPECT_NEAR(text.color().r, mid, 1e-5f);
    Frames(21);
    EXPECT_EQ(text.color(), (sb::Color{1, 0, 0, 1}));
}

// ---------------------------------------------------------------------------------------------
// Score overlay

struct ScoreOverlayTest : HudTest {
    ScoreOverlay* overlay = nullptr;
    sb::Text* text = nullptr;
    GTextScore* follower = nullptr;

    // The base constructor has already made the world and pm. The label is a child of the
    // overlay's object, and its text is driven by an ordinary GTextScore that the overlay switches
    // off while it counts.
    ScoreOverlayTest() {
        world.BeginBuild();
        sb::GameObject& go = world.CreateObject("Score");
        overlay = &go.AddComponent<ScoreOverlay>();
        go.AddComponent<sb::Canvas>();
        sb::GameObject& label = world.CreateObject("Value", &go.transform());
        overlay->m_textScoreRect = &label.AddComponent<sb::RectTransform>();
        text = &label.AddComponent<sb::Text>();
        follower = &label.AddComponent<GTextScore>();
        follower->m_Format = "{0:00}";
        overlay->m_TextScore = text;
        world.EndBuild();
        // The manager reaches the overlay through this pointer, which is how IncreaseScore sets
        // off the pop.
        pm->_scoreOverlay = overlay;
    }
    float scale() const { return overlay->m_textScoreRect->transform().localScale().x; }
};

TEST_F(ScoreOverlayTest, EachPointPopsFromWhereThePopIsByAFifthAtMostToTwo) {
    pm->IncreaseScore(1);
    EXPECT_FLOAT_EQ(scale(), 1.2f);
    Frames(10);  // the back-out settles on 1 in 0.5 s
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    pm->IncreaseScore(1);
    Frames(2);
    const float midway = scale();
    EXPECT_GT(midway, 1.0f);  // back-out overshoots below 1 only near its end
    pm->IncreaseScore(1);
    EXPECT_NEAR(scale(), midway + 0.2f, 1e-5f);
    // Ten pops of 0.2 without a frame between them would add 2.0 to a scale already above 1.2, so
    // the cap at 2 has to act. The score is then 1 + 1 + 1 + 10 = 13.
    for (int i = 0; i < 10; ++i) pm->IncreaseScore(1);
    EXPECT_FLOAT_EQ(scale(), 2.0f);
    EXPECT_EQ(text->text(), "13");
    world.time().timeScale = 0;
    Frames(5);
    EXPECT_FLOAT_EQ(scale(), 2.0f);  // the pop follows the game's time
}

TEST_F(ScoreOverlayTest, CountingDownFromANearScoreEndsAtOnceInTheScoreFormat) {
    struct Case {
        int previous;
        float duration;
    };
    // Two ways to end at once: a start of 3 or less, or no duration at all, even from 100.
    for (const Case c : {Case{3, 0.5f}, Case{0, 0.5f}, Case{100, 0.0f}}) {
        SCOPED_TRACE(c.previous);
        pm->SetScore(c.previous);
        // Called before the reset: it takes the shown score as its start and disables the
        // follower, so the reset does not overwrite the text. The count then runs towards the
        // manager's new score.
        overlay->AnimScoreToCurrent(c.duration);
        EXPECT_FALSE(follower->enabled());
        pm->ResetScore();
        Frames(1);  // the first check
        EXPECT_FALSE(overlay->counting());
        EXPECT_TRUE(follower->enabled());
        // Two digits show that the follower wrote this with its own format; the count itself would
        // write a plain 0.
        EXPECT_EQ(text->text(), "00");
    }
}

TEST_F(ScoreOverlayTest, CountingDownFromAFarScoreWritesPlainNumbersForAtMostItsDuration) {
    pm->SetScore(100);
    overlay->AnimScoreToCurrent(0.5f);
    pm->ResetScore();
    EXPECT_EQ(text->text(), "100");  // the follower no longer follows
    int frames = 0;
    // One above the start, so that a first shown value of 100 passes the check that numbers never
    // rise.
    int last = 101;
    while (overlay->counting() && frames < 100) {
        Frames(1);
        ++frames;
        // The frame that ends the count has already put the follower's "00" back, which must not
        // be checked as a counted number.
        if (!overlay->counting()) break;
        const int shown = std::stoi(text->text());
        EXPECT_LE(shown, last);
        // From 3 down the count ends at once, as in the test above, so 4 is the lowest number it
        // can write.
        EXPECT_GE(shown, 4);
        last = shown;
    }
    // At most 11 frames: ten for the 0.5 s and one in which the end is noticed. The 1e-6 absorbs
    // rounding.
    EXPECT_LE(frames * kDt, 0.5 + 1e-6 + kDt);
    // Proves that numbers between were shown; a jump straight to the end would leave last at 101.
    EXPECT_LT(last, 100);
    EXPECT_EQ(text->text(), "00");
    pm->IncreaseScore(1);
    EXPECT_EQ(text->text(), "01");  // following again
}

}  // namespace
