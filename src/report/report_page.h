#pragma once

#include "record_reader.h"
#include "session_summary.h"

#include <string>
#include <vector>

/// The whole report as one HTML page with nothing from outside it: inline CSS and SVG, no
/// script, no font or image, so it opens offline and can be attached to a post.
std::string reportPage(const std::vector<RecordFile>& files,
                       const std::vector<SessionReport>& sessions);
