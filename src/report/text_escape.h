#pragma once

// A record's texts come from devices and files, so anything may be in them: these make them
// safe for where the report puts them.

#include <string>
#include <string_view>

/// Text for a console: control characters become '?'.
std::string printable(std::string_view text);

/// Text for HTML: &, <, >, " and ' as references, control characters as '?' (they have no
/// place in XML, so the SVG stays readable by any parser).
std::string escapeHtml(std::string_view text);
