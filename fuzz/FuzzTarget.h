// One fuzz target's entry point, written once with QUARVANE_FUZZ_TARGET(name):
//
//     QUARVANE_FUZZ_TARGET(codec)
//     {
//         ... use bytes, a std::span<const std::uint8_t> ...
//     }
//
// Built on its own (quarvane_fuzz_<name>), the body is libFuzzer's
// LLVMFuzzerTestOneInput. Built into the corpus replay (QUARVANE_FUZZ_REPLAY),
// it registers under name, which is also the folder of its seed corpus,
// fuzz/corpus/<name>/. A body lets only the parser's own Error (and Cancelled)
// end a case quietly; anything else, a crash or a leak is a finding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarvane::fuzz {

using TargetFunction = void (*)(std::span<const std::uint8_t> bytes);

struct Target {
    const char* name;
    TargetFunction run;
};

// Every target built into this program, in registration order.
std::vector<Target>& registeredTargets();

struct Registration {
    Registration(const char* name, TargetFunction run) { registeredTargets().push_back({name, run}); }
};

// A scratch file path of this process for a target that needs its bytes as
// a file ("/tmp/quarvane-fuzz-<pid>-<name>").
std::string scratchPath(const char* name);

// Writes bytes to a scratch file plainly: a fuzz run writes one per input,
// and the program's safe save (which flushes to disk) would dominate it.
void writeScratchFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Removes the scratch files scratchPath named in this process.
void removeScratchFiles();

} // namespace quarvane::fuzz

#ifdef QUARVANE_FUZZ_REPLAY
#define QUARVANE_FUZZ_TARGET(name)                                                                \
    static void quarvaneFuzz_##name(std::span<const std::uint8_t> bytes);                         \
    static const ::quarvane::fuzz::Registration quarvaneFuzzRegistration_##name(#name, quarvaneFuzz_##name); \
    static void quarvaneFuzz_##name(std::span<const std::uint8_t> bytes)
#else
#define QUARVANE_FUZZ_TARGET(name)                                                                \
    static void quarvaneFuzz_##name(std::span<const std::uint8_t> bytes);                         \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)             \
    {                                                                                             \
        quarvaneFuzz_##name(std::span<const std::uint8_t>(data, size));                           \
        return 0;                                                                                 \
    }                                                                                             \
    static void quarvaneFuzz_##name(std::span<const std::uint8_t> bytes)
#endif

namespace quarvane::fuzz {

// Ends the process with a message when a property every input must keep
// (a round trip, say) does not hold: a finding like a crash. In the replay it
// throws std::logic_error instead, so that the replay names the file.
void require(bool condition, const char* what);

} // namespace quarvane::fuzz
