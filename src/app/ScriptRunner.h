#pragma once

#include "core/Maths.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Engine;
class HeadlessBackend;
struct CommandLine;

// Scripted headless sessions, for tests, QA and bug reports. A script is one command a line:
//
//   # a comment
//   scene NAME       load a scene at the end of the frame (a session starts in "Game")
//   frames N         advance N frames of 1/60 s
//   seconds S        advance frames of 1/60 s until S seconds of frame time have passed
//   press PATH       tap the centre of the button at node PATH, through the input routing
//   press-bound OP   tap the first active button bound to OP, e.g. Gameplay.StartRound
//   tap X Y          tap a point in reference pixels (1920 x 1080, origin bottom-left)
//   axes H V         hold the "Horizontal" and "Vertical" axes at H and V until changed
//   collect S        steer the farmer at the nearest pickup until he collects one, at most S s
//   text PATH        print {"path": PATH, "text": "..."} for the label at PATH
//   video finish     the rewarded video on show runs to its end (its reward is paid)
//   video close      the rewarded video on show is closed as its close button would
//   choose PATH TEXT open the dropdown at PATH and tap its option TEXT (which may hold spaces)
//   dump             print the state as one JSON line
//
// and, on the field of a running round (ScriptField.cpp):
//
//   wild SIZE X Z         make a wild animal of that size at the world point (X, Z), as a wave would
//   tame KIND LEVEL X Z   make a tame animal there, with no barn
//   gold N                set the farmer's in-round gold to N
//   drag PATH X Y         drag one finger from the element at PATH to a point in reference pixels
//   drag-world PATH X Z   the same, ending over the world point (X, 1, Z)
//   tap-world X Z         tap the screen point of the world point (X, 1, Z)
//   hold PATH             put a second finger down on the element at PATH and keep it there
//   release               lift that finger
//
// A tap is a finger put down in one frame and lifted in the next, so each of press, press-bound
// and tap advances two frames; hold and release advance one. Output goes to `out`, one JSON object a line; a
// command that cannot be carried out (unknown, malformed, a path with nothing there, a button that cannot be
// pressed) stops the session with a message on `err` naming the script's line.
class ScriptRunner {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;

    ScriptRunner(Engine& engine, HeadlessBackend& backend, std::ostream& out, std::ostream& err);

    // Runs every command of `script`; 0 when all were carried out, 1 at the first that was not.
    int Run(std::istream& script, std::string_view scriptName);

    // One command line (comments and blank lines do nothing); false, with a message, on failure.
    bool Execute(std::string_view line);

    // The state that `dump` prints.
    std::string DumpLine() const;

    // Stop at the next command or frame once the app was asked to quit (a watched window closed).
    bool stopsOnQuit = false;

private:
    bool Fail(const std::string& message);
    void Advance(long long frames);
    void Tap(const Vec2& point); // down in one frame, up in the next
    bool PressButton(const std::string& what, class Button* button);
    // The field commands; `handled` tells whether `words` was one of them.
    bool ExecuteField(const std::vector<std::string>& words, bool& handled);
    void Drag(const Vec2& from, const Vec2& to); // one finger, over several frames
    bool Collect(double seconds); // steers with the axes, frame by frame, until a pickup is taken
    bool ChooseOption(const std::string& path, const std::string& option);

    Engine& engine;
    HeadlessBackend& backend;
    std::ostream& out;
    std::ostream& err;
    std::string where; // "script.txt:12: " while a script runs
    float horizontal = 0.0f;
    float vertical = 0.0f;
    bool isHolding = false; // the finger of `hold` is down
    Vec2 heldAt{0.0f};
};

// `wildacre --script FILE [--data-dir DIR] [--seed N] [--scene NAME]`: a headless session that starts
// in the scene (the game's "Game" unless named) and runs the script. Returns the exit code.
// `atEnd`, when given, runs once the script has been carried out (the window back end takes its
// screenshot there) and its result becomes the exit code. `shown`, when given, is the back end the
// session runs on instead of a plain headless one (a window that shows the scripted frames).
int RunScriptSession(const CommandLine& line, std::ostream& out, std::ostream& err,
                     const std::function<int(Engine&)>& atEnd = {},
                     std::unique_ptr<HeadlessBackend> shown = nullptr);
