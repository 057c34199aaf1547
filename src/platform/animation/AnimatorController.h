#pragma once

#include "platform/animation/AnimationClip.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a character can show and which boolean flags choose it: a resource that content registers by
// path and animators share (Resources::Load<AnimatorController>("Player/Farmers/Animation")).
//
// The model is deliberately small. Each flag that selects a state is a rule; rules are tried in the
// order they were added and the first whose flag is on wins, so a dying farmer stays dying even if a
// walking flag is also on. When no rule's flag is on, the default state plays. Every change of state
// cross-fades from the pose on screen.
//
//     auto controller = std::make_unique<AnimatorController>("Farmer");
//     controller->Idle(idle)
//         .Flag("IsDying", die)
//         .Flag("IsWinning", win)
//         .Flag("IsRunning", run)
//         .Flag("IsWalking", walk)
//         .CrossFade(0.15f);
//
// A gate: Idle(closed).Flag("IsForwardOpening", openForward).Flag("IsBackwardOpening", openBackward);
// with the flags off it fades back to closed.
class AnimatorController {
public:
    struct Parameter {
        std::string name;
        bool defaultValue = false;
    };
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip; // none: the rest pose
        float speed = 1.0f;                        // multiplies the animator's playback speed
        float fadeInSeconds = -1.0f;               // below 0: the controller's cross-fade
    };
    struct Rule {
        int parameter = -1;
        int state = -1;
    };

    explicit AnimatorController(std::string name = {});

    // Declares a boolean flag. A second declaration of a name keeps the first and logs an error.
    AnimatorController& AddParameter(const std::string& parameter, bool defaultValue = false);
    // Declares a state; without a clip it shows the rest pose. Names are unique.
    AnimatorController& AddState(const std::string& state, std::shared_ptr<const AnimationClip> clip,
                                 float speed = 1.0f);
    // The state chosen while no rule applies.
    AnimatorController& SetDefaultState(const std::string& state);
    // A rule: while `parameter` is on (and no earlier rule applies) the animator shows `state`.
    AnimatorController& When(const std::string& parameter, const std::string& state);
    // How long changes into `state` cross-fade (overrides CrossFade for that state).
    AnimatorController& FadeInto(const std::string& state, float seconds);
    // Seconds every change of state cross-fades over (0.15 unless set).
    AnimatorController& CrossFade(float seconds);

    // Shorthands: a state named after the clip that is the default.
    AnimatorController& Idle(std::shared_ptr<const AnimationClip> clip, float speed = 1.0f);
    // A flag (off by default) with a state named after the clip and the rule joining them.
    AnimatorController& Flag(const std::string& parameter, std::shared_ptr<const AnimationClip> clip,
                             float speed = 1.0f);

    const std::string& Name() const { return name; }
    float CrossFadeSeconds() const { return crossFadeSeconds; }
    const std::vector<Parameter>& Parameters() const { return parameters; }
    const std::vector<State>& States() const { return states; }
    const std::vector<Rule>& Rules() const { return rules; }
    int DefaultState() const { return defaultState; }

    int ParameterIndex(std::string_view parameter) const;
    int StateIndex(std::string_view state) const;
    // Seconds a change into state `index` fades over.
    float FadeSeconds(int index) const;

    // The state shown for these flag values (in Parameters() order): the first rule whose flag is
    // on, else the default state; -1 when neither exists (the rest pose).
    int Choose(const std::vector<bool>& values) const;

private:
    std::string name;
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Rule> rules;
    int defaultState = -1;
    float crossFadeSeconds = 0.15f;
};
