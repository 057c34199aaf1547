#include "platform/render/MeshKit.h"
#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#ifdef WILDACRE_HAS_SDL
#include "platform/backend/gles/RenderScale.h"
#include "platform/backend/gles/Sky.h"
#include "platform/backend/sdl/SdlBackend.h"

#include <dlfcn.h>

// Mesa keeps a few small allocations for the life of the process. Under the leak checker they must
// be told apart from ours: the driver libraries stay loaded (so their frames keep their names) and
// leaks inside them are not reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libgallium\nleak:libLLVM\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:"
           "libglapi\n";
}

namespace {

const bool driversKept = [] {
    for (const char* library :
         {"libEGL_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
    return true;
}();

constexpr int Width = 480;
constexpr int Height = 320;
const Color Grass = Color::FromHex(0x6DBE45);
const Color Marker = Color::FromHex(0xD83A2E);
const Color LabelColor = Color::FromBytes(251, 193, 44);

Vec3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

Vec3 PixelAt(const FrameImage& image, int x, int yFromBottom) {
    x = std::clamp(x, 0, image.width - 1);
    const int row = std::clamp(image.height - 1 - yFromBottom, 0, image.height - 1);
    const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) + x) * 4;
    return Vec3(image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]) / 255.0f;
}

Vec3 PixelAtWorld(const FrameImage& image, const Camera& camera, const Vec3& world) {
    const Vec3 screen = camera.WorldToScreenPoint(world);
    return PixelAt(image, static_cast<int>(screen.x), static_cast<int>(screen.y));
}

::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    const Vec3 d = glm::abs(actual - expected);
    if (d.x <= tolerance && d.y <= tolerance && d.z <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << actual.x << ", " << actual.y << ", " << actual.z << ") expected (" << expected.x
           << ", " << expected.y << ", " << expected.z << ") within " << tolerance;
}

// A small world: one grass tile, a red marker to the camera's right, a pillar whose shadow falls
// across the tile, the sun at 45 degrees, and a label in the top-left corner of the screen.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override { Start(1.0f); }

    // The world drawn with the 3D scene at `renderScale` of the screen (a fresh engine each time).
    void Start(float renderScale) {
        engine.reset();
        SdlBackendConfig config;
        config.width = Width;
        config.height = Height;
        config.hidden = true;
        config.vsync = false;
        config.sound = false;
        config.fixedFrameSeconds = 1.0 / 60.0;
        config.renderScale = renderScale;
        std::unique_ptr<SdlBackend> made = MakeSdlBackend(config);
        if (made == nullptr) {
            GTEST_SKIP()
                << "no OpenGL ES 3.0 (or GL 3.3) context can be made on this machine, so nothing can be "
                   "drawn; the log above says why";
        }
        backend = made.get();
        engine = std::make_unique<Engine>(std::move(made));

        SceneObject* cameraObject = SceneObject::Create("Camera");
        cameraObject->SetPosition({0.0f, 3.0f, -7.0f});
        cameraObject->SetEulerAngles({14.0f, 0.0f, 0.0f}); // looking a little down: sky above the land
        camera = cameraObject->AddComponent<Camera>();

        SceneObject* sun = SceneObject::Create("Sun");
        sunForward = Maths::Normalize(Vec3(1.0f, -1.0f, 0.0f));
        sun->SetRotation(Maths::LookRotation(sunForward));
        sun->AddComponent<Light>();

        tileMesh = MeshBuilder().Box({6, 1, 6}, Grass).Build("Tile");
        markerMesh = MeshBuilder().Box({1, 1, 1}, Marker).Build("Marker");
        pillarMesh = MeshBuilder().Box({0.4f, 2, 0.4f}, Color::FromHex(0x8C8C8C)).Build("Pillar");
        Add("Land", tileMesh, {0, -0.5f, 0});
        Add("Marker", markerMesh, {2.2f, 0.5f, -1.0f});
        Add("Pillar", pillarMesh, {-1.0f, 1.0f, 1.6f});

        SceneObject* canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        SceneObject* panel = SceneObject::Create("Panel", canvas);
        panel->AddComponent<RectTransform>()->PlaceAt({0, 1}, {40, -40}, {900, 240});
        Image* image = panel->AddComponent<Image>();
        image->color = Color::FromBytes(40, 40, 60);
        image->cornerRadius = 40.0f;
        SceneObject* label = SceneObject::Create("Label", panel);
        label->AddComponent<RectTransform>()->Stretch();
        Text* text = label->AddComponent<Text>();
        text->text = "WILDACRE";
        text->fontSize = 150;
        text->color = LabelColor;
        labelRect = label->GetComponent<RectTransform>();
    }

    void Add(const std::string& name, const Mesh& mesh, const Vec3& position) {
        SceneObject* object = SceneObject::Create(name);
        object->SetPosition(position);
        object->AddComponent<MeshRenderer>()->mesh = &mesh;
    }

    FrameImage Draw() {
        engine->Frame();
        backend->CaptureNextFrame();
        engine->Frame();
        return backend->CapturedFrame();
    }

    SdlBackend* backend = nullptr;
    std::unique_ptr<Engine> engine;
    Camera* camera = nullptr;
    RectTransform* labelRect = nullptr;
    Vec3 sunForward{0.0f};
    Mesh tileMesh;
    Mesh markerMesh;
    Mesh pillarMesh;
};

} // namespace

TEST_F(RenderTest, DrawsSkyLandShadowAndLabelWhereTheyBelong) {
    const FrameImage image = Draw();
    ASSERT_EQ(image.width, Width);
    ASSERT_EQ(image.height, Height);
    const std::string out = (std::filesystem::temp_directory_path() / "wildacre-render-test.png").string();
    EXPECT_TRUE(WritePng(out, image));

    // Not blank: many colours.
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4 * 7) {
        colours.insert(image.rgba[i] << 16 | image.rgba[i + 1] << 8 | image.rgba[i + 2]);
    }
    EXPECT_GT(colours.size(), 20u);

    const SkyLight sky = SkyFor(sunForward, Vec3(1.0f), 1.0f, Rgb(camera->background));
    // The sky at the top of the picture, right of the label: between its horizon and top colours.
    const Vec3 top = PixelAt(image, Width - 10, Height - 4);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(top[c], std::min(sky.skyHorizon[c], sky.skyTop[c]) - 0.02f) << "channel " << c;
        EXPECT_LE(top[c], std::max(sky.skyHorizon[c], sky.skyTop[c]) + 0.02f) << "channel " << c;
    }

    // The grass tile's top in sunlight, and in the pillar's shadow.
    const Vec3 lit = PixelAtWorld(image, *camera, {0.5f, 0.0f, -1.0f});
    EXPECT_TRUE(Near(lit, glm::min(LitColor(sky, Rgb(Grass), Maths::Up), Vec3(1.0f)), 0.04f));
    const Vec3 shaded = PixelAtWorld(image, *camera, {0.0f, 0.0f, 1.6f});
    EXPECT_TRUE(Near(shaded, LitColor(sky, Rgb(Grass), Maths::Up, 0.0f), 0.05f));
    EXPECT_LT(shaded.y, lit.y - 0.15f);

    // The left-handed world: a box to the camera's right (+x) shows on the right of the picture.
    const Vec3 markerTop{2.2f, 1.0f, -1.0f};
    ASSERT_GT(camera->WorldToScreenPoint(markerTop).x, Width * 0.5f);
    const Vec3 marker = PixelAtWorld(image, *camera, markerTop); // its sunlit top
    EXPECT_GT(marker.x, marker.y + 0.3f);
    const Vec3 mirrored = PixelAtWorld(image, *camera, {-2.2f, 0.05f, -1.5f});
    EXPECT_LT(mirrored.x, mirrored.y); // grass there, not the marker

    // The label: golden pixels inside its rectangle on the dark panel, none just below the panel.
    const ScreenRect rect = labelRect->GetScreenRect();
    int golden = 0;
    for (int y = static_cast<int>(rect.min.y); y < static_cast<int>(rect.max.y); ++y) {
        for (int x = static_cast<int>(rect.min.x); x < static_cast<int>(rect.max.x); ++x) {
            if (Near(PixelAt(image, x, y), Rgb(LabelColor), 0.06f)) {
                ++golden;
            }
        }
    }
    const float area = (rect.max.x - rect.min.x) * (rect.max.y - rect.min.y);
    EXPECT_GT(golden, static_cast<int>(area * 0.05f))
        << "label rect " << rect.min.x << "," << rect.min.y << " to " << rect.max.x << "," << rect.max.y;
    const Vec3 panel = PixelAt(image, static_cast<int>(rect.min.x) + 3, static_cast<int>(rect.Centre().y));
    EXPECT_TRUE(Near(panel, Rgb(Color::FromBytes(40, 40, 60)), 0.03f));
}

TEST_F(RenderTest, NightIsDarkAndBlueViolet) {
    // The sun below the horizon: the moon lights the land faintly, the sky turns blue-violet.
    engine->GetScene().Find("Sun")->SetRotation(
        Maths::LookRotation(Maths::Normalize(Vec3(0.3f, 0.8f, 0.2f))));
    const FrameImage image = Draw();
    const Vec3 top = PixelAt(image, Width - 10, Height - 4);
    EXPECT_LT(top.x + top.y + top.z, 1.0f);
    EXPECT_GT(top.z, top.y);
    const Vec3 land = PixelAtWorld(image, *camera, {0.5f, 0.0f, -1.0f});
    EXPECT_LT(land.y, 0.5f);
    EXPECT_GT(land.y, 0.05f); // still seen
}

TEST_F(RenderTest, FramesOfTheSameWorldAreIdenticalAndTheShadowIsKept) {
    const FrameImage first = Draw();
    engine->Frame();
    EXPECT_FALSE(backend->LastFrameStats().shadowRendered); // nothing moved
    backend->CaptureNextFrame();
    engine->Frame();
    EXPECT_EQ(first.rgba, backend->CapturedFrame().rgba);

    engine->GetScene().Find("Pillar")->SetPosition({-1.0f, 1.0f, 0.0f});
    engine->Frame();
    EXPECT_TRUE(backend->LastFrameStats().shadowRendered);
}

// A caster that keeps moving leaves no shadow behind: each frame's shadow map holds it only where it
// is now (the still layer is copied back over where it was).
TEST_F(RenderTest, AMovingCastersShadowFollowsIt) {
    SceneObject* pillar = engine->GetScene().Find("Pillar");
    Draw();
    FrameImage image;
    // The pillar's shadow falls a unit towards +x of it. Each step is longer than the pillar.
    for (const Vec3& at : {Vec3(-1.0f, 1.0f, -1.6f), Vec3(-2.5f, 1.0f, 1.6f)}) {
        pillar->SetPosition(at);
        backend->CaptureNextFrame();
        engine->Frame();
        image = backend->CapturedFrame();
    }
    const SkyLight sky = SkyFor(sunForward, Vec3(1.0f), 1.0f, Rgb(camera->background));
    const Vec3 sunlit = glm::min(LitColor(sky, Rgb(Grass), Maths::Up), Vec3(1.0f));
    for (const Vec3& was : {Vec3(0.0f, 0.0f, 1.6f), Vec3(0.0f, 0.0f, -1.6f)}) {
        SCOPED_TRACE(::testing::Message() << "where the shadow was, z " << was.z);
        EXPECT_TRUE(Near(PixelAtWorld(image, *camera, was), sunlit, 0.04f));
    }
    EXPECT_TRUE(Near(PixelAtWorld(image, *camera, {-1.5f, 0.0f, 1.6f}),
                     LitColor(sky, Rgb(Grass), Maths::Up, 0.0f), 0.05f));
}

// Casters that move are drawn into the shadow map only when their shadow can fall in view: one
// high above and beyond the left edge of the view still darkens the tile it shades.
TEST_F(RenderTest, CastersOutOfViewStillShadeWhatIsInView) {
    const Mesh cube = MeshBuilder().Box({1, 1, 1}, Color::FromHex(0x8C8C8C)).Build("Cube");
    MeshBuilder figureBuilder;
    figureBuilder.AddBone("Root", Mat4(1.0f));
    figureBuilder.Box({1, 1, 1}, Color::FromHex(0x8C8C8C));
    const Mesh figure = figureBuilder.Build("Figure");
    // The sun's rays fall a unit towards +x for each unit down: from here they reach the ground at
    // (-2, 0, 0), well inside the view.
    const Vec3 caster(-9.0f, 7.0f, 0.0f);
    const Vec3 shaded(-2.0f, 0.0f, 0.0f);
    const SkyLight sky = SkyFor(sunForward, Vec3(1.0f), 1.0f, Rgb(camera->background));
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "a skinned model" : "a model moved each frame");
        SetUp();
        SceneObject* object = SceneObject::Create("Caster");
        object->SetPosition(caster);
        if (skinned) {
            auto* skin = object->AddComponent<SkinnedMeshRenderer>();
            skin->mesh = &figure;
            skin->rootBone = object;
            skin->bones = {object};
        } else {
            object->AddComponent<MeshRenderer>()->mesh = &cube;
        }
        FrameImage image;
        for (int frame = 0; frame < 4; ++frame) {
            object->SetPosition(caster + Vec3(0.0f, 0.0f, frame % 2 == 0 ? 0.0f : 0.01f));
            backend->CaptureNextFrame();
            engine->Frame();
            image = backend->CapturedFrame();
        }
        EXPECT_EQ(backend->LastFrameStats().skinned, 0); // not drawn: out of view
        EXPECT_TRUE(
            Near(PixelAtWorld(image, *camera, shaded), LitColor(sky, Rgb(Grass), Maths::Up, 0.0f), 0.05f));
    }
}

// Land tiles that stand still side by side are merged into one mesh without the faces they hide
// from each other: fewer triangles, and the same picture as when each is drawn alone.
TEST_F(RenderTest, StillNeighboursDrawAsOneChunkAndLookTheSame) {
    engine->GetScene().Find("Land")->SetActive(false);
    const Mesh block = MeshBuilder().Box({1, 1, 1}, Grass).Build("Block");
    for (int x = -3; x < 3; ++x) {
        for (int z = -3; z < 3; ++z) {
            Add("Block", block, {static_cast<float>(x) + 0.5f, -0.5f, static_cast<float>(z) + 0.5f});
        }
    }
    const FrameImage single = Draw(); // models seen for the first time are drawn one by one
    for (int i = 0; i < 3; ++i) {
        engine->Frame();
    }
    backend->CaptureNextFrame();
    engine->Frame();
    const FrameImage merged = backend->CapturedFrame();
    EXPECT_LT(backend->LastFrameStats().instances, 36); // the blocks are no longer instances

    int differing = 0;
    for (std::size_t i = 0; i < merged.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs(int(merged.rgba[i + c]) - int(single.rgba[i + c])) > 8) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_LT(differing, Width * Height / 200) << "of " << Width * Height << " pixels";
    const Vec3 shaded = PixelAtWorld(merged, *camera, {0.0f, 0.0f, 1.6f});
    EXPECT_TRUE(Near(
        shaded,
        LitColor(SkyFor(sunForward, Vec3(1.0f), 1.0f, Rgb(camera->background)), Rgb(Grass), Maths::Up, 0.0f),
        0.05f)); // the pillar's shadow still falls on the merged tops

    // Once the blocks are gone, so is what they were merged into.
    while (SceneObject* left = engine->GetScene().Find("Block")) {
        DestroyImmediate(left);
    }
    const FrameImage gone = Draw();
    const Vec3 ground = PixelAtWorld(gone, *camera, {0.5f, 0.0f, -1.0f});
    EXPECT_GT(ground.z, ground.y); // the sky through where the land was
}

// A plain panel drawn just before a picture whose texture is uploaded in the same frame: the upload
// must not change the texture the panel's queued quads are drawn with (the world build menus showed
// the whole sprite sheet across their plain panels). Checked on a world canvas, in front of the land.
TEST_F(RenderTest, PlainPanelsKeepTheirColourWhenAPictureIsUploadedAfterThem) {
    Draw(); // every texture of the fixture is on the GPU

    Texture sheet;
    sheet.name = "Sheet";
    sheet.width = 4;
    sheet.height = 4;
    for (int i = 0; i < 16; ++i) {
        sheet.rgba.insert(sheet.rgba.end(), {40, 90, 230, 255}); // blue
    }
    const Sprite picture{"Picture", &sheet, 0, 0, 4, 4, 0};
    const Color panelColour = Color::FromBytes(220, 120, 40);

    // A canvas of 300 x 100 units at a hundredth of a unit each, upright above the land, facing the
    // camera: the panel on its left, the picture on its right.
    SceneObject* world = SceneObject::Create("WorldCanvas");
    world->SetPosition({0.0f, 1.6f, -3.0f});
    world->SetEulerAngles({14.0f, 0.0f, 0.0f});
    world->SetLocalScale(Vec3(0.01f));
    Canvas* canvas = world->AddComponent<Canvas>();
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->SetRectSize({300.0f, 100.0f});
    SceneObject* panel = SceneObject::Create("Panel", world);
    panel->AddComponent<RectTransform>()->PlaceAt({0, 0.5f}, {0, 0}, {150, 100});
    panel->AddComponent<Image>()->color = panelColour;
    SceneObject* right = SceneObject::Create("Picture", world);
    right->AddComponent<RectTransform>()->PlaceAt({1, 0.5f}, {0, 0}, {150, 100});
    right->AddComponent<Image>()->sprite = &picture;

    backend->CaptureNextFrame();
    engine->Frame();
    const FrameImage image = backend->CapturedFrame();
    const Vec3 left = PixelAtWorld(image, *camera, world->Position() + Vec3(-0.75f, 0.0f, 0.0f));
    const Vec3 shown = PixelAtWorld(image, *camera, world->Position() + Vec3(0.75f, 0.0f, 0.0f));
    EXPECT_TRUE(Near(left, Rgb(panelColour), 0.03f));
    EXPECT_TRUE(Near(shown, Vec3(40, 90, 230) / 255.0f, 0.03f));
}

// An in-world menu is never hidden in the ground it stands in, and the models it holds (the items
// it offers) show in front of its panels.
TEST_F(RenderTest, WorldCanvasesShowOverTheGroundWithTheirModelsOnTop) {
    const Color panelColour = Color::FromBytes(220, 120, 40);
    // 3 x 2 units, tilted back a little, standing on the tile with its lower part inside it.
    SceneObject* world = SceneObject::Create("WorldCanvas");
    world->SetPosition({0.0f, 0.2f, -2.0f});
    world->SetEulerAngles({14.0f, 0.0f, 0.0f});
    world->SetLocalScale(Vec3(0.01f));
    Canvas* canvas = world->AddComponent<Canvas>();
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->SetRectSize({300.0f, 200.0f});
    SceneObject* panel = SceneObject::Create("Panel", world);
    panel->AddComponent<RectTransform>()->Stretch();
    panel->AddComponent<Image>()->color = panelColour;
    const Mesh item = MeshBuilder().Box({40, 40, 40}, Marker).Build("Item");
    SceneObject* model = SceneObject::Create("Item", world);
    model->SetLocalPosition({60.0f, 40.0f, -30.0f}); // in front of the panel, towards the camera
    model->AddComponent<MeshRenderer>()->mesh = &item;

    const FrameImage image = Draw();
    const Mat4 toWorld = world->LocalToWorld();
    const Vec3 buried = Vec3(toWorld * Vec4(-100.0f, -80.0f, 0.0f, 1.0f));
    ASSERT_LT(buried.y, -0.5f); // inside the tile
    EXPECT_TRUE(Near(PixelAtWorld(image, *camera, buried), Rgb(panelColour), 0.03f));
    const Vec3 itemFront = Vec3(toWorld * Vec4(60.0f, 40.0f, -50.0f, 1.0f));
    const Vec3 shown = PixelAtWorld(image, *camera, itemFront);
    EXPECT_GT(shown.x, shown.y + 0.3f); // the item's red, not the panel's orange
    EXPECT_GT(shown.x, shown.z + 0.3f);
}

// Skinned models of one mesh are drawn together, each from its own bones: the part carried by a
// bone shows where that model's bone is, not where another's is or where the model's object stands.
TEST_F(RenderTest, EachSkinnedModelFollowsItsOwnBones) {
    MeshBuilder builder;
    builder.AddBone("Root", Mat4(1.0f));
    builder.AddBone("Part", Mat4(1.0f));
    builder.UseBone(1).Box({0.6f, 0.6f, 0.6f}, Color::FromHex(0x2E5BD8));
    const Mesh figure = builder.Build("Figure");
    const Vec3 parts[] = {{-2.0f, 0.3f, -2.0f}, {-0.4f, 1.4f, -3.5f}};
    for (const Vec3& part : parts) {
        SceneObject* object = SceneObject::Create("Figure");
        object->SetPosition({0.0f, 0.3f, -2.0f}); // both stand here; their parts are elsewhere
        auto* skin = object->AddComponent<SkinnedMeshRenderer>();
        skin->mesh = &figure;
        skin->rootBone = object;
        SceneObject* root = SceneObject::Create("Root", object);
        SceneObject* bone = SceneObject::Create("Part", root);
        bone->SetPosition(part);
        skin->bones = {root, bone};
    }
    const FrameImage image = Draw();
    EXPECT_EQ(backend->LastFrameStats().skinned, 2);
    for (const Vec3& part : parts) {
        SCOPED_TRACE(::testing::Message() << "part at " << part.x << ", " << part.y);
        const Vec3 top = PixelAtWorld(image, *camera, part + Vec3(0.0f, 0.3f, 0.0f));
        EXPECT_GT(top.z, top.x + 0.3f); // the part's blue
    }
    const Vec3 between = PixelAtWorld(image, *camera, {0.0f, 0.3f, -2.0f});
    EXPECT_GT(between.y, between.z); // grass: nothing is drawn at the objects themselves
}

// An element turned about its centre is drawn turned, counterclockwise for a positive angle: a
// long thin bar at 45 degrees runs from the bottom-left to the top-right.
TEST_F(RenderTest, TurnedElementsAreDrawnTurned) {
    SceneObject* overlay = SceneObject::Create("Overlay");
    overlay->AddComponent<Canvas>()->sortOrder = 5;
    SceneObject* bar = SceneObject::Create("Bar", overlay);
    bar->AddComponent<RectTransform>()->PlaceAt({0.5f, 0.5f}, {0, 0}, {800, 60});
    bar->AddComponent<Image>()->color = Marker;
    bar->SetLocalEulerAngles({0.0f, 0.0f, 45.0f});

    const FrameImage image = Draw();
    const int cx = Width / 2;
    const int cy = Height / 2;
    const int d = 60; // a diagonal step of 85 pixels, inside the bar's 100-pixel half length
    for (const auto& [x, y, onBar] : {std::tuple{cx, cy, true}, std::tuple{cx + d, cy + d, true},
                                      std::tuple{cx - d, cy - d, true}, std::tuple{cx + d, cy - d, false},
                                      std::tuple{cx - d, cy + d, false}, std::tuple{cx + 90, cy, false}}) {
        SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
        EXPECT_EQ(Near(PixelAt(image, x, y), Rgb(Marker), 0.03f), onBar);
    }
}

// Rounded panels, text and square pictures, one after another on one canvas: each keeps its own
// look (the interface draws each kind with a program of its own, switching between the runs; the
// last two share a texture, so only the kind tells their runs apart).
TEST_F(RenderTest, RoundedPanelsTextAndSquarePicturesInOneCanvasEachLookTheirOwn) {
    SceneObject* overlay = SceneObject::Create("Overlay");
    overlay->AddComponent<Canvas>()->sortOrder = 5;
    const auto add = [overlay](const char* name, float x, float cornerRadius) {
        SceneObject* object = SceneObject::Create(name, overlay);
        object->AddComponent<RectTransform>()->PlaceAt({0.5f, 0.5f}, {x, 0}, {400, 400});
        Image* image = object->AddComponent<Image>();
        image->color = Marker;
        image->cornerRadius = cornerRadius;
        return object;
    };
    add("Rounded", -500.0f, 160.0f);
    SceneObject* letter = SceneObject::Create("Letter", overlay);
    letter->AddComponent<RectTransform>()->PlaceAt({0.5f, 0.5f}, {0, 0}, {400, 400});
    Text* text = letter->AddComponent<Text>();
    text->text = "O";
    text->fontSize = 360;
    text->color = LabelColor;
    add("RoundedAgain", 0.0f, 160.0f)
        ->GetComponent<RectTransform>()
        ->PlaceAt({0.5f, 0.5f}, {0, -520}, {400, 400});
    add("Square", 500.0f, 0.0f);

    const FrameImage image = Draw();
    // A canvas unit is a quarter of a pixel here: each picture is 100 pixels on a side, its rounded
    // corners 40 pixels.
    const int cx = Width / 2;
    const int cy = Height / 2;
    const int inCorner = 47; // from the centre, along both axes: inside the square, outside a rounded corner
    for (const auto& [name, x, y, rounded] :
         {std::tuple{"rounded", cx - 125, cy, true}, std::tuple{"square", cx + 125, cy, false},
          std::tuple{"rounded again", cx, cy - 130, true}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Near(PixelAt(image, x, y), Rgb(Marker), 0.03f));
        EXPECT_EQ(Near(PixelAt(image, x + inCorner, y + inCorner), Rgb(Marker), 0.03f), !rounded);
        EXPECT_EQ(Near(PixelAt(image, x - inCorner, y - inCorner), Rgb(Marker), 0.03f), !rounded);
    }
    // The letter is a ring of its colour, not a filled box: both its colour and what lies behind show
    // in its square.
    int letterPixels = 0;
    int otherPixels = 0;
    for (int y = cy - 50; y < cy + 50; ++y) {
        for (int x = cx - 50; x < cx + 50; ++x) {
            (Near(PixelAt(image, x, y), Rgb(LabelColor), 0.03f) ? letterPixels : otherPixels) += 1;
        }
    }
    EXPECT_GT(letterPixels, 300);
    EXPECT_GT(otherPixels, 3000);
}

// What stands between the camera and the object it keeps in view is drawn faded, so the object
// shows through it; with nothing to keep in view the same model hides it.
TEST_F(RenderTest, ModelsBeforeWhatTheCameraKeepsInViewFade) {
    SceneObject* marker = engine->GetScene().Find("Marker");
    const Vec3 target = marker->Position();
    // A block on the sight line, halfway from the camera.
    const Vec3 between = camera->Object()->Position() + (target - camera->Object()->Position()) * 0.5f;
    const Mesh wallMesh = MeshBuilder().Box({1.2f, 1.2f, 0.3f}, Color::FromHex(0x8C8C8C)).Build("Wall");
    Add("Wall", wallMesh, between);
    const Vec3 red = Rgb(Marker);
    auto redness = [](const Vec3& c) { return c.x - std::max(c.y, c.z); };

    const Vec3 hidden = PixelAtWorld(Draw(), *camera, target);
    EXPECT_LT(redness(hidden), 0.05f) << "the wall hides the marker";

    camera->keepInView = marker;
    camera->keepInViewOffset = Vec3(0.0f);
    const Vec3 seen = PixelAtWorld(Draw(), *camera, target);
    EXPECT_GT(redness(seen), redness(hidden) + 0.1f) << "the marker shows through the faded wall";
    EXPECT_LT(redness(seen), redness(red)) << "the wall is still there, faded";
    // The land under the marker does not stand before it and stays as it was.
    const Vec3 land = PixelAtWorld(Draw(), *camera, {-2.0f, 0.0f, -1.5f});
    EXPECT_GT(land.y, land.x);
}

TEST_F(RenderTest, AScaledSceneIsStretchedOverTheScreenUnderAnInterfaceDrawnAtFullSize) {
    const FrameImage full = Draw();
    Start(0.5f);
    ASSERT_NE(backend, nullptr);
    EXPECT_FLOAT_EQ(backend->RenderScaleNow(), 0.5f);
    const FrameImage half = Draw();
    ASSERT_EQ(half.width, full.width);
    ASSERT_EQ(half.height, full.height);
    // The panel and its label are the same to the pixel: wherever the full-scale frame shows the
    // panel's or the label's own colour, the scaled one shows it too.
    const Vec3 panel = Rgb(Color::FromBytes(40, 40, 60));
    const auto same = [](const Vec3& a, const Vec3& b) {
        return glm::all(glm::lessThan(glm::abs(a - b), Vec3(0.002f)));
    };
    int interface = 0;
    int differing = 0;
    for (int y = 0; y < full.height; ++y) {
        for (int x = 0; x < full.width; ++x) {
            const Vec3 shown = PixelAt(full, x, y);
            if (same(shown, panel) || same(shown, Rgb(LabelColor))) {
                ++interface;
                differing += PixelAt(half, x, y) != shown ? 1 : 0;
            }
        }
    }
    EXPECT_GT(interface, 2000);
    EXPECT_EQ(differing, 0);
    // The world is still there, at its place on the screen: the marker and the land.
    for (const Vec3& point : {Vec3(2.2f, 0.5f, -1.5f), Vec3(0.0f, 0.0f, -2.5f)}) {
        EXPECT_TRUE(Near(PixelAtWorld(half, *camera, point), PixelAtWorld(full, *camera, point), 0.08f));
    }
}

TEST(RenderScale, FollowsTheMiddleFrameTimeInSteps) {
    // A machine whose frame costs `fixed` plus `pixels` times the square of the scale, and `stretch`
    // more whenever the scene is drawn smaller than the screen (all as shares of the budget).
    struct Case {
        const char* what;
        double fixed;
        double pixels;
        double stretch;
        int batches;
        float expected;
    };
    const Case cases[] = {
        {"frames on time keep the full scale", 0.3, 0.6, 0.0, 4, 1.0f},
        {"twice the budget in pixels: they halve", 0.0, 2.0, 0.0, 1, 0.70f},
        {"pixel-bound: down until the frame fits", 0.2, 1.8, 0.0, 6, 0.65f},
        {"far too slow: never below the minimum", 0.0, 9.0, 0.0, 3, RenderScale::Minimum},
        {"room to spare at full scale: nothing to add", 0.1, 0.2, 0.0, 2, 1.0f},
        {"stretching costs what the pixels save: back to full", 1.3, 0.2, 0.3, 12, 1.0f},
        {"the same time at every scale: back to full", 9.0, 0.0, 0.0, 12, 1.0f},
        {"slow at any scale: the highest as quick as the lowest", 2.0, 1.0, 0.0, 12, 0.55f},
    };
    for (const Case& c : cases) {
        RenderScale scale;
        for (int i = 0; i < c.batches * RenderScale::FramesPerDecision; ++i) {
            const double s = scale.Scale();
            const double cost = c.fixed + c.pixels * s * s + (s < 1.0 ? c.stretch : 0.0);
            scale.AddFrame(cost / 60.0, 1.0 / 60.0);
        }
        EXPECT_NEAR(scale.Scale(), c.expected, 1e-4f) << c.what;
    }
    // Slow, then quick again: it comes back a step a batch; one hitch in a batch moves nothing.
    RenderScale scale;
    for (int i = 0; i < RenderScale::FramesPerDecision; ++i) {
        scale.AddFrame(4.0 / 60.0, 1.0 / 60.0);
    }
    EXPECT_NEAR(scale.Scale(), 0.5f, 1e-4f);
    for (int i = 0; i < 2 * RenderScale::FramesPerDecision; ++i) {
        scale.AddFrame(i == 3 ? 1.0 : 0.4 / 60.0, 1.0 / 60.0);
    }
    EXPECT_NEAR(scale.Scale(), 0.6f, 1e-4f);
}

TEST(RenderScale, TriesLowerScalesAgainOnceWhatItMeasuredIsOld) {
    // The stretch costs more than the pixels save, and stops costing later (a lighter scene, a freed
    // core): the scale must not stay stuck at full on what it measured long ago.
    RenderScale scale;
    double stretch = 0.3;
    const auto run = [&](int batches) {
        for (int i = 0; i < batches * RenderScale::FramesPerDecision; ++i) {
            const double s = scale.Scale();
            scale.AddFrame((1.3 + 0.6 * s * s + (s < 1.0 ? stretch : 0.0)) / 60.0, 1.0 / 60.0);
        }
    };
    run(10);
    EXPECT_NEAR(scale.Scale(), 1.0f, 1e-4f);
    stretch = 0.0;
    run(RenderScale::ForgetAfterDecisions + 10);
    EXPECT_LT(scale.Scale(), 0.96f);
}

TEST(RenderScale, ASlowSpellDoesNotSendItBackToAScaleThatIsSlowerOnAverage) {
    // Two cores: full scale takes 1.35 budgets, half scale 0.75, and every third batch the machine
    // is busy with something else and every frame takes twice as long, whatever the scale.
    RenderScale scale;
    int batchesAtFull = 0;
    int lowestSeen = 100;
    for (int batch = 0; batch < 80; ++batch) {
        const double busy = batch % 3 == 2 ? 2.0 : 1.0;
        for (int i = 0; i < RenderScale::FramesPerDecision; ++i) {
            const double s = scale.Scale();
            scale.AddFrame(busy * (0.35 + s * s + (s < 1.0 ? 0.15 : 0.0)) / 60.0, 1.0 / 60.0);
        }
        // It leaves full scale at the first decision and must never come back to it.
        batchesAtFull += scale.Scale() > 0.99f ? 1 : 0;
        lowestSeen = std::min(lowestSeen, static_cast<int>(std::lround(scale.Scale() * 100.0f)));
    }
    EXPECT_EQ(batchesAtFull, 0);
    EXPECT_LE(scale.Scale(), 0.6f);
    EXPECT_EQ(lowestSeen, 50);
}

#else

TEST(RenderTest, NeedsTheWindowBackEnd) {
    GTEST_SKIP() << "this build has no window back end (configured with WILDACRE_WINDOWED=OFF)";
}

#endif
