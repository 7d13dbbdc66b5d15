// Builders shared by the screens of the game scene: icons, display-face titles, rounded buttons
// that sink onto their shadow, and cards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "content/screens_ui.h"

namespace sb::content::road {

// The game scene's colours.
struct Colors {
    static constexpr Color kInk{1, 1, 1, 1};
    static constexpr Color kInkSoft{1, 1, 1, 0.78f};
    static constexpr Color kDark{0.13f, 0.15f, 0.24f, 1};
    static constexpr Color kCard{0.99f, 0.97f, 0.93f, 1};
    static constexpr Color kCardInk{0.2f, 0.22f, 0.33f, 1};
    static constexpr Color kGreen{0.3f, 0.78f, 0.45f, 1};
    static constexpr Color kGreenShadow{0.16f, 0.5f, 0.27f, 1};
    static constexpr Color kOrange{0.99f, 0.6f, 0.18f, 1};
    static constexpr Color kOrangeShadow{0.72f, 0.37f, 0.06f, 1};
    static constexpr Color kBlue{0.25f, 0.6f, 0.93f, 1};
    static constexpr Color kBlueShadow{0.12f, 0.36f, 0.62f, 1};
    static constexpr Color kRed{0.93f, 0.33f, 0.33f, 1};
    static constexpr Color kRedShadow{0.62f, 0.16f, 0.18f, 1};
    static constexpr Color kGrey{0.55f, 0.58f, 0.68f, 1};
    static constexpr Color kGreyShadow{0.33f, 0.35f, 0.44f, 1};
    static constexpr Color kSky{0.84f, 0.9f, 0.95f, 1};
};

// Font Awesome 4.7 code points used on the buttons.
namespace icon {
constexpr uint32_t Play = 0xf04b, Pause = 0xf04c, Cog = 0xf013, Cart = 0xf07a, Trophy = 0xf091, Share = 0xf1e0,
                   Home = 0xf015, Star = 0xf005, Facebook = 0xf09a, Info = 0xf05a, Video = 0xf03d, Close = 0xf00d,
                   Power = 0xf011, Diamond = 0xf219, Hand = 0xf25a, Heart = 0xf004, Check = 0xf00c, Refresh = 0xf021;
}  // namespace icon

// The UTF-8 text of one code point.
std::string Utf8(uint32_t codePoint);

// A child of `parent` placed by anchors (both at `anchor`), position and size.
GameObject& Box(World& w, Transform& parent, std::string_view name, Vector2 anchor, Vector2 position, Vector2 size);
// A text in a box; `font` Display for titles and numbers.
Text& Words(World& w, Transform& parent, std::string_view name, std::string_view text, Vector2 anchor, Vector2 position,
            Vector2 size, float fontSize, Color color = Colors::kInk, UiFont font = UiFont::Display,
            TextAnchor align = TextAnchor::MiddleCenter);
// A rounded card with a soft shadow under it.
GameObject& Card(World& w, Transform& parent, std::string_view name, Vector2 position, Vector2 size,
                 Color color = Colors::kCard);
// A rounded button that sinks onto its shadow when pressed: an icon, then a label in the display
// face. `iconCode` 0 leaves the icon out; an empty label leaves the text out (a round icon button).
GButton& Button(World& w, Transform& parent, std::string_view name, uint32_t iconCode, std::string_view label,
                Vector2 anchor, Vector2 position, Vector2 size, Color color, Color shadow);

}  // namespace sb::content::road
