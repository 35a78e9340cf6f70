#include "avatar/avatar_check.h"

#include "avatar/stored_config.h"
#include "platform/process.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using Say = std::function<void(const std::string&)>;

std::string serverKey(const OscQueryService& server)
{
    return server.host + ":" + std::to_string(server.port);
}

/// The failure line last said of each server: one failing the same way round after round is
/// named once, and again only once it has answered or fails another way.
class FailureLines {
public:
    void fail(const OscQueryService& server, const std::string& reason, const Say& say)
    {
        const std::string line = oscQueryFailureLine(server.host, server.port, reason);
        const std::string key = serverKey(server);
        for (auto& [server_, said] : said_)
            if (server_ == key) {
                if (said != line)
                    say(line);
                said = line;
                return;
            }
        // A bounded memory: a search can name many servers over a long session.
        if (said_.size() == kMostRemembered)
            said_.erase(said_.begin());
        said_.emplace_back(key, line);
        say(line);
    }
    void answered(const OscQueryService& server)
    {
        const std::string key = serverKey(server);
        for (auto it = said_.begin(); it != said_.end(); ++it)
            if (it->first == key) {
                said_.erase(it);
                return;
            }
    }

private:
    static constexpr std::size_t kMostRemembered = 32;
    std::vector<std::pair<std::string, std::string>> said_;
};

struct FoundApplication {
    OscQueryService server;
    OscQueryHostInfo hostInfo;
    OscQueryAvatarTree tree;
};

std::vector<OscQueryService> serversToRead(const AvatarCheckSettings& settings,
                                           std::uint32_t searchRoundMs)
{
    if (settings.server)
        return {*settings.server};
    return searchOscQueryServices(searchRoundMs, {settings.oscHost});
}

/// Reads HOST_INFO and the tree of each server in turn: other programs serve OSCQuery too, and
/// the avatar application is the one whose tree has /avatar/parameters. `reading` hears of each
/// server before it is read.
std::optional<FoundApplication> readApplication(const std::vector<OscQueryService>& servers,
                                                FailureLines& failures, const Say& say,
                                                const std::function<void(const OscQueryService&)>&
                                                    reading = {})
{
    for (const OscQueryService& server : servers) {
        if (reading)
            reading(server);
        FoundApplication found{server, {}, {}};
        OscQueryRead read = fetchHostInfo(server.host, server.port, found.hostInfo);
        if (read.ok)
            read = fetchAvatarTree(server.host, server.port, found.tree);
        if (read.ok && !found.tree.hasAvatarParameters)
            read = {false, "its tree has no /avatar/parameters"};
        if (!read.ok) {
            failures.fail(server, read.reason, say);
            continue;
        }
        failures.answered(server);
        return found;
    }
    return std::nullopt;
}

/// The application's listening address beside ours closes each avatar's lines: a reader of
/// the last avatar's lines sees it without looking back to when the application was found.
std::string differingLine(const FoundApplication& found, const AvatarCheckSettings& settings)
{
    return differingDestinationLine(found.hostInfo.oscIp, found.hostInfo.oscPort,
                                    settings.oscHost, settings.oscPort);
}

void tellAvatar(const FoundApplication& found, const OscQueryAvatarTree& tree,
                const AvatarCheckSettings& settings, const AvatarCheckSinks& sinks)
{
    const AvatarOutcome outcome = checkAvatar(tree, settings.words);
    for (const std::string& line : outcome.lines)
        sinks.say(line);
    const std::string differing = differingLine(found, settings);
    if (!differing.empty())
        sinks.say(differing);
    if (sinks.avatarRead)
        sinks.avatarRead(outcome);
}

/// Until the application is gone: GET /avatar/change every poll, and the whole tree again when
/// the avatar changed.
void followAvatar(const FoundApplication& found, const AvatarCheckSettings& settings,
                  const AvatarCheckSinks& sinks, const AvatarCheckTimes& times,
                  FailureLines& failures)
{
    std::string id = found.tree.avatarId;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(times.avatarPollMs));
        std::string now;
        OscQueryRead read = fetchAvatarId(found.server.host, found.server.port, now);
        if (read.ok && now == id)
            continue;
        OscQueryAvatarTree tree;
        if (read.ok)
            read = fetchAvatarTree(found.server.host, found.server.port, tree);
        if (read.ok && !tree.hasAvatarParameters)
            read = {false, "its tree has no /avatar/parameters"};
        if (!read.ok) {
            failures.fail(found.server, read.reason, sinks.say);
            return;
        }
        id = tree.avatarId;
        tellAvatar(found, tree, settings, sinks);
    }
}

void runAvatarCheck(const AvatarCheckSettings& settings, const AvatarCheckSinks& sinks,
                    const AvatarCheckTimes& times)
{
    blockSignalsOnThisThread();
    const Clock::time_point start = Clock::now();
    bool everFound = false;
    bool saidNoneFound = false;
    FailureLines failures;
    for (Clock::time_point round = start;; ) {
        std::this_thread::sleep_until(round);
        // By the round's appointed time: a wait may end a moment early on some systems.
        if (!everFound && !saidNoneFound &&
            round - start >= std::chrono::milliseconds(times.noneFoundAfterMs)) {
            sinks.say(noApplicationFoundLine());
            saidNoneFound = true;
        }
        round = Clock::now();
        const std::optional<FoundApplication> found =
            readApplication(serversToRead(settings, times.searchRoundMs), failures, sinks.say);
        if (!found) {
            round += std::chrono::milliseconds(everFound ? times.afterLostMs : times.untilFoundMs);
            continue;
        }
        everFound = true;
        sinks.say(applicationFoundLine(found->hostInfo.name, found->hostInfo.oscPort));
        tellAvatar(*found, found->tree, settings, sinks);
        followAvatar(*found, settings, sinks, times, failures);
        round = Clock::now() + std::chrono::milliseconds(times.afterLostMs);
    }
}

/// What a check done once has found so far, shared with the thread that does it: the thread
/// may outlive the wait for it.
struct OnceCheck {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::string> lines;
    std::optional<OscQueryService> reading;
};

} // namespace

AvatarOutcome checkAvatar(const OscQueryAvatarTree& tree, SentWords words)
{
    AvatarOutcome outcome;
    outcome.id = tree.avatarId;
    // An id that can name no file does not even send the search through the user's folders.
    const StoredAvatarConfig stored =
        isStorableAvatarId(tree.avatarId)
            ? readStoredAvatarConfig(tree.avatarId, localLowFolders())
            : StoredAvatarConfig{};
    outcome.comparison = compareAvatar(tree.ourPrefixParameters, words, stored);
    outcome.lines = avatarLines(tree.avatarId, outcome.comparison, stored.path);
    return outcome;
}

void startAvatarCheck(AvatarCheckSettings settings, AvatarCheckSinks sinks, AvatarCheckTimes times)
{
    std::thread([settings = std::move(settings), sinks = std::move(sinks), times] {
        runAvatarCheck(settings, sinks, times);
    }).detach();
}

std::vector<std::string> checkAvatarOnce(const AvatarCheckSettings& settings, bool compareAvatar,
                                         std::uint32_t mostMs)
{
    // Short, so that a server that takes its 2 s to fail is still named within the 3 s.
    constexpr std::uint32_t kSearchMs = 800;
    const auto check = std::make_shared<OnceCheck>();
    const auto deadline = Clock::now() + std::chrono::milliseconds(mostMs);
    std::thread([check, settings, compareAvatar] {
        blockSignalsOnThisThread();
        const Say say = [&check](const std::string& line) {
            std::lock_guard<std::mutex> hold(check->lock);
            check->lines.push_back(line);
        };
        FailureLines failures;
        const std::optional<FoundApplication> found = readApplication(
            serversToRead(settings, kSearchMs), failures, say,
            [&check](const OscQueryService& server) {
                std::lock_guard<std::mutex> hold(check->lock);
                check->reading = server;
            });
        std::vector<std::string> lines;
        if (!found) {
            lines.push_back(noApplicationFoundLine());
        } else {
            lines.push_back(applicationFoundLine(found->hostInfo.name, found->hostInfo.oscPort));
            if (compareAvatar) {
                for (std::string& line : checkAvatar(found->tree, settings.words).lines)
                    lines.push_back(std::move(line));
                std::string differing = differingLine(*found, settings);
                if (!differing.empty())
                    lines.push_back(std::move(differing));
            }
        }
        std::lock_guard<std::mutex> hold(check->lock);
        check->lines.insert(check->lines.end(), lines.begin(), lines.end());
        check->finished = true;
        check->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> hold(check->lock);
    if (!check->done.wait_until(hold, deadline, [&check] { return check->finished; })) {
        // Still reading a server that is slow to answer, or still searching.
        std::vector<std::string> lines = check->lines;
        if (check->reading)
            lines.push_back(oscQueryFailureLine(check->reading->host, check->reading->port,
                                                "no complete answer within " +
                                                    std::to_string(mostMs / 1000) + " s"));
        else
            lines.push_back(noApplicationFoundLine());
        return lines;
    }
    return check->lines;
}
