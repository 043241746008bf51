#pragma once
// Byte-table helpers for the SWF tests: hex texts to bytes and back, and writing one object or one
// action list into bytes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "swf/swf_object.h"

namespace swf_test {

using Bytes = std::vector<std::uint8_t>;

// "BF E0 34 12" (blanks, line breaks and "|" between bytes are ignored) to bytes.
Bytes Hex(std::string_view text);
// Bytes to "BF E0 34 12".
std::string ToHex(std::span<const std::uint8_t> bytes);

// Appends bytes to a vector.
void Append(Bytes& to, std::span<const std::uint8_t> bytes);

// The whole tag (header and body) as WriteToStream writes it.
Bytes WriteTag(swf::TSWFObject& tag);
// Reads one whole tag (header and body) through the factory as the movie reader does; a tag that
// fails to read throws SwfError.
std::unique_ptr<swf::TSWFObject> ReadTag(std::span<const std::uint8_t> bytes,
                                         swf::TSWFReadOptions options = {6, true});

// Checks the usual properties of one tag case: it writes exactly `hex`, answers minVersion, reads
// back as the same class and writes the same bytes again, and so does its copy (Clone).
void ExpectTagCase(const std::string& name, swf::TSWFObject& tag, std::string_view hex, int minVersion,
                   swf::TSWFReadOptions options = {6, true});

}  // namespace swf_test
