#pragma once

#include "record_reader.h"
#include "what_to_try.h"

#include <string>
#include <vector>

// The lines of --missing in the report: what the session started without (a body part with no
// device, base stations not seen, a driver the runtime does not load), above the device table,
// and what to try for each.

/// One sentence per line, in the record's order.
std::vector<std::string> missingNoteSentences(const RecordSession& session);

/// The page's paragraph of them ("" for a session without any), escaped.
std::string missingNotesHtml(const RecordSession& session);

/// The console's lines of them, indented as the report's text is ("" without any).
std::string missingNotesText(const RecordSession& session);

/// What to try for them, after the rest: switch the device on or pair it again, the base
/// station's power, the driver enabled again.
void addMissingSuggestions(const RecordSession& session, std::vector<Suggestion>& suggestions);
