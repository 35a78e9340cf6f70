#include "monitor/avatar/avatar_watch.h"

#include "avatar/avatar_check.h"
#include "console_output.h"
#include "monitor/headset/headset.h"
#include "record/session_record.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

/// Avatars read and not yet taken by the cycle. Never destroyed: the check's thread may still
/// hand one over while the process exits.
struct AvatarNews {
    std::mutex lock;
    std::vector<AvatarOutcome> outcomes;
    std::atomic<bool> waiting{false};
};
AvatarNews* gNews = nullptr;

/// A cycle that stalls in the runtime must not let the queue grow without end.
constexpr std::size_t kMostWaiting = 16;

AvatarRecord recordOf(const AvatarOutcome& outcome)
{
    const AvatarComparison& comparison = outcome.comparison;
    AvatarRecord record;
    record.id = outcome.id;
    record.takes = comparison.takes;
    record.sends = comparison.sends;
    for (const WrongTypeParameter& wrong : comparison.wrongType)
        record.wrongType.push_back(wrong.name);
    record.needsWord = comparison.needSlotParams;
    record.needsWord.insert(record.needsWord.end(), comparison.needBattery.begin(),
                            comparison.needBattery.end());
    for (const UnknownParameter& unknown : comparison.unknown)
        record.unknown.push_back(unknown.name);
    record.staleConfig = comparison.staleConfig;
    return record;
}

} // namespace

void startAvatarWatch(const Options& options)
{
    gNews = new AvatarNews;
    AvatarCheckSettings settings;
    settings.words = {options.slotParams, options.battery};
    settings.oscHost = ipv4Text(options.osc.address);
    settings.oscPort = options.osc.port;
    if (options.oscQuery)
        settings.server = OscQueryService{"", ipv4Text(options.oscQuery->address),
                                          options.oscQuery->port};
    AvatarCheckSinks sinks;
    sinks.say = [](const std::string& line) {
        writeConsoleText(ConsoleStream::Error, "trackwatch: " + line + "\n");
    };
    sinks.avatarRead = [](const AvatarOutcome& outcome) {
        std::lock_guard<std::mutex> hold(gNews->lock);
        if (gNews->outcomes.size() == kMostWaiting)
            gNews->outcomes.erase(gNews->outcomes.begin());
        gNews->outcomes.push_back(outcome);
        gNews->waiting.store(true, std::memory_order_release);
    };
    startAvatarCheck(std::move(settings), std::move(sinks));
}

void takeAvatarNews()
{
    if (gNews == nullptr || !gNews->waiting.load(std::memory_order_acquire))
        return;
    std::vector<AvatarOutcome> outcomes;
    {
        std::lock_guard<std::mutex> hold(gNews->lock);
        outcomes.swap(gNews->outcomes);
        gNews->waiting.store(false, std::memory_order_relaxed);
    }
    for (const AvatarOutcome& outcome : outcomes) {
        recordAvatar(recordOf(outcome));
        // The first line says what it takes; the next, when there is one, is its first problem.
        if (hasAvatarProblem(outcome.comparison) && outcome.lines.size() > 1)
            notifyInHeadset(outcome.lines[1]);
    }
}
