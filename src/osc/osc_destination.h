#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Where every datagram goes: an IPv4 address and a UDP port.
struct OscDestination {
    std::uint32_t address = 0x7F000001; ///< in host order: 127.0.0.1
    std::uint16_t port = 9000;
};

/// The avatar application's own place on this machine, as the datagrams go by default.
constexpr OscDestination kDefaultOscDestination{};

/// Reads "HOST:PORT" as --osc takes it: HOST is an IPv4 address in dotted decimal (four parts,
/// each 0-255, digits only) or "localhost" (127.0.0.1); PORT is 1 to 65535 in decimal. Nothing
/// else is accepted, so a typing slip never sends the avatar's data somewhere unmeant.
std::optional<OscDestination> parseOscDestination(std::string_view text);

/// "127.0.0.1:9000".
std::string oscDestinationText(const OscDestination& destination);
