// The lines of --missing read from a record and shown in the report: above the device table,
// in the console's text, and in what to try.

#include "report/missing_notes.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using namespace report_fixture;

// Takes the fields by value so that it can add the time to its own copy. dump() without an indent
// keeps the object on one line, as a record with one object per line needs.
std::string noteLine(std::int64_t tMs, nlohmann::json fields)
{
    fields["t_ms"] = tMs;
    fields["time"] = timeAfter(tMs);
    return fields.dump() + "\n";
}

// A session with each kind of note, and both reasons for a blocked driver. Two body parts and two
// base stations are missing, so that the joining of names with "and" is exercised as well.
std::string missingSession()
{
    return startLine() +
           noteLine(0, {{"event", "driver_blocked"}, {"driver", "vrlink"}, {"why", "safe_mode"}}) +
           noteLine(0, {{"event", "driver_blocked"}, {"driver", "lighthouse"}, {"why", "switched_off"}}) +
           deviceLine(0, kHand, "tracking") +
           noteLine(60000, {{"event", "missing"}, {"slot", "LeftFoot"}, {"serial", "LHR-LF"},
                            {"last_seen", "2026-12-21"}}) +
           noteLine(60000, {{"event", "missing"}, {"slot", "Chest"}, {"serial", "LHR-C"},
                            {"last_seen", "2026-12-01"}}) +
           noteLine(60000, {{"event", "base_stations"}, {"seen", 1}, {"remembered", 3},
                            {"missing", {"LHB-2", "LHB-3"}}}) +
           endLine(61000);
}

TEST(MissingNotes, ReadFromTheRecordAndShownAboveTheTableAndInWhatToTry)
{
    const Page page = pageOf(missingSession());
    // Checked first: a line the reader had skipped would otherwise show up only as a sentence
    // lacking further down.
    ASSERT_EQ(page.files[0].skippedCount, 0u);
    const RecordSession& session = page.files[0].sessions.at(0);
    // The sentences follow the order of the lines in the record, and the two values of "why" lead
    // to different wording.
    const std::vector<std::string> expected = {
        "The runtime blocked the driver vrlink (safe mode): its devices could not connect.",
        "The driver lighthouse was switched off in the runtime's settings: its devices could not "
        "connect.",
        "No LeftFoot device when the session counted: LHR-LF was the LeftFoot on 2026-12-21.",
        "No Chest device when the session counted: LHR-C was the Chest on 2026-12-01.",
        "1 of 3 base stations seen: LHB-2 and LHB-3 missing.",
    };
    EXPECT_EQ(missingNoteSentences(session), expected);

    const std::size_t notes = page.html.find("<ul class=\"try missing\">");
    ASSERT_NE(notes, std::string::npos);
    EXPECT_LT(notes, page.html.find("<table class=\"devices\">"));
    EXPECT_NE(page.html.find("<li>1 of 3 base stations seen: LHB-2 and LHB-3 missing.</li>"),
              std::string::npos);
    // The console text carries the same sentence as the page, indented by two spaces.
    EXPECT_NE(page.text.find("  No LeftFoot device when the session counted: LHR-LF was the "
                             "LeftFoot on 2026-12-21.\n"),
              std::string::npos)
        << page.text;
    EXPECT_LT(page.text.find("No LeftFoot"), page.text.find("Slot"));

    // The serials also stand in the notes above the table, so the search is limited to the part
    // from this heading on. Without the heading, substr would throw and fail the test.
    const std::string tries = page.html.substr(page.html.find("What to try"));
    // Both missing body parts share one piece of advice. The apostrophe is expected as &#39;
    // because the text is escaped for HTML.
    for (const char* advice :
         {"Enable the driver vrlink again in the runtime&#39;s add-on settings",
          "Switch the driver lighthouse on again", "Switch on LHR-LF (LeftFoot) and LHR-C (Chest)",
          "Check the power of the base stations LHB-2 and LHB-3"})
        EXPECT_NE(tries.find(advice), std::string::npos) << advice << "\n" << tries;
}

TEST(MissingNotes, LinesThatAreNotSoAreSkippedWithTheirReason)
{
    // Each of the four notes is valid JSON with one thing wrong, so it is the check of its fields
    // that turns it away. The lines around them are good, and the session must still be read.
    const std::string record =
        startLine() + deviceLine(0, kHand, "tracking") +
        noteLine(10, {{"event", "base_stations"}, {"seen", 1}, {"remembered", 2}, {"missing", "LHB-2"}}) +
        noteLine(20, {{"event", "base_stations"}, {"seen", 1}, {"remembered", 2}, {"missing", {"LHB-2", 3}}}) +
        noteLine(30, {{"event", "driver_blocked"}, {"driver", "x"}, {"why", "tired"}}) +
        noteLine(40, {{"event", "missing"}, {"slot", "Chest"}, {"serial", "C"}}) + endLine(50);
    const RecordFile file = readRecordText("r.jsonl", record);
    // Has to hold before skipped[0] to skipped[3] are read; they stand in the order of the lines.
    ASSERT_EQ(file.skippedCount, 4u);
    // A wrong text is quoted in the reason, whereas the list holding a number, in the next row, is
    // named only by its type.
    EXPECT_EQ(file.skipped[0].reason, "\"missing\" is \"LHB-2\", not a list of serials");
    EXPECT_EQ(file.skipped[1].reason, "\"missing\" is an array, not a list of serials");
    EXPECT_EQ(file.skipped[2].reason, "\"why\" is \"tired\", not safe_mode or switched_off");
    EXPECT_EQ(file.skipped[3].reason, "no \"last_seen\"");
    // A skipped line leaves no partly filled note behind, not even the one that lacks just its
    // date.
    EXPECT_TRUE(file.sessions.at(0).missingNotes.empty());
}

} // namespace
