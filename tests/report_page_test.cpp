/*
 * Checks the HTML page by searching its text and by reading attributes back out of its tags.
 * Records are built from the fixture's line makers and go through pageOf, which reads them,
 * summarizes the sessions and renders the page, so a wrong value here can come from the reader,
 * the summary or the page. The tests hold no state between them. They cover the device table, a
 * session without an end line, escaping, the legend and the drawing order.
 */
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace report_fixture;

TEST(ReportPage, TheTableOfTheNineSecondSession)
{
    const Page page = pageOf(nineSeconds());
    // elements looks for the name followed by a space, so a bare "<tr>" without attributes is not
    // counted and the three rows are the devices' own.
    const auto rows = elements(page.html, "tr");
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* device;
        const char* losses;
        const char* lostMs;
        const char* longestMs;
    } expected[] = {
        {"1", "1", "2000", "2000"},
        {"3", "2", "2000", "1000"},
        {"4", "3", "4899", "2900"},
    };
    // The attributes hold whole milliseconds, not the rounded text a reader sees. The right foot's
    // are 1000 + 2900 + 999 = 4899 lost, the longest being 2600 to 5500.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].at("data-device"), expected[i].device);
        EXPECT_EQ(rows[i].at("data-losses"), expected[i].losses);
        EXPECT_EQ(rows[i].at("data-lost-ms"), expected[i].lostMs);
        EXPECT_EQ(rows[i].at("data-longest-ms"), expected[i].longestMs);
    }
    // The moment is named by its first loss: 19:04:05.123 plus 2000 ms. The 600 ms is the distance
    // to the right foot's loss at 2600.
    EXPECT_NE(page.html.find("<span class=\"time\">19:04:07.123</span> LeftFoot #3, RightFoot "
                             "#4 within 600 ms"),
              std::string::npos);
}

TEST(ReportPage, ASessionWithoutEndLine)
{
    // The JSON library writes keys in alphabetical order, so "event" opens the end line and the
    // cut falls exactly on the line's start, leaving the newline before it.
    const std::string record = nineSeconds().substr(0, nineSeconds().rfind("{\"event\":\"end\""));
    const Page page = pageOf(record);
    const auto sections = elements(page.html, "section", "session");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].at("data-end"), "abrupt");
    // Without an end line the last device line, at 8001, gives the length.
    EXPECT_EQ(sections[0].at("data-length-ms"), "8001");
    // It may still be running: said in ordinary text, not in the colour of a fault.
    EXPECT_NE(page.html.find(", no end line (still running, or trackwatch was stopped without "
                             "one)</h2>"),
              std::string::npos);
    EXPECT_EQ(page.html.find("<span class=\"abrupt\">"), std::string::npos);
    // A last line cut off in the middle of a write is a fault.
    const Page cut = pageOf(record + "{\"event\":\"device\",\"t_ms\":9000,\"ti");
    EXPECT_NE(cut.html.find("<span class=\"abrupt\">ended abruptly (no end line)</span>"),
              std::string::npos);
    // The right foot's last loss is still open at the last line, 8001.
    const auto lost = elements(page.html, "rect", "lost");
    // back() on an empty vector is undefined, so the test has to stop here if no loss was drawn.
    ASSERT_FALSE(lost.empty());
    EXPECT_EQ(lost.back().at("data-start-ms"), "8001");
    EXPECT_EQ(lost.back().at("data-end-ms"), "8001");
    // A loss from 8001 to 8001 has no length, yet it keeps a width of 1 so that it can be seen.
    EXPECT_EQ(lost.back().at("width"), "1");
}


TEST(ReportPage, NothingFromOutsideAndNoMarkupFromTheRecord)
{
    // The type and the serial carry all five characters that HTML gives a meaning: the angle
    // brackets, the ampersand and both quotes.
    const Device odd{2, "RightHand", "knuckles<b>", "<script>alert(\"x\")</script>&'"};
    const Page page = pageOf(startLine() + deviceLine(0, odd, "lost") + endLine(1000));
    const std::string& html = page.html;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39;"),
              std::string::npos);
    EXPECT_NE(html.find("knuckles&lt;b&gt;"), std::string::npos);
    // No script, link, import, font, image or address of anything outside the page: the only
    // "http" is the SVG namespace's name, and every url() points into the page.
    for (const char* outside :
         {"<link", "<img", "<iframe", "@import", "@font-face", "src=", "href=", "javascript:"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    std::size_t http = 0;
    for (std::size_t at = html.find("http"); at != std::string::npos;
         at = html.find("http", at + 1)) {
        // 26 is the length of the namespace's name, so compare looks at exactly that much from
        // each hit.
        EXPECT_EQ(html.compare(at, 26, "http://www.w3.org/2000/svg"), 0) << html.substr(at, 40);
        ++http;
    }
    // Exactly one hit also shows that the loop above had something to compare.
    EXPECT_EQ(http, 1u);
    for (std::size_t at = html.find("url("); at != std::string::npos;
         at = html.find("url(", at + 1))
        EXPECT_EQ(html.compare(at, 5, "url(#"), 0) << html.substr(at, 40);
    // Control characters would make the SVG unreadable to an XML parser.
    const Device control{2, "RightHand", "knuckles",
                         "LHR\x01"
                         "1"};
    // The literal is split after \x01 because a hex escape would otherwise take the following "1"
    // as another digit. The page shows "?" in place of the control character.
    EXPECT_NE(pageOf(startLine() + deviceLine(0, control, "lost")).html.find("LHR?1"),
              std::string::npos);
}


TEST(ReportPage, TheLegendHoldsOnlyWhatTheDrawingHolds)
{
    // Only the legend's paragraph is searched, so a class used elsewhere on the page cannot pass
    // for a swatch. The order of the swatches counts too, as the vectors are compared whole.
    const auto swatches = [](const std::string& html) {
        std::vector<std::string> found;
        const std::size_t start = html.find("<p class=\"legend\">");
        const std::size_t end = html.find("</p>", start);
        for (const Attributes& span : elements(html.substr(start, end - start), "span"))
            found.push_back(span.at("class"));
        return found;
    };
    // First seen at 500, this device leaves the stretch from 0 to 500 unseen, which brings in that
    // swatch.
    const Device late{5, "Waist", "vive_tracker_waist", "LHR-W"};
    const struct {
        const char* name;
        std::string record;
        std::vector<std::string> swatches;
    } rows[] = {
        {"nine seconds", nineSeconds(),
         {"swatch tracked", "swatch lost", "swatch off", "swatch together"}},
        {"all tracking", startLine() + deviceLine(0, kHand, "tracking") + endLine(1000),
         {"swatch tracked"}},
        {"switched on later",
         startLine() + deviceLine(0, kHand, "tracking") + deviceLine(500, late, "tracking") +
             endLine(1000),
         {"swatch tracked", "swatch unseen"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(swatches(pageOf(row.record).html), row.swatches) << row.name;
}

TEST(ReportPage, TheLostTogetherLineIsBehindTheBars)
{
    // Drawn before the bars' ground, it shows between the rows and leaves the short marks
    // on the bars alone.
    const std::string html = pageOf(nineSeconds()).html;
    // SVG paints elements in document order, so an earlier position in the text means further
    // back.
    const std::size_t line = html.find("<line class=\"together\"");
    ASSERT_NE(line, std::string::npos);
    EXPECT_LT(line, html.find("<rect class=\"tracked\""));
}

} // namespace
