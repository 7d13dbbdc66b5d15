// The mirrored graphic: an image's vertices and a text's box mirrored about the centre of their
// rectangle (also with the pivot off centre), for each pair of flags, as the draw list gets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "characters/GFlippable.h"
#include "engine/ui_draw.h"
#include "engine/world_test_hook.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace {

using sb::GameObject;
using sb::UiDrawCommand;
using sb::Vector2;

sb::ApplicationInfo Reference() {
    sb::ApplicationInfo info;
    info.screenWidth = 1080;  // canvas units are pixels
    info.screenHeight = 1920;
    return info;
}

// The world owns every object made here; canvas and the references Place returns are borrowed and
// must not outlive this struct. Each graphic is parented to the canvas.
struct FlipWorld {
    sb::World world{Reference()};
    GameObject* canvas = nullptr;
    FlipWorld() {
        canvas = &world.CreateObject("Canvas");
        canvas->AddComponent<sb::Canvas>();
    }
    // A graphic at screen (100, 100) of 200 x 100 with its pivot at the lower-left corner.
    GameObject& Place(const char* name) {
        GameObject& go = world.CreateObject(name, &canvas->transform());
        sb::RectTransform& rt = go.AddComponent<sb::RectTransform>();
        // Both anchors sit on the canvas's top-left corner, where y runs upward, so the pivot
        // lands 100 right of it and 200 below. With the pivot at the lower-left and a height of
        // 100, the top edge is at 200 - 100 = 100 on screen.
        rt.SetAnchors({0, 1}, {0, 1});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta({200, 100});
        rt.SetAnchoredPosition({100, -200});
        return go;
    }
    const sb::UiDrawList& Draw() {
        // The list is requested before the frame runs, so that this frame builds it. The returned
        // reference belongs to the world, so the FlipWorld has to stay alive while it is read.
        sb::WorldTestHook::WantUiDrawList(world);
        world.Frame(1.0 / 60);
        return *sb::WorldTestHook::UiDrawListOf(world);
    }
};

struct Flags {
    bool h, v;
};
const Flags kFlags[] = {{false, false}, {true, false}, {false, true}, {true, true}};

TEST(Flippable, MirrorsAnImagesVerticesAboutItsRectangleCentre) {
    for (const Flags f : kFlags) {
        SCOPED_TRACE(testing::Message() << f.h << f.v);
        // A new world for each pair of flags keeps the draw list down to the single command
        // asserted below.
        FlipWorld w;
        GameObject& go = w.Place("Arrow");
        sb::Image& image = go.AddComponent<sb::Image>();
        GFlippable& flip = go.AddComponent<GFlippable>();
        flip.horizontal(f.h);
        flip.vertical(f.v);

        std::vector<sb::UiVertex> plain;
        // The mesh is taken straight from the image, without the modifier, to give an unmirrored
        // baseline in the same vertex order.
        image.PopulateMesh(go.GetComponent<sb::RectTransform>()->rect(), plain);
        std::vector<sb::UiVertex> mirrored = plain;
        flip.ModifyMesh(mirrored);
        ASSERT_EQ(mirrored.size(), plain.size());
        // Local space: the rectangle is (0, 0)-(200, 100), its centre (100, 50).
        for (std::size_t i = 0; i < plain.size(); ++i) {
            // Mirroring about centre c maps x to 2c - x. With c = 100 the left edge 0 goes to 200
            // and the right edge 200 goes to 0.
            EXPECT_FLOAT_EQ(mirrored[i].position.x, f.h ? 200 - plain[i].position.x : plain[i].position.x);
            EXPECT_FLOAT_EQ(mirrored[i].position.y, f.v ? 100 - plain[i].position.y : plain[i].position.y);
            // Texture coordinates stay with their vertices. If they were swapped as well, the two
            // changes would cancel out and the picture would look unmirrored.
            EXPECT_EQ(mirrored[i].uv.x, plain[i].uv.x);
            EXPECT_EQ(mirrored[i].uv.y, plain[i].uv.y);
        }

        // On screen the graphic stays in place: the same bounding box, first corner moved.
        const sb::UiDrawList& list = w.Draw();
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0].kind, UiDrawCommand::Kind::Mesh);
        const auto& v = list.vertices();
        // The bounds start inverted, so the first vertex replaces all four.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (uint32_t i = 0; i < list[0].vertexCount; ++i) {
            // Vertex positions sit in one array for the whole list, so a command's own vertices
            // begin at its firstVertex.
            const Vector2 p = v[list[0].firstVertex + i].position;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        EXPECT_NEAR(x0, 100, 1e-3);
        EXPECT_NEAR(x1, 300, 1e-3);
        EXPECT_NEAR(y0, 100, 1e-3);
        EXPECT_NEAR(y1, 200, 1e-3);
        // The first vertex is the lower-left corner (screen 100, 200) before mirroring.
        const Vector2 first = v[list[0].firstVertex].position;
        // Screen y grows downward, so a vertical flip takes this corner from 200 up to 100, and a
        // horizontal one takes it from 100 to 300.
        EXPECT_NEAR(first.x, f.h ? 300 : 100, 1e-3);
        EXPECT_NEAR(first.y, f.v ? 100 : 200, 1e-3);
    }
}

TEST(Flippable, MirrorsATextsBoxAndTellsTheBackendToMirrorItsGlyphs) {
    for (const Flags f : kFlags) {
        SCOPED_TRACE(testing::Message() << f.h << f.v);
        FlipWorld w;
        GameObject& go = w.Place("Label");
        go.AddComponent<sb::Text>().SetText("GO >");
        GFlippable& flip = go.AddComponent<GFlippable>();
        flip.horizontal(f.h);
        flip.vertical(f.v);
        const sb::UiDrawList& list = w.Draw();
        ASSERT_EQ(list.size(), 1u);
        ASSERT_EQ(list[0].kind, UiDrawCommand::Kind::Text);
        // A text command carries its flips as flags beside the box. The box itself is unchanged,
        // since a rectangle mirrored about its own centre covers the same area.
        EXPECT_EQ(list[0].flipX, f.h);
        EXPECT_EQ(list[0].flipY, f.v);
        EXPECT_NEAR(list[0].rect.x, 100, 1e-3);
        EXPECT_NEAR(list[0].rect.y, 100, 1e-3);
        EXPECT_NEAR(list[0].rect.width, 200, 1e-3);
        EXPECT_NEAR(list[0].rect.height, 100, 1e-3);
    }
}

TEST(Flippable, AppliesEvenWhenDisabledAndAFlagChangeShowsAtTheNextBuild) {
    FlipWorld w;
    GameObject& go = w.Place("Label");
    go.AddComponent<sb::Text>().SetText("<");
    GFlippable& flip = go.AddComponent<GFlippable>();
    flip.horizontal(true);
    flip.SetEnabled(false);
    EXPECT_TRUE(w.Draw()[0].flipX);
    // The flag changes after a frame has already been drawn, so the second Draw fails if the
    // earlier flipped result is reused.
    flip.horizontal(false);
    EXPECT_FALSE(w.Draw()[0].flipX);
}

}  // namespace
