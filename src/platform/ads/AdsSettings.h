#pragma once

#include <string>
#include <string_view>

// Configuration of rewarded video. The ids identify the game to its video provider; they are read
// from the environment, fall back to the house reel's own, and are never written out in full.
//
//   WILDACRE_ADS_APP_ID    the app id passed once when the provider is initialised
//   WILDACRE_ADS_UNIT_ID   the rewarded-video ad unit id passed with every load
//   WILDACRE_ADS           for tests and QA: "fail" makes every load fail, "delay:SECONDS" makes a
//                          load take that long (frame-clock seconds, so scripted sessions replay)
namespace AdsSettings {

inline constexpr std::string_view HouseAppId = "wildacre-house-app-0001";
inline constexpr std::string_view HouseRewardedUnitId = "wildacre-house-rewarded-0001";
// How long the house reel takes to load when nothing says otherwise.
inline constexpr double DefaultLoadSeconds = 1.5;

std::string AppId();
std::string AdUnitId();

// How the house reel behaves, from WILDACRE_ADS.
struct Behaviour {
    bool failLoads = false;
    double loadSeconds = DefaultLoadSeconds;
};
// Reads a value of WILDACRE_ADS (empty: the defaults). A value it cannot read gives the defaults and
// `error` says why.
Behaviour ParseBehaviour(std::string_view value, std::string& error);
// WILDACRE_ADS as the environment has it; an unreadable value is logged as a warning.
Behaviour BehaviourFromEnvironment();

// An id fit for a log line: its first four and last two characters, the rest starred ("wild*...*01");
// a short id is starred whole.
std::string MaskId(std::string_view id);

} // namespace AdsSettings
