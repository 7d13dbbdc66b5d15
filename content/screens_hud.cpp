/*
 * Builds two HUD overlays by hanging objects under the "Content" child that Overlay provides and
 * wiring their components by pointer. The score text and its rectangle are handed to ScoreOverlay,
 * and the best-score text to the colour tween. Neither text gets its wording here: the format
 * strings go to the GText components beside them.
 */
#include "content/screens_hud.h"

#include "characters/GTextColorTrackBest.h"
#include "characters/GTextScore.h"
#include "characters/GTextTrackBest.h"
#include "characters/TextColorTween.h"

namespace sb::content::screens {

ScoreOverlay& ScoreBadge(World& w, GStateManager& manager) {
    ScoreOverlay& overlay = Overlay<ScoreOverlay>(w, manager, "Score", false);
    // The badge goes under "Content" because the overlay clips scale and move that child; objects
    // placed beside it would miss the pop.
    Transform& content = *overlay.transform().Find("Content");
    GameObject& badge = w.CreateObject("Badge", &content);
    Place(badge, {1, 1}, {1, 1}, {-150, -130}, {260, 200});
    Panel(w, badge.transform(), "Back", Color{0, 0, 0, 0.35f}, 40);

    GameObject& value = w.CreateObject("Value", &badge.transform());
    // With zero size the anchors alone set the area: the score takes the top 70% of the badge, 140
    // of its 200 units, and the best below takes 32%, or 64.
    RectTransform& rt = Place(value, {0, 0.3f}, {1, 1}, {0, 0}, {0, 0});
    Text& score = value.AddComponent<Text>();
    score.SetFont(UiFont::Display);
    score.SetFontSize(110);
    score.SetColor(Colors::kPaleInk);
    score.SetRaycastTarget(false);
    value.AddComponent<GTextScore>().m_Format = "{0}";
    overlay.m_TextScore = &score;
    overlay.m_textScoreRect = &rt;

    GameObject& best = w.CreateObject("Best", &badge.transform());
    Place(best, {0, 0}, {1, 0.32f}, {0, 0}, {0, 0});
    Text& bestText = best.AddComponent<Text>();
    bestText.SetFontSize(38);
    bestText.SetRaycastTarget(false);
    GTextTrackBest& track = best.AddComponent<GTextTrackBest>();
    track.m_NormalFormat = "BEST {0}";
    track.m_NewFormat = "NEW BEST";
    TextColorTween& fader = best.AddComponent<TextColorTween>();
    fader.m_Text = &bestText;
    GTextColorTrackBest& colour = best.AddComponent<GTextColorTrackBest>();
    colour.m_NormalColor = Color{1, 1, 1, 0.75f};
    colour.m_NewColor = Colors::kAccent;
    return overlay;
}

GOverlay& TapHint(World& w, GStateManager& manager, std::string_view text) {
    GOverlay& hint = Overlay<GOverlay>(w, manager, "TouchToStart", false);
    GameObject& tag = w.CreateObject("Tag", hint.transform().Find("Content"));
    Place(tag, {0.5f, 0}, {0.5f, 0}, {0, 300}, {760, 120});
    Panel(w, tag.transform(), "Back", Color{0, 0, 0, 0.45f}, 60);
    Label(w, tag.transform(), "Text", text, 46);
    return hint;
}

}  // namespace sb::content::screens
