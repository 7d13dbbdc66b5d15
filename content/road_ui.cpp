/*
 * Assembles the widgets that screens are made of from engine components. Box creates and places a
 * child object; Words, Card and Button start from it and add their components to what it returns.
 * Nothing is kept between calls, so callers tune a widget through the returned reference. Utf8
 * lets an icon's code point be drawn as ordinary text.
 */
#include "content/road_ui.h"

#include <algorithm>

#include "content/settings_ui.h"

namespace sb::content::road {

// The lead byte holds the top bits and each following byte holds six more. Play, 0xf04b, takes the
// three-byte branch and gives ef 81 8b.
std::string Utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xe0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xf0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

GameObject& Box(World& w, Transform& parent, std::string_view name, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject& go = w.CreateObject(name, &parent);
    screens::Place(go, anchor, anchor, position, size);
    return go;
}

Text& Words(World& w, Transform& parent, std::string_view name, std::string_view text, Vector2 anchor, Vector2 position,
            Vector2 size, float fontSize, Color color, UiFont font, TextAnchor align) {
    GameObject& go = Box(w, parent, name, anchor, position, size);
    Text& t = go.AddComponent<Text>();
    t.SetText(text);
    t.SetFontSize(fontSize);
    t.SetColor(color);
    t.SetFont(font);
    t.SetAlignment(align);
    // Keeps the words out of pointer hits, so a press on a label goes to the button face behind
    // it.
    t.SetRaycastTarget(false);
    return t;
}

GameObject& Card(World& w, Transform& parent, std::string_view name, Vector2 position, Vector2 size, Color color) {
    GameObject& go = Box(w, parent, name, {0.5f, 0.5f}, position, size);
    Image& img = go.AddComponent<Image>();
    img.SetColor(color);
    img.SetCornerRadius(56);
    Shadow& s = go.AddComponent<Shadow>();
    s.SetEffectColor(Color{0.05f, 0.07f, 0.15f, 0.28f});
    s.SetEffectDistance({0, -22});
    return go;
}

GButton& Button(World& w, Transform& parent, std::string_view name, uint32_t iconCode, std::string_view label,
                Vector2 anchor, Vector2 position, Vector2 size, Color color, Color shadow) {
    GameObject& go = Box(w, parent, name, anchor, position, size);
    Image& img = go.AddComponent<Image>();
    img.SetColor(color);
    // Half the shorter side rounds the ends fully: 400 x 120 gets radius 60, and a square becomes
    // a circle.
    img.SetCornerRadius(std::min(size.x, size.y) * 0.5f);
    Shadow& s = go.AddComponent<Shadow>();
    s.SetEffectColor(shadow);
    s.SetEffectDistance({0, -18});
    s.SetUseGraphicAlpha(true);
    GButton& b = go.AddComponent<GButton>();
    b.m_Transition = GButton::eTransition::Shadow;
    settings::AddClickSound(go);
    const float h = size.y;
    // Without a label the icon is centred on the whole face; with no icon code either, the button
    // stays blank.
    if (label.empty()) {
        if (iconCode)
            Words(w, go.transform(), "Icon", Utf8(iconCode), {0.5f, 0.5f}, {0, 0}, size, h * 0.46f, Colors::kInk,
                  UiFont::Icon);
        return b;
    }
    // With h = 100 the icon slot is 60 wide and centred at 75, so it spans 45 to 105; the label
    // starts at 105 and stops 30 short of the right edge.
    const float iconWidth = iconCode ? h * 0.6f : 0;
    if (iconCode)
        Words(w, go.transform(), "Icon", Utf8(iconCode), {0, 0.5f}, {h * 0.45f + iconWidth * 0.5f, 0}, {iconWidth, h},
              h * 0.4f, Colors::kInk, UiFont::Icon);
    const float left = iconCode ? h * 0.45f + iconWidth : 0;
    GameObject& text = w.CreateObject("Label", &go.transform());
    text.AddComponent<RectTransform>().Stretch(left, 0, iconCode ? h * 0.3f : 0, 0);
    Text& t = text.AddComponent<Text>();
    t.SetText(label);
    t.SetFont(UiFont::Display);
    t.SetFontSize(h * 0.42f);
    t.SetColor(Colors::kInk);
    t.SetRaycastTarget(false);
    return b;
}

}  // namespace sb::content::road
