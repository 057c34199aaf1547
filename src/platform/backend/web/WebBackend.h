#pragma once

#include "platform/scene/Backend.h"

#include <memory>
#include <string>

class Engine;

// The browser back end: the page's canvas with a WebGL2 context (the gles renderer as on every
// window), touches, mouse and keys from the page, and sound through the browser's OpenAL. The page
// owns the frame loop: the engine runs one frame each time the browser asks for one.
struct WebBackendConfig {
    std::string canvas = "#canvas";
    // Preloaded into the page's file system at the same path as on a Debian machine.
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    int shadowMapSize = 1024;
};

// Makes the WebGL2 context on the canvas and starts listening to the page; nullptr (logged) when the
// browser gives no WebGL2.
std::unique_ptr<Backend> MakeWebBackend(const WebBackendConfig& config);

// Hands the engine to the browser's frame loop and returns to the page at once; the engine lives on
// until the page closes.
void RunInBrowser(std::unique_ptr<Engine> engine);
