// Feeds arbitrary bytes to the save-file reader. Any input must either fail with a message or give a
// profile; a profile read must then write and read back to the same profile.
//
// Run it seeded with the sample streams, for example from build/fuzz:
//   mkdir -p corpus && cp ../../tests/data/nrbf/samples/*.bin ../../tests/data/nrbf/reference/*.bin corpus/
//   ./fuzz/profile_reader_fuzz corpus -dict=../../fuzz/nrbf.dict -max_len=16384 -timeout=5
//   -max_total_time=600
#include "profile/ProfileFormat.h"
#include "profile/nrbf/Reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    core::Result<nrbf::Graph> graph = nrbf::Read(bytes);
    if (!graph) {
        if (graph.ErrorMessage().empty()) {
            std::abort();
        }
        return 0;
    }
    if (graph->root >= graph->objects.size()) {
        std::abort();
    }
    core::Result<UserData> userData = ProfileFormat::FromGraph(*graph);
    if (!userData) {
        return 0;
    }
    core::Result<UserData> again = ProfileFormat::Decode(ProfileFormat::Encode(*userData));
    if (!again || !(*again == *userData)) {
        std::abort();
    }
    return 0;
}
