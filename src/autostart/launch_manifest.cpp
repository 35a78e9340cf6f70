/*
 * Builds the command line and the JSON manifest by which the runtime starts trackwatch, and splits
 * such a command line back into words. launchArguments joins the interval, the option words and
 * the log file into one string, passing both paths through quoteArgument; manifestText stores the
 * string it is given unchanged. splitArguments undoes the quoting, so the backslash rules of the
 * two must change together. Nothing is kept between calls.
 */
#include "autostart/launch_manifest.h"

#include <nlohmann/json.hpp>

std::string launchArguments(const AutostartCommand& command, const std::string& recordFolder,
                            const std::string& logFile)
{
    std::string arguments;
    if (!command.interval.empty())
        arguments = command.interval + " ";
    // The interval brings its own trailing space, so this flag keeps a second one from going in
    // before the first option word.
    bool first = true;
    for (const OptionWord* const* option = enableOptionWords(); *option; ++option) {
        const OptionWordId id = (*option)->id;
        if ((*option)->enable == EnablePassing::Asked && !command.has(id))
            continue;
        if (!first)
            arguments += ' ';
        first = false;
        arguments += (*option)->word;
        // --record's folder is enable's own, the per-user one.
        const std::string value =
            id == OptionWordId::Record ? quoteArgument(recordFolder) : command.valueOf(id);
        if (!value.empty())
            arguments += " " + value;
    }
    if (!logFile.empty())
        arguments += " --log " + quoteArgument(logFile);
    return arguments;
}

std::string quoteArgument(const std::string& word)
{
    // An empty word goes on to the quoting below and becomes a bare pair of quotes; unquoted it
    // would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string quoted = "\"";
    // Length of the run of backslashes just before the current character. The loop copies each of
    // them once, so a quote needs that many again plus one: a\"b, with one backslash, becomes
    // "a\\\"b" with three.
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"')
                quoted.append(backslashes + 1, '\\');
            backslashes = 0;
        }
        quoted += c;
    }
    // Backslashes that end the word would escape the closing quote.
    quoted.append(backslashes, '\\');
    return quoted + "\"";
}

std::vector<std::string> splitArguments(const std::string& arguments)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    // Backslashes are held back until the next character settles their meaning. Three before a
    // quote give one backslash and a literal quote; two give one backslash and open or close the
    // quoting; before anything else they stay as they are.
    std::size_t backslashes = 0;
    for (const char c : arguments) {
        if (c == '\\') {
            ++backslashes;
            inWord = true;
            continue;
        }
        if (c == '"') {
            word.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1)
                word += '"';
            else
                quoted = !quoted;
            backslashes = 0;
            // Set even when the quotes enclose nothing, so that an empty quoted argument still
            // comes out as a word.
            inWord = true;
            continue;
        }
        word.append(backslashes, '\\');
        backslashes = 0;
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord)
                words.push_back(std::move(word));
            // A moved-from string has unspecified contents, so it is emptied before the next word
            // starts.
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    word.append(backslashes, '\\');
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::string manifestText(const char* binaryPathKey, const std::string& binaryPath,
                         const std::string& arguments)
{
    // The runtime starts only dashboard overlays with itself, and has no kind for a program
    // without a window, so trackwatch says it is one.
    nlohmann::ordered_json english = nlohmann::ordered_json::object();
    english["name"] = "trackwatch";
    english["description"] = "Tells the avatar application which tracked body parts are lost "
                             "(OSC on 127.0.0.1:9000).";
    nlohmann::ordered_json application = nlohmann::ordered_json::object();
    application["app_key"] = kAutostartAppKey;
    application["launch_type"] = "binary";
    application[binaryPathKey] = binaryPath;
    application["arguments"] = arguments;
    application["is_dashboard_overlay"] = true;
    application["strings"]["en_us"] = english;

    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    manifest["source"] = "builtin";
    manifest["applications"] = nlohmann::ordered_json::array({application});
    // Keys in the order people read them; the file is UTF-8, so a name like Zoë stays as it is
    // instead of becoming an escape.
    return manifest.dump(2, ' ', false) + "\n";
}
