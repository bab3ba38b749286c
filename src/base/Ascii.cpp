#include "base/Ascii.h"

#include <charconv>

namespace servo {

std::string fixedDecimals(double value, int decimals) {
    char buf[400]; // room for the largest double written in full
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return {};
    return std::string(buf, r.ptr);
}

std::optional<double> parseDecimal(std::string_view text) {
    // from_chars takes no "+"; a "+" before a sign or nothing is refused.
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
    }
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v, std::chars_format::fixed);
    if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

} // namespace servo
