#pragma once

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>

// `wildacre map --round R --seed S [--png FILE]`: builds the map of round R exactly as a round start
// does, with the random engine seeded with S just before the round's land draws, and prints it as one
// JSON object:
//
//   {"round": R, "seed": S, "width": w, "length": l, "alphaLandName": "..", "betaLandName": "..",
//    "tiles": [{"kind": "Grass", "floor": 0, "x": -2.0, "z": 4.5}, ..],
//    "trees": [{"kind": "Grass", "floor": 0, "x": .., "z": .., "scale": .., "turn": ..}, ..],
//    "water": [{"x": .., "z": ..}, ..], "lands": [tile indexes], "waterValue": .., "cliffValue": ..,
//    "treeValue": ..}
//
// Tiles come in placement order, positions are cell centres before the map's 45-degree turn, a
// tree's floor is that of the tile it stands on, water lists the cells of water blocks, and the
// budgets are what the build left. --png draws the map seen from above.
//
// argv[0] is "map". Prints to `out`, reports problems on `err`; returns 0 on success.
int RunMapTool(int argc, char** argv);
int RunMapTool(int argc, char** argv, std::ostream& out, std::ostream& err);

// The map of a round as the tool prints it (the engine and content must be ready).
nlohmann::ordered_json BuildMapDescription(int round, unsigned seed);

// Draws a map description seen from above into a PNG file; false with a reason when it cannot.
bool WriteMapPicture(const nlohmann::ordered_json& description, const std::string& path, std::string& reason);
