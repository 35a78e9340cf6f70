#include "avatar/oscquery_http.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReadOscQueryResponse, ReadsTheBodyOfEachKindAsJson)
{
    struct Case {
        const char* what;
        OscQueryRequest request;
        std::string response;
        const char* expected; ///< what was read, or the reason
    };
    const std::string tree = R"({"CONTENTS":{"avatar":{"CONTENTS":{"change":{"VALUE":["avtr_a"]},)"
                             R"("parameters":{"CONTENTS":{"OSClstrk":{"TYPE":"i"}}}}}}})";
    const std::string chunkedTree = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" +
                                    tree.substr(0, 16) + "\r\n" +
                                    [&] {
                                        char size[16];
                                        std::snprintf(size, sizeof size, "%zx",
                                                      tree.size() - 16);
                                        return std::string(size);
                                    }() +
                                    "\r\n" + tree.substr(16) + "\r\n0\r\n\r\n";
    const Case cases[] = {
        {"HOST_INFO until the close", OscQueryRequest::hostInfo,
         "HTTP/1.0 200 OK\r\n\r\n{\"NAME\":\"App\",\"OSC_PORT\":9000}", "App 9000"},
        {"a chunked tree", OscQueryRequest::avatarTree, chunkedTree, "avtr_a 1"},
        {"the avatar's id", OscQueryRequest::avatarId,
         "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n{\"VALUE\":[\"id\"]}", "id"},
        {"not found", OscQueryRequest::avatarId, "HTTP/1.1 404 Not Found\r\n\r\n",
         "HTTP status 404"},
        {"cut short in the JSON", OscQueryRequest::avatarTree,
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"CONTENTS\":", "closed the connection mid-answer"},
        {"a length shorter than the JSON", OscQueryRequest::avatarTree,
         "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n{\"CONTENTS\":{}}", "bad JSON at byte 13"},
        {"JSON bad before the body's end", OscQueryRequest::hostInfo,
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{]", "bad JSON at byte 2"},
        {"a tree without /avatar", OscQueryRequest::avatarTree,
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", "its tree has no /avatar"},
        {"garbage", OscQueryRequest::avatarTree, "\x16\x03\x01\x02\x01\x01\xfc\x03\x03\n\n",
         "bad HTTP: no status line"},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5000}}) {
            OscQueryAnswer answer;
            const OscQueryRead read = readOscQueryResponse(c.request, c.response, piece, answer);
            std::string got = read.reason;
            if (read.ok && c.request == OscQueryRequest::hostInfo)
                got = answer.hostInfo.name + " " + std::to_string(answer.hostInfo.oscPort);
            else if (read.ok && c.request == OscQueryRequest::avatarTree)
                got = answer.tree.avatarId + " " + std::to_string(answer.tree.parameterCount);
            else if (read.ok)
                got = answer.avatarId;
            EXPECT_EQ(got, c.expected) << c.what << ", pieces of " << piece;
        }
    }
}

TEST(ParseOscQueryAddress, TakesWhatOscTakes)
{
    const auto parsed = parseOscQueryAddress("localhost:9001");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host, "127.0.0.1");
    EXPECT_EQ(parsed->port, 9001);
    EXPECT_FALSE(parseOscQueryAddress("example.com:80"));
    EXPECT_FALSE(parseOscQueryAddress("127.0.0.1"));
}

TEST(FetchHostInfo, SaysWhenNothingListens)
{
    // Port 1 on loopback: nothing there, so the connection is refused at once.
    OscQueryHostInfo info;
    const OscQueryRead read = fetchHostInfo("127.0.0.1", 1, info);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.reason, "cannot connect");
    EXPECT_EQ(fetchHostInfo("127.0.0.1.1", 80, info).reason, "not an IPv4 address and port");
}

} // namespace
