/*
 * Parses dotted version texts into at most four numbers and compares them part by part; anything
 * malformed yields nullopt.
 */
#include "update/VersionOrder.h"

#include <algorithm>
#include <limits>

namespace kv::update {

namespace {
constexpr std::size_t kMaxParts = 4;
}

std::optional<std::vector<std::uint32_t>> ParseDottedVersion(std::string_view text) {
  std::vector<std::uint32_t> parts;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view digits = text.substr(0, dot);
    // Empty digits reject an empty text and a leading, trailing or doubled dot; a fifth part is
    // rejected when it is reached, so "1.2.3.4.5" fails.
    if (digits.empty() || parts.size() == kMaxParts) {
      return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') {
        return std::nullopt;
      }
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      // Checked after each digit, so a long number is refused before the 64-bit value itself could
      // overflow.
      if (value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
      }
    }
    parts.push_back(static_cast<std::uint32_t>(value));
    if (dot == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(dot + 1);
  }
}

bool IsNewerVersion(const std::vector<std::uint32_t>& candidate,
                    const std::vector<std::uint32_t>& running) {
  const std::size_t count = std::max(candidate.size(), running.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t a = i < candidate.size() ? candidate[i] : 0;
    const std::uint32_t b = i < running.size() ? running[i] : 0;
    if (a != b) {
      // The first part that differs decides: {1,10} against {1,9,5} gives 10 > 9, so it is newer.
      return a > b;
    }
  }
  return false;
}

}  // namespace kv::update
