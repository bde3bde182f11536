#pragma once
// Ordering of dotted version texts ("1.0.0.9"), as the version record holds them.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kv::update {

// "1.0.0.9" -> {1, 0, 0, 9}: one to four decimal numbers (each below 2^32)
// separated by single dots; nullopt for anything else.
std::optional<std::vector<std::uint32_t>> ParseDottedVersion(std::string_view text);

// Whether `candidate` comes after `running`, part by part; missing parts count as 0.
bool IsNewerVersion(const std::vector<std::uint32_t>& candidate,
                    const std::vector<std::uint32_t>& running);

}  // namespace kv::update
