#pragma once

#include "platform/animation/AnimatorController.h"
#include "platform/scene/Backend.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <string>
#include <string_view>
#include <vector>

class SceneObject;

// Plays an animator controller on the bones under its object. Character templates carry one without
// a controller; the game gives it a controller at run time and then only sets flags:
//
//     animator->SetController("Player/Farmers/Animation");
//     animator->SetOnly("IsWalking"); // every other flag off
//
// The state follows the flags when the animation world evaluates the animator (once a frame, after
// the every-frame callbacks), so turning every flag off and one back on within a frame never
// restarts the clip that plays. Bones are the objects under the animator's object (the object
// itself included) named as the clips' tracks; they are found on the first evaluation and again
// whenever the controller changes.
class Animator final : public Component {
public:
    // Playback speed: 1 plays clips at their own pace, 0 holds the pose. Cross-fades follow it too.
    float speed = 1.0f;

    // Gives the animator a controller (nullptr: none). Flags take the controller's defaults and the
    // animator starts in the state they choose, without a cross-fade. Bones posed by the previous
    // controller return to their rest placement first.
    void SetController(const AnimatorController* newController);
    // The controller registered at `resourcePath`. A path nobody registered logs an error and keeps
    // the current controller; returns whether it was found.
    bool SetController(std::string_view resourcePath);
    const AnimatorController* Controller() const { return controller; }

    // Flags. A name the controller does not declare changes nothing (with a warning, once per
    // controller and name); reading it gives false.
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool HasParameter(std::string_view name) const;
    // Every flag of the controller, in declaration order.
    std::vector<std::string> ParameterNames() const;
    // Turns every flag off, then `name` on ("" leaves them all off): how characters switch clips.
    void SetOnly(std::string_view name);
    // The first flag that is on, in declaration order ("" for none or without a controller).
    std::string FlagOn() const;
    struct ParameterValue {
        std::string name;
        bool value = false;
    };
    std::vector<ParameterValue> Parameters() const;

    // The state shown ("" without a controller or state), seconds of clip time played in it, and
    // whether a cross-fade into it is still under way.
    const std::string& StateName() const;
    float StateTime() const { return stateTime; }
    bool IsInTransition() const { return fadeSeconds > 0.0f && fadeElapsed < fadeSeconds; }

    // Puts every posed bone back to its rest placement and forgets the bones; the next evaluation
    // finds them again. Call it before changing the skeleton under the animator.
    void ReleaseBones();

    // Advances by `deltaSeconds` of game time (times `speed`) and poses the bones. The animation
    // world calls it every frame.
    void Evaluate(float deltaSeconds);

private:
    void OnEnable() override;
    void OnDisable() override;

    struct BoneBinding {
        std::string name;
        Ref<SceneObject> bone;
        BoneLocal rest;
        Quat restTurn = Maths::Identity; // the rest rotation as the bone keeps it (normalised)
    };

    void EnsureBound();
    void Bind();
    void StartState(int index, bool fade);
    // Whether `name` is the flag SetOnly left on (onlyFlag >= 0, with a controller).
    bool OnlyFlagIs(std::string_view name) const;

    const AnimatorController* controller = nullptr;
    std::vector<bool> values; // in the controller's parameter order
    // The state the flags choose, worked out again only after a flag changed.
    int chosenState = -1;
    bool flagsChanged = true;
    // The one flag SetOnly left on (-1: none) while nothing else has set a flag since.
    int onlyFlag = -1;
    bool onlyFlagKnown = false;
    int state = -1;
    float stateTime = 0.0f;

    // Bones: one binding per bone name any clip of the controller moves, and for each state the
    // track of its clip that moves each binding (-1 for none: the bone rests).
    std::vector<BoneBinding> bindings;
    std::vector<std::vector<int>> bindingTracks;
    bool bound = false;
    const SceneObject* boundObject = nullptr;
    const AnimatorController* boundController = nullptr;

    // Cross-fade: the pose on screen when the state changed, blended out over fadeSeconds.
    std::vector<BoneLocal> fadeFrom;
    float fadeSeconds = 0.0f;
    float fadeElapsed = 0.0f;
};

// Evaluates every enabled animator once a frame, after the every-frame callbacks and before the late
// ones, so late callbacks and the renderer see this frame's pose.
class AnimationWorld final : public EngineModule {
public:
    int Order() const override { return 300; }
    void AfterUpdate() override;

    std::size_t AnimatorCount() const { return animators.size(); }

private:
    friend class Animator;
    void Add(Animator* animator);
    void Remove(Animator* animator);

    // Animators leave in OnDisable, which also runs when they are destroyed (a scene load included),
    // so the list holds only live ones and survivors of a scene load stay in it; nothing in an
    // evaluation adds or removes animators.
    std::vector<Animator*> animators;
};
