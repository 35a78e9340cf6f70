// The two pieces of a cycle that do not talk to the runtime or the network: classifying a
// tracker by its controller type text (up to 63 times a cycle) and encoding the datagram (once).

#include "classify.h"
#include "osc/lost_mask_datagram.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Texts real drivers report, one per slot, plus ones that match no rule.
const std::vector<std::string> kTypes = {
    "knuckles",
    "vive_tracker",
    "vive_tracker_waist",
    "vive_tracker_chest",
    "vive_tracker_left_foot",
    "vive_tracker_right_foot",
    "vive_tracker_left_knee",
    "vive_tracker_right_knee",
    "vive_tracker_left_elbow",
    "vive_tracker_right_elbow",
    "vive_tracker_left_shoulder",
    "vive_tracker_right_shoulder",
    "",
    "x",
};

void classifyEachKnownType(benchmark::State& state)
{
    for (auto _ : state) {
        for (const std::string& type : kTypes) {
            std::string_view text = type;
            benchmark::DoNotOptimize(text);
            benchmark::DoNotOptimize(slotForTrackerType(text));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kTypes.size()));
}
BENCHMARK(classifyEachKnownType);

// The longest text a read can leave: the whole 1024-byte buffer with no NUL.
void classifyFullBuffer(benchmark::State& state)
{
    const std::string type = std::string(1024 - 9, 'x') + "left_foot";
    for (auto _ : state) {
        std::string_view text = type;
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(slotForTrackerType(text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(classifyFullBuffer);

void encodeDatagram(benchmark::State& state)
{
    LostMaskDatagram datagram;
    LostMask mask = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mask);
        encodeLostMask(mask, datagram);
        benchmark::DoNotOptimize(datagram);
        mask = (mask + 1) & 0xFFF;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(encodeDatagram);

} // namespace
