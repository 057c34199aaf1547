#pragma once

#include "platform/render/Rendering.h"
#include "platform/scene/Input.h"
#include "platform/scene/PointerEvent.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UserInterface.h"
#include "support/HeadlessWorld.h"
#include "support/UiDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A headless world with no game content, a 1920 x 1080 screen and helpers to build interface trees.
class UiTest : public ::testing::Test {
protected:
    UiTest() : world(HeadlessWorld::Options{.registerContent = false}), driver(world) {
        Screen::SetSize(1920, 1080);
    }
    ~UiTest() override { Screen::SetSize(1920, 1080); }

    SceneObject* MakeCanvas(const std::string& name, int sortOrder = 0) {
        SceneObject* object = SceneObject::Create(name);
        object->AddComponent<Canvas>()->sortOrder = sortOrder;
        object->AddComponent<RectTransform>();
        return object;
    }

    // An element anchored at one point of its parent, with its pivot at the same point.
    static SceneObject* MakeElement(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 offset,
                                    Vec2 size, bool image = true) {
        SceneObject* object = SceneObject::Create(name, parent);
        object->AddComponent<RectTransform>()->PlaceAt(anchor, offset, size);
        if (image) {
            object->AddComponent<Image>();
        }
        return object;
    }

    // A button whose binding counts its clicks.
    static Button* MakeButton(const std::string& name, SceneObject* parent, Vec2 centre, Vec2 size,
                              int* clicks, const std::string& operation = "Test.Click") {
        SceneObject* object = MakeElement(name, parent, Vec2(0.0f), centre - size * 0.5f, size);
        object->GetComponent<RectTransform>()->pivot = Vec2(0.0f);
        Button* button = object->AddComponent<Button>();
        button->onClick.Bind(operation, std::function<void()>([clicks] { ++*clicks; }));
        return button;
    }

    // A camera at the origin looking along +z.
    static Camera* MakeCamera(const Vec3& position = Vec3(0.0f, 0.0f, -10.0f)) {
        SceneObject* object = SceneObject::Create("Camera");
        object->SetPosition(position);
        return object->AddComponent<Camera>();
    }

    HeadlessWorld world;
    UiDriver driver;
};

// Writes every drag event it gets into a shared log as "name:begin", "name:drag", "name:end".
class DragRecorder final : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    bool refuse = false;
    std::vector<int> pointers; // pointer id of each event

    void OnBeginDrag(PointerEvent& event) override {
        Record("begin", event);
        if (refuse) {
            event.dragTarget = nullptr;
        }
    }
    void OnDrag(PointerEvent& event) override { Record("drag", event); }
    void OnEndDrag(PointerEvent& event) override { Record("end", event); }

private:
    void Record(const std::string& what, const PointerEvent& event) {
        log->push_back(name + ":" + what);
        pointers.push_back(event.pointerId);
    }
};
