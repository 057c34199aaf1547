#pragma once

#include <iosfwd>

// `wildacre profile ...`: shows a save file as JSON, writes one from JSON, and lists and brings back
// the backups the game keeps. argv[0] is "profile".
//
//   profile show [FILE] [--raw]   the profile (the data folder's by default) after the load repairs;
//                                 --raw shows it exactly as stored
//   profile write FILE            reads the JSON from standard input and writes FILE as a save file
//   profile backups               lists UserData.game.bak-1 to -3: when each was saved and what it holds
//   profile restore N             puts backup N back as the save file; the file it replaces is kept
//                                 aside as UserData.game.replaced-<time>
//
// `write` and `restore` hold the data folder (the folder of FILE for `write`) as a game does, so they
// refuse while a game is running on it. Prints to `out`, reports problems on `err`; returns 0 on
// success, 1 when the work failed and 2 for a bad command line.
int RunProfileTool(int argc, char** argv);
int RunProfileTool(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);
