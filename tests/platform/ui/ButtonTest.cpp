#include "UiTestKit.h"
#include "platform/ui/UiScript.h"

#include <gtest/gtest.h>

namespace {

class ButtonTest : public UiTest {};

// Counts the calls of a bound operation on the component it lives on.
class Counter final : public Component {
public:
    int calls = 0;
    void Add() { ++calls; }
};

TEST_F(ButtonTest, TapOnTheRectangleCallsTheBindingAndATapBesideItDoesNot) {
    SceneObject* canvas = MakeCanvas("Interface");
    int clicks = 0;
    MakeButton("StartButton", canvas, {960, 540}, {300, 120}, &clicks); // screen x 810..1110, y 480..600

    struct Case {
        const char* what;
        Vec2 point;
        int expectedClicks;
    };
    const Case cases[] = {
        {"centre", {960, 540}, 1},
        {"just inside the left edge", {811, 540}, 1},
        {"just inside the top edge", {960, 599}, 1},
        {"just beside the right edge", {1112, 540}, 0},
        {"just below the bottom edge", {960, 478}, 0},
        {"far away", {100, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        driver.TapAt(c.point);
        EXPECT_EQ(clicks, c.expectedClicks);
    }
}

TEST_F(ButtonTest, PressedOnlyWhenLiftedOverTheButtonAndShowsThePressWhileHeld) {
    SceneObject* canvas = MakeCanvas("Interface");
    int clicks = 0;
    Button* button = MakeButton("Button", canvas, {960, 540}, {300, 120}, &clicks);

    driver.TouchDown(0, {960, 540});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(button->CurrentTint(), button->pressedColor);
    driver.TouchMove(0, {1500, 540}); // slid off: the press is given up on lifting here
    driver.TouchUp(0, {1500, 540});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(button->CurrentTint(), button->normalColor);

    // Pressed beside it and lifted over it: not a press of this button either.
    driver.TouchDown(0, {1500, 540});
    driver.TouchMove(0, {960, 540});
    driver.TouchUp(0, {960, 540});
    EXPECT_EQ(clicks, 0);

    // The mouse presses it like a finger.
    driver.ClickAt({960, 540});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ButtonThatIsNotInteractableOrHiddenCallsNothing) {
    SceneObject* canvas = MakeCanvas("Interface");
    int clicks = 0;
    Button* button = MakeButton("Button", canvas, {960, 540}, {300, 120}, &clicks);

    button->interactable = false;
    driver.TapAt({960, 540});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->CurrentTint(), button->disabledColor);

    button->interactable = true;
    button->Object()->SetActive(false);
    driver.TapAt({960, 540});
    EXPECT_EQ(clicks, 0);

    button->Object()->SetActive(true);
    canvas->GetComponent<Canvas>()->SetEnabled(false);
    driver.TapAt({960, 540});
    EXPECT_EQ(clicks, 0);

    canvas->GetComponent<Canvas>()->SetEnabled(true);
    driver.TapAt({960, 540});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TopmostElementTakesTheTapAndLabelsLetItThrough) {
    SceneObject* low = MakeCanvas("Low", 0);
    SceneObject* high = MakeCanvas("High", 5);
    int lowClicks = 0;
    int highClicks = 0;
    MakeButton("Under", low, {960, 540}, {300, 120}, &lowClicks);
    Button* over = MakeButton("Over", high, {960, 540}, {300, 120}, &highClicks);
    // A label on the top button does not take the tap from it.
    SceneObject* label = MakeElement("Text", over->Object(), Vec2(0.5f), Vec2(0.0f), {300, 120}, false);
    label->AddComponent<Text>()->text = "START";

    driver.TapAt({960, 540});
    EXPECT_EQ(highClicks, 1);
    EXPECT_EQ(lowClicks, 0);

    // Hiding and showing a canvas keeps its place: the low canvas does not come up on top.
    low->GetComponent<Canvas>()->sortOrder = 5;
    low->GetComponent<Canvas>()->SetEnabled(false);
    low->GetComponent<Canvas>()->SetEnabled(true);
    driver.TapAt({960, 540});
    EXPECT_EQ(highClicks, 2); // equal orders: the canvas that came later lies on top
    EXPECT_EQ(lowClicks, 0);
    low->GetComponent<Canvas>()->sortOrder = 0;

    // A later sibling lies over an earlier one on the same canvas.
    int coverClicks = 0;
    MakeButton("Cover", high, {960, 540}, {100, 100}, &coverClicks);
    driver.TapAt({960, 540});
    EXPECT_EQ(coverClicks, 1);
    EXPECT_EQ(highClicks, 2);
}

TEST_F(ButtonTest, TapOnAButtonOverAWorldObjectDoesNotReachTheWorld) {
    SceneObject* canvas = MakeCanvas("Interface");
    MakeCamera();
    int clicks = 0;
    MakeButton("Button", canvas, {960, 540}, {300, 120}, &clicks);
    std::vector<std::string> log;
    SceneObject* ground = SceneObject::Create("Ground");
    DragRecorder* recorder = ground->AddComponent<DragRecorder>();
    recorder->log = &log;
    recorder->name = "ground";
    // The ground lies under the whole screen.
    UserInterface::Current()->SetWorldRaycaster([ground](const Camera&, const Vec2&, UiWorldHit& hit) {
        hit.object = ground;
        hit.distance = 10.0f;
        return true;
    });

    EXPECT_TRUE(UserInterface::Current()->IsPointerOverInterface({960, 540}));
    EXPECT_FALSE(UserInterface::Current()->IsPointerOverInterface({300, 540}));

    driver.DragThrough({{960, 540}, {1000, 540}, {1050, 540}, {960, 540}});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clicks, 1); // nobody took the drag, so lifting over the button still presses it

    driver.DragThrough({{300, 540}, {340, 540}, {380, 540}});
    EXPECT_EQ(log, (std::vector<std::string>{"ground:begin", "ground:drag", "ground:drag", "ground:end"}));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ClonedTemplateBindingsCallTheClonesOwnComponents) {
    auto original = SceneObject::CreateDetached("Card");
    original->AddComponent<Canvas>();
    Counter* templateCounter = original->AddComponent<Counter>();
    SceneObject* face = SceneObject::Create("BuyButton", original.get());
    face->AddComponent<RectTransform>()->PlaceAt(Vec2(0.5f), Vec2(0.0f), {200, 100});
    face->AddComponent<Image>();
    face->AddComponent<Button>()->onClick.Bind("Counter.Add", templateCounter, [](Counter& c) { c.Add(); });

    SceneObject* clone = Instantiate(original.get());
    EXPECT_TRUE(driver.PressButton("Card/BuyButton"));
    EXPECT_EQ(clone->GetComponent<Counter>()->calls, 1);
    EXPECT_EQ(templateCounter->calls, 0);

    // A binding whose component is gone is skipped, not called.
    DestroyImmediate(clone->GetComponent<Counter>());
    clone->Find("BuyButton")->GetComponent<Button>()->Click();
    EXPECT_EQ(templateCounter->calls, 0);
}

TEST_F(ButtonTest, ScriptsPressTheFirstActiveButtonBoundToAnOperation) {
    SceneObject* canvas = MakeCanvas("UserInterface");
    int hiddenClicks = 0;
    int shownClicks = 0;
    Button* hidden =
        MakeButton("Hidden", canvas, {400, 300}, {200, 100}, &hiddenClicks, "Gameplay.StartRound");
    MakeButton("Shown", canvas, {1400, 300}, {200, 100}, &shownClicks, "Gameplay.StartRound");
    hidden->Object()->SetActive(false);

    EXPECT_TRUE(driver.PressButtonBoundTo("Gameplay.StartRound"));
    EXPECT_EQ(shownClicks, 1);
    EXPECT_EQ(hiddenClicks, 0);

    // A button covered by another element cannot be pressed by its path, and the reason says why.
    int coverClicks = 0;
    MakeButton("Cover", canvas, {1400, 300}, {400, 200}, &coverClicks, "Other");
    Button* shown = UiScript::FindButton(world.GetScene(), "UserInterface/Shown");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(UiScript::WhyNotPressable(*shown), "it is covered by UserInterface/Cover");
}

} // namespace
