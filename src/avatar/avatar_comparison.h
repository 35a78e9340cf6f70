#pragma once

// What the avatar has against what trackwatch sends to it, and the lines that say so. Plain
// data in, plain data out: the check's thread, trackwatch-autostart's status and the tests all
// call the same functions, and every line's text is written here alone.

#include "avatar/oscquery_tree.h"
#include "avatar/stored_config.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The option words that decide what trackwatch sends.
struct SentWords {
    bool slotParams = false;
    bool battery = false;
};

enum class SentType { Bool, Int, Float };

/// A parameter trackwatch sends under some words, named below /avatar/parameters/.
struct SentParameter {
    std::string name;
    SentType type;
    /// The word it needs: "" for the Int sent always, else "--slot-params" or "--battery".
    const char* word;
};

/// Every parameter trackwatch can send, in the order the lines list them: the Int OSClstrk, the
/// twelve Bools OSClstrk/<BodyPart>, the Bool OSClstrk/LowBattery, the twelve Floats
/// OSClstrk/<BodyPart>Battery.
const std::vector<SentParameter>& everyParameterTrackwatchSends();

/// How many of them trackwatch sends under `words` (1, 13, 14 or 26).
std::size_t parametersSentUnder(SentWords words);

struct WrongTypeParameter {
    std::string name;
    std::string avatarType; ///< the avatar's OSC type tags
    SentType sentType;
};

struct UnknownParameter {
    std::string name;
    std::string suggestion; ///< "" when none of ours is near
};

/// At most this many unknown parameters are listed; the rest are only counted.
constexpr std::size_t kMostUnknownListed = 32;

struct AvatarComparison {
    std::size_t sends = 0; ///< the parameters sent under the words given
    std::size_t takes = 0; ///< of those, the ones on the avatar with the right type
    /// Ours on the avatar with another type, whether or not their word is given (the type would
    /// be wrong once it is).
    std::vector<WrongTypeParameter> wrongType;
    /// Ours on the avatar with the right type, which only the missing word would feed.
    std::vector<std::string> needSlotParams;
    std::vector<std::string> needBattery;
    /// Starting with OSClstrk in any letter case, not one of ours.
    std::vector<UnknownParameter> unknown;
    std::size_t unknownNotListed = 0;
    /// Sent under the words given and on the avatar, without an input in the stored
    /// configuration (empty when no stored configuration was found).
    std::vector<std::string> staleConfig;
};

/// Compares the avatar's parameters (those starting with OSClstrk in any case; others are
/// ignored) with what trackwatch sends under `words`.
AvatarComparison compareAvatar(const std::vector<AvatarParameterNode>& avatar, SentWords words,
                               const StoredAvatarConfig& stored);

/// True when the comparison found something to act on (a subset of body parts is none).
bool hasAvatarProblem(const AvatarComparison& comparison);

/// The avatar's id as the lines show it: as it is when it names a stored file, else with every
/// byte outside printable ASCII (space too) as \xNN, cut when long.
std::string shownAvatarId(std::string_view id);

// The lines, without the "trackwatch: " that trackwatch puts before each (trackwatch-autostart
// status shows them bare) and without their line end.

/// "avatar <id>: takes <k> of the <n> parameters trackwatch sends", then one line for each
/// problem, in a fixed order. `storedPath` is the stored configuration's file (UTF-8).
std::vector<std::string> avatarLines(std::string_view avatarId, const AvatarComparison& comparison,
                                     const std::string& storedPath);

/// "avatar application found: <NAME> (OSC port <OSC_PORT>)".
std::string applicationFoundLine(std::string_view name, std::uint16_t oscPort);

/// The line said once, 10 s after the start, while no avatar application is found.
std::string noApplicationFoundLine();

/// "the avatar application listens on <OSC_IP>:<OSC_PORT>; trackwatch sends to <host>:<port>",
/// or "" when they are the same.
std::string differingDestinationLine(std::string_view oscIp, std::uint16_t oscPort,
                                     std::string_view sendHost, std::uint16_t sendPort);

/// "OSCQuery at <host>:<port>: <reason>".
std::string oscQueryFailureLine(std::string_view host, std::uint16_t port, std::string_view reason);

/// "Bool", "Int", "Float".
const char* sentTypeName(SentType type);
