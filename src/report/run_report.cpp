#include "run_report.h"

#include "record.h"
#include "report_page.h"
#include "report_text.h"
#include "session_summary.h"
#include "text_escape.h"

#include "option_suggestion.h"
#include "version.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <system_error>
#include <vector>

namespace {

const char kUsage[] =
    "usage: trackwatch-report RECORD... [-o OUT.html]\n"
    "Draws the sessions of trackwatch records (written with trackwatch --record) as one HTML\n"
    "page and prints each device's losses. Without -o the page goes beside the last record,\n"
    "named like it with .html for .jsonl.\n"
    "  -o, --output OUT.html  where the page goes\n"
    "  -h, --help             show this and exit\n"
    "      --version          show the version and exit\n"
    "  --                     the words after it are records, even if they begin with -\n";

/// The words a mistyped option is compared with.
const char* const kOptionWords[] = {"-o", "--output", "-h", "--help", "--version", nullptr};

struct Arguments {
    std::vector<std::string> records;
    std::string output;
    bool help = false;
    bool version = false;
    std::string error;
};

std::string unknownOption(std::string_view word)
{
    std::string error = "unknown option " + printable(word);
    // Only for long words: a single letter is a single edit from any other.
    const char* closest = word.substr(0, 2) == "--" ? closestWord(word, kOptionWords) : nullptr;
    if (closest)
        error += std::string(" (did you mean ") + closest + "?)";
    return error;
}

Arguments readArguments(int argc, const char* const* argv)
{
    Arguments arguments;
    bool optionsEnd = false;
    bool outputGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
            arguments.records.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "-o" || argument == "--output") {
            if (outputGiven) {
                arguments.error = std::string(argument) + " given twice: one page at a time";
                return arguments;
            }
            if (i + 1 >= argc) {
                arguments.error = std::string(argument) + " needs the path of the page to write";
                return arguments;
            }
            outputGiven = true;
            arguments.output = argv[++i];
            if (arguments.output.empty()) {
                arguments.error = std::string(argument) + " needs the path of the page to write";
                return arguments;
            }
        } else if (argument == "-h" || argument == "--help") {
            arguments.help = true;
        } else if (argument == "--version") {
            arguments.version = true;
        } else {
            arguments.error = unknownOption(argument);
            return arguments;
        }
    }
    if (!arguments.help && !arguments.version && arguments.records.empty())
        arguments.error = "no record to draw";
    return arguments;
}

/// A path given in UTF-8 as the file system names it: on Windows a wide one, so letters outside
/// the ANSI code page stay what they are.
std::filesystem::path filePath(const std::string& path)
{
    return std::filesystem::u8path(path);
}

/// Reads one record file line by line; an empty optional and a message when it cannot.
std::optional<RecordFile> readRecordFile(const std::string& path, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::is_directory(filePath(path), ec)) {
        error = "cannot read " + path + ": it is a folder";
        return std::nullopt;
    }
    errno = 0;
    std::ifstream in(filePath(path), std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " +
                (errno != 0 ? std::strerror(errno) : "it cannot be opened");
        return std::nullopt;
    }
    RecordReader reader = startRecord(path);
    std::string line;
    while (std::getline(in, line))
        readRecordLine(reader, line);
    if (in.bad()) {
        error =
            "cannot read " + path + ": " + (errno != 0 ? std::strerror(errno) : "the read failed");
        return std::nullopt;
    }
    return finishRecord(reader);
}

void reportLineNotes(const std::vector<RecordFile>& files)
{
    std::size_t listed = 0;
    std::size_t skipped = 0;
    for (const RecordFile& file : files) {
        for (const SkippedLine& line : file.skipped) {
            if (listed++ < kListedSkippedLines)
                std::cerr << file.name << ":" << line.line << ": " << printable(line.reason)
                          << "; skipped\n";
        }
        skipped += file.skippedCount;
    }
    for (const RecordFile& file : files) {
        for (const std::size_t line : file.tornLines)
            std::cerr << file.name << ":" << line
                      << ": cut off where trackwatch ended while writing it; left out\n";
    }
    if (skipped > 0)
        std::cerr << "trackwatch-report: " << skipped << (skipped == 1 ? " line" : " lines")
                  << " skipped\n";
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(filePath(a), filePath(b), ec);
}

bool writePage(const std::string& path, const std::string& page, std::string& error)
{
    errno = 0;
    std::ofstream out(filePath(path), std::ios::binary | std::ios::trunc);
    if (out) {
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        out.close();
    }
    if (!out) {
        error = "cannot write " + path + ": " +
                (errno != 0 ? std::strerror(errno) : "the write failed");
        std::error_code ec;
        std::filesystem::remove(filePath(path), ec);
        return false;
    }
    return true;
}

} // namespace

std::string defaultReportPath(std::string_view recordPath)
{
    constexpr std::string_view kRecordEnding = ".jsonl";
    std::string path(recordPath);
    if (path.size() > kRecordEnding.size() &&
        path.compare(path.size() - kRecordEnding.size(), kRecordEnding.size(), kRecordEnding) == 0)
        path.resize(path.size() - kRecordEnding.size());
    return path + ".html";
}

int runReport(int argc, const char* const* argv)
{
    const Arguments arguments = readArguments(argc, argv);
    if (!arguments.error.empty()) {
        std::cerr << "trackwatch-report: " << arguments.error << "\n" << kUsage;
        return 2;
    }
    if (arguments.help) {
        std::cout << kUsage;
        return 0;
    }
    if (arguments.version) {
        std::cout << "trackwatch-report " << kTrackwatchVersion << "\n";
        return 0;
    }

    std::vector<RecordFile> files;
    std::vector<std::string> errors;
    std::vector<std::string> empty;
    for (const std::string& path : arguments.records) {
        std::string error;
        std::optional<RecordFile> file = readRecordFile(path, error);
        if (!file) {
            errors.push_back(error);
            continue;
        }
        if (file->contentLines == 0) {
            // A session that was started and stopped before its first line, or a file made by
            // hand: nothing to draw, and no reason to keep the others from being drawn.
            empty.push_back(path);
            continue;
        }
        if (file->sessions.empty())
            errors.push_back(path + " has no start line: not a trackwatch record");
        files.push_back(std::move(*file));
    }
    reportLineNotes(files);
    for (const std::string& path : empty) {
        if (files.empty())
            errors.push_back(path + " is empty");
        else
            std::cerr << "trackwatch-report: " << printable(path) << " is empty; left out\n";
    }

    const std::string output =
        arguments.output.empty() ? defaultReportPath(arguments.records.back()) : arguments.output;
    for (const std::string& record : arguments.records) {
        if (sameFile(record, output))
            errors.push_back("the page would overwrite the record " + record);
    }
    if (!errors.empty()) {
        for (const std::string& error : errors)
            std::cerr << "trackwatch-report: " << error << "\n";
        std::cerr << "trackwatch-report: nothing written\n";
        return 1;
    }

    const std::vector<SessionReport> sessions = reportSessions(files);
    std::string error;
    if (!writePage(output, reportPage(files, sessions), error)) {
        std::cerr << "trackwatch-report: " << error << "\n";
        return 1;
    }
    std::cout << reportText(sessions) << "\nReport: " << output << "\n";
    return 0;
}
