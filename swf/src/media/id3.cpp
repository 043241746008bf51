/*
 * Reads ID3v1 tags from the last 128 bytes of an input and ID3v2 tags from its start. Each read
 * first resets the object and then runs inside Guarded, which turns exceptions into a false
 * result. True means only that the input could be read; exists_ tells whether a tag was found.
 */
#include "swf/id3.h"

#include <array>
#include <exception>
#include <limits>
#include <string_view>

#include "byte_cursor.h"
#include "platform/numbers.h"

namespace swf {

namespace {

constexpr std::size_t kId3v1Size = 128;
constexpr std::size_t kId3v2HeaderSize = 10;
constexpr std::size_t kId3v2FrameHeaderSize = 10;
// Of each ID3v2 frame only the start of its data is kept; the rest is skipped.
constexpr std::size_t kId3v2KeptFrameBytes = 250;

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as control
// characters.
bool IsBlankOrControl(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

std::string TrimRight(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Trim(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  return TrimRight(text);
}

// A view into tag, not a copy, so it must not outlive the array.
std::string_view Field(const std::array<std::uint8_t, kId3v1Size>& tag, std::size_t offset, std::size_t length) {
  return {reinterpret_cast<const char*>(tag.data()) + offset, length};
}

int TrackNumber(std::string_view text) {
  const auto slash = text.find('/');
  // "3/12" gives 3. Without a slash the whole text is taken, and anything that is no number or out
  // of range gives 0.
  const auto number = platform::ParseInt(Trim(text.substr(0, slash)));
  if (!number || *number < 0 || *number > std::numeric_limits<int>::max()) return 0;
  return static_cast<int>(*number);
}

// Runs a tag read; an input error or any failure of the reader makes the read false.
template <typename Read>
bool Guarded(Read read) noexcept {
  try {
    return read();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void TID3v1::ResetData() noexcept { *this = TID3v1(); }

bool TID3v1::ReadFromFile(const std::filesystem::path& fileName) noexcept {
  // ReadFrom resets as well, but opening the file can fail before it is reached, and old values
  // must not survive that.
  ResetData();
  return Guarded([&] { return ReadFrom(MediaFileInput(fileName)); });
}

bool TID3v1::ReadFrom(const MediaInput& input) noexcept {
  ResetData();
  return Guarded([&] {
    // Also keeps the subtraction below from wrapping.
    if (input.Size() < kId3v1Size) return false;
    std::array<std::uint8_t, kId3v1Size> tag{};
    if (input.ReadAt(input.Size() - kId3v1Size, tag) != kId3v1Size) return false;
    if (Field(tag, 0, 3) != "TAG") return true;
    exists_ = true;
    // A filler byte at 125 followed by something else at 126 marks a track number, which shortens
    // the comment to 28 bytes. Bytes 0 and 7 there mean track 7. The second test covers tags
    // filled with spaces.
    versionId_ = (tag[125] == 0 && tag[126] != 0) || (tag[125] == ' ' && tag[126] != ' ') ? 2 : 1;
    title_ = TrimRight(Field(tag, 3, 30));
    artist_ = TrimRight(Field(tag, 33, 30));
    album_ = TrimRight(Field(tag, 63, 30));
    year_ = TrimRight(Field(tag, 93, 4));
    comment_ = TrimRight(Field(tag, 97, versionId_ == 2 ? 28 : 30));
    track_ = versionId_ == 2 ? tag[126] : 0;
    genreId_ = tag[127];
    return true;
  });
}

void TID3v2::ResetData() noexcept { *this = TID3v2(); }

bool TID3v2::ReadFromFile(const std::filesystem::path& fileName) noexcept {
  ResetData();
  return Guarded([&] { return ReadFrom(MediaFileInput(fileName)); });
}

bool TID3v2::ReadFrom(const MediaInput& input) noexcept {
  ResetData();
  return Guarded([&] {
    std::array<std::uint8_t, kId3v2HeaderSize> header{};
    if (input.ReadAt(0, header) != kId3v2HeaderSize) return false;
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return true;
    exists_ = true;
    versionId_ = header[3];
    // Four bytes of 7 bits each, most significant first: at most 2^28 - 1.
    const std::uint64_t size = (std::uint64_t{header[6]} & 0x7F) << 21 | (std::uint64_t{header[7]} & 0x7F) << 14 |
                               (std::uint64_t{header[8]} & 0x7F) << 7 | (std::uint64_t{header[9]} & 0x7F);
    const std::uint64_t whole = size + kId3v2HeaderSize;
    // size_ includes the 10-byte header: a declared 1000 becomes 1010. A tag longer than the input
    // gets 0, and ReadFrames then finds no frame.
    size_ = whole > input.Size() ? 0 : static_cast<std::uint32_t>(whole);
    if (versionId_ == 3) ReadFrames(input);
    return true;
  });
}

// Walks the ID3v2.3 frames inside the tag. Each frame's declared size is checked against what
// is left of the tag, so a damaged frame ends the walk instead of reading into the audio.
void TID3v2::ReadFrames(const MediaInput& input) {
  std::uint64_t position = kId3v2HeaderSize;
  while (position + kId3v2FrameHeaderSize <= size_) {
    std::array<std::uint8_t, kId3v2FrameHeaderSize> header{};
    if (input.ReadAt(position, header) != header.size()) break;
    media::ByteCursor cursor(header, {position, "ID3v2 frame header"});
    const std::string id(reinterpret_cast<const char*>(cursor.Bytes(4).data()), 4);
    const std::uint32_t frameSize = cursor.U32BE();
    if (id[0] == '\0') break;  // padding after the last frame
    const std::uint64_t dataStart = position + kId3v2FrameHeaderSize;
    // The loop condition keeps dataStart within size_, so this subtraction cannot wrap.
    if (frameSize > size_ - dataStart) break;

    std::array<std::uint8_t, kId3v2KeptFrameBytes> data{};
    // A long frame is cut to the buffer, while position later moves on by its full size.
    const std::size_t kept = input.ReadAt(dataStart, std::span(data).first(std::min<std::size_t>(frameSize, data.size())));
    const std::string_view text(reinterpret_cast<const char*>(data.data()), kept);
    // Trim also removes the encoding byte in front of the text, since its small value counts as a
    // control character.
    if (id == "TIT2") title_ = Trim(text);
    else if (id == "TPE1") artist_ = Trim(text);
    else if (id == "TALB") album_ = Trim(text);
    else if (id == "TYER") year_ = Trim(text);
    else if (id == "TRCK") track_ = TrackNumber(Trim(text));
    else if (id == "TCON") {
      const std::string genre = Trim(text);
      const auto close = genre.rfind(')');
      // "(17)Rock" becomes "Rock", and "(17)" alone leaves an empty genre.
      genre_ = close == std::string::npos ? genre : genre.substr(close + 1);
    } else if (id == "COMM") {
      // The encoding byte and the three-letter language come first.
      comment_ = text.size() > 4 ? Trim(text.substr(4)) : std::string();
    }
    // Even an empty frame moves on by its 10-byte header, so the walk comes to an end.
    position = dataStart + frameSize;
  }
}

}  // namespace swf
