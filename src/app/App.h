#pragma once

// The `wildacre` command: the game in a window, a headless or scripted session, or a tool.
int RunApp(int argc, char** argv);
