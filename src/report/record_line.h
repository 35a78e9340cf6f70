#pragma once

// One record line's top-level fields, read by the JSON library. Apart from the rest of the
// reading so that the library's reader, which does the most work of all, is compiled in a
// unit of its own and inlined as far as the compiler likes.

#include "record/record_vocabulary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// A list field keeps this many of its texts; a line cannot make the reader keep more.
constexpr std::size_t kMostListedTexts = 64;

struct FieldValue {
    enum class Kind { Missing, Text, Signed, Unsigned, Float, Bool, TextList, Other } kind =
        Kind::Missing;
    std::string text;          ///< a text's value, or how another value is written
    std::vector<std::string> texts; ///< TextList: an array of texts only
    std::int64_t whole = 0;    ///< Signed
    std::uint64_t natural = 0; ///< Unsigned
    double real = 0;           ///< Float
    bool flag = false;         ///< Bool
};

/// One line's top-level fields, collected as the JSON library reads the line. A line is read
/// this way, without building a document, because a record can hold a million lines.
struct RecordLine {
    std::array<FieldValue, kRecordFieldCount> fields;
    bool isObject = false;
    std::size_t errorAt = 0; ///< where the JSON library stopped reading a line it could not

    const FieldValue& field(RecordField name) const
    {
        return fields[static_cast<std::size_t>(name)];
    }
};

/// Reads the line's fields; false when it is not JSON (`errorAt` says where it stopped).
bool readRecordFields(std::string_view text, RecordLine& line);

/// A value for a message: texts quoted and escaped by the JSON library, cut short.
std::string shown(const FieldValue& value);
