#include "viewwire/ViewCommands.h"

#include <cstdio>

namespace zelvane {
namespace {

constexpr uint64_t kMaxXid = 0xFFFFFFFFu;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HasHexPrefix(std::string_view s) {
    return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// Reads hex digits from the front of `s` until the first other character.
// Returns the value and how many digits were read; the value saturates past
// kMaxXid so a long run of digits cannot wrap around to a valid id.
uint64_t LeadingHex(std::string_view s, size_t& digits) {
    uint64_t value = 0;
    digits = 0;
    for (char c : s) {
        int v = HexValue(c);
        if (v < 0) break;
        ++digits;
        value = value > kMaxXid ? value : value * 16 + static_cast<uint64_t>(v);
    }
    return value;
}

}  // namespace

std::vector<std::string> CookieBatches(std::string_view lines, size_t cap) {
    std::vector<std::string> batches(1);
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        const size_t size = end == std::string_view::npos ? lines.size() : end + 1;
        const std::string_view line = lines.substr(0, size);
        lines.remove_prefix(size);
        if (line.size() > cap) continue;
        if (batches.back().size() + line.size() > cap) batches.emplace_back();
        batches.back() += line;
    }
    return batches;
}

std::string FormatWindowArg(unsigned long window_xid) {
    char buffer[2 + 2 * sizeof(unsigned long) + 1];
    std::snprintf(buffer, sizeof buffer, "0x%lx", window_xid);
    return buffer;
}

std::optional<unsigned long> ParseWindowArg(std::string_view arg) {
    if (!HasHexPrefix(arg) || arg[1] != 'x') return std::nullopt;
    arg.remove_prefix(2);
    size_t digits = 0;
    uint64_t value = LeadingHex(arg, digits);
    if (digits == 0 || digits != arg.size() || digits > 8 || value == 0) return std::nullopt;
    return static_cast<unsigned long>(value);
}

}  // namespace zelvane
