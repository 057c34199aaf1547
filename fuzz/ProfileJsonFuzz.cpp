// Feeds arbitrary text to the profile tool's JSON reader. Any input must either be refused with a
// message or give a profile that the save-file writer accepts and that reads back unchanged.
//
//   ./fuzz/profile_json_fuzz json-corpus -dict=../../fuzz/json.dict -max_len=8192 -timeout=5
#include "profile/ProfileFormat.h"
#include "profile/ProfileJson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    core::Result<UserData> userData = ProfileJson::FromJson(text);
    if (!userData) {
        if (userData.ErrorMessage().empty()) {
            std::abort();
        }
        return 0;
    }
    core::Result<UserData> again = ProfileJson::FromJson(ProfileJson::ToJson(*userData));
    if (!again || !(*again == *userData)) {
        std::abort();
    }
    core::Result<UserData> decoded = ProfileFormat::Decode(ProfileFormat::Encode(*userData));
    if (!decoded || !(*decoded == *userData)) {
        std::abort();
    }
    return 0;
}
