#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

/// One JSON object, written field by field into a buffer of fixed size: a record line costs no
/// allocation (a cycle is meant to touch no fresh memory, and the heap of a program that builds
/// a document per line creeps up over hours). The text is what the JSON library's compact dump
/// gives for the same fields in the same order, invalid UTF-8 replaced by U+FFFD.
class JsonLine {
public:
    static constexpr std::size_t kCapacity = 16 * 1024;

    /// `line[key] = value` adds the field, as for a JSON library's ordered object.
    class Field {
    public:
        void operator=(std::string_view text) { line_.addText(key_, text); }
        void operator=(const char* text) { line_.addText(key_, text); }
        void operator=(bool flag) { line_.addBool(key_, flag); }
        void operator=(double number) { line_.addReal(key_, number); }
        template <typename Whole, std::enable_if_t<std::is_integral_v<Whole>, int> = 0>
        void operator=(Whole number)
        {
            if constexpr (std::is_signed_v<Whole>)
                line_.addSigned(key_, number);
            else
                line_.addUnsigned(key_, number);
        }

    private:
        friend class JsonLine;
        Field(JsonLine& line, std::string_view key) : line_(line), key_(key) {}
        JsonLine& line_;
        std::string_view key_;
    };

    Field operator[](std::string_view key) { return Field(*this, key); }

    /// The object's text, without a line end; cut short (and `overflowed`) past kCapacity.
    std::string_view text();
    bool overflowed() const { return overflowed_; }

private:
    void addText(std::string_view key, std::string_view text);
    void addBool(std::string_view key, bool flag);
    void addReal(std::string_view key, double number);
    void addSigned(std::string_view key, std::int64_t number);
    void addUnsigned(std::string_view key, std::uint64_t number);
    void beginField(std::string_view key);
    void put(std::string_view bytes);
    void putEscaped(std::string_view text);

    char bytes_[kCapacity];
    std::size_t length_ = 0;
    bool overflowed_ = false;
};
