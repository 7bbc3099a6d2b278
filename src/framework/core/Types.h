// Small value types and helpers that the system's code uses everywhere:
// colours, decimal text, cursors.
#pragma once

#include <cstdint>
#include <string>

namespace fw {

// A 24-bit RGB colour. Equality is exact: the game compares colours read back
// from controls to decide what to do next.
struct Color {
  std::uint32_t value = 0;  // 0xRRGGBB
  constexpr int red() const { return int(value >> 16) & 0xFF; }
  constexpr int green() const { return int(value >> 8) & 0xFF; }
  constexpr int blue() const { return int(value) & 0xFF; }
  friend constexpr bool operator==(Color, Color) = default;
};

constexpr std::uint32_t clampChannel(int v) { return std::uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

constexpr Color RGB(int red, int green, int blue) {
  return Color{(clampChannel(red) << 16) | (clampChannel(green) << 8) | clampChannel(blue)};
}

// An Integer as decimal text, with a leading '-' for negatives and nothing else.
inline std::string Str(std::int64_t value) { return std::to_string(value); }

// The stock mouse cursors.
enum class MouseCursor { StandardPointer, FingerPointer };

namespace Cursors {
inline constexpr MouseCursor StandardPointer = MouseCursor::StandardPointer;
inline constexpr MouseCursor FingerPointer = MouseCursor::FingerPointer;
}  // namespace Cursors

// Text alignment codes of labels and fields.
enum TextAlign : int { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

}  // namespace fw
