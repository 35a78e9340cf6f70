/*
 * Holds one constant table of option words and answers lookups on it: by typed word, by id, as the
 * whole list, or as the sorted subset that enable passes on. The lookups return pointers or
 * references into that table, so nothing is copied and the results stay valid for the program's
 * run. Lookup by id relies on row order, which is checked at compile time. A separate small table
 * matches words borrowed from other programs and yields a hint instead of a row.
 */
#include "option_words.h"

#include <algorithm>
#include <array>

namespace {

// Row order is both the --help order and the index optionWord() uses, so a row can only move
// together with its enumerator. The enableOrder of a row marked No is never read, because such
// rows are filtered out before sorting.
constexpr OptionWord kRows[] = {
    {OptionWordId::ExitWithRuntime, "--exit-with-runtime", nullptr,
     "end (as Ctrl+C does, without its notice) when the OpenVR runtime quits", nullptr,
     EnablePassing::Always, 0, nullptr, nullptr},
    {OptionWordId::SlotParams, "--slot-params", nullptr,
     "also send one Bool parameter per body part, /avatar/parameters/OSClstrk/<Slot>", nullptr,
     EnablePassing::Asked, 1, nullptr, "start trackwatch with --slot-params"},
    {OptionWordId::Battery, "--battery", nullptr,
     "warn of low batteries and send each body part's battery level", nullptr,
     EnablePassing::Asked, 4, nullptr, "start trackwatch with --battery"},
    {OptionWordId::Haptics, "--haptics", nullptr,
     "vibrate the hand controllers when a body part stays lost, a device is switched off or a "
     "battery runs low",
     nullptr, EnablePassing::Asked, 5, nullptr, "start trackwatch with --haptics"},
    {OptionWordId::Notify, "--notify", nullptr,
     "show the same moments as notifications in the headset", nullptr, EnablePassing::Asked, 6,
     nullptr, "start trackwatch with --notify"},
    {OptionWordId::Missing, "--missing", nullptr,
     "remember the controllers, trackers and base stations of each session, and say in the\n"
     "                         next which is missing, or which driver the runtime blocks",
     nullptr, EnablePassing::Asked, 9, nullptr, "start trackwatch with --missing"},
    {OptionWordId::Record, "--record", "PATH",
     "write a session record (JSON Lines): into a new file if PATH is a folder or does not end "
     "in .jsonl (the folder is created), else to PATH, appended to",
     nullptr, EnablePassing::Asked, 2, nullptr,
     "start trackwatch with --record and the user's sessions folder"},
    {OptionWordId::Osc, "--osc", "HOST:PORT",
     "send to HOST:PORT (an IPv4 address or localhost) instead of 127.0.0.1:9000",
     "HOST:PORT, an IPv4 address or localhost and a port 1-65535", EnablePassing::Asked, 3,
     "HOST:PORT", "start trackwatch with --osc HOST:PORT"},
    {OptionWordId::AvatarCheck, "--avatar-check", nullptr,
     "ask the avatar application over OSCQuery which parameters the avatar has, and say on\n"
     "                         standard error which of trackwatch's it takes",
     nullptr, EnablePassing::Asked, 7, nullptr, "start trackwatch with --avatar-check"},
    {OptionWordId::OscQuery, "--oscquery", "HOST:PORT",
     "with --avatar-check, read the OSCQuery server at HOST:PORT instead of searching for it",
     "HOST:PORT, an IPv4 address or localhost and a port 1-65535", EnablePassing::Asked, 8,
     "HOST:PORT", "start trackwatch with --oscquery HOST:PORT"},
    {OptionWordId::Log, "--log", "PATH", "also write every line shown to the file PATH, appended to",
     nullptr, EnablePassing::No, 0, nullptr, nullptr},
    {OptionWordId::Help, "--help", nullptr, "show this text and exit (also -h and /?)", nullptr, EnablePassing::No,
     0, nullptr, nullptr},
    {OptionWordId::Version, "--version", nullptr, "show the version and exit", nullptr,
     EnablePassing::No, 0, nullptr, nullptr},
};

// Compares each row's id with its position. It sees only the rows that exist, so a new last
// enumerator must get its row in the same change.
constexpr bool idsInRowOrder()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<std::size_t>(kRows[i].id) != i)
            return false;
    return true;
}
static_assert(idsInRowOrder(), "optionWord() finds a row by its id's number");

enum class ForeignWord : std::uint8_t { Destination, Interval };

/// Words other programs use, which trackwatch reads as unknown options.
constexpr struct {
    const char* word;
    ForeignWord meant;
} kForeignWords[] = {
    {"--port", ForeignWord::Destination}, {"--host", ForeignWord::Destination},
    {"--ip", ForeignWord::Destination},   {"-p", ForeignWord::Destination},
    {"--address", ForeignWord::Destination}, {"--interval", ForeignWord::Interval},
};

/// Digits alone, few enough to be a number someone typed.
bool isPlainNumber(std::string_view text)
{
    // The empty check is needed because all_of is true for an empty range, which would let
    // "--interval=" count as a number.
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool isWindowsHelpWord(std::string_view word)
{
    return word == "/?";
}

// Matches the part before any '=' exactly against the foreign words; the first match decides the
// hint.
std::string foreignWordHint(std::string_view word, const char* next)
{
    // "--port=9001" is the same word with its value.
    const std::size_t equals = word.find('=');
    // Without an '=' the position is npos, and substr then takes the whole word.
    const std::string_view name = word.substr(0, equals);
    for (const auto& foreign : kForeignWords) {
        if (name != foreign.word)
            continue;
        if (foreign.meant == ForeignWord::Destination)
            return " (to send elsewhere: --osc HOST:PORT)";
        // Stands in the example when the user gave no usable number.
        std::string_view number = "500";
        // "--interval=250" shows 250, and so does "--interval" followed by "250". "--interval=abc"
        // keeps 500 without looking at the next argument, since the word already carried its
        // value.
        if (equals != std::string_view::npos && isPlainNumber(word.substr(equals + 1)))
            number = word.substr(equals + 1);
        else if (equals == std::string_view::npos && next != nullptr && isPlainNumber(next))
            number = next;
        return std::string(" (the interval is a number alone: trackwatch ") +
               std::string(number) + ")";
    }
    return {};
}

OptionWordRows optionWords()
{
    return {kRows, std::size(kRows)};
}

// Compares whole words, so "--osc=HOST:PORT" finds no row, and neither does "-h", as the rows hold
// only long words.
const OptionWord* findOptionWord(std::string_view word)
{
    for (const OptionWord& option : kRows)
        if (word == option.word)
            return &option;
    return nullptr;
}

// Indexes without a bounds check: the id must be an enumerator that has a row.
const OptionWord& optionWord(OptionWordId id)
{
    return kRows[static_cast<std::size_t>(id)];
}

// Built on the first call and kept in a static, so later calls return the same pointer.
const OptionWord* const* enableOptionWords()
{
    static const auto kPassed = [] {
        // One element more than there are rows, all starting as nullptr, so the list stays
        // terminated even if every row is passed on.
        std::array<const OptionWord*, std::size(kRows) + 1> passed{};
        std::size_t count = 0;
        for (const OptionWord& option : kRows)
            if (option.enable != EnablePassing::No)
                passed[count++] = &option;
        // Sorts only the filled part, so the comparison never dereferences a nullptr. "--missing"
        // (9) moves from sixth row to the end, while "--record" (2) comes right after
        // "--slot-params" (1). Equal numbers would keep table order.
        std::stable_sort(passed.begin(), passed.begin() + count,
                         [](const OptionWord* a, const OptionWord* b) {
                             return a->enableOrder < b->enableOrder;
                         });
        return passed;
    }();
    return kPassed.data();
}
