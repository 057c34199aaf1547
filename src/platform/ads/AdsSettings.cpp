/*
 * Turns environment variables into the ad ids and the load behaviour of the house reel. The ids
 * are looked up again on each call. Parsing is kept apart from the environment and the log:
 * ParseBehaviour reports through its error string, and BehaviourFromEnvironment logs it.
 */
#include "platform/ads/AdsSettings.h"

#include "platform/scene/Log.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace AdsSettings {
namespace {

std::string FromEnvironment(const char* name, std::string_view fallback) {
    // A variable that is set but empty counts as unset.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::string(fallback);
    }
    return value;
}

} // namespace

std::string AppId() {
    return FromEnvironment("WILDACRE_ADS_APP_ID", HouseAppId);
}

std::string AdUnitId() {
    return FromEnvironment("WILDACRE_ADS_UNIT_ID", HouseRewardedUnitId);
}

Behaviour ParseBehaviour(std::string_view value, std::string& error) {
    error.clear();
    Behaviour behaviour;
    if (value.empty()) {
        return behaviour;
    }
    if (value == "fail") {
        behaviour.failLoads = true;
        return behaviour;
    }
    constexpr std::string_view delay = "delay:";
    if (value.starts_with(delay)) {
        const std::string_view number = value.substr(delay.size());
        double seconds = 0.0;
        // The whole text must be a number: "delay:2.5" gives 2.5 seconds, while "delay:2s" stops
        // at the s and falls through to the error. from_chars also reads "inf" and "nan", hence
        // the finite check.
        const auto [end, status] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        // A day is plenty: anything longer is a typing slip, not a test.
        if (status == std::errc() && end == number.data() + number.size() && std::isfinite(seconds) &&
            seconds >= 0.0 && seconds <= 86400.0) {
            behaviour.loadSeconds = seconds;
            return behaviour;
        }
    }
    error = "WILDACRE_ADS=\"" + std::string(value) +
            "\" is not understood (use fail or delay:SECONDS); the video loads as usual";
    return Behaviour{};
}

Behaviour BehaviourFromEnvironment() {
    const char* value = std::getenv("WILDACRE_ADS");
    std::string error;
    Behaviour behaviour = ParseBehaviour(value != nullptr ? value : "", error);
    if (!error.empty()) {
        Log::Warning(error);
    }
    return behaviour;
}

std::string MaskId(std::string_view id) {
    constexpr std::size_t Head = 4;
    constexpr std::size_t Tail = 2;
    // Below 12 characters the six shown would be more than half of the id. The 23-character house
    // app id keeps six and stars 17.
    if (id.size() < 2 * (Head + Tail)) {
        return std::string(id.size(), '*');
    }
    return std::string(id.substr(0, Head)) + std::string(id.size() - Head - Tail, '*') +
           std::string(id.substr(id.size() - Tail));
}

} // namespace AdsSettings
