#pragma once

// The avatar check as trackwatch runs it (a thread of its own, looking again and again) and as
// trackwatch-autostart status runs it (once, in a bounded time). The lines come without the
// "trackwatch: " that trackwatch puts before each.

#include "avatar/avatar_comparison.h"
#include "avatar/oscquery_http.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct AvatarCheckSettings {
    SentWords words;
    /// Where trackwatch sends its datagrams (--osc).
    std::string oscHost = "127.0.0.1";
    std::uint16_t oscPort = 9000;
    /// --oscquery: the server to read, with no search.
    std::optional<OscQueryService> server;
};

/// What the check found of one avatar, for the record and a notification.
struct AvatarOutcome {
    std::string id;
    AvatarComparison comparison;
    std::vector<std::string> lines;
};

/// Where the check's findings go. `say` gets each line as it is due; `avatarRead` each avatar
/// once its lines are said. Called on the check's own thread.
struct AvatarCheckSinks {
    std::function<void(const std::string& line)> say;
    std::function<void(const AvatarOutcome& outcome)> avatarRead;
};

/// How often the check looks (milliseconds), apart for the tests.
struct AvatarCheckTimes {
    std::uint32_t searchRoundMs = 1500;
    std::uint32_t untilFoundMs = 10000;  ///< between rounds until the application is found
    std::uint32_t afterLostMs = 60000;   ///< between rounds after it is lost
    std::uint32_t noneFoundAfterMs = 10000;
    std::uint32_t avatarPollMs = 5000;   ///< GET /avatar/change
};

/// The avatar's lines and its comparison, with its stored configuration read from this
/// platform's folders.
AvatarOutcome checkAvatar(const OscQueryAvatarTree& tree, SentWords words);

/// Starts the check on a thread of its own that runs until the process ends (it holds nothing
/// an end must wait for: an end just exits under it).
void startAvatarCheck(AvatarCheckSettings settings, AvatarCheckSinks sinks,
                      AvatarCheckTimes times = {});

/// The check done once, for trackwatch-autostart status: the search (or `settings.server`),
/// then the application's lines, and with `compareAvatar` the avatar's; all within `mostMs`.
std::vector<std::string> checkAvatarOnce(const AvatarCheckSettings& settings, bool compareAvatar,
                                         std::uint32_t mostMs);
