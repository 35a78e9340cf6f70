/*
 * Turns a server's JSON into a few bounded facts through SAX events, so that no document tree is
 * held in memory. Each public read makes one reader and hands it to `parse`, which pulls pieces
 * from the source through `PieceBuffer` while the JSON library calls the reader back.
 * `BoundedReader` tracks the nesting and reduces the library's events to a few hooks; the readers
 * derived from it decide from the depth, the last key and the open nodes what to keep. A reader
 * holds the state of a single parse, and its findings are handed out only once the whole text has
 * parsed.
 */
#include "avatar/oscquery_tree.h"

#include <nlohmann/json.hpp>

#include <istream>
#include <streambuf>

namespace {

using Json = nlohmann::json;

constexpr std::string_view kParametersPath = "/avatar/parameters";
constexpr std::string_view kAvatarChangePath = "/avatar/change";
/// A node path is kept to this many bytes; one beyond it is marked cut, and all below it too.
constexpr std::size_t kMostPathBytes = kParametersPath.size() + 1 + kMostKeptTextBytes;

/// `text` cut to `most` bytes, not inside a UTF-8 character.
std::string cut(std::string_view text, std::size_t most)
{
    if (text.size() <= most)
        return std::string(text);
    // `text[end]` is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so the end steps back to that character's first byte. With `most` 4
    // and "abc" followed by a two-byte character, byte 4 is a continuation byte, the end moves to
    // 3 and "abc" is kept.
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

/// Hands the source's pieces to the parser and stops it at a token longer than the bound. The
/// scan knows just enough JSON for that: inside a string or not, and an escape's next byte.
class PieceBuffer : public std::streambuf {
public:
    // Only a reference is kept, so the source must outlive the buffer.
    explicit PieceBuffer(const JsonSource& source) : source_(source) {}

    // The parser sees a plain end of text in both of these cases; `parse` reads the flags
    // afterwards to tell them from JSON that is really malformed.
    bool brokeOff = false;
    bool tokenTooLong = false;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // Once ended, the source is not called again, even if the parser asks for more.
        if (ended_)
            return traits_type::eof();
        if (!source_(piece_)) {
            brokeOff = ended_ = true;
            return traits_type::eof();
        }
        // The whole piece is scanned before the parser gets its first byte, so a token that passes
        // the bound within this piece never reaches the parser in full.
        if (piece_.empty() || !scan()) {
            ended_ = true;
            return traits_type::eof();
        }
        setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    // `run_` is the length of the token so far in raw bytes, so an escape such as \n counts as
    // two. It and the string state are members because a token may span pieces: 40 KB at the end
    // of one piece and 30 KB at the start of the next make 70 KB and fail.
    bool scan()
    {
        for (const char c : piece_) {
            if (inString_) {
                ++run_;
                // The byte after a backslash is passed over, so an escaped quote does not end the
                // string and the second of two backslashes does not start another escape.
                if (escaped_)
                    escaped_ = false;
                else if (c == '\\')
                    escaped_ = true;
                else if (c == '"')
                    inString_ = false, run_ = 0;
            } else if (c == '"') {
                inString_ = true, run_ = 0;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}' ||
                       c == '[' || c == ']' || c == ':' || c == ',') {
                run_ = 0;
            } else {
                ++run_;
            }
            if (run_ > kMostJsonTokenBytes) {
                tokenTooLong = true;
                return false;
            }
        }
        return true;
    }

    const JsonSource& source_;
    std::string piece_;
    bool ended_ = false;
    bool inString_ = false;
    bool escaped_ = false;
    std::size_t run_ = 0;
};

/// What every reader shares: the bound on nesting and where the JSON went wrong. The events a
/// reader does not look at are passed over.
class BoundedReader : public nlohmann::json_sax<Json> {
public:
    bool tooDeep = false;
    bool syntaxError = false;
    std::size_t errorAt = 0;

    bool null() override { return scalar(nullptr); }
    bool boolean(bool) override { return scalar(nullptr); }
    // Integers become doubles so that one hook serves all numbers; the values used here are ports,
    // which a double holds exactly.
    bool number_integer(number_integer_t value) override { return number(static_cast<double>(value)); }
    bool number_unsigned(number_unsigned_t value) override { return number(static_cast<double>(value)); }
    bool number_float(number_float_t value, const string_t&) override { return number(value); }
    bool string(string_t& value) override { return scalar(&value); }
    bool binary(binary_t&) override { return scalar(nullptr); }
    bool start_object(std::size_t) override { return enter() && open(true); }
    bool start_array(std::size_t) override { return enter() && open(false); }
    bool end_object() override { return leave(); }
    bool end_array() override { return leave(); }
    // Returning false ends the parse. A hook that returns false ends it too, but without this
    // call, so `errorAt` then stays 0.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override
    {
        syntaxError = true;
        errorAt = position;
        return false;
    }

protected:
    // The number of objects and arrays now open: 0 outside the top value, 1 directly inside it.
    int depth = 0;

    /// A string (`text`) or another value that is not a number (nullptr).
    virtual bool scalar(std::string* text) = 0;
    virtual bool number(double) { return scalar(nullptr); }
    /// An object or array opens; `depth` is already its own.
    virtual bool open(bool object) = 0;
    /// The innermost object or array closes; `depth` is still its own.
    virtual bool close() = 0;

private:
    bool enter()
    {
        // Counted before `open` runs, so the hook sees its own depth. The 64th level is accepted
        // and the 65th stops the parse.
        if (++depth > kMostJsonDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool leave()
    {
        // `close` runs before the decrement, so that it sees the same depth as the matching
        // `open`.
        const bool result = close();
        --depth;
        return result;
    }
};

/// Parses the source's JSON with `reader`; ok when it was whole, well-formed JSON.
OscQueryRead parse(const JsonSource& source, BoundedReader& reader)
{
    PieceBuffer buffer(source);
    std::istream stream(&buffer);
    bool parsed = false;
    try {
        // The last argument makes the parser refuse anything but whitespace after the top value,
        // which also means that the source is read to its end.
        parsed = Json::sax_parse(stream, &reader, Json::input_format_t::json, true);
    } catch (const std::exception&) {
        parsed = false;
    }
    // The order of these checks matters. A text that broke off or was stopped at a long token also
    // looks like a syntax error to the parser, so the specific causes are tested before the
    // general one.
    if (buffer.brokeOff)
        return {false, ""};
    if (buffer.tokenTooLong)
        return {false, "bad JSON: a text longer than " +
                           std::to_string(kMostJsonTokenBytes / 1024) + " KB"};
    if (reader.tooDeep)
        return {false, "JSON nested deeper than " + std::to_string(kMostJsonDepth)};
    if (!parsed)
        return {false, "bad JSON at byte " + std::to_string(reader.errorAt)};
    return {true, ""};
}

/// The top object's string and number members, by key.
class TopMembers : public BoundedReader {
public:
    bool topIsObject = false;

protected:
    std::string topKey;

    bool key(string_t& value) override
    {
        // Keys of nested objects are ignored, so `topKey` still names the top member while its
        // value is being walked. The keys compared with it are far shorter than 32 bytes, so a cut
        // key cannot match one by accident.
        if (depth == 1)
            topKey = cut(value, 32);
        return true;
    }
    bool open(bool object) override
    {
        // Depth 1 opens once in a text, for the top value. A top value that is a lone string or
        // number opens nothing and leaves this false.
        if (depth == 1)
            topIsObject = object;
        return true;
    }
    bool close() override { return true; }
};

// Takes members of the top object only; if a key occurs twice, the later usable value wins.
class HostInfoReader : public TopMembers {
public:
    OscQueryHostInfo info;

protected:
    bool scalar(std::string* text) override
    {
        if (depth != 1 || !text)
            return true;
        if (topKey == "NAME")
            info.name = cut(*text, kMostKeptTextBytes);
        else if (topKey == "OSC_IP")
            info.oscIp = cut(*text, kMostKeptTextBytes);
        else if (topKey == "OSC_TRANSPORT")
            info.oscTransport = cut(*text, kMostKeptTextBytes);
        return true;
    }
    bool number(double value) override
    {
        // The range is tested before the casts because converting an out-of-range double to an
        // integer is undefined. The round trip then refuses fractions: 9000.0 is taken as 9000,
        // while 9000.5 and 65536 leave the port as it was.
        if (depth == 1 && topKey == "OSC_PORT" && value >= 1 && value <= 65535 &&
            value == static_cast<double>(static_cast<std::uint16_t>(value)))
            info.oscPort = static_cast<std::uint16_t>(value);
        return true;
    }
};

/// The first element of the top object's VALUE array, when it is a string.
class AvatarIdReader : public TopMembers {
public:
    bool found = false;
    std::string id;

protected:
    bool inValue = false;
    std::size_t index = 0;

    bool open(bool object) override
    {
        TopMembers::open(object);
        // Depth 2 is the VALUE array itself, and anything opening at depth 3 is one of its
        // elements. It is counted so that in [{}, "x"] the string has index 1 and is not mistaken
        // for the first element.
        if (depth == 2 && !object && topKey == "VALUE")
            inValue = true, index = 0;
        else if (depth == 3 && inValue)
            ++index;
        return true;
    }
    bool close() override
    {
        if (depth == 2)
            inValue = false;
        return true;
    }
    bool scalar(std::string* text) override
    {
        if (depth == 2 && inValue) {
            if (index == 0 && text && !found)
                found = true, id = cut(*text, kMostKeptTextBytes);
            // Numbers, booleans and nulls arrive here as a null `text` and still take up an index.
            ++index;
        }
        return true;
    }
};

/// Walks the tree by its CONTENTS, keeping a path for each node open.
class TreeReader : public BoundedReader {
public:
    bool hasAvatar = false;
    OscQueryAvatarTree tree;

protected:
    enum class Kind { node, contents, value, other };
    struct Frame {
        Kind kind = Kind::other;
        std::string path; ///< a node's, "" for the root
        bool pathCut = false;
        bool hasType = false;
        std::string type;
        std::size_t index = 0; ///< a VALUE array's next element
    };
    // One entry for each open object or array, outermost first, including those of no interest, so
    // that `open` and `close` stay paired.
    std::vector<Frame> frames;
    /// The key of the innermost object, for the value that follows it (one at a time suffices:
    /// a value's own objects close before the next key of its parent).
    std::string pendingKey;
    bool pendingKeyCut = false;

    bool key(string_t& value) override
    {
        pendingKeyCut = value.size() > kMostPathBytes;
        pendingKey = cut(value, kMostPathBytes);
        return true;
    }

    bool open(bool object) override
    {
        // What opens is classified by its parent and the key before it. CONTENTS holding "avatar"
        // holding CONTENTS holding "parameters" gives the paths "", "/avatar" and
        // "/avatar/parameters". Anything unexpected becomes `other`, and nothing below an `other`
        // can become a node.
        Frame frame;
        Frame* parent = frames.empty() ? nullptr : &frames.back();
        if (!parent) {
            frame.kind = object ? Kind::node : Kind::other;
        } else if (parent->kind == Kind::node && pendingKey == "CONTENTS" && object) {
            frame.kind = Kind::contents;
        } else if (parent->kind == Kind::node && pendingKey == "VALUE" && !object) {
            frame.kind = Kind::value;
        } else if (parent->kind == Kind::contents && object) {
            // A `contents` frame is created only directly under a node, so the entry before it
            // exists and is the node whose path the child extends.
            const Frame& node = frames[frames.size() - 2];
            frame.kind = Kind::node;
            frame.pathCut = node.pathCut || pendingKeyCut;
            if (!frame.pathCut) {
                frame.path = node.path + "/" + pendingKey;
                if (frame.path.size() > kMostPathBytes)
                    frame.pathCut = true;
            }
            if (frame.pathCut)
                frame.path = cut(node.path + "/" + pendingKey, kMostPathBytes);
            if (frame.path == "/avatar")
                hasAvatar = true;
            else if (frame.path == kParametersPath)
                tree.hasAvatarParameters = true;
        } else if (parent->kind == Kind::value) {
            ++parent->index;
        }
        // May reallocate `frames`, so `parent` must not be used after this.
        frames.push_back(std::move(frame));
        return true;
    }

    bool close() override
    {
        // A parameter is taken when its node closes, since TYPE may come before or after the other
        // members.
        const Frame frame = std::move(frames.back());
        frames.pop_back();
        if (frame.kind == Kind::node && frame.hasType)
            takeParameter(frame);
        return true;
    }

    bool scalar(std::string* text) override
    {
        // A text that is a single scalar has no frame at all.
        if (frames.empty())
            return true;
        Frame& frame = frames.back();
        if (frame.kind == Kind::node && pendingKey == "TYPE") {
            if (text) {
                frame.hasType = true;
                frame.type = cut(*text, kMostKeptTextBytes);
            }
        } else if (frame.kind == Kind::value) {
            // The frame before a `value` frame is the node that owns the array, and its path tells
            // whether this is the avatar's id. An id already found is not replaced.
            if (frame.index == 0 && text && frames.size() >= 2 &&
                frames[frames.size() - 2].path == kAvatarChangePath && tree.avatarId.empty())
                tree.avatarId = cut(*text, kMostKeptTextBytes);
            ++frame.index;
        }
        return true;
    }

private:
    void takeParameter(const Frame& node)
    {
        const std::string_view path = node.path;
        // The size test leaves out the parameters node itself and an empty name, and makes the
        // index below valid. The slash test leaves out siblings such as "/avatar/parametersX".
        if (path.size() <= kParametersPath.size() + 1 ||
            path.substr(0, kParametersPath.size()) != kParametersPath ||
            path[kParametersPath.size()] != '/')
            return;
        // Counted before the prefix, the cap and duplicates are looked at, so the count can exceed
        // the number of names kept.
        ++tree.parameterCount;
        const std::string_view name = path.substr(kParametersPath.size() + 1);
        if (!hasOurPrefix(name) || tree.ourPrefixParameters.size() >= kMostKeptParameters)
            return;
        const std::string kept = cut(name, kMostKeptTextBytes);
        for (const AvatarParameterNode& known : tree.ourPrefixParameters)
            if (known.name == kept)
                return;
        tree.ourPrefixParameters.push_back({kept, node.type});
    }
};

} // namespace

bool hasOurPrefix(std::string_view name)
{
    constexpr std::string_view kPrefix = "osclstrk";
    if (name.size() < kPrefix.size())
        return false;
    // Only ASCII letters are folded, by hand, so the result does not depend on the locale.
    // `kPrefix` must stay in lower case for the comparison to work.
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        const char c = name[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kPrefix[i])
            return false;
    }
    return true;
}

JsonSource jsonTextSource(std::string_view text, std::size_t pieceBytes)
{
    // A piece size of 0 would yield an empty piece at once, which means the end of the text.
    if (pieceBytes == 0)
        pieceBytes = 1;
    // The position lives in the closure, so a source serves one read. The text is only viewed and
    // must outlive it. At the end `at` equals the size, `substr` gives an empty piece, and that
    // ends the text.
    return [text, pieceBytes, at = std::size_t{0}](std::string& piece) mutable {
        piece.assign(text.substr(at, pieceBytes));
        at += piece.size();
        return true;
    };
}

OscQueryRead readHostInfo(const JsonSource& source, OscQueryHostInfo& out)
{
    HostInfoReader reader;
    OscQueryRead read = parse(source, reader);
    if (read.ok && !reader.topIsObject)
        read = {false, "HOST_INFO is not a JSON object"};
    // On failure `out` is reset, so the caller sees neither half-read fields nor those of an
    // earlier read.
    out = read.ok ? reader.info : OscQueryHostInfo{};
    return read;
}

OscQueryRead readAvatarTree(const JsonSource& source, OscQueryAvatarTree& out)
{
    TreeReader reader;
    OscQueryRead read = parse(source, reader);
    if (read.ok && !reader.hasAvatar)
        read = {false, "its tree has no /avatar"};
    // The tree is moved out, which is fine because the reader ends with this call.
    out = read.ok ? std::move(reader.tree) : OscQueryAvatarTree{};
    return read;
}

OscQueryRead readAvatarId(const JsonSource& source, std::string& id)
{
    AvatarIdReader reader;
    OscQueryRead read = parse(source, reader);
    // Reached only for well-formed JSON, so a parse failure keeps its own reason. An empty string
    // as first element counts as found.
    if (read.ok && !reader.found)
        read = {false, "no avatar id in /avatar/change"};
    id = read.ok ? reader.id : std::string();
    return read;
}
