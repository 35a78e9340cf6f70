/*
 * Checks which texts parseOscDestination takes as a destination and which it refuses. An accepted
 * destination is written back by oscDestinationText and compared as text, so parser and writer are
 * tested together. The same writer shows the default destination.
 */
#include "osc/osc_destination.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DestinationCase {
    const char* text;
    const char* expected; ///< as oscDestinationText writes it; nullptr: refused
};

TEST(ParseOscDestination, TakesIpv4OrLocalhostAndAPort)
{
    // The port's spelling counts, not just its value: 000009000 is 9000 as a number, yet it is
    // refused.
    const DestinationCase cases[] = {
        {"127.0.0.1:9000", "127.0.0.1:9000"},
        {"localhost:9001", "127.0.0.1:9001"},
        {"192.168.1.20:9000", "192.168.1.20:9000"},
        {"0.0.0.0:1", "0.0.0.0:1"},
        {"255.255.255.255:65535", "255.255.255.255:65535"},
        {"127.0.0.1:0", nullptr},        // port 0 sends nowhere
        {"127.0.0.1:65536", nullptr},
        {"127.0.0.1:", nullptr},
        {"127.0.0.1", nullptr},          // no port
        {":9000", nullptr},              // no host
        {"9000", nullptr},
        {"127.0.0.256:9000", nullptr},
        {"127.0.0:9000", nullptr},       // three parts
        {"127.0.0.1.5:9000", nullptr},   // five parts
        {"127.0..1:9000", nullptr},
        {"127.0.0.1:+9000", nullptr},
        {"127.0.0.1:9000 ", nullptr},
        {"-1.0.0.1:9000", nullptr},
        {"example.com:9000", nullptr},   // names other than localhost are not looked up
        {"LOCALHOST:9000", nullptr},
        {"[::1]:9000", nullptr},
        {"127.0.0.1:000009000", nullptr},
    };
    for (const DestinationCase& c : cases) {
        const auto destination = parseOscDestination(c.text);
        // The optional is tested before it is dereferenced. A refusal becomes the text
        // "(refused)", so one comparison covers both outcomes and a failure shows what was
        // accepted.
        EXPECT_EQ(destination ? oscDestinationText(*destination) : std::string("(refused)"),
                  c.expected ? std::string(c.expected) : std::string("(refused)"))
            << "for " << c.text;
    }
}

TEST(ParseOscDestination, DefaultIsTheAvatarApplicationsPort)
{
    EXPECT_EQ(oscDestinationText(kDefaultOscDestination), "127.0.0.1:9000");
}

} // namespace
