#pragma once

#include <iosfwd>

// `wildacre profile ...`: shows a save file as JSON and writes one from JSON. argv[0] is "profile".
//
//   profile show [FILE] [--raw]   the profile (the data folder's by default) after the load repairs;
//                                 --raw shows it exactly as stored
//   profile write FILE            reads the JSON from standard input and writes FILE as a save file
//
// Prints to `out`, reports problems on `err`; returns 0 on success.
int RunProfileTool(int argc, char** argv);
int RunProfileTool(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);
