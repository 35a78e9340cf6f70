/*
 * Converts an OSC destination between "address:port" text and its numeric form. Parsing is strict
 * and looks up no names: any malformed part makes the whole result nullopt.
 */
#include "osc/osc_destination.h"

namespace {

/// A decimal number of 1 to `maxDigits` digits, at most `highest`.
std::optional<std::uint32_t> decimal(std::string_view text, std::size_t maxDigits,
                                     std::uint32_t highest)
{
    // The digit limit also keeps the sum below from overflowing: five digits reach 99999 at most.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > highest)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> ipv4Address(std::string_view host)
{
    if (host == "localhost")
        return kDefaultOscDestination.address;
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = host.find('.');
        // A dot must follow each of the first three parts and not the fourth, which refuses both
        // "1.2.3" and "1.2.3.4.5".
        if ((part < 3) != (dot != std::string_view::npos))
            return std::nullopt;
        const std::optional<std::uint32_t> value = decimal(host.substr(0, dot), 3, 255);
        if (!value)
            return std::nullopt;
        address = address << 8 | *value;
        host.remove_prefix(dot == std::string_view::npos ? host.size() : dot + 1);
    }
    return address;
}

} // namespace

std::optional<OscDestination> parseOscDestination(std::string_view text)
{
    // Splits at the last colon; an earlier one stays in the host, where it is refused as a
    // non-digit.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint32_t> address = ipv4Address(text.substr(0, colon));
    const std::optional<std::uint32_t> port = decimal(text.substr(colon + 1), 5, 65535);
    // decimal() lets 0 through, so port 0 is refused here.
    if (!address || !port || *port == 0)
        return std::nullopt;
    return OscDestination{*address, static_cast<std::uint16_t>(*port)};
}

std::string oscDestinationText(const OscDestination& destination)
{
    const std::uint32_t a = destination.address;
    return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." +
           std::to_string(a >> 8 & 0xFF) + "." + std::to_string(a & 0xFF) + ":" +
           std::to_string(destination.port);
}
