/*
 * Compares the parameters an avatar has with those trackwatch can send, and words the result for
 * the user. One fixed list of names, types and option words underlies it all: compareAvatar sorts
 * the avatar's nodes against that list into an AvatarComparison, and avatarLines turns this into
 * text without looking at the avatar again. The remaining functions word the lines about the
 * application and its OSCQuery server. Text that comes from outside goes through printableText or
 * shownAvatarId before it is shown.
 */
#include "avatar/avatar_comparison.h"

#include "classify.h"
#include "option_suggestion.h"
#include "printable_text.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kPrefix = "OSClstrk";
// A name further than this from every parameter of ours gets no suggestion.
constexpr std::size_t kMostSuggestionEdits = 3;
constexpr std::size_t kMostShownNameBytes = 128;

// The order here is the order in which compareAvatar reports. An empty word marks a parameter sent
// without any option. With n body slots the list has 2n + 2 entries: the prefix itself, n slots,
// LowBattery and n battery levels.
std::vector<SentParameter> listEveryParameter()
{
    const std::string prefix(kPrefix);
    std::vector<SentParameter> every;
    every.push_back({prefix, SentType::Int, ""});
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot)
        every.push_back({prefix + "/" + std::string(bodySlotName(slot)), SentType::Bool,
                         "--slot-params"});
    every.push_back({prefix + "/LowBattery", SentType::Bool, "--battery"});
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot)
        every.push_back({prefix + "/" + std::string(bodySlotName(slot)) + "Battery",
                         SentType::Float, "--battery"});
    return every;
}

// Any word other than --slot-params is taken as --battery, so a parameter listed under a third
// option needs a case of its own here and in compareAvatar.
bool sentUnder(const SentParameter& parameter, SentWords words)
{
    const std::string_view word = parameter.word;
    if (word.empty())
        return true;
    return word == "--slot-params" ? words.slotParams : words.battery;
}

// The avatar's type is an OSC type tag, in which true and false are separate tags, so either one
// means Bool. The whole string must match: a tag of several letters, such as "ff", fits none of
// the types.
bool typeMatches(std::string_view avatarType, SentType sent)
{
    switch (sent) {
    case SentType::Bool:
        return avatarType == "T" || avatarType == "F";
    case SentType::Int:
        return avatarType == "i";
    case SentType::Float:
        return avatarType == "f";
    }
    return false;
}

std::string avatarTypeName(std::string_view avatarType)
{
    if (typeMatches(avatarType, SentType::Bool))
        return "Bool";
    if (avatarType == "i")
        return "Int";
    if (avatarType == "f")
        return "Float";
    return printableText(avatarType, 16);
}

// Compares exactly, letter case included. The pointer stays valid, since the list it points into
// is never changed or destroyed.
const SentParameter* findSent(std::string_view name)
{
    for (const SentParameter& parameter : everyParameterTrackwatchSends())
        if (parameter.name == name)
            return &parameter;
    return nullptr;
}

/// The nearest of ours within a few edits, a letter of another case counting as one.
std::string suggestionFor(std::string_view name)
{
    if (name.size() > 64)
        return "";
    const SentParameter* nearest = nullptr;
    // Starting one above the limit lets the strict comparison below accept 0 to 3 edits. On a tie
    // the parameter listed first wins. OSClstrk/lowbattery is 2 edits from OSClstrk/LowBattery, so
    // that name is suggested.
    std::size_t nearestEdits = kMostSuggestionEdits + 1;
    for (const SentParameter& parameter : everyParameterTrackwatchSends()) {
        const std::size_t edits = editDistance(name, parameter.name);
        if (edits < nearestEdits) {
            nearest = &parameter;
            nearestEdits = edits;
        }
    }
    return nearest != nullptr ? nearest->name : "";
}

std::string joinedNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty())
            joined += ", ";
        joined += printableText(name, kMostShownNameBytes);
    }
    return joined;
}

// Works on the text alone and resolves no names. On a host shorter than four characters substr
// gives what there is, so short or empty input does no harm.
bool isLoopbackName(std::string_view host)
{
    return host == "localhost" || host == "::1" || host.substr(0, 4) == "127.";
}

/// Whether datagrams sent to `sendHost` reach a socket bound to `listenIp`: the same address,
/// a socket bound to every address, or loopback under two of its names.
bool sameReceiver(std::string_view listenIp, std::string_view sendHost)
{
    if (listenIp == sendHost || listenIp == "0.0.0.0" || listenIp == "::")
        return true;
    return isLoopbackName(listenIp) && isLoopbackName(sendHost);
}

} // namespace

// The first call builds the list. Initialisation of a local static is thread-safe, so threads may
// make that call at the same time, and afterwards they just read.
const std::vector<SentParameter>& everyParameterTrackwatchSends()
{
    // Never destroyed: the check's thread may still read it while the process exits.
    static const std::vector<SentParameter>* every =
        new std::vector<SentParameter>(listEveryParameter());
    return *every;
}

std::size_t parametersSentUnder(SentWords words)
{
    std::size_t count = 0;
    for (const SentParameter& parameter : everyParameterTrackwatchSends())
        count += sentUnder(parameter, words) ? 1 : 0;
    return count;
}

// Each parameter of ours found on the avatar lands in exactly one of wrongType, takes,
// needSlotParams and needBattery; staleConfig is decided separately and may name it as well. A
// second pass, over the avatar's nodes, collects names with our prefix that are not on the list.
AvatarComparison compareAvatar(const std::vector<AvatarParameterNode>& avatar, SentWords words,
                               const StoredAvatarConfig& stored)
{
    AvatarComparison comparison;
    comparison.sends = parametersSentUnder(words);

    // In the order of everyParameterTrackwatchSends, whatever order the tree gave.
    for (const SentParameter& parameter : everyParameterTrackwatchSends()) {
        // A node with an empty type does not count as a parameter, even if its name matches.
        const auto onAvatar =
            std::find_if(avatar.begin(), avatar.end(), [&](const AvatarParameterNode& node) {
                return node.name == parameter.name && !node.type.empty();
            });
        if (onAvatar == avatar.end())
            continue;
        const bool sent = sentUnder(parameter, words);
        const bool rightType = typeMatches(onAvatar->type, parameter.type);
        // The type is tested first, so a mismatch is reported even for a parameter whose option is
        // off, and is not reported again as needing that option.
        if (!rightType)
            comparison.wrongType.push_back({parameter.name, onAvatar->type, parameter.type});
        else if (sent)
            ++comparison.takes;
        else if (std::string_view(parameter.word) == "--slot-params")
            comparison.needSlotParams.push_back(parameter.name);
        else
            comparison.needBattery.push_back(parameter.name);

        const std::string address = "/avatar/parameters/" + parameter.name;
        // Without a stored configuration nothing can be called stale. Parameters not being sent
        // are left out too, while one of the wrong type is still checked. The stored list holds
        // full addresses, hence the prefix added above.
        if (sent && stored.found &&
            std::find(stored.inputAddresses.begin(), stored.inputAddresses.end(), address) ==
                stored.inputAddresses.end())
            comparison.staleConfig.push_back(parameter.name);
    }

    for (const AvatarParameterNode& node : avatar) {
        if (node.type.empty() || !hasOurPrefix(node.name) || findSent(node.name) != nullptr)
            continue;
        // Past the limit names are just counted, which bounds both the lines shown and the
        // searches for a suggestion.
        if (comparison.unknown.size() == kMostUnknownListed) {
            ++comparison.unknownNotListed;
            continue;
        }
        comparison.unknown.push_back({node.name, suggestionFor(node.name)});
    }
    return comparison;
}

// Taking no parameter at all is a problem by itself, even with every list empty. unknownNotListed
// needs no test, as it grows only once unknown is full.
bool hasAvatarProblem(const AvatarComparison& comparison)
{
    return comparison.takes == 0 || !comparison.wrongType.empty() ||
           !comparison.needSlotParams.empty() || !comparison.needBattery.empty() ||
           !comparison.unknown.empty() || !comparison.staleConfig.empty();
}

// An id fit for a file name is shown whole. In any other, spaces, control characters and bytes
// outside ASCII become hex escapes, so "a b" shows as a\x20b, and what follows the first 128 bytes
// is replaced by dots.
std::string shownAvatarId(std::string_view id)
{
    if (isStorableAvatarId(id))
        return std::string(id);
    constexpr char kHexDigits[] = "0123456789abcdef";
    constexpr std::size_t kMostShownBytes = 128;
    std::string shown;
    for (const char c : id.substr(0, kMostShownBytes)) {
        // Where char is signed, a byte of 0x80 or more would be negative and index before the
        // start of kHexDigits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f) {
            shown += c;
            continue;
        }
        shown += "\\x";
        shown += kHexDigits[byte >> 4];
        shown += kHexDigits[byte & 0xf];
    }
    if (id.size() > kMostShownBytes)
        shown += "...";
    if (shown.empty())
        shown = "\"\"";
    return shown;
}

// The summary line comes first whatever was found; each other line depends on its own part of the
// comparison. With takes at 0 the list also ends with a line saying so outright. storedPath is
// used just for the stale configuration line.
std::vector<std::string> avatarLines(std::string_view avatarId, const AvatarComparison& comparison,
                                     const std::string& storedPath)
{
    const std::string about = "avatar " + shownAvatarId(avatarId) + ": ";
    std::vector<std::string> lines;
    lines.push_back(about + "takes " + std::to_string(comparison.takes) + " of the " +
                    std::to_string(comparison.sends) + " parameters trackwatch sends");
    for (const WrongTypeParameter& wrong : comparison.wrongType)
        lines.push_back(about + printableText(wrong.name, kMostShownNameBytes) + " is " +
                        avatarTypeName(wrong.avatarType) + " on the avatar; trackwatch sends " +
                        sentTypeName(wrong.sentType));
    if (!comparison.needSlotParams.empty())
        lines.push_back(about + "has " + joinedNames(comparison.needSlotParams) +
                        "; they need --slot-params");
    if (!comparison.needBattery.empty())
        lines.push_back(about + "has " + joinedNames(comparison.needBattery) +
                        "; they need --battery");
    for (const UnknownParameter& unknown : comparison.unknown) {
        std::string line = about + printableText(unknown.name, kMostShownNameBytes) +
                           " is not a parameter trackwatch sends";
        if (!unknown.suggestion.empty())
            line += " (did you mean " + unknown.suggestion + "?)";
        lines.push_back(line);
    }
    if (comparison.unknownNotListed > 0)
        lines.push_back(about + std::to_string(comparison.unknownNotListed) +
                        " more parameters starting with OSClstrk are not ones trackwatch sends");
    if (!comparison.staleConfig.empty())
        lines.push_back(about + "its stored OSC configuration lacks " +
                        joinedNames(comparison.staleConfig) +
                        "; reset the avatar's OSC configuration in the application, or delete " +
                        printableText(storedPath, 1024));
    if (comparison.takes == 0)
        lines.push_back(about + "none of the parameters trackwatch sends");
    return lines;
}

std::string applicationFoundLine(std::string_view name, std::uint16_t oscPort)
{
    return "avatar application found: " + printableText(name, 128) + " (OSC port " +
           std::to_string(oscPort) + ")";
}

std::string noApplicationFoundLine()
{
    return "no avatar application found over OSCQuery; is OSC on in it, and multicast DNS "
           "allowed here?";
}

// An empty result means there is nothing to tell, and callers test for it before saying the line.
// Port and address must both agree: 9001 against 9000 is reported even on the same host.
std::string differingDestinationLine(std::string_view oscIp, std::uint16_t oscPort,
                                     std::string_view sendHost, std::uint16_t sendPort)
{
    if (oscPort == sendPort && sameReceiver(oscIp, sendHost))
        return "";
    return "the avatar application listens on " + printableText(oscIp, 128) + ":" +
           std::to_string(oscPort) + "; trackwatch sends to " + printableText(sendHost, 256) +
           ":" + std::to_string(sendPort);
}

// FailureLines in avatar_check.cpp compares these lines to avoid repeating itself, so the same
// failure must keep giving the same text; a time or a counter in it would make every round speak.
std::string oscQueryFailureLine(std::string_view host, std::uint16_t port, std::string_view reason)
{
    return "OSCQuery at " + printableText(host, 256) + ":" + std::to_string(port) + ": " +
           printableText(reason, 256);
}

// The switch has no default, so that compilers can warn when a new SentType lacks a name; the
// empty string is for values outside the enumeration.
const char* sentTypeName(SentType type)
{
    switch (type) {
    case SentType::Bool:
        return "Bool";
    case SentType::Int:
        return "Int";
    case SentType::Float:
        return "Float";
    }
    return "";
}
