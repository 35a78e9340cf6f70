// Reads session records with the report's own reader and prints, as one JSON object, what it
// made of them: per session its end and length, per device its stretches in each state. The
// round-trip test runs it on a record the real program wrote.

#include "report/record_reader.h"
#include "report/session_summary.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

nlohmann::json spans(const std::vector<Span>& stretches)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Span& span : stretches)
        list.push_back({span.startMs, span.endMs});
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    nlohmann::json out = nlohmann::json::array();
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const RecordFile file = readRecordText(argv[i], text.str());
        for (const RecordSession& session : file.sessions) {
            const SessionSummary summary = summarizeSession(session);
            nlohmann::json devices = nlohmann::json::array();
            for (std::size_t d = 0; d < session.devices.size(); ++d) {
                const RecordDevice& device = session.devices[d];
                const DeviceHistory& history = summary.devices[d];
                devices.push_back({{"index", device.index},
                                   {"slot", device.slot},
                                   {"serial", device.serial},
                                   {"lost", spans(history.lost)},
                                   {"off", spans(history.off)},
                                   {"unseen", spans(history.unseen)}});
            }
            out.push_back({{"ended", session.ended},
                           {"how", session.endHow},
                           {"length_ms", summary.lengthMs},
                           {"skipped", file.skippedCount},
                           {"devices", devices}});
        }
    }
    std::cout << out.dump() << "\n";
    return 0;
}
