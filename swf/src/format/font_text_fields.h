#pragma once
// Field helpers shared by the font and text tags.

#include <cstdint>
#include <string>

#include "swf/bits_engine.h"
#include "swf/swf_error.h"

namespace swf::detail {

// A 16-bit field held in a wider value: -32768 to 65535 fit (signed or unsigned) and are written
// as their low 16 bits; anything else throws SwfError naming the field.
inline void WriteWord16(TBitsEngine& engine, std::int64_t value, const char* field) {
  if (value < -32768 || value > 65535) {
    throw SwfError(std::string(field) + " " + std::to_string(value) + " does not fit 16 bits");
  }
  engine.WriteWord(static_cast<std::uint16_t>(value));
}

// A count or code written as one byte; SwfError when it does not fit.
inline void WriteByteField(TBitsEngine& engine, std::uint64_t value, const char* field) {
  if (value > 0xFF) throw SwfError(std::string(field) + " " + std::to_string(value) + " does not fit a byte");
  engine.WriteByte(static_cast<std::uint8_t>(value));
}

}  // namespace swf::detail
