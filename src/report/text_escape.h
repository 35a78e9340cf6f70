#pragma once

// A record's texts come from devices and files, so anything may be in them: these make them
// safe for where the report puts them.

#include <cstddef>
#include <string>
#include <string_view>

/// Text for a console: control characters become '?'.
std::string printable(std::string_view text);

/// How much of a text from the record the page and the console show: a driver's 20 MB serial
/// would otherwise make a page and a console table of tens of MB.
constexpr std::size_t kShownTextCharacters = 200;
/// How much of it a title (a tooltip) holds in full.
constexpr std::size_t kTitleTextBytes = 4096;

/// A text from the record as the page and the console show it: at most kShownTextCharacters
/// characters (UTF-8), the last of them "…" when it was cut.
std::string shownText(std::string_view text);

/// Whether shownText cuts it.
bool isCutForShowing(std::string_view text);

/// The text for a title: at most kTitleTextBytes bytes, ending in "…" when cut.
std::string titleText(std::string_view text);

/// Text for HTML: &, <, >, " and ' as references, control characters as '?' (they have no
/// place in XML, so the SVG stays readable by any parser).
std::string escapeHtml(std::string_view text);
