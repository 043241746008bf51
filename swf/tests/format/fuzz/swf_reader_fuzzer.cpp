// Fuzz entry point of the movie reader. The first input byte chooses the options, the rest is the
// file: bit 0 parses actions, bit 1 makes tag objects, bit 2 first compresses a plain file into a
// valid CWS file (so the inflating path sees well-formed zlib data), bit 3 saves the rebuilt movie
// compressed. Whatever the bytes, reading must end in an SwfError or a movie that rebuilds, saves
// and reads back to the same body.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "swf/swf_error.h"
#include "swf/swf_stream.h"

namespace {

std::vector<std::uint8_t> CompressPlainFile(const std::uint8_t* data, std::size_t size) {
  if (size < 8 || data[0] != 'F') return {data, data + size};
  uLongf bound = compressBound(static_cast<uLong>(size - 8));
  std::vector<std::uint8_t> file(8 + bound);
  std::copy(data, data + 8, file.begin());
  file[0] = 'C';
  if (compress2(file.data() + 8, &bound, data + 8, static_cast<uLong>(size - 8), 6) != Z_OK) std::abort();
  file.resize(8 + bound);
  return file;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const bool parseActions = mode & 1;
  const bool createObjects = mode & 2;
  const std::vector<std::uint8_t> file =
      mode & 4 ? CompressPlainFile(data + 1, size - 1) : std::vector<std::uint8_t>(data + 1, data + size);

  swf::TSWFStreamReader reader;
  try {
    reader.LoadFromStream(file);
  } catch (const swf::SwfError&) {
    return 0;
  }
  if (!reader.IsValid()) return 0;
  const std::vector<std::uint8_t> body = reader.Body.ToVector();
  reader.ReadTags(createObjects, parseActions);
  try {
    reader.RenumberCharacterIds(1);
  } catch (const swf::SwfError&) {
  }
  try {
    reader.BuildBody();
  } catch (const swf::SwfError& error) {
    // A tag read without error that cannot be written again would be a fault of the library.
    std::fprintf(stderr, "rebuilding failed: %s\n", error.what());
    std::abort();
  }
  // Without objects every tag is copied as it was read (bytes after the last whole tag header
  // are not kept).
  if (!createObjects) {
    Check(reader.Body.Size() <= body.size());
    Check(std::equal(reader.Body.Data(), reader.Body.Data() + reader.Body.Size(), body.begin()));
  }

  if (mode & 8) reader.SetCompressed(true);
  std::vector<std::uint8_t> saved;
  try {
    saved = reader.SaveToBytes();
  } catch (const swf::SwfError&) {
    return 0;  // a header rectangle that does not fit
  }
  swf::TSWFStreamReader again;
  again.LoadFromStream(saved);
  Check(again.IsValid());
  Check(again.Body.ToVector() == reader.Body.ToVector());
  again.ReadTags(createObjects, parseActions);
  Check(again.TagList.size() == reader.TagList.size());
  return 0;
}
