// The immediate-mode label pass: labels kept in reused storage.
#include "platform/engine/gui.h"

namespace sb {

void Gui::DrawLabel(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
    if (count_ == labels_.size()) labels_.emplace_back();
    Label& l = labels_[count_++];
    l.rect = rect;
    l.text.assign(text);
    l.style = style;
}

}  // namespace sb
