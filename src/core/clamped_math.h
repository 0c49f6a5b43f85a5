#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvex {

// Figures from the backend may sit anywhere in int's range; sums, differences and products of
// two of them stop at its ends instead of overflowing.
constexpr int clampToInt(std::int64_t value) {
  return int(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
constexpr int addClamped(int a, int b) {
  return clampToInt(std::int64_t(a) + b);
}
constexpr int subtractClamped(int a, int b) {
  return clampToInt(std::int64_t(a) - b);
}
constexpr int multiplyClamped(int a, int b) {
  return clampToInt(std::int64_t(a) * b);
}

}  // namespace orvex
