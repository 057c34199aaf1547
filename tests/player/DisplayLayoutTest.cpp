// The farmer's display and the build menus round him, laid out on screens from 4:3 to 21:9: no two
// elements overlap, none is cut by the screen's edge, and the farmer with the tiles round him stays
// in view while both build menus are open.
#include "movement/FarmerRound.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Box {
    std::string name;
    Vec2 min{1e9f};
    Vec2 max{-1e9f};

    void Add(const Vec2& point) {
        min = glm::min(min, point);
        max = glm::max(max, point);
    }
    bool Empty() const { return min.x > max.x; }
    bool Overlaps(const Box& other) const {
        return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.name << " [" << box.min.x << ", " << box.min.y << " .. " << box.max.x << ", "
               << box.max.y << "]";
}

// The screen rectangle an element and everything shown inside it cover (a world canvas's element
// through its camera).
void Cover(const SceneObject& element, Box& box) {
    if (!element.ActiveSelf()) {
        return;
    }
    for (const Vec2 corner : {Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1)}) {
        Vec2 point;
        if (UiScript::ScreenPoint(element, corner, point)) {
            box.Add(point);
        }
    }
    for (int i = 0; i < element.ChildCount(); ++i) {
        Cover(*element.Child(i), box);
    }
}

// Every shown element directly under `root`, each with what it holds.
std::vector<Box> ShownUnder(const SceneObject& root) {
    std::vector<Box> boxes;
    for (int i = 0; i < root.ChildCount(); ++i) {
        const SceneObject& element = *root.Child(i);
        Box box{element.Path()};
        Cover(element, box);
        if (!box.Empty()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

void ExpectApartAndWhole(const std::vector<Box>& boxes, const Vec2& screen) {
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        const Box& box = boxes[a];
        EXPECT_TRUE(box.min.x >= -0.5f && box.min.y >= -0.5f && box.max.x <= screen.x + 0.5f &&
                    box.max.y <= screen.y + 0.5f)
            << "cut by the screen's edge: " << box;
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            EXPECT_FALSE(box.Overlaps(boxes[b])) << box << " overlaps " << boxes[b];
        }
    }
}

struct ScreenSize {
    int width;
    int height;
};

class DisplayLayout : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override { Screen::SetSize(GetParam().width, GetParam().height); }
    void TearDown() override { Screen::SetSize(1920, 1080); }
};

} // namespace

TEST_P(DisplayLayout, NothingOverlapsAndTheFarmerStaysInViewWithBothMenusOpen) {
    const Vec2 screen(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
    FarmerRound round;
    ASSERT_TRUE(round.started);
    Player& farmer = *round.farmer;
    ASSERT_TRUE(round.ui.PressButton("Player/Interface/BarnButton"));
    ASSERT_TRUE(round.ui.PressButton("Player/Interface/DefenseButton"));
    farmer.cancelButton->Object()->SetActive(true); // as while he works
    round.world.GameSeconds(1.0);                   // the camera rig settles on him

    std::vector<Box> boxes = ShownUnder(*farmer.playerInterface->Object());
    ASSERT_GE(boxes.size(), 12u) << "the display shows its elements";
    for (const Ref<SceneObject>& row : {farmer.worldBarnBackground, farmer.worldDefenseBackground}) {
        Box box{row->Path()};
        Cover(*row, box);
        ASSERT_FALSE(box.Empty());
        boxes.push_back(box);
    }
    ExpectApartAndWhole(boxes, screen);

    // The farmer and a tile's width round him, from his feet to above his head.
    Box around{"the farmer and the tiles round him"};
    const Vec3 feet = round.Body()->Position();
    for (const Vec3 offset :
         {Vec3(-0.7f, 0, 0), Vec3(0.7f, 0, 0), Vec3(0, 0, -0.7f), Vec3(0, 0, 0.7f), Vec3(0, 1.6f, 0)}) {
        around.Add(round.ScreenOf(feet + offset));
    }
    for (const Box& box : boxes) {
        EXPECT_FALSE(around.Overlaps(box)) << around << " is hidden by " << box;
    }
}

TEST_P(DisplayLayout, TheMainMenuKeepsItsPanelsApart) {
    const Vec2 screen(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
    HeadlessWorld world;
    world.LoadScene("Game");
    world.Frames(200); // the loading doors have opened and left the screen
    std::vector<Box> boxes;
    for (const Box& box : ShownUnder(*world.GetScene().Find("UserInterface"))) {
        if (box.name.find("LoadingImage") == std::string::npos) {
            boxes.push_back(box);
        }
    }
    ASSERT_GE(boxes.size(), 4u);
    ExpectApartAndWhole(boxes, screen);
}

INSTANTIATE_TEST_SUITE_P(FromFourByThreeToTwentyOneByNine, DisplayLayout,
                         ::testing::Values(ScreenSize{1280, 960}, ScreenSize{1920, 1080},
                                           ScreenSize{2520, 1080}),
                         [](const ::testing::TestParamInfo<ScreenSize>& shape) {
                             return std::to_string(shape.param.width) + "x" +
                                    std::to_string(shape.param.height);
                         });
