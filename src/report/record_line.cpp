/*
 * Turns one line of JSON into a fixed set of typed fields while the parser runs, without building
 * a document. A key picks the current field, and the next value at the same depth fills it and
 * uses it up; nesting depth keeps inner keys and values out. The callbacks go on after values of
 * an unexpected kind, which are recorded for the caller to judge, and only a syntax error stops
 * the parse.
 */
#include "record_line.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace {

using Json = nlohmann::json;

/// The handler the JSON library calls as it reads a line (its SAX interface).
class FieldCollector {
public:
    explicit FieldCollector(RecordLine& line) : line_(line) {}

    bool null() { return other("null"); }
    bool boolean(bool value)
    {
        notAList();
        if (FieldValue* field = top()) {
            field->kind = FieldValue::Kind::Bool;
            field->flag = value;
            field->text = value ? "true" : "false";
        }
        return true;
    }
    bool number_integer(Json::number_integer_t value)
    {
        notAList();
        if (FieldValue* field = top()) {
            field->kind = FieldValue::Kind::Signed;
            field->whole = value;
        }
        return true;
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        notAList();
        if (FieldValue* field = top()) {
            field->kind = FieldValue::Kind::Unsigned;
            field->natural = value;
        }
        return true;
    }
    bool number_float(Json::number_float_t value, const Json::string_t& written)
    {
        notAList();
        if (FieldValue* field = top()) {
            field->kind = FieldValue::Kind::Float;
            field->real = value;
            field->text = written;
        }
        return true;
    }
    bool string(Json::string_t& value)
    {
        // Past the limit further texts are dropped, but the field stays a TextList.
        if (list_ != nullptr && depth_ == 2) {
            if (list_->texts.size() < kMostListedTexts)
                list_->texts.push_back(std::move(value));
            return true;
        }
        if (FieldValue* field = top()) {
            field->kind = FieldValue::Kind::Text;
            field->text.swap(value);
        }
        return true;
    }
    bool binary(Json::binary_t&) { return other("binary"); }
    bool start_object(std::size_t)
    {
        if (depth_ == 0)
            line_.isObject = true;
        else {
            notAList();
            // Must run before the depth goes up, since top() hands out a field only at depth 1.
            other("an object");
        }
        ++depth_;
        return true;
    }
    bool key(Json::string_t& name)
    {
        if (depth_ == 1) {
            // An unknown name leaves no current field, so its value is ignored.
            current_ = kRecordFieldCount;
            for (std::size_t field = 0; field < kRecordFieldCount; ++field)
                if (name == recordFieldName(static_cast<RecordField>(field)))
                    current_ = field;
        }
        return true;
    }
    bool end_object()
    {
        --depth_;
        return true;
    }
    bool start_array(std::size_t)
    {
        if (depth_ == 1) {
            // A list of texts, until something else turns up in it.
            if (FieldValue* field = top()) {
                field->kind = FieldValue::Kind::TextList;
                // Stays in place if the list is later refused, so a message can still say what the
                // value was.
                field->text = "an array";
                list_ = field;
            }
        } else if (depth_ > 0) {
            notAList();
            other("an array");
        }
        ++depth_;
        return true;
    }
    bool end_array()
    {
        --depth_;
        if (depth_ == 1)
            list_ = nullptr;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&)
    {
        // The caller compares this position with the text's length to tell an object cut short
        // from other bad input.
        line_.errorAt = position;
        return false;
    }

private:
    /// The field a value at this point belongs to: only values right inside the line's object.
    FieldValue* top()
    {
        if (depth_ != 1 || current_ >= kRecordFieldCount)
            return nullptr;
        // Taking the field also clears the choice, so one key receives one value.
        return &line_.fields[std::exchange(current_, kRecordFieldCount)];
    }

    /// A value in a list that is not a text: the list is no list of texts.
    void notAList()
    {
        if (list_ == nullptr)
            return;
        // In ["a", 1, "b"] the 1 drops "a" and clears list_, so "b" is not collected either: at
        // depth 2 top() gives no field.
        list_->kind = FieldValue::Kind::Other;
        list_->texts.clear();
        list_ = nullptr;
    }

    bool other(std::string_view written)
    {
        notAList();
        if (FieldValue* field = top()) {
            field->kind = FieldValue::Kind::Other;
            field->text = written;
        }
        return true;
    }

    RecordLine& line_;
    int depth_ = 0;
    std::size_t current_ = kRecordFieldCount;
    FieldValue* list_ = nullptr; ///< the field whose list of texts is being read
};

} // namespace

// Nothing in `line` is reset first, so pass a fresh one. On failure it keeps the fields read
// before the error. Text after the first JSON value also counts as an error.
bool readRecordFields(std::string_view text, RecordLine& line)
{
    FieldCollector collector(line);
    return Json::sax_parse(text.data(), text.data() + text.size(), &collector);
}

std::string shown(const FieldValue& value)
{
    std::string text;
    switch (value.kind) {
    case FieldValue::Kind::Text:
        // Escaping to ASCII means the cut below cannot split a UTF-8 character, and `replace`
        // keeps invalid UTF-8 from throwing.
        text = Json(value.text).dump(-1, ' ', true, Json::error_handler_t::replace);
        break;
    case FieldValue::Kind::Signed:
        text = std::to_string(value.whole);
        break;
    case FieldValue::Kind::Unsigned:
        text = std::to_string(value.natural);
        break;
    case FieldValue::Kind::Float:
    case FieldValue::Kind::Bool:
    case FieldValue::Kind::TextList:
    case FieldValue::Kind::Other:
    case FieldValue::Kind::Missing:
        text = value.text;
        break;
    }
    // 40 characters pass whole; 41 become 37 and three dots, 40 again. A long text loses its
    // closing quote this way.
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

