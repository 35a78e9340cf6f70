/*
 * Turns scenario text into the tables that a fake OpenVR runtime plays back, and answers lookups
 * on the result. parseScenario goes through the text line by line, splits a line into words and
 * picks a branch by the first word; device lines hand their key=value pairs to setDeviceKey, which
 * passes them on to the pattern, number-list and text parsers. Those helpers report failure with
 * false and leave the message to parseScenario, which stops at the first bad line. Afterwards
 * FramePattern::at, Scenario::device and Scenario::offers read the tables without changing them.
 */
#include "scenario.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace standin {

// Frame n reads character n - 1, and frame 0 reads the same one as frame 1. With "110", frame 5
// gives position 4: cyclic reads 4 % 3 = 1, a '1', while the plain pattern holds its last
// character, '0'.
char FramePattern::at(std::uint64_t frame) const
{
    // Both reads below need at least one character: the modulo would divide by zero and size() - 1
    // would wrap around.
    if (characters.empty())
        return '0';
    const std::uint64_t position = frame == 0 ? 0 : frame - 1;
    if (cyclic)
        return characters[position % characters.size()];
    return characters[position < characters.size() ? position : characters.size() - 1];
}

// The pointer aims into the devices vector, so it holds until that vector is changed. An index
// that no line mentions gives null. The later entry replaces the earlier one as a whole: settings
// it leaves out are back at their defaults, not at the earlier line's values.
const Device* Scenario::device(vr::TrackedDeviceIndex_t index) const
{
    // Later lines override earlier ones, so a range can be refined device by device.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it)
        if (it->index == index)
            return &*it;
    return nullptr;
}

// Withholding wins over offering, as that list is searched first. An offered interface must match
// down to its version, while a withheld one may also be given by its bare name.
bool Scenario::offers(const char* version) const
{
    if (version == nullptr)
        return false;
    const std::string wanted = version;
    // Cuts at the last underscore, so "IVROverlay_026" becomes "IVROverlay". Without an underscore
    // rfind gives npos and name is the whole text.
    const std::string name = wanted.substr(0, wanted.rfind('_'));
    for (const std::string& withheld : withheldInterfaces)
        if (withheld == wanted || withheld == name)
            return false;
    for (const std::string& offered : offeredInterfaces)
        if (offered == wanted)
            return true;
    return false;
}

namespace {

/// Splits a line into words; a double-quoted part may hold spaces ("a b" or type="a b").
std::vector<std::string> splitWords(const std::string& line)
{
    // inWord is kept apart from the text gathered so far, so that a pair of quotes with nothing
    // between them still counts as a word, while a run of blanks yields none. Quotes are dropped
    // and do not end a word. A quote left open runs to the end of the line.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it that would have pushed it.
    if (inWord)
        words.push_back(word);
    return words;
}

// The number has to reach the end of the text: "12" passes, "12x" does not. In the second case
// value has already been set to 12, so callers may use it only after a true result.
bool parseNumber(const std::string& text, unsigned long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

/// "1101", "10*" (repeating), or pieces with counts: "1:14,0:11,1" is 14 ones, 11 zeros, then
/// ones for good.
bool parsePattern(std::string text, FramePattern& pattern)
{
    // Starts from a blank pattern, so a device's default such as "1" is replaced and not added to.
    pattern = FramePattern{};
    if (!text.empty() && text.back() == '*') {
        pattern.cyclic = true;
        text.pop_back();
    }
    std::istringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        // Without a colon the piece counts once and substr(0, npos) takes all of it. With one, the
        // whole part before the colon is repeated, so "10:3" adds 101010; a count of 0 adds
        // nothing. The limit on count bounds how far one piece can expand.
        const std::string::size_type colon = piece.find(':');
        unsigned long long count = 1;
        if (colon != std::string::npos &&
            (!parseNumber(piece.substr(colon + 1), count) || count > 1000000))
            return false;
        for (unsigned long long i = 0; i < count; ++i)
            pattern.characters += piece.substr(0, colon);
    }
    // Text that expands to nothing, such as "*" or "1:0", is a failure.
    return !pattern.characters.empty();
}

/// A pattern of `0` and `1` only, for the properties that are true or false.
bool parseFlagPattern(const std::string& text, FramePattern& pattern)
{
    // parsePattern takes any character, so the second test is what turns away a pattern like
    // "012".
    return parsePattern(text, pattern) &&
           pattern.characters.find_first_not_of("01") == std::string::npos;
}

bool parseValue(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    value = static_cast<int>(number);
    // The comparison catches a number that lost bits in the cast: where long has 64 bits,
    // 4294967297 narrows to 1 and no longer matches.
    return *end == '\0' && number == value;
}

bool parseValue(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    // strtof also reads "inf" and "nan" and gives infinity for a number too large; isfinite turns
    // these away.
    return *end == '\0' && std::isfinite(value);
}

/// "200:3,101:2,201" is 3 frames of 200, 2 of 101, then 201 for good; a trailing `*` repeats
/// the whole list instead.
template <typename Value>
bool parseValues(std::string text, FrameValues<Value>& values)
{
    values = FrameValues<Value>{};
    if (!text.empty() && text.back() == '*') {
        values.cyclic = true;
        text.pop_back();
    }
    std::istringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        const std::string::size_type colon = piece.find(':');
        typename FrameValues<Value>::Run run{};
        unsigned long long count = 1;
        // The type of run.value picks the int or float overload of parseValue. A count of 0 is
        // refused here, unlike in parsePattern: FrameValues::at divides by the summed frames when
        // cyclic, and that sum must not be 0.
        if (!parseValue(piece.substr(0, colon), run.value) ||
            (colon != std::string::npos &&
             (!parseNumber(piece.substr(colon + 1), count) || count == 0 || count > 1000000)))
            return false;
        // Runs are stored by length and not expanded: "200:3,101:2,201" becomes (200, 3), (101,
        // 2), (201, 1). Frame 5 is position 4, less the first run's 3 leaves 1, which falls in the
        // second run and gives 101.
        run.frames = count;
        values.runs.push_back(run);
    }
    return !values.runs.empty();
}

// The keys of one property act in the order they are written. The bare key sets the text and turns
// a failing property into a normal one, so mode=fail has to come after it to last. A number that
// does not parse lets its branch fall through to the final false.
bool setTextKey(TextProperty& property, const std::string& subKey, const std::string& value)
{
    // "type=knuckles type.pad=12" puts 12 - 8 = 4 fill characters in front, giving "xxxxknuckles".
    // Written the other way round, the text would replace the padding.
    unsigned long long number = 0;
    if (subKey.empty()) {
        property.text = value;
        if (property.mode == TextMode::Fail)
            property.mode = TextMode::Normal;
    } else if (subKey == "pad" && parseNumber(value, number)) {
        // Left-pad to the given length, keeping the ending that classification reads.
        if (property.text.size() < number)
            property.text.insert(0, number - property.text.size(), 'x');
    } else if (subKey == "mode") {
        if (value == "normal")
            property.mode = TextMode::Normal;
        else if (value == "fail")
            property.mode = TextMode::Fail;
        else if (value == "unterminated")
            property.mode = TextMode::Unterminated;
        else
            return false;
    } else if (subKey == "stall" && parseNumber(value, number)) {
        property.stallMs = static_cast<std::uint32_t>(number);
    } else if (subKey == "stall_frame" && parseNumber(value, number)) {
        property.stallFrame = number;
    } else {
        return false;
    }
    return true;
}

// Splits the key at its first dot: "type.pad" gives base "type" and subKey "pad", a key without a
// dot an empty subKey. The text properties come first because they accept the subkeys of
// setTextKey.
bool setDeviceKey(Device& device, const std::string& key, const std::string& value)
{
    const std::string::size_type dot = key.find('.');
    const std::string base = key.substr(0, dot);
    const std::string subKey = dot == std::string::npos ? "" : key.substr(dot + 1);
    if (base == "type")
        return setTextKey(device.controllerType, subKey, value);
    if (base == "serial")
        return setTextKey(device.serialNumber, subKey, value);
    if (base == "system")
        return setTextKey(device.trackingSystem, subKey, value);
    if (base == "model")
        return setTextKey(device.model, subKey, value);
    // This dotted key has to be tested ahead of the check below, which refuses subkeys for
    // everything that is left.
    if (key == "battery.level")
        return parseValues(value, device.batteryLevel);
    if (!subKey.empty())
        return false;
    // class and role hold one digit per frame, which the runtime's getters turn into the enum
    // value by subtracting '0'.
    if (base == "class")
        return parsePattern(value, device.deviceClass);
    if (base == "role")
        return parsePattern(value, device.role);
    if (base == "connected")
        return parsePattern(value, device.connected);
    if (base == "valid")
        return parsePattern(value, device.poseValid);
    if (base == "result")
        return parseValues(value, device.trackingResult);
    if (base == "battery")
        return parseFlagPattern(value, device.providesBattery);
    if (base == "charging")
        return parseFlagPattern(value, device.charging);
    // Same list syntax as the others, but the counts are seconds: "0:5,3" is level 0 for five
    // seconds, then 3.
    if (base == "activity")
        return parseValues(value, device.activity);
    return false;
}

} // namespace

// Reads until the text ends or a line fails. error is left alone on success, so the caller must
// pass it in empty to tell the two apart. After a failure the returned scenario holds what the
// lines before the bad one set up.
Scenario parseScenario(const std::string& text, std::string& error)
{
    Scenario scenario;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        error = "scenario line " + std::to_string(lineNumber) + ": " + why;
        return scenario;
    };

    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the text.
        ++lineNumber;
        const std::string::size_type hash = line.find('#');
        // A # starts a comment unless a quote comes before it; with no quote at all find gives
        // npos, which is greater than hash. A line with an earlier quote is kept whole, so a
        // quoted value may contain a #.
        if (hash != std::string::npos && line.find('"') > hash)
            line.erase(hash);
        const std::vector<std::string> words = splitWords(line);
        if (words.empty())
            continue;

        unsigned long long number = 0;
        const std::string& verb = words[0];
        // A number that does not parse makes a condition like this false, and the line then runs
        // on to the error branch at the end.
        if (verb == "init_error" && words.size() == 2 && parseNumber(words[1], number)) {
            scenario.initError = static_cast<vr::EVRInitError>(number);
        } else if (verb == "init_stall" && words.size() == 2 && parseNumber(words[1], number)) {
            scenario.initStallMs = static_cast<std::uint32_t>(number);
        } else if (verb == "cleanup_stall" && words.size() == 2 && parseNumber(words[1], number)) {
            scenario.cleanupStallMs = static_cast<std::uint32_t>(number);
        } else if (verb == "offer") {
            // Replaces the built-in list and that of an earlier offer line. "offer none" leaves
            // nothing on offer.
            scenario.offeredInterfaces.clear();
            for (std::size_t i = 1; i < words.size(); ++i)
                if (words[i] != "none")
                    scenario.offeredInterfaces.push_back(words[i]);
        } else if (verb == "withhold" && words.size() >= 2) {
            // Adds to earlier withhold lines, where offer starts afresh.
            scenario.withheldInterfaces.insert(scenario.withheldInterfaces.end(), words.begin() + 1,
                                               words.end());
        } else if (verb == "overlay_error" && (words.size() == 3 || words.size() == 4)) {
            OverlayFailure failure;
            unsigned long long times = 0;
            unsigned long long code = 0;
            if (!parseNumber(words[2], code) ||
                (words.size() == 4 && !parseNumber(words[3], times)))
                return fail("overlay_error wants: overlay_error <call> <error> [<times>]");
            failure.call = words[1];
            failure.error = static_cast<int>(code);
            failure.times = static_cast<std::uint32_t>(times);
            scenario.overlayFailures.push_back(failure);
        } else if (verb == "call_stall" && words.size() == 3 && parseNumber(words[2], number)) {
            scenario.callStalls.push_back({words[1], static_cast<std::uint32_t>(number)});
        } else if (verb == "null_interface" && words.size() == 1) {
            scenario.nullInterface = true;
        } else if (verb == "app_error" && (words.size() == 3 || words.size() == 4)) {
            ApplicationFailure failure;
            unsigned long long times = 0;
            if (!parseNumber(words[2], number) ||
                (words.size() == 4 && !parseNumber(words[3], times)))
                return fail("app_error wants: app_error <call> <error> [<times>]");
            failure.call = words[1];
            failure.error = static_cast<vr::EVRApplicationError>(number);
            failure.times = static_cast<std::uint32_t>(times);
            scenario.applicationFailures.push_back(failure);
        } else if (verb == "device" && words.size() >= 2) {
            // "device 3" or "device 1-63", then key=value pairs
            unsigned long long first = 0;
            unsigned long long last = 0;
            // For "1-63" the parts around the dash give 1 and 63. Without a dash substr takes the
            // whole word and last stays equal to first.
            const std::string::size_type dash = words[1].find('-');
            if (!parseNumber(words[1].substr(0, dash), first))
                return fail("bad device index");
            last = first;
            if (dash != std::string::npos && !parseNumber(words[1].substr(dash + 1), last))
                return fail("bad device index range");
            // Tested before any entry is added, so a range such as 5-3 leaves the device list as
            // it was.
            if (last < first || last >= vr::k_unMaxTrackedDeviceCount)
                return fail("device index out of range");
            Device device;
            for (std::size_t i = 2; i < words.size(); ++i) {
                // The first equals sign splits the pair, so a value may contain another one. Pairs
                // apply from left to right, which setTextKey depends on.
                const std::string::size_type equals = words[i].find('=');
                if (equals == std::string::npos ||
                    !setDeviceKey(device, words[i].substr(0, equals), words[i].substr(equals + 1)))
                    return fail("bad device setting '" + words[i] + "'");
            }
            // Each index in the range gets its own copy of the finished settings.
            for (unsigned long long index = first; index <= last; ++index) {
                device.index = static_cast<vr::TrackedDeviceIndex_t>(index);
                scenario.devices.push_back(device);
            }
        } else if (verb == "raise" && words.size() >= 4 && words.size() <= 6) {
            SignalAction action;
            unsigned long long signalNumber = 0;
            unsigned long long frame = 0;
            unsigned long long deviceIndex = 0;
            if (!parseNumber(words[1], signalNumber) || !parseNumber(words[2], frame))
                return fail("raise wants: raise <signal> <frame> <call> [<device index>] "
                            "[nth=<n>]");
            action.signalNumber = static_cast<int>(signalNumber);
            action.frame = frame;
            action.call = words[3];
            for (std::size_t i = 4; i < words.size(); ++i) {
                unsigned long long nth = 0;
                // The optional words may come in either order. nth has to be at least 1 because
                // System::arrive raises its count before comparing, so the first call is already
                // number 1.
                if (words[i].compare(0, 4, "nth=") == 0) {
                    if (!parseNumber(words[i].substr(4), nth) || nth == 0)
                        return fail("bad nth");
                    action.nth = static_cast<std::uint32_t>(nth);
                } else if (parseNumber(words[i], deviceIndex)) {
                    action.deviceIndex = static_cast<long>(deviceIndex);
                } else {
                    return fail("bad device index");
                }
            }
            scenario.signals.push_back(action);
        } else if (verb == "crash" && (words.size() == 4 || words.size() == 5)) {
            SignalAction action;
            unsigned long long frame = 0;
            unsigned long long deviceIndex = 0;
            // Crashes go into the same list as raised signals and are told apart by this kind; nth
            // stays at its default, the first matching call.
            action.crash = words[1] == "segv"       ? CrashKind::Segv
                           : words[1] == "abort"    ? CrashKind::Abort
                           : words[1] == "overflow" ? CrashKind::Overflow
                                                    : CrashKind::None;
            if (action.crash == CrashKind::None || !parseNumber(words[2], frame))
                return fail("crash wants: crash segv|abort|overflow <frame> <call> "
                            "[<device index>]");
            action.frame = frame;
            action.call = words[3];
            if (words.size() == 5) {
                if (!parseNumber(words[4], deviceIndex))
                    return fail("bad device index");
                action.deviceIndex = static_cast<long>(deviceIndex);
            }
            scenario.signals.push_back(action);
        } else if (verb == "event" && (words.size() == 3 || words.size() == 4)) {
            QueuedEvent event;
            unsigned long long type = 0;
            unsigned long long frame = 0;
            unsigned long long delay = 0;
            if (!parseNumber(words[1], type) || !parseNumber(words[2], frame) ||
                (words.size() == 4 && !parseNumber(words[3], delay)))
                return fail("event wants: event <type> <frame> [<delay ms>]");
            event.type = static_cast<std::uint32_t>(type);
            event.frame = frame;
            event.delayMs = static_cast<std::uint32_t>(delay);
            scenario.events.push_back(event);
        } else {
            // Known verbs with the wrong number of words end up here too.
            return fail("unknown or malformed line");
        }
    }
    return scenario;
}

} // namespace standin
