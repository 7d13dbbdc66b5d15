// The UI draw list: every drawn graphic of the enabled canvases, back to front, as rectangles,
// images, texts and triangle meshes in screen pixels.
#include <algorithm>
#include <cmath>

#include "engine/ui_internal.h"
#include "engine/ui_layout.h"

namespace sb {

namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Turns each visited graphic into draw commands. Later commands cover earlier ones, so a shadow is
// always added before its graphic. `mesh_` is scratch space, cleared before each use.
class Emitter {
public:
    Emitter(UiDrawList& list, std::vector<UiVertex>& mesh) : list_(list), mesh_(mesh) {}

    void operator()(Graphic& g, const ui::ObjectParts& parts, const UiNode& node, const UiGroupState& groups) {
        const GameObject& go = g.gameObject();
        const Color tint = g.tintColor();
        Color col = Mul(g.color(), tint);
        col.a *= groups.alpha;
        const Shadow* shadow = parts.shadow;
        Color shadowCol{};
        if (shadow) {
            shadowCol = shadow->effectColor();
            // col.a already includes the group alpha, so it isn't multiplied in again. An effect
            // alpha of 0.5 on a graphic at 0.4 gives 0.2; without useGraphicAlpha the shadow can
            // outlast a fully transparent graphic.
            shadowCol.a *= shadow->useGraphicAlpha() ? col.a : groups.alpha;
            // Clearing the pointer makes every later shadow test skip it.
            if (shadowCol.a <= 0) shadow = nullptr;
        }
        if (col.a <= 0 && !shadow) return;
        const Affine2& m = node.toScreen;
        const Vector2 shadowShift = shadow ? m.ApplyDir(shadow->effectDistance()) : Vector2{};

        // The casts trust shape(): a class that reports one of these shapes must really derive
        // from the matching type.
        auto* text = g.shape() == Graphic::Shape::Text ? static_cast<Text*>(&g) : nullptr;
        auto* image = g.shape() == Graphic::Shape::Image ? static_cast<Image*>(&g) : nullptr;
        auto* raw = g.shape() == Graphic::Shape::RawImage ? static_cast<RawImage*>(&g) : nullptr;
        const bool effects = parts.effects;
        // Only an unrotated graphic without mesh effects can be described by a rectangle command.
        const bool plain = m.axisAligned() && !effects;

        if (text) {
            if (text->text().empty()) return;
            // Text is sent as a box even when rotated: it gets the screen bounds of its rectangle,
            // and only mirroring is passed on.
            UiRect rect = ui::ScreenBounds(m, node.rect);
            // A negative scale mirrors the glyphs as it mirrors the box.
            bool flipX = m.a<0, flipY = m.d> 0;
            if (effects) {
                // The text's box goes through the effects; the glyphs follow the box it becomes.
                mesh_.clear();
                text->PopulateMesh(node.rect, mesh_);
                ApplyEffects(go);
                // If the effects leave fewer than three vertices, the untouched box and flips are
                // used.
                if (mesh_.size() >= 3) {
                    // Relies on AddQuad's order and on effects keeping the first three corners in
                    // place. Screen y runs down, so an upper left corner with the larger y means
                    // the text is upside down.
                    const Vector2 ll = m.Apply(mesh_[0].position), ul = m.Apply(mesh_[1].position),
                                  ur = m.Apply(mesh_[2].position);
                    flipX = ur.x < ul.x;
                    flipY = ul.y > ll.y;
                    UiRect b{};
                    Bounds(b, m);
                    rect = b;
                }
            }
            const float size = text->fontSize() * m.yScale();
            if (shadow) AddText(*text, Shifted(rect, shadowShift), shadowCol, size, flipX, flipY);
            if (col.a > 0) AddText(*text, rect, col, size, flipX, flipY);
            return;
        }
        const bool radial =
            image && image->type() == Image::Type::Filled && image->fillMethod() == Image::FillMethod::Radial360;
        if (plain && image && !radial) {
            UiRect local, uv;
            image->FilledRects(node.rect, local, uv);
            if (local.width <= 0 || local.height <= 0) return;
            const UiRect rect = ui::ScreenBounds(m, local);
            const Sprite* s = image->overrideSprite();
            // The screen bounds have lost the sign of the scale, so mirroring has to move into the
            // uv rectangle.
            MirrorUv(m, uv);
            if (s) {
                if (shadow) AddImage(Shifted(rect, shadowShift), s->texture, uv, shadowCol);
                if (col.a > 0) AddImage(rect, s->texture, uv, col);
            } else {
                // The limit is applied in local units, as in PopulateMesh, then scaled by the
                // smaller axis. A 40 by 20 box with radius 15 at scale 2 gives 10 * 2 = 20.
                const float radius = std::min(image->cornerRadius(), std::min(local.width, local.height) * 0.5f) *
                                     std::min(m.xScale(), m.yScale());
                if (shadow) AddRect(Shifted(rect, shadowShift), shadowCol, radius);
                if (col.a > 0) AddRect(rect, col, radius);
            }
            return;
        }
        if (plain && raw) {
            const UiRect rect = ui::ScreenBounds(m, node.rect);
            UiRect uv = raw->uvRect();
            MirrorUv(m, uv);
            if (shadow) AddImage(Shifted(rect, shadowShift), raw->texture(), uv, shadowCol);
            if (col.a > 0) AddImage(rect, raw->texture(), uv, col);
            return;
        }
        // Everything else goes as triangles: custom graphics, radial fills, effects, rotations.
        mesh_.clear();
        g.PopulateMesh(node.rect, mesh_);
        ApplyEffects(go);
        if (mesh_.empty()) return;
        auto& out = list_.vertices();
        if (shadow) {
            // All meshes share one vertex array, so the start is noted before appending and the
            // count is what was added since.
            const uint32_t first = static_cast<uint32_t>(out.size());
            for (const UiVertex& v : mesh_) {
                Color sc = shadow->effectColor();
                // Uses each vertex's own alpha, so a gradient made by an effect also shows in the
                // shadow.
                sc.a *= shadow->useGraphicAlpha() ? v.color.a * tint.a * groups.alpha : groups.alpha;
                out.push_back({m.Apply(v.position) + shadowShift, v.uv, sc});
            }
            AddMesh(g.mainTexture(), first, static_cast<uint32_t>(out.size()) - first);
        }
        if (col.a > 0) {
            const uint32_t first = static_cast<uint32_t>(out.size());
            for (const UiVertex& v : mesh_) {
                // The vertices already carry the graphic's colour from PopulateMesh, so only the
                // tint and group alpha are applied; using `col` would count the colour twice.
                Color vc = Mul(v.color, tint);
                vc.a *= groups.alpha;
                out.push_back({m.Apply(v.position), v.uv, vc});
            }
            AddMesh(g.mainTexture(), first, static_cast<uint32_t>(out.size()) - first);
        }
    }

private:
    void ApplyEffects(const GameObject& go) {
        // Effects run in component order, each working on what the one before it left in `mesh_`.
        for (std::size_t i = 0; i < go.componentCount(); ++i) {
            Component* c = go.componentAt(i);
            if (!c->alive()) continue;
            auto* u = ComponentAs<UiComponent>(c);
            if (u && u->uiKind() == UiComponent::Kind::MeshEffect) static_cast<MeshEffect*>(u)->ModifyMesh(mesh_);
        }
    }
    void Bounds(UiRect& b, const Affine2& m) const {
        // Needs at least one vertex, which the caller checks; an empty mesh would leave these
        // inverted start values.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const UiVertex& v : mesh_) {
            const Vector2 p = m.Apply(v.position);
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        b = {x0, y0, x1 - x0, y1 - y0};
    }
    // A negative scale mirrors the picture: the uv rectangle runs the other way.
    static void MirrorUv(const Affine2& m, UiRect& uv) {
        if (m.a < 0) {
            // Starts at the far edge and runs back: {0, 0, 1, 1} becomes x 1 with width -1,
            // covering the same part of the picture.
            uv.x += uv.width;
            uv.width = -uv.width;
        }
        if (m.d > 0) {  // local y up maps to screen y down unless the object is mirrored
            uv.y += uv.height;
            uv.height = -uv.height;
        }
    }
    static UiRect Shifted(UiRect r, Vector2 by) { return {r.x + by.x, r.y + by.y, r.width, r.height}; }
    void AddRect(const UiRect& r, Color c, float radius) {
        // Add returns a slot reset to defaults, so each helper fills in only what its kind uses.
        // The reference must not be kept past the next Add, which may reallocate the commands.
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Rect;
        cmd.rect = r;
        cmd.color = c;
        cmd.radius = radius;
    }
    void AddImage(const UiRect& r, const Texture2D* tex, const UiRect& uv, Color c) {
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Image;
        cmd.rect = r;
        cmd.texture = tex;
        cmd.uvRect = uv;
        cmd.color = c;
    }
    void AddText(const Text& t, const UiRect& r, Color c, float size, bool flipX, bool flipY) {
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Text;
        cmd.rect = r;
        cmd.color = c;
        // Assigning into the slot's string reuses the capacity that Add preserved, which saves an
        // allocation on most frames.
        cmd.text.assign(t.text());
        cmd.font = t.font();
        cmd.fontSize = size;
        cmd.align = t.alignment();
        cmd.flipX = flipX;
        cmd.flipY = flipY;
    }
    void AddMesh(const Texture2D* tex, uint32_t first, uint32_t count) {
        UiDrawCommand& cmd = list_.Add();
        cmd.kind = UiDrawCommand::Kind::Mesh;
        cmd.texture = tex;
        cmd.firstVertex = first;
        cmd.vertexCount = count;
    }
    UiDrawList& list_;
    std::vector<UiVertex>& mesh_;
};

}  // namespace

void UiSystem::BuildDrawList() {
    draw_->list.Clear();
    // Sorting must come before the visit, because the order of the commands is the order of
    // drawing.
    SortCanvases();
    Emitter emit(draw_->list, draw_->mesh);
    ui::VisitAll(canvases_, emit);
}

}  // namespace sb
