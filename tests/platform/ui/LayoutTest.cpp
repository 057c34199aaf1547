/*
 * Checks where interface elements end up on screens of different shapes, and that drawing and
 * tapping agree with those places. Most tests build a small tree under a canvas, change the screen
 * size, a transform or a component, and compare rectangles, draw list items or click counts with
 * values worked out by hand. One test compares two ways of placing the same tree instead of using
 * fixed numbers. Canvas units relate to a 1920 x 1080 layout, so the expected pixel values on
 * other sizes carry a scale factor.
 */
#include "UiTestKit.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiScript.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

class LayoutTest : public UiTest {};

TEST_F(LayoutTest, AnchoredElementsStayInTheirCornersOnEveryScreenShape) {
    struct Screen_ {
        int width;
        int height;
        float scale; // screen pixels per canvas unit
    };
    // The scale is the smaller of width / 1920 and height / 1080: 2340 x 1080 gives min(1.22, 1) =
    // 1, and 1080 x 1080 gives min(0.5625, 1) = 0.5625.
    const Screen_ screens[] = {
        {1920, 1080, 1.0f}, {1280, 720, 2.0f / 3.0f}, {2340, 1080, 1.0f}, {1080, 1080, 0.5625f}};
    struct Corner {
        const char* name;
        Vec2 anchor;
    };
    const Corner corners[] = {
        {"BottomLeft", {0, 0}}, {"BottomRight", {1, 0}}, {"TopLeft", {0, 1}}, {"TopRight", {1, 1}}};

    SceneObject* canvas = MakeCanvas("Interface");
    // The offset's sign follows the anchor: 1 - 2 * 0 = 1 gives +40 at a left or bottom edge, and
    // 1 - 2 * 1 = -1 gives -40 at a right or top edge.
    for (const Corner& corner : corners) {
        // 40 units in from both edges of its corner, 200 x 100 big.
        const Vec2 inwards = Vec2(40.0f) * (Vec2(1.0f) - 2.0f * corner.anchor);
        MakeElement(corner.name, canvas, corner.anchor, inwards, {200, 100});
    }
    SceneObject* bar = MakeElement("Bar", canvas, Vec2(0.5f), Vec2(0.0f), {0, 0});
    // The anchors stretch the bar over the full canvas width and the -100 takes 50 units off
    // either end. Its pivot is on the top edge, so the -10 is the gap above it.
    bar->GetComponent<RectTransform>()->Place({0, 1}, {1, 1}, {0.5f, 1}, {0, -10},
                                              {-100, 60}); // across the top

    for (const Screen_& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        Screen::SetSize(screen.width, screen.height);
        world.Frames(1);
        const Vec2 size{static_cast<float>(screen.width), static_cast<float>(screen.height)};
        for (const Corner& corner : corners) {
            SCOPED_TRACE(corner.name);
            const ScreenRect rect = canvas->Find(corner.name)->GetComponent<RectTransform>()->GetScreenRect();
            // The hundredth of a pixel allows for float rounding under fractional scales.
            EXPECT_GE(rect.min.x, -0.01f);
            EXPECT_GE(rect.min.y, -0.01f);
            EXPECT_LE(rect.max.x, size.x + 0.01f);
            EXPECT_LE(rect.max.y, size.y + 0.01f);
            EXPECT_NEAR(rect.Size().x, 200.0f * screen.scale, 0.01f);
            EXPECT_NEAR(rect.Size().y, 100.0f * screen.scale, 0.01f);
            // The corner of the element nearest its screen corner lies 40 units from both edges.
            const Vec2 nearCorner = glm::mix(rect.min, rect.max, corner.anchor);
            // The anchor picks the matching corner on both rectangles: (1, 0) selects the right
            // bottom corner of the element and of the screen.
            const Vec2 screenCorner = size * corner.anchor;
            EXPECT_NEAR(std::abs(nearCorner.x - screenCorner.x), 40.0f * screen.scale, 0.01f);
            EXPECT_NEAR(std::abs(nearCorner.y - screenCorner.y), 40.0f * screen.scale, 0.01f);
        }
        const ScreenRect top = bar->GetComponent<RectTransform>()->GetScreenRect();
        EXPECT_NEAR(top.min.x, 50.0f * screen.scale, 0.01f);
        // On 1280 x 720 this is 1280 - 50 * 2/3, about 1246.67.
        EXPECT_NEAR(top.max.x, size.x - 50.0f * screen.scale, 0.01f);
        EXPECT_NEAR(top.max.y, size.y - 10.0f * screen.scale, 0.01f);
    }
}

TEST_F(LayoutTest, LocalPositionsSetByGameCodeStandExactlyAndFollowTheAnchorsAfterwards) {
    SceneObject* canvas = MakeCanvas("UserInterface");
    SceneObject* image = MakeElement("LoadingImageLeft", canvas, {1, 0.5f}, {-100, 0}, {200, 200});
    RectTransform* rect = image->GetComponent<RectTransform>();
    // The right edge lies 960 from the centre, and 960 - 100 = 860.
    EXPECT_EQ(image->LocalPosition(), Vec3(860, 0, 0)); // relative to the canvas's centre

    // The title screen moves it by whole units and tests for an exact position.
    image->SetLocalPosition({-1590.0f, -35.0f, 0.0f});
    world.Frames(1);
    // A frame has run since the first move, so this step also shows that the layout kept the
    // position it was given. Any drift would break the exact comparison below.
    image->SetLocalPosition(image->LocalPosition() + Vec3(-10.0f, -5.0f, 0.0f));
    world.Frames(1);
    EXPECT_EQ(image->LocalPosition(), Vec3(-1600.0f, -40.0f, 0.0f));
    // Measured from the right edge anchor instead of the centre: -1600 - 960 = -2560.
    EXPECT_EQ(rect->AnchoredPosition(), Vec2(-2560.0f, -40.0f));

    // A wider screen moves the right edge out by 210 units; the element keeps its anchored place.
    Screen::SetSize(2340, 1080);
    world.Frames(1);
    EXPECT_EQ(rect->AnchoredPosition(), Vec2(-2560.0f, -40.0f));
    // Half of 2340 is 1170, and 1170 - 2560 = -1390.
    EXPECT_EQ(image->LocalPosition(), Vec3(-1390.0f, -40.0f, 0.0f));
}

// Frames where nothing is drawn keep the rectangles in step with a walk of their own: it must leave
// every element exactly where a whole layout would, through nesting, stretched parents, plain objects,
// inactive branches, a switched-off nested canvas and a world canvas.
TEST_F(LayoutTest, KeepingRectanglesInStepPlacesEveryElementAsAWholeLayoutDoes) {
    // Called twice per canvas kind, so both ways of placing start from equal but separate trees
    // and neither can see the other's results.
    const auto build = [this](const std::string& name, bool inWorld) {
        SceneObject* canvas = MakeCanvas(name);
        if (inWorld) {
            // A world canvas has its own size instead of the screen's, and the off-centre pivot
            // shifts the origin that its children are placed around.
            canvas->GetComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
            canvas->GetComponent<RectTransform>()->sizeDelta = {300, 200};
            canvas->GetComponent<RectTransform>()->pivot = {0.25f, 0.5f};
        }
        SceneObject* panel = MakeElement("Panel", canvas, {1, 1}, {-30, -20}, {500, 300});
        // Replaces the placement made above with a stretched one. On a 1920 x 1080 canvas it comes
        // to 0.8 * 1920 - 40 = 1496 by 0.5 * 1080 + 10 = 550 units, so the children depend on a
        // parent size that changes with the screen.
        panel->GetComponent<RectTransform>()->Place({0.1f, 0.2f}, {0.9f, 0.7f}, {0.3f, 0.6f}, {5, -7},
                                                    {-40, 10});
        // Created without a RectTransform, so the element below it has a parent with no rectangle
        // of its own.
        SceneObject* plain = SceneObject::Create("Plain", panel);
        plain->SetLocalPosition({12, 3, 0});
        MakeElement("UnderPlain", plain, {0, 1}, {8, -8}, {50, 20});
        MakeElement("Corner", panel, {1, 0}, {-4, 6}, {30, 30});
        SceneObject* hidden = MakeElement("Hidden", panel, {0.5f, 0.5f}, {1, 1}, {10, 10});
        MakeElement("InHidden", hidden, {0, 0}, {2, 2}, {5, 5});
        hidden->SetActive(false);
        SceneObject* nested = MakeElement("Nested", canvas, {0, 0}, {70, 70}, {100, 100});
        // The nested canvas is disabled while its object stays active, which is a different case
        // from the inactive branch above.
        nested->AddComponent<Canvas>()->SetEnabled(false);
        MakeElement("InNested", nested, {1, 1}, {-3, -3}, {20, 20});
        return canvas;
    };
    for (const bool inWorld : {false, true}) {
        SCOPED_TRACE(inWorld ? "world canvas" : "screen canvas");
        SceneObject* synced = build(inWorld ? "SyncedWorld" : "Synced", inWorld);
        SceneObject* laidOut = build(inWorld ? "LaidOutWorld" : "LaidOut", inWorld);
        for (const auto& [width, height] :
             {std::pair{2340, 1080}, std::pair{1080, 1440}, std::pair{1280, 720}}) {
            // No frame is run between the resize and the comparison; the two calls below bring the
            // trees to the new size. The sizes follow one another on the same trees, so a position
            // left over from the previous size would show up as a difference.
            Screen::SetSize(width, height);
            const Vec2 screen = UiLayout::ScreenSize();
            UiLayout::SyncRects(*synced->GetComponent<Canvas>(), screen);
            (void)UiLayout::LayOut(*laidOut->GetComponent<Canvas>(), screen);
            for (const char* path : {"Panel", "Panel/Plain/UnderPlain", "Panel/Corner", "Panel/Hidden",
                                     "Panel/Hidden/InHidden", "Nested", "Nested/InNested"}) {
                // Compared exactly, without a tolerance: the two walks must agree to the last bit.
                EXPECT_EQ(synced->Find(path)->LocalPosition(), laidOut->Find(path)->LocalPosition())
                    << path << " on " << width << "x" << height;
            }
        }
    }
}

TEST_F(LayoutTest, LabelLinesAndTheDrawListFollowTheElements) {
    SceneObject* canvas = MakeCanvas("Interface");
    SceneObject* bar = MakeElement("HealthBar", canvas, Vec2(0.0f), {100, 900}, {400, 40});
    Image* fill = bar->GetComponent<Image>();
    fill->fillAmount = 0.25f;
    fill->color = Color::FromBytes(97, 211, 24);
    fill->cornerRadius = 10.0f;
    SceneObject* label = MakeElement("EventText", canvas, Vec2(0.5f), Vec2(0.0f), {800, 400}, false);
    Text* text = label->AddComponent<Text>();
    text->text = "GAME\nOVER";
    text->fontSize = 120;
    EXPECT_EQ(text->Lines(), (std::vector<std::string>{"GAME", "OVER"}));
    // Two lines at size 120 need more than 240 units of height.
    EXPECT_GT(text->PreferredSize().y, 2.0f * 120.0f);

    Screen::SetSize(1280, 720);
    const UiDrawList list = BuildUiDrawList(world.GetScene(), 1280, 720);
    ASSERT_EQ(list.batches.size(), 1u);
    const auto& items = list.batches[0].items;
    ASSERT_EQ(items.size(), 2u);
    // 1280 / 1920 = 720 / 1080 = 2/3. The draw list holds screen pixels, so rectangles, corner
    // radius and font size all shrink with it: the 120 unit font becomes 80 pixels.
    const float s = 2.0f / 3.0f;
    EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Image);
    // The fill is a fraction and takes no screen scale.
    EXPECT_FLOAT_EQ(items[0].fill, 0.25f);
    EXPECT_EQ(items[0].color, fill->color);
    EXPECT_NEAR(items[0].min.x, 100.0f * s, 1e-3f);
    EXPECT_NEAR(items[0].max.y, 940.0f * s, 1e-3f);
    EXPECT_NEAR(items[0].cornerRadius, 10.0f * s, 1e-3f);
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(items[1].text, "GAME\nOVER");
    EXPECT_NEAR(items[1].fontSize, 120.0f * s, 1e-3f);
    EXPECT_NEAR((items[1].min.x + items[1].max.x) * 0.5f, 640.0f, 1e-3f);

    // Hidden things are not drawn: a disabled image, an empty label, an inactive branch.
    fill->SetEnabled(false);
    text->text.clear();
    // The canvas still has its batch, now with no items in it.
    EXPECT_TRUE(BuildUiDrawList(world.GetScene(), 1280, 720).batches[0].items.empty());
}

TEST_F(LayoutTest, PressTintTurningAndScaleReachTheDrawList) {
    SceneObject* canvas = MakeCanvas("Interface");
    int clicks = 0;
    Button* button = MakeButton("RunButton", canvas, {960, 540}, {200, 200}, &clicks);
    button->Object()->GetComponent<Image>()->color = Color{1.0f, 0.5f, 0.5f, 1.0f};

    // The list is built while the finger is down, because the tint belongs to the pressed state.
    driver.TouchDown(0, {960, 540});
    UiDrawList list = BuildUiDrawList(world.GetScene(), 1920, 1080);
    const Color pressed = button->pressedColor;
    // The tint is multiplied into the image's own colour channel by channel, so the halved green
    // and blue stay halved.
    EXPECT_EQ(list.batches[0].items[0].color, (Color{pressed.r, 0.5f * pressed.g, 0.5f * pressed.b, 1.0f}));
    driver.TouchUp(0, {960, 540});

    // Turned a quarter counterclockwise and doubled: the rectangle keeps its size, the turn is passed.
    SceneObject* turned = MakeElement("Loading", canvas, Vec2(0.5f), Vec2(0.0f), {100, 50});
    turned->SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    turned->SetLocalScale({2.0f, 2.0f, 1.0f});
    list = BuildUiDrawList(world.GetScene(), 1920, 1080);
    const UiDrawItem& item = list.batches[0].items.back();
    EXPECT_NEAR(std::abs(item.rotation), 90.0f, 1e-3f);
    // Size 100 x 50 times scale 2 is 200 x 100, given as if unturned; the renderer has to apply
    // the rotation about the centre.
    EXPECT_NEAR(item.max.x - item.min.x, 200.0f, 1e-3f);
    EXPECT_NEAR(item.max.y - item.min.y, 100.0f, 1e-3f);
    EXPECT_NEAR((item.min.x + item.max.x) * 0.5f, 960.0f, 1e-3f);
    // Taps meet the turned rectangle where it is drawn: 100 units tall on the screen, 50 wide... x2.
    ASSERT_NE(UserInterface::Current(), nullptr);
    // Turned, the element covers x 910 to 1010 and y 440 to 640, so (960, 630) hits it and (1050,
    // 540) misses. Without the turn it would cover x 860 to 1060 and y 490 to 590, and both
    // answers would be reversed. The button lies under both points, so the first check also needs
    // the later sibling to win.
    EXPECT_EQ(UserInterface::Current()->ElementAt({960, 540 + 90}), turned);
    EXPECT_NE(UserInterface::Current()->ElementAt({960 + 90, 540}), turned);
}

TEST_F(LayoutTest, MaskedCardsAreClippedForDrawingAndTaps) {
    SceneObject* canvas = MakeCanvas("Interface");
    SceneObject* window = MakeElement("ShopWindow", canvas, Vec2(0.5f), Vec2(0.0f), {600, 400});
    window->AddComponent<RectMask>();
    // A container of zero size at the window's centre: the buttons' positions count from (960,
    // 540). Having no image, it adds nothing to the draw list.
    SceneObject* slots = MakeElement("ItemSlots", window, Vec2(0.5f), Vec2(0.0f), {0, 0}, false);
    int insideClicks = 0;
    int outsideClicks = 0;
    MakeButton("Inside", slots, {0, 0}, {200, 100}, &insideClicks);
    MakeButton("Outside", slots, {0, -400}, {200, 100}, &outsideClicks); // scrolled out below the window

    driver.TapAt({960, 540});
    // The middle of the second button, 540 - 400 = 140, well below the window's bottom edge at
    // 340.
    driver.TapAt({960, 140});
    EXPECT_EQ(insideClicks, 1);
    EXPECT_EQ(outsideClicks, 0);

    const UiDrawList list = BuildUiDrawList(world.GetScene(), 1920, 1080);
    const auto& items = list.batches[0].items;
    // The window and both buttons. The button outside the window keeps its item; the clip
    // rectangle is what hides it.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].clipMin, items[0].clipMax); // the window itself is not clipped
    // The window's own rectangle: 960 - 300 and 540 - 200, up to 960 + 300 and 540 + 200.
    EXPECT_EQ(items[2].clipMin, Vec2(660, 340));
    EXPECT_EQ(items[2].clipMax, Vec2(1260, 740));

    // Scrolling moves the container by its local position: the second card comes into view.
    slots->SetLocalPosition({0.0f, 400.0f, 0.0f});
    // The second button is now at 140 + 400 = 540, so the place where the first one was tapped
    // belongs to it.
    driver.TapAt({960, 540});
    EXPECT_EQ(outsideClicks, 1);
}

TEST_F(LayoutTest, WorldCanvasTakesTapsThroughItsEventCameraAfterTheScreen) {
    Camera* camera = MakeCamera({0.0f, 0.0f, -10.0f});
    SceneObject* panel = SceneObject::Create("Information");
    panel->SetPosition({0.0f, 0.0f, 0.0f});
    // Turns canvas units into thousandths of a world unit: the 1000 x 1500 canvas is 1 by 1.5
    // units in the world and the 400 x 200 button 0.4 by 0.2.
    panel->SetLocalScale(Vec3(0.001f));
    Canvas* canvas = panel->AddComponent<Canvas>();
    canvas->renderMode = Canvas::RenderMode::WorldSpace;
    canvas->eventCamera = camera;
    canvas->SetRectSize({1000, 1500});
    int clicks = 0;
    SceneObject* upgrade = MakeElement("UpgradeButton", panel, Vec2(0.5f), Vec2(0.0f), {400, 200});
    upgrade->AddComponent<Button>()->onClick.Bind("Defense.UpgradeButton",
                                                  std::function<void()>([&clicks] { ++clicks; }));

    Vec2 centre;
    // The panel stands at the world origin, straight ahead of the camera, so the button's centre
    // must project to the middle of the screen.
    ASSERT_TRUE(UiScript::ScreenCentre(*upgrade, centre));
    EXPECT_NEAR(centre.x, 960.0f, 0.01f);
    EXPECT_NEAR(centre.y, 540.0f, 0.01f);
    EXPECT_TRUE(driver.PressButton("Information/UpgradeButton"));
    EXPECT_EQ(clicks, 1);

    // 0.4 units wide, 10 units away: a tap a fifth of the screen to the side misses it.
    driver.TapAt({960 + 384, 540});
    EXPECT_EQ(clicks, 1);

    // A screen element over it takes the tap first.
    SceneObject* hud = MakeCanvas("Interface");
    int hudClicks = 0;
    // Covers x 910 to 1010 and y 490 to 590, right over the projected centre of the world button.
    MakeButton("Cover", hud, {960, 540}, {100, 100}, &hudClicks);
    driver.TapAt({960, 540});
    EXPECT_EQ(hudClicks, 1);
    EXPECT_EQ(clicks, 1);

    const UiDrawList list = BuildUiDrawList(world.GetScene(), 1920, 1080);
    // The world canvas comes first and the screen canvas last, in line with the screen element
    // lying on top for taps.
    ASSERT_EQ(list.batches.size(), 2u);
    EXPECT_TRUE(list.batches[0].inWorld);
    EXPECT_EQ(list.batches[0].canvasToWorld, panel->LocalToWorld());
    // Half of 400 x 200 on either side of the origin. The 0.001 scale is not applied here; it
    // travels in the batch's matrix.
    EXPECT_EQ(list.batches[0].items[0].min, Vec2(-200, -100)); // canvas units around the canvas origin
    EXPECT_FALSE(list.batches[1].inWorld);
}

} // namespace
