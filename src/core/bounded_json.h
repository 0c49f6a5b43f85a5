#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace orvex {

// Nesting allowed in JSON that comes from outside (backend bodies, configurations). Real bodies
// stay under ten levels; the limit keeps every later recursive walk (dump, copy, compare) far
// from the end of the stack, which is 1 MB on Windows' main thread.
inline constexpr int kMaxJsonDepth = 64;

// Parses `text` as JSON, keeping key order. Absent when the text is not valid JSON or nests
// deeper than `maxDepth` objects and arrays. Never throws and never recurses per level.
std::optional<nlohmann::ordered_json> parseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace orvex
