/*
 * Builds the screens of the game scene and wires their buttons to the game. BuildRoad is the way
 * in: it makes the link and promotion objects, then the screen manager, then the score badge and
 * the tap hint, and then the screens one by one under that manager. A screen's builder creates the
 * screen, sets what entering it does to the music and the colour, and lays its pieces under the
 * child "Content". The animation clips find objects by that name, and screens refer to one another
 * by name too, so the strings are part of the wiring.
 */
#include "content/road_scene.h"

#include <cmath>
#include <memory>

#include "characters/GTextGem.h"
#include "characters/GTextScore.h"
#include "characters/GTextTrackBest.h"
#include "characters/PlayerManager.h"
#include "content/game_content.h"
#include "content/promo_art.h"
#include "content/screens_hud.h"
#include "content/screens_ui.h"
#include "content/settings_ui.h"
#include "content/store_ui.h"
#include "run/GameManager.h"
#include "screens/Continue.h"
#include "screens/ContinueCountdownView.h"
#include "screens/DisableMenuElement.h"
#include "screens/End.h"
#include "screens/Exit.h"
#include "screens/GTouchArea.h"
#include "screens/Game.h"
#include "screens/Menu.h"
#include "screens/MenuElementChecks.h"
#include "screens/Pause.h"
#include "screens/Resume.h"
#include "screens/Setting.h"
#include "screens/Share.h"
#include "screens/TouchToStart.h"
#include "services/GApplication.h"
#include "services/GButtonRate.h"
#include "services/GButtonVisit.h"
#include "services/GPromoManager.h"
#include "services/GooglePlayerServiceMgr.h"

namespace sb::content {

namespace {

namespace ui = screens;
using namespace screens;

// Rows of the music table that BuildAudio fills: the menu's music, then the run's.
constexpr int kMenuMusic = 0;
// Both constants are row numbers, so reordering the table without changing them plays the wrong
// tune.
constexpr int kGameMusic = 1;

// The setter behind the alpha curves below. An object without a CanvasGroup is left as it is, and
// the rest of the clip still plays.
void SetGroupAlpha(GameObject& g, float a) {
    if (auto* cg = g.GetComponent<CanvasGroup>()) cg->SetAlpha(a);
}

// ---------------------------------------------------------------------------------------------
// Animations

// The menu's controller: the shared screen clips, with the show clip also asking the
// conditional elements to check themselves as it starts.
AnimatorControllerPtr MenuController() {
    // Built on the first call and shared from then on. The clips hold paths and no scene objects,
    // so the same controller serves a menu that is built again later.
    static const AnimatorControllerPtr ctl = [] {
        auto idle = std::make_shared<AnimationClip>("Idle", 0.0f);
        // A clip of no length whose single keys give the rest pose: full alpha, with the content
        // at its origin.
        idle->Float("", SetGroupAlpha, {{0, 1}});
        idle->LocalPosition("Content", {{0, Vector3::Zero()}});
        auto show = std::make_shared<AnimationClip>("Show", 0.35f);
        show->Float("", SetGroupAlpha, {{0, 0}, {0.3f, 1}});
        // The content slides down 90 units into place in 0.35 s, while the alpha is already full
        // at 0.3 s, so the last 0.05 s of the movement is seen at full strength.
        show->LocalPosition("Content", {{0, {0, 90, 0}}, {0.35f, Vector3::Zero()}}, KeyInterpolation::Smooth);
        // At usual frame rates this falls into the clip's first frame, when the alpha has barely
        // left 0, so elements that switch off are gone before the player can make them out.
        show->Event(0.001f, "CheckMenuElements");
        // Sits exactly on the clip's end. If the length of Show (0.35) or Hide (0.3) changes, the
        // time of its finishing event has to change with it, or the event comes early or lies past
        // the end.
        show->Event(0.35f, "OnAnimationFinish");
        auto hide = std::make_shared<AnimationClip>("Hide", 0.3f);
        hide->Float("", SetGroupAlpha, {{0, 1}, {0.3f, 0}});
        hide->LocalPosition("Content", {{0, Vector3::Zero()}, {0.3f, {0, 90, 0}}}, KeyInterpolation::Smooth);
        hide->Event(0.3f, "OnAnimationFinish");
        auto c = std::make_shared<AnimatorController>("Menu");
        c->AddState("Idle", idle);
        c->AddState("Show", show);
        c->AddState("Hide", hide);
        return c;
    }();
    return ctl;
}

// The resume screen's count-down: 3, 2, 1, each number popping in, in real time; its last event
// sends the game on.
AnimatorControllerPtr ResumeController() {
    static const AnimatorControllerPtr ctl = [] {
        auto idle = std::make_shared<AnimationClip>("Idle", 0.0f);
        idle->Float("", SetGroupAlpha, {{0, 1}});
        auto count = std::make_shared<AnimationClip>("CountDown", 3.0f);
        count->Float("", SetGroupAlpha, {{0, 1}});
        // The curve carries the number to show. Step interpolation holds 3 until 1 s, 2 until 2 s
        // and then 1. A smooth curve would fall through the values between, and the rounding would
        // change the digit half a second early, just after 0.5 s.
        count->Float(
            "Content/Count",
            [](GameObject& g, float v) {
                // Adding a half before the cast rounds to the nearest whole number, so a value
                // that arrives as 1.9999 still shows 2 and not 1.
                if (Text* t = g.GetComponent<Text>()) t->SetFormat("{0}", static_cast<int>(v + 0.5f));
            },
            {{0, 3}, {1, 2}, {2, 1}}, KeyInterpolation::Step);
        std::vector<Keyframe<Vector3>> pop;
        // Three keys for each number: large at the start of its second, normal size after 0.35 s,
        // slightly shrunk just before the next. For i = 1 the keys lie at 1, 1.35 and 1.999 s. The
        // last millisecond takes the scale back up to 1.7 as the digit changes. The keys come out
        // in rising time order, and the last, at 2.999 s, stays inside the 3 s clip.
        for (int i = 0; i < 3; ++i) {
            const float t = static_cast<float>(i);
            pop.push_back({t, {1.7f, 1.7f, 1}});
            pop.push_back({t + 0.35f, {1, 1, 1}});
            pop.push_back({t + 0.999f, {0.92f, 0.92f, 1}});
        }
        count->LocalScale("Content/Count", pop);
        count->Event(3.0f, "OnCountDownComplete");
        auto c = std::make_shared<AnimatorController>("Resume");
        c->AddState("Idle", idle);
        // The show and hide clips are borrowed from the shared screen controller by position, so
        // its states 1 and 2 have to remain Show and Hide. Reordering them there would swap or
        // break this screen's transitions without a compile error.
        c->AddState("Show", ui::ScreenController()->layer(0).states[1].clip);
        c->AddState("Hide", ui::ScreenController()->layer(0).states[2].clip);
        c->AddState("CountDown", count);
        return c;
    }();
    return ctl;
}

// A gentle endless pulse (the "tap to play" hint).
AnimatorControllerPtr PulseController() {
    static const AnimatorControllerPtr ctl = [] {
        // The last argument makes the clip loop. Its first and last keys are the same size, so
        // there is no jump when it starts over, and the peak of 1.08 lies halfway, at 0.7 s.
        auto pulse = std::make_shared<AnimationClip>("Pulse", 1.4f, true);
        pulse->LocalScale("", {{0, {1, 1, 1}}, {0.7f, {1.08f, 1.08f, 1}}, {1.4f, {1, 1, 1}}}, KeyInterpolation::Smooth);
        auto c = std::make_shared<AnimatorController>("Pulse");
        c->AddState("Pulse", pulse);
        return c;
    }();
    return ctl;
}

// The clip's empty path means the object that carries the Animator, so whatever is parented to it
// grows and shrinks along. Unscaled time keeps the pulse going even when the game's time scale is
// 0.
void Pulse(GameObject& go) {
    Animator& a = go.AddComponent<Animator>();
    a.SetController(PulseController());
    a.SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
}

// ---------------------------------------------------------------------------------------------
// Pieces

Transform& ContentOf(Component& screen) { return *screen.transform().Find("Content"); }

// Nothing leaves the music in whatever state it is, playing or paused. That differs from Pause,
// used by the pause and continue screens, and from Stop, used by the end screen.
void NoMusic(GState& s) { s.bgm.musicType = eGStateBGMType::Nothing; }
void NoColour(GState& s) { s.color.type = eGStateColorType::None; }

// The box is 1.3 times as high as the font, 156 for the default 120. Its width of 1000 is more
// than the 820 to 860 of the cards, so it does not keep a long title inside a card: the caller has
// to pick a size that fits, as the share card does with 86.
Text& Title(World& w, Transform& parent, std::string_view text, Vector2 position, float size = 120,
            Color color = Colors::kCardInk) {
    return Words(w, parent,
                 {.name = "Title",
                  .text = text,
                  .position = position,
                  .size = {1000, size * 1.3f},
                  .fontSize = size,
                  .color = color});
}

// A line of body text for cards: 760 wide leaves 30 on each side of the narrowest card, 820. The
// text is returned so that a caller can restyle it, for instance with another font.
Text& Line(World& w, Transform& parent, std::string_view name, std::string_view text, Vector2 position, float size = 44,
           Color color = Colors::kCardInk) {
    return Words(w, parent,
                 {.name = name,
                  .text = text,
                  .position = position,
                  .size = {760, size * 1.5f},
                  .fontSize = size,
                  .color = color,
                  .font = UiFont::Body});
}

// A title in white with a dark shadow, for titles over the world.
Text& HeroTitle(World& w, Transform& parent, std::string_view text, Vector2 anchor, Vector2 position, float size) {
    Text& t = Words(w, parent,
                    {.name = "Title",
                     .text = text,
                     .anchor = anchor,
                     .position = position,
                     .size = {1040, size * 1.3f},
                     .fontSize = size,
                     .color = Colors::kInk});
    // The shadow falls 10 units straight down and is partly transparent, which keeps the light
    // letters readable over bright parts of the world.
    Shadow& s = t.gameObject().AddComponent<Shadow>();
    s.SetEffectColor(Color{0.1f, 0.14f, 0.3f, 0.45f});
    s.SetEffectDistance({0, -10});
    return t;
}

// The round close control at a card's top right corner.
GButton& CloseButton(World& w, GameObject& card, Vector2 cardSize, std::string_view name = "ButtonClose") {
    // The position is counted from the card's centre, so cardSize must be the size the card was
    // made with. On an 820 by 960 card the centre lands at (370, 440), 40 in from both edges, and
    // the 120 wide button reaches 20 past the corner. The click action is left to the caller.
    return Button(w, card.transform(),
                  {.name = name,
                   .icon = icon::Close,
                   .position = {cardSize.x * 0.5f - 40, cardSize.y * 0.5f - 40},
                   .size = {120, 120},
                   .color = Colors::kRed,
                   .shadow = Colors::kRedShadow});
}

// Makes a screen with a clear background and the popup clips that touches neither the music nor
// the colour of what lies beneath. A popup that wants something else, such as Pause with its
// music, has to set it after this call, because the call writes both settings.
template <class T>
T& Popup(World& w, GStateManager& mgr, std::string_view name) {
    T& p = ui::Screen<T>(w, mgr, name, Color{0, 0, 0, 0}, ui::PopupController());
    NoMusic(p);
    NoColour(p);
    return p;
}

// The popups that close by themselves, with a card of `size`.
GameObject& PopupCard(World& w, GState& popup, Vector2 size) { return Card(w, ContentOf(popup), "Card", {0, 0}, size); }

// ---------------------------------------------------------------------------------------------
// The screens

void BuildMenu(World& w, GStateManager& mgr, const RoadSettings& settings) {
    // The menu has its own controller in place of the shared one because of the extra event that
    // checks the conditional texts. Its background is fully transparent, so the world shows
    // through.
    Menu& menu = ui::Screen<Menu>(w, mgr, "Menu", Color{0, 0, 0, 0}, MenuController());
    menu.GameLight = settings.gameLight;
    // Entering the menu starts its music from the table, except from the screens listed next.
    // Their names must be spelled as in the builders of those screens, or coming back would start
    // the tune again.
    menu.bgm = {eGStateBGMType::New, kMenuMusic};
    // Popups over the menu and the store behind it leave the menu's music playing.
    for (const char* from : {"Setting", "Credit", "Rate", "Exit", "Store"})
        menu.overrideBGM.push_back({from, {eGStateBGMType::Nothing, 0}});
    menu.color = {eGStateColorType::Fade, Colors::kSky};
    Transform& c = ContentOf(menu);
    // The button callbacks keep this pointer. The buttons sit under the menu's own object, so a
    // callback does not outlive the menu it calls.
    Menu* mp = &menu;
    BuildTouchArea(w, mgr, menu).m_OnTap = [mp] { mp->OnTapToPlay(); };

    HeroTitle(w, c, "SWITCHBACK", {0.5f, 1}, {0, -330}, 136);
    // Collects the rules of the two texts that share the place under the title. A rule that is not
    // added to this list is not among those checked when the menu shows.
    MenuElementChecks& checks = menu.gameObject().AddComponent<MenuElementChecks>();
    // For players who have never finished a run: how to play.
    Text& how = Words(w, c,
                      {.name = "HowToPlay",
                       .text = "TAP TO TURN  \xc2\xb7  STAY ON THE PATH",
                       .anchor = {0.5f, 1},
                       .position = {0, -470},
                       .size = {1000, 70},
                       .fontSize = 46,
                       .color = Colors::kInkSoft,
                       .font = UiFont::Body});
    DisableMenuElement& howRule = how.gameObject().AddComponent<DisableMenuElement>();
    howRule.useNewUser = true;
    // The flag names the players for whom the text is switched off, not those who see it. False
    // takes the how-to away from experienced players, and true on the best score below takes that
    // away from new ones. Both texts sit at (0, -470), so the two flags must stay opposite or the
    // texts would overlap.
    howRule.isNewUser = false;
    checks.elements.push_back(&howRule);
    // For players who have: their best.
    Text& best = Words(w, c,
                       {.name = "Best",
                        .text = "",
                        .anchor = {0.5f, 1},
                        .position = {0, -470},
                        .size = {1000, 70},
                        .fontSize = 54,
                        .color = Colors::kInk});
    GTextTrackBest& track = best.gameObject().AddComponent<GTextTrackBest>();
    track.m_NormalFormat = "BEST {0}";
    track.m_NewFormat = "NEW BEST!";
    DisableMenuElement& bestRule = best.gameObject().AddComponent<DisableMenuElement>();
    bestRule.useNewUser = true;
    bestRule.isNewUser = true;
    checks.elements.push_back(&bestRule);

    // Gems at the top left.
    GameObject& gems = Box(w, c, "Gems", {0, 1}, {170, -110}, {270, 100});
    // The radius 50 is half the box's height of 100, so the back is a pill with round ends.
    ui::Panel(w, gems.transform(), "Back", Color{0, 0, 0, 0.28f}, 50);
    Words(w, gems.transform(),
          {.name = "Icon",
           .text = Utf8(icon::Diamond),
           .anchor = {0, 0.5f},
           .position = {55, 0},
           .size = {70, 90},
           .fontSize = 44,
           .color = Color{0.55f, 0.9f, 1, 1},
           .font = UiFont::Icon});
    Text& gemCount = Words(w, gems.transform(),
                           {.name = "Count",
                            .text = "0",
                            .anchor = {0, 0.5f},
                            .position = {170, 0},
                            .size = {160, 90},
                            .fontSize = 56,
                            .color = Colors::kInk});
    gemCount.gameObject().AddComponent<GTextGem>();

    // The promotion: a picture button at the right, shown while a visit is due.
    GameObject& promo = Box(w, c, "Promo", {1, 1}, {-150, -660}, {190, 190});
    // This image is the face of the button and the part that takes the press. The picture and the
    // back of the tag, laid over it later, have their raycast target switched off so that they do
    // not take the press instead.
    Image& promoBack = promo.AddComponent<Image>();
    promoBack.SetColor(Colors::kInk);
    promoBack.SetCornerRadius(44);
    Shadow& promoShadow = promo.AddComponent<Shadow>();
    promoShadow.SetEffectColor(Color{0.1f, 0.14f, 0.3f, 0.4f});
    promoShadow.SetEffectDistance({0, -14});
    GButton& promoButton = promo.AddComponent<GButton>();
    promoButton.m_Transition = GButton::eTransition::Shadow;
    settings::AddClickSound(promo);
    // The manager is looked up at the click and not captured here, so a click does nothing when
    // there is none.
    promoButton.m_OnClick.Add([] {
        if (GPromoManager* p = GPromoManager::instance()) p->Visit();
    });
    GameObject& picture = w.CreateObject("Picture", &promo.transform());
    // Margins of 10 turn the 190 box into a picture of 170 and leave a rim of the back around it.
    // The smaller corner radius, 36 against 44, lets the rim follow the corners.
    picture.AddComponent<RectTransform>().Stretch(10, 10, 10, 10);
    Image& promoImage = picture.AddComponent<Image>();
    promoImage.SetCornerRadius(36);
    promoImage.SetRaycastTarget(false);
    GameObject& tag = Box(w, promo.transform(), "Tag", {1, 1}, {-10, -6}, {110, 54});
    ui::Panel(w, tag.transform(), "Back", Colors::kRed, 27).SetRaycastTarget(false);
    Words(w, tag.transform(),
          {.name = "Text", .text = "NEW", .size = {110, 54}, .fontSize = 34, .color = Colors::kInk});
    // The menu receives the image, which has no sprite yet, and the whole object. Nothing here
    // decides which app is shown or whether the promotion appears.
    menu.Promo = &promoImage;
    menu.PromoObject = &promo;

    // The tap hint.
    GameObject& hint = Box(w, c, "TapToPlay", {0.5f, 0}, {0, 680}, {860, 130});
    Words(w, hint.transform(),
          {.name = "Icon",
           .text = Utf8(icon::Hand),
           .position = {-330, 6},
           .size = {110, 130},
           .fontSize = 80,
           .color = Colors::kInk,
           .font = UiFont::Icon});
    Text& tapText = Words(w, hint.transform(),
                          {.name = "Text",
                           .text = "TAP TO PLAY",
                           .position = {50, 0},
                           .size = {700, 130},
                           .fontSize = 100,
                           .color = Colors::kInk});
    Shadow& tapShadow = tapText.gameObject().AddComponent<Shadow>();
    tapShadow.SetEffectColor(Color{0.1f, 0.14f, 0.3f, 0.35f});
    tapShadow.SetEffectDistance({0, -7});
    // The pulse goes on the box and not on the text, so the hand and the words move as one.
    Pulse(hint);

    // The bottom row.
    const float y = 390, size = 170;  // clear of the banner strip at the bottom edge
    // The four buttons stand 220 apart, at -330, -110, 110 and 330, which leaves 50 between faces
    // 170 wide. With their centres 390 above the bottom edge, their lower sides are at 305.
    Button(w, c,
           {.name = "StoreButton",
            .icon = icon::Cart,
            .anchor = {0.5f, 0},
            .position = {-330, y},
            .size = {size, size},
            .color = Colors::kOrange,
            .shadow = Colors::kOrangeShadow})
        .m_OnClick.Add([mp] { mp->OnButtonStore(); });
    Button(w, c,
           {.name = "ButtonLeaderboard",
            .icon = icon::Trophy,
            .anchor = {0.5f, 0},
            .position = {-110, y},
            .size = {size, size},
            .color = Colors::kGreen,
            .shadow = Colors::kGreenShadow})
        .m_OnClick.Add([&w] {
            // The service is searched for at each click, so the menu can be built before the
            // service exists, and the button does nothing if it is absent.
            if (auto* gs = w.FindObjectOfType<GooglePlayerServiceMgr>()) gs->ShowLeaderboardsUI();
        });
    Button(w, c,
           {.name = "ButtonSetting",
            .icon = icon::Cog,
            .anchor = {0.5f, 0},
            .position = {110, y},
            .size = {size, size},
            .color = Colors::kBlue,
            .shadow = Colors::kBlueShadow})
        .m_OnClick.Add([mp] { mp->OnButtonSetting(); });
    Button(w, c,
           {.name = "ButtonCredit",
            .icon = icon::Info,
            .anchor = {0.5f, 0},
            .position = {330, y},
            .size = {size, size},
            .color = Colors::kGrey,
            .shadow = Colors::kGreyShadow})
        .m_OnClick.Add([mp] { mp->OnButtonCredit(); });
}

// The screen shown during a run, with just a pause button and the touch area that turns taps into
// moves. Without a game manager the touch area is left out, because its callback would have
// nothing to call, and the rest is still built.
void BuildGame(World& w, GStateManager& mgr, GameManager* gm) {
    Game& game = ui::Screen<Game>(w, mgr, "Game", Color{0, 0, 0, 0}, ui::ScreenController());
    NoColour(game);
    game.bgm = {eGStateBGMType::New, kGameMusic};
    // Back from the count-down or the tap after a continue: the music goes on where it stopped.
    game.overrideBGM.push_back({"Resume", {eGStateBGMType::Resume, 0}});
    // The keys are the names of the screens the player comes from and must match the ones given in
    // BuildResume and BuildTouchToStart. Coming from a screen not listed starts the run's music
    // from the beginning.
    game.overrideBGM.push_back({"TouchToStart", {eGStateBGMType::Resume, 0}});
    Transform& c = ContentOf(game);
    Game* g = &game;
    if (gm) BuildTouchArea(w, mgr, game).m_OnTap = [gm] { gm->TouchHandler(); };
    // The click calls the back key's handler, so the button and the key take the same path into
    // the pause.
    Button(w, c,
           {.name = "ButtonPause",
            .icon = icon::Pause,
            .anchor = {0, 1},
            .position = {110, -110},
            .size = {130, 130},
            .color = Color{1, 1, 1, 0.3f},
            .shadow = Color{0, 0, 0, 0.15f}})
        .m_OnClick.Add([g] { g->OnKeyBack(); });
}

void BuildPause(World& w, GStateManager& mgr) {
    Pause& pause = Popup<Pause>(w, mgr, "Pause");
    // Has to follow Popup, which has just set the music to Nothing. Holding the tune here, and not
    // stopping it, is what lets the game screen pick it up again after the count-down.
    pause.bgm = {eGStateBGMType::Pause, 0};
    GameObject& card = PopupCard(w, pause, {820, 760});
    Transform& t = card.transform();
    Title(w, t, "PAUSED", {0, 240});
    Pause* p = &pause;
    Button(w, t,
           {.name = "ButtonResume",
            .label = "RESUME",
            .icon = icon::Play,
            .position = {0, 30},
            .size = {600, 160},
            .color = Colors::kGreen,
            .shadow = Colors::kGreenShadow})
        .m_OnClick.Add([p] { p->OnButtonResume(); });
    Button(w, t,
           {.name = "ButtonPauseMenu",
            .label = "MENU",
            .icon = icon::Home,
            .position = {0, -190},
            .size = {600, 160},
            .color = Colors::kBlue,
            .shadow = Colors::kBlueShadow})
        .m_OnClick.Add([p] { p->OnButtonMenu(); });
}

void BuildResume(World& w, GStateManager& mgr) {
    // Stands between the pause and the run. The music stays held during the count-down because
    // this screen leaves it alone, and it goes on when the game screen is entered from here.
    Resume& resume = ui::Screen<Resume>(w, mgr, "Resume", Color{0.05f, 0.06f, 0.12f, 0.35f}, ResumeController());
    NoMusic(resume);
    NoColour(resume);
    Transform& c = ContentOf(resume);
    // The count-down clip finds this text by the path "Content/Count", so renaming or moving it
    // would leave the number standing still. The "3" is the same as the clip's first key, so
    // nothing jumps when the count begins.
    Words(w, c,
          {.name = "Count",
           .text = "3",
           .position = {0, 80},
           .size = {600, 500},
           .fontSize = 380,
           .color = Colors::kInk});
    Words(w, c,
          {.name = "Ready",
           .text = "GET READY",
           .position = {0, -260},
           .size = {900, 120},
           .fontSize = 90,
           .color = Colors::kInkSoft});
}

// Offers to carry on a lost run while a dial counts down. The music is held and not stopped, so
// that a run that does go on through the tap screen can resume it.
void BuildContinue(World& w, GStateManager& mgr) {
    Continue& offer =
        ui::Screen<Continue>(w, mgr, "Continue", Color{0.05f, 0.06f, 0.12f, 0.45f}, ui::ScreenController());
    offer.bgm = {eGStateBGMType::Pause, 0};
    NoColour(offer);
    // The wait in seconds. The dial's text starts as "5" to agree with it, so the two should be
    // changed together.
    SetField(offer, &Continue::m_WaitTime, 5.0f);
    Transform& c = ContentOf(offer);
    const Vector2 cardSize{840, 1080};
    GameObject& card = Card(w, c, "Card", {0, 60}, cardSize);
    Transform& t = card.transform();
    Title(w, t, "CONTINUE?", {0, 400});
    Line(w, t, "Offer", "Watch a short video to keep your run", {0, 300}, 40);
    // The dial is a stack in which later pieces cover earlier ones: a pale disc, a coloured disc
    // cut by a radial fill, a smaller disc in the card's colour, and the number. The inner disc
    // hides the middle of the coloured one, 300 of 380, so the pie slice looks like a ring 40
    // wide. Creating the pieces in another order would cover the ring or the number.
    GameObject& dial = Box(w, t, "Dial", {0.5f, 0.5f}, {0, 40}, {380, 380});
    ui::Panel(w, dial.transform(), "Track", Color{0.87f, 0.85f, 0.82f, 1}).SetSprite(&DiscSprite());
    GameObject& ringObject = ui::Stretched(w, dial.transform(), "Ring");
    Image& ring = ringObject.AddComponent<Image>();
    ring.SetColor(Colors::kOrange);
    ring.SetSprite(&DiscSprite());
    ring.SetType(Image::Type::Filled);
    ring.SetFillMethod(Image::FillMethod::Radial360);
    ring.SetFillOrigin(2);
    ring.SetRaycastTarget(false);
    GameObject& inner = Box(w, dial.transform(), "Inner", {0.5f, 0.5f}, {0, 0}, {300, 300});
    Image& disc = ui::Panel(w, inner.transform(), "Disc", Colors::kCard);
    disc.SetSprite(&DiscSprite());
    disc.SetRaycastTarget(false);
    Text& number =
        Words(w, dial.transform(),
              {.name = "Number", .text = "5", .size = {300, 300}, .fontSize = 190, .color = Colors::kCardInk});
    // Links the offer to the two pieces of the dial that change. The pointers are plain ones, and
    // what they point to belongs to the same screen as the view.
    ContinueCountdownView& view = offer.gameObject().AddComponent<ContinueCountdownView>();
    view.offer = &offer;
    view.ring = &ring;
    view.number = &number;
    Continue* o = &offer;
    BuildTouchArea(w, mgr, offer).m_OnTap = [o] { o->OnTap(); };
    Button(w, t,
           {.name = "ButtonMovie",
            .label = "CONTINUE",
            .icon = icon::Video,
            .position = {0, -270},
            .size = {640, 170},
            .color = Colors::kGreen,
            .shadow = Colors::kGreenShadow})
        .m_OnClick.Add([o] { o->OnButtonMovie(); });
    // Placed on the screen and not on the card. The card's lower edge is at 60 - 540 = -480 and
    // this button's upper edge at -640 + 60 = -580, which leaves 100 between them.
    Button(w, c,
           {.name = "ButtonNoThanks",
            .label = "NO THANKS",
            .position = {0, -640},
            .size = {460, 120},
            .color = Colors::kGrey,
            .shadow = Colors::kGreyShadow})
        .m_OnClick.Add([o] { o->OnButtonMenu(); });
}

// A screen with no pieces of its own, just a clear background and a touch area over the whole
// screen. Music held by the continue offer stays held until this tap leads back to the game.
void BuildTouchToStart(World& w, GStateManager& mgr) {
    TouchToStart& screen = ui::Screen<TouchToStart>(w, mgr, "TouchToStart", Color{0, 0, 0, 0}, ui::ScreenController());
    NoMusic(screen);
    NoColour(screen);
    TouchToStart* s = &screen;
    BuildTouchArea(w, mgr, screen).m_OnTap = [s] { s->OnTap(); };
}

void BuildEnd(World& w, GStateManager& mgr) {
    End& end = ui::Screen<End>(w, mgr, "End", Color{0.05f, 0.06f, 0.12f, 0.35f}, ui::ScreenController());
    // The run is over, so its music is stopped for good and not held. Closing the share popup
    // comes back to this screen, and the override keeps that return from acting on the music a
    // second time.
    end.bgm = {eGStateBGMType::Stop, 0};
    end.overrideBGM.push_back({"Share", {eGStateBGMType::Nothing, 0}});
    NoColour(end);
    Transform& c = ContentOf(end);
    HeroTitle(w, c, "GAME OVER", {0.5f, 1}, {0, -330}, 130);
    const Vector2 cardSize{860, 1040};
    GameObject& card = Card(w, c, "Card", {0, -10}, cardSize);
    Transform& t = card.transform();
    Words(w, t,
          {.name = "ScoreLabel",
           .text = "SCORE",
           .position = {0, 430},
           .size = {600, 70},
           .fontSize = 54,
           .color = Colors::kGrey});
    Text& score = Words(w, t,
                        {.name = "Score",
                         .text = "0",
                         .position = {0, 325},
                         .size = {700, 170},
                         .fontSize = 170,
                         .color = Colors::kCardInk});
    // The "0" above is a placeholder; the component on the same object is given the format for the
    // real score, here the bare number.
    score.gameObject().AddComponent<GTextScore>().m_Format = "{0}";
    Text& best = Words(w, t,
                       {.name = "Best",
                        .text = "",
                        .position = {0, 210},
                        .size = {700, 70},
                        .fontSize = 50,
                        .color = Colors::kOrange});
    GTextTrackBest& track = best.gameObject().AddComponent<GTextTrackBest>();
    track.m_NormalFormat = "BEST {0}";
    track.m_NewFormat = "NEW BEST!";
    // The run's picture in a frame.
    GameObject& frame = Box(w, t, "PreviewFrame", {0.5f, 0.5f}, {0, -170}, {600, 600});
    ui::Panel(w, frame.transform(), "Frame", Colors::kDark, 30).SetRaycastTarget(false);
    // A picture of 560 centred in a frame of 600 leaves a dark rim of 20 on each side.
    GameObject& preview = Box(w, frame.transform(), "Preview", {0.5f, 0.5f}, {0, 0}, {560, 560});
    RawImage& raw = preview.AddComponent<RawImage>();
    raw.SetRaycastTarget(false);
    // The image is made without a texture and handed to the screen, which needs it to show the
    // picture of the run.
    end.m_SharePreview = &raw;
    End* e = &end;
    // A tap beside the buttons does the same as the MENU button, so the player can leave without
    // aiming.
    BuildTouchArea(w, mgr, end).m_OnTap = [e] { e->OnButtonMenu(); };
    // The two buttons are 400 wide with centres at -215 and 215, which leaves a gap of 30 in the
    // middle.
    Button(w, c,
           {.name = "ButtonEndMenu",
            .label = "MENU",
            .icon = icon::Home,
            .anchor = {0.5f, 0},
            .position = {-215, 290},
            .size = {400, 160},
            .color = Colors::kBlue,
            .shadow = Colors::kBlueShadow})
        .m_OnClick.Add([e] { e->OnButtonMenu(); });
    Button(w, c,
           {.name = "ButtonShare",
            .label = "SHARE",
            .icon = icon::Share,
            .anchor = {0.5f, 0},
            .position = {215, 290},
            .size = {400, 160},
            .color = Colors::kOrange,
            .shadow = Colors::kOrangeShadow})
        .m_OnClick.Add([e] { e->OnButtonShare(); });
}

void BuildShare(World& w, GStateManager& mgr) {
    Share& share = Popup<Share>(w, mgr, "Share");
    const Vector2 size{820, 960};
    GameObject& card = PopupCard(w, share, size);
    Transform& t = card.transform();
    Title(w, t, "SHARE YOUR RUN", {0, 370}, 86);
    GameObject& preview = Box(w, t, "Picture", {0.5f, 0.5f}, {0, -10}, {560, 560});
    RawImage& raw = preview.AddComponent<RawImage>();
    raw.SetRaycastTarget(false);
    // This popup has an image of its own, apart from the preview on the end screen, so each screen
    // is handed its own target.
    share.m_Image = &raw;
    Line(w, t, "Hint", "Pick an app to send it to your friends", {0, -360}, 38, Colors::kGrey);
    GStateManager* m = &mgr;
    CloseButton(w, card, size).m_OnClick.Add([m] { m->ClosePopup(); });
}

void BuildSetting(World& w, GStateManager& mgr) {
    Setting& setting = Popup<Setting>(w, mgr, "Setting");
    const Vector2 size{820, 1080};
    GameObject& card = PopupCard(w, setting, size);
    Transform& t = card.transform();
    Title(w, t, "SETTINGS", {0, 410});
    // The two toggles are 200 wide and centred 150 to either side, so 100 stays free between them.
    // Their labels use the same x positions and have to move with them.
    settings::SoundToggle(w, t,
                          {.name = "ButtonSound",
                           .position = {-150, 190},
                           .size = 200,
                           .color = Colors::kGreen,
                           .shadow = Colors::kGreenShadow});
    settings::VibrateToggle(w, t,
                            {.name = "ButtonVibrate",
                             .position = {150, 190},
                             .size = 200,
                             .color = Colors::kBlue,
                             .shadow = Colors::kBlueShadow});
    Line(w, t, "SoundLabel", "SOUND", {-150, 40}, 40, Colors::kGrey).SetFont(UiFont::Display);
    Line(w, t, "VibrateLabel", "VIBRATION", {150, 40}, 40, Colors::kGrey).SetFont(UiFont::Display);
    GameObject& rate = Button(w, t,
                              {.name = "ButtonRate",
                               .label = "RATE US",
                               .icon = icon::Star,
                               .position = {0, -140},
                               .size = {600, 150},
                               .color = Colors::kOrange,
                               .shadow = Colors::kOrangeShadow})
                           .gameObject();
    // No click handler is added here, unlike for the visit button below: the component sits on the
    // button's own object and the click is left to it.
    rate.AddComponent<GButtonRate>();
    GameObject& visit = Button(w, t,
                               {.name = "ButtonVisit",
                                .label = "FOLLOW US",
                                .icon = icon::Facebook,
                                .position = {0, -330},
                                .size = {600, 150},
                                .color = Colors::kBlue,
                                .shadow = Colors::kBlueShadow})
                            .gameObject();
    GButtonVisit& visitLink = visit.AddComponent<GButtonVisit>();
    // Capturing the reference captures the component it names and not a local variable, so the
    // callback stays valid after this function returns. The component lives on the button's own
    // object.
    visit.GetComponent<GButton>()->m_OnClick.Add([&visitLink] { visitLink.Visit(); });
    Setting* s = &setting;
    CloseButton(w, card, size).m_OnClick.Add([s] { s->Close(); });
}

// This card has no round close control: staying is the green button, which closes the popup, and
// leaving is the red one, which calls OnButtonYes.
void BuildExit(World& w, GStateManager& mgr) {
    Exit& exit = Popup<Exit>(w, mgr, "Exit");
    const Vector2 size{820, 680};
    GameObject& card = PopupCard(w, exit, size);
    Transform& t = card.transform();
    Title(w, t, "LEAVING?", {0, 210});
    Line(w, t, "Question", "Your progress is saved", {0, 100}, 42, Colors::kGrey);
    Exit* e = &exit;
    Button(w, t,
           {.name = "ButtonStay",
            .label = "PLAY ON",
            .icon = icon::Play,
            .position = {0, -60},
            .size = {600, 150},
            .color = Colors::kGreen,
            .shadow = Colors::kGreenShadow})
        .m_OnClick.Add([e] { e->Close(); });
    Button(w, t,
           {.name = "ButtonQuit",
            .label = "QUIT",
            .icon = icon::Power,
            .position = {0, -240},
            .size = {600, 150},
            .color = Colors::kRed,
            .shadow = Colors::kRedShadow})
        .m_OnClick.Add([e] { e->OnButtonYes(); });
}

void BuildCredit(World& w, GStateManager& mgr) {
    // The credits need no behaviour beyond opening and closing, so the plain GPopup class is used
    // directly.
    GPopup& credit = Popup<GPopup>(w, mgr, "Credit");
    const Vector2 size{820, 940};
    GameObject& card = PopupCard(w, credit, size);
    Transform& t = card.transform();
    Title(w, t, "CREDITS", {0, 350});
    const char* lines[] = {"Game, art and sound made in-house", "Pictures and notes made by code",
                           "Display type: League Spartan", "Icons: Font Awesome", "Thanks for playing!"};
    // The lines go down in steps of 95: 200, 105, 10, -85 and -180. The card's lower edge is at
    // -470, so a sixth line at -275 would still fit.
    float y = 200;
    for (const char* l : lines) {
        Line(w, t, "Line", l, {0, y}, 40);
        y -= 95;
    }
    GPopup* p = &credit;
    CloseButton(w, card, size).m_OnClick.Add([p] { p->Close(); });
}

void BuildRate(World& w, GStateManager& mgr) {
    GPopup& rate = Popup<GPopup>(w, mgr, "Rate");
    const Vector2 size{860, 900};
    GameObject& card = PopupCard(w, rate, size);
    Transform& t = card.transform();
    Title(w, t, "ENJOYING IT?", {0, 320});
    // Centres at -240, -120, 0, 120 and 240, with 10 between boxes 110 wide. The stars are
    // decoration: they are plain texts without a click handler.
    for (int i = 0; i < 5; ++i)
        Words(w, t,
              {.name = "Star",
               .text = Utf8(icon::Star),
               .position = {-240.0f + 120.0f * static_cast<float>(i), 170},
               .size = {110, 110},
               .fontSize = 92,
               .color = Colors::kOrange,
               .font = UiFont::Icon});
    Line(w, t, "Ask", "A rating helps us make more levels", {0, 50}, 40, Colors::kGrey);
    GPopup* p = &rate;
    GameObject& now = Button(w, t,
                             {.name = "ButtonRateNow",
                              .label = "RATE NOW",
                              .icon = icon::Heart,
                              .position = {0, -130},
                              .size = {620, 160},
                              .color = Colors::kGreen,
                              .shadow = Colors::kGreenShadow})
                          .gameObject();
    now.AddComponent<GButtonRate>();
    // Added next to what GButtonRate does, so that the popup also goes away once the player has
    // chosen to rate.
    now.GetComponent<GButton>()->m_OnClick.Add([p] { p->Close(); });
    Button(w, t,
           {.name = "ButtonRateLater",
            .label = "LATER",
            .position = {0, -320},
            .size = {420, 120},
            .color = Colors::kGrey,
            .shadow = Colors::kGreyShadow})
        .m_OnClick.Add([p] { p->Close(); });
}

}  // namespace

// Builds all the screens and returns their manager. The pointers in the settings may be null:
// without a player manager the score badge is linked to nobody, without a light there is no store,
// and without a game manager the game screen takes no taps.
GStateManager& BuildRoad(World& w, const RoadSettings& settings) {
    GameObject& links = w.CreateObject("GApplication");
    SetField(links.AddComponent<GApplication>(), &GApplication::facebookPage,
             "https://www.facebook.com/switchbackgame");
    GPromoManager& promo = w.CreateObject("GPromoManager").AddComponent<GPromoManager>();
    SetField(promo, &GPromoManager::m_Interval, 120);
    SetField(promo, &GPromoManager::iosAppID, "1460083721");
    // The manager's list stores the address of each sprite. The loop variable has to be a
    // reference for that: a copy would die at the end of each pass and leave a dangling pointer.
    // The list of apps lives as long as the program, so the addresses stay good.
    for (const PromoApp& app : PromoApps()) promo.m_Data.push_back({app.packageId, &app.sprite});

    // The manager comes before the screens because each builder needs it. "Menu" has to be the
    // name that BuildMenu gives its screen.
    GStateManager& mgr = ui::Manager(w, "Menu");
    ScoreOverlay& score = ui::ScoreBadge(w, mgr);
    if (settings.playerManager) settings.playerManager->_scoreOverlay = &score;
    ui::TapHint(w, mgr, "TAP TO START");

    BuildMenu(w, mgr, settings);
    // BuildStore takes the light by reference, so a null pointer must not be dereferenced here.
    if (settings.gameLight) BuildStore(w, mgr, *settings.gameLight);
    BuildGame(w, mgr, settings.gameManager);
    BuildPause(w, mgr);
    BuildResume(w, mgr);
    BuildContinue(w, mgr);
    BuildTouchToStart(w, mgr);
    BuildEnd(w, mgr);
    BuildShare(w, mgr);
    BuildSetting(w, mgr);
    BuildExit(w, mgr);
    BuildCredit(w, mgr);
    BuildRate(w, mgr);
    return mgr;
}

}  // namespace sb::content
