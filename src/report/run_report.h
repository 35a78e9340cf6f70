#pragma once

#include <string>
#include <string_view>

/// Where the report goes without -o: the record's path with ".html" for ".jsonl" (or added).
std::string defaultReportPath(std::string_view recordPath);

/// trackwatch-report RECORD... [-o OUT.html]: reads the records, writes the page and prints
/// the table. Status 0 when the page is written, 1 when a record or the page cannot be had,
/// 2 for arguments it does not understand.
int runReport(int argc, const char* const* argv);
