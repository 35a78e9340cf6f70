#include "run_report.h"

#include "record_reader.h"
#include "record_folder.h"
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
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace {

const char kUsage[] =
    "usage: trackwatch-report RECORD... [-o OUT.html]\n"
    "Draws the sessions of trackwatch records (written with trackwatch --record) as\n"
    "one HTML page and prints each device's losses. A folder stands for the newest\n"
    "record in it. Without -o the page goes beside the last record drawn, named like\n"
    "it with .html for .jsonl.\n"
    "  -o, --output OUT.html  where the page goes\n"
    "  -h, --help             show this and exit (also /?)\n"
    "      --version          show the version and exit\n"
    "  --                     later words are records, even those beginning with -\n";

/// The words a mistyped option is compared with: the long ones, since a single letter is a
/// single edit from any other.
const char* const kOptionWords[] = {"--output", "--help", "--version", nullptr};

// When error is set the other fields may be only partly filled in, so it has to be looked at
// first.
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
    if (const char* closest = suggestedOptionWord(word, kOptionWords))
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
        if (!optionsEnd && argument == "/?") {
            // What a Windows user types for help.
            arguments.help = true;
        } else if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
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
    // Cleared so that a number left by an earlier call is not reported as the reason here. A
    // stream need not set errno, hence the fallback words in both messages.
    errno = 0;
    // Binary mode keeps Windows from converting line ends and from taking a Ctrl+Z byte as the end
    // of the file. A line ended by CR LF therefore reaches readRecordLine with its CR.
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
    // getline stops at the end of the file as well as on a failure; only bad() tells a broken read
    // from a normal end.
    if (in.bad()) {
        error =
            "cannot read " + path + ": " + (errno != 0 ? std::strerror(errno) : "the read failed");
        return std::nullopt;
    }
    return finishRecord(reader);
}

/// The same, with running out of memory as one more reason it cannot be read.
std::optional<RecordFile> readRecordFileGuarded(const std::string& path, std::string& error)
{
    try {
        return readRecordFile(path, error);
    } catch (const std::bad_alloc&) {
        error = "cannot read " + path + ": not enough memory";
        return std::nullopt;
    }
}

/// A symbolic link whose target is not there: " is a link to TARGET, which does not exist",
/// else "".
std::string danglingLink(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path named = filePath(path);
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(named, ec)) ||
        std::filesystem::exists(named, ec) || ec)
        return std::string();
    return " is a link to " + std::filesystem::read_symlink(named, ec).u8string() +
           ", which does not exist";
}

/// For a folder, the newest record in it that holds a session (one `--record` with the folder
/// wrote), said on standard error for each newer one passed over: a run stopped in its first
/// moments may leave a record without one, which must not hide the good ones before it. When
/// none holds one, the newest, to be refused as any such record is. The path is "" and `error`
/// says why for a folder without a record.
std::string recordInFolder(const std::string& folder, std::optional<RecordFile>& file,
                           std::string& error)
{
    const std::vector<std::string> candidates = recordsNewestFirst(folder);
    if (candidates.empty()) {
        error = "cannot read " + folder + ": it is a folder with no record named "
                "trackwatch-YYYYMMDD-HHMMSS.jsonl in it";
        return std::string();
    }
    std::vector<std::string> passed;
    for (const std::string& candidate : candidates) {
        std::string readError;
        std::optional<RecordFile> read = readRecordFileGuarded(candidate, readError);
        if (read && !read->sessions.empty()) {
            for (const std::string& note : passed)
                std::cerr << "trackwatch-report: " << note << "; drawing " << printable(candidate)
                          << "\n";
            file = std::move(read);
            return candidate;
        }
        passed.push_back(read ? printable(candidate) + " holds no session" : printable(readError));
    }
    file = readRecordFileGuarded(candidates.front(), error);
    return candidates.front();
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
        for (const SkippedLine& line : file.mended)
            std::cerr << file.name << ":" << line.line << ": " << printable(line.reason) << "\n";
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

// Compares the files on disk, not the spelling, so "a.jsonl" and "./a.jsonl" are the same, as are
// two links to one file. If the comparison fails, as when the page does not exist yet, the answer
// is false.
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
        // Closing flushes what is still buffered, so a full disk shows in the stream's state
        // before the test below. Left to the destructor, that failure would go unnoticed.
        out.close();
    }
    if (!out) {
        error = "cannot write " + path + ": " +
                (errno != 0 ? std::strerror(errno) : "the write failed");
        std::error_code ec;
        // The error code is ignored so that a failed removal neither throws nor replaces the
        // message about the write.
        std::filesystem::remove(filePath(path), ec);
        return false;
    }
    return true;
}

} // namespace

// "a.jsonl" becomes "a.html" and "a.txt" becomes "a.txt.html". The path must be longer than the
// ending, so a file named just ".jsonl" becomes ".jsonl.html" and not a bare ".html". The
// comparison is case-sensitive.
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
    /// Records without a start line: left out of the others, but alone no page.
    std::vector<RecordFile> unstarted;
    std::vector<std::string> errors;
    std::vector<std::string> empty;
    std::vector<std::string> dangling;
    std::vector<std::string> records;
    // The page goes beside the last record drawn: not one left out.
    std::string lastDrawn;
    for (const std::string& argument : arguments.records) {
        std::string error;
        std::optional<RecordFile> file;
        std::error_code ec;
        std::string path = argument;
        if (std::filesystem::is_directory(filePath(argument), ec)) {
            path = recordInFolder(argument, file, error);
            if (path.empty()) {
                errors.push_back(error);
                continue;
            }
        } else if (const std::string link = danglingLink(argument); !link.empty()) {
            // Left behind by a record moved or deleted: no reason to keep the others from
            // being drawn.
            dangling.push_back(argument + link);
            continue;
        } else {
            file = readRecordFileGuarded(path, error);
        }
        records.push_back(path);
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
        if (file->sessions.empty()) {
            // Damaged where it begins, or no record at all: no reason to keep the others from
            // being drawn either.
            unstarted.push_back(std::move(*file));
            continue;
        }
        lastDrawn = path;
        files.push_back(std::move(*file));
    }
    if (files.empty()) {
        reportLineNotes(unstarted);
        for (const RecordFile& file : unstarted)
            errors.push_back(file.name + " has no start line: not a trackwatch record");
    }
    reportLineNotes(files);
    if (!files.empty()) {
        for (const RecordFile& file : unstarted)
            std::cerr << "trackwatch-report: " << printable(file.name)
                      << ": no start line; left out\n";
    }
    for (const std::string& path : empty) {
        if (files.empty())
            errors.push_back(path + " is empty");
        else
            std::cerr << "trackwatch-report: " << printable(path) << " is empty; left out\n";
    }
    for (const std::string& link : dangling) {
        if (files.empty())
            errors.push_back(link);
        else
            std::cerr << "trackwatch-report: " << printable(link) << "; left out\n";
    }

    const std::string output = !arguments.output.empty() ? arguments.output
                               : !lastDrawn.empty()      ? defaultReportPath(lastDrawn)
                                                         : defaultReportPath(arguments.records.back());
    for (const std::string& record : records) {
        if (sameFile(record, output))
            errors.push_back("the page would overwrite the record " + record);
    }
    if (!errors.empty()) {
        for (const std::string& error : errors)
            std::cerr << "trackwatch-report: " << error << "\n";
        std::cerr << "trackwatch-report: nothing written\n";
        return 1;
    }

    // Page and table both, before either is written: a drawing that runs out of memory leaves
    // no page half-made and no table without its page.
    std::string page;
    std::string table;
    try {
        const std::vector<SessionReport> sessions = reportSessions(files);
        page = reportPage(files, sessions);
        table = reportText(sessions);
    } catch (const std::bad_alloc&) {
        std::cerr << "trackwatch-report: not enough memory to draw the page; nothing written\n";
        return 1;
    }
    std::string error;
    if (!writePage(output, page, error)) {
        std::cerr << "trackwatch-report: " << error << "\n";
        return 1;
    }
    std::cout << table << "\nReport: " << output << "\n";
    return 0;
}
