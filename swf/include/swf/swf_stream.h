#pragma once
// The SWF file as a whole: TBasedSWFStream holds the header fields and the body of tags and writes
// both (everything after the first eight bytes zlib-compressed when asked); TSWFStreamReader loads
// a file (inflating a compressed one in memory), splits its body into one entry per tag, turns
// entries into tag objects, rebuilds a body from them and renumbers character ids so the file's
// characters can be embedded into another movie.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "swf/byte_buffer.h"
#include "swf/swf_object.h"
#include "swf/swf_records.h"
#include "swf/swf_tools.h"

namespace platform {
class SaveFile;
}

namespace swf {

enum TSWFProgressStage { spsReadTags = 0, spsBuildBody = 1, spsCompress = 2 };

class TBasedSWFStream;
// Progress of a long step: percent 0 to 100.
using TSWFProgressEvent = std::function<void(TBasedSWFStream& sender, int percent, TSWFProgressStage stage)>;

// Which part of the header WriteHeader and ReadHeader handle.
enum class TSWFHeaderPart {
  Whole = 0,
  // Signature, version and file length: the eight bytes that stay plain in a compressed file.
  FirstEight = 1,
  // Frame rectangle, rate and count.
  Rest = 2,
};

// The largest movie (file or inflated body) this library loads; larger ones are refused before
// anything is allocated for them.
inline constexpr std::uint64_t kMaxMovieBytes = std::uint64_t{1} << 30;

class TBasedSWFStream {
 public:
  // Empty body, version 5, twips, not compressed, frame rectangle, rate and count 0.
  TBasedSWFStream() = default;
  // As above with a frame: usePixels is applied first, then the rectangle (xmin, ymin, xmax, ymax)
  // is stored times UnitsFactor and the rate through SetFrameRate. Throws SwfError for a rate
  // beyond 8.8 or coordinates beyond 32 bits in twips.
  TBasedSWFStream(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax, float frameRate,
                  bool usePixels);
  TBasedSWFStream(const TBasedSWFStream&) = delete;
  TBasedSWFStream& operator=(const TBasedSWFStream&) = delete;
  virtual ~TBasedSWFStream() = default;

  // All tags after the header; owned.
  ByteBuffer Body;
  TSWFProgressEvent OnProgress;
  // Frame rectangle in twips: left, top, right, bottom.
  TRect MovieRect;
  // 8.8 fixed point.
  std::uint16_t FrameRate = 0;
  std::uint16_t FrameCount = 0;
  // "FWS" or "CWS": set when saved and when read.
  char Signature[3] = {'F', 'W', 'S'};
  // The uncompressed size of the whole file: set when saved and when read.
  std::uint32_t FileLength = 0;

  std::uint8_t Version() const noexcept { return version_; }
  // While compressed, a version under 6 is stored as 6.
  void SetVersion(std::uint8_t version) noexcept;
  bool Compressed() const noexcept { return compressed_; }
  // Compression needs version 6: a lower version is raised.
  void SetCompressed(bool compressed) noexcept;
  bool UsePixels() const noexcept { return unitsFactor_ == kTwipsPerPixel; }
  // Coordinates given later are pixels (times kTwipsPerPixel) or twips.
  void SetUsePixels(bool usePixels) noexcept { unitsFactor_ = usePixels ? kTwipsPerPixel : 1; }
  int UnitsFactor() const noexcept { return unitsFactor_; }
  void SetFrameRate(float rate) { FrameRate = SingleToFixed88Rate(rate); }
  float GetFrameRate() const noexcept;
  // The rectangle in the units coordinates are given in (each edge divided by UnitsFactor).
  TRect GetMovieRect() const noexcept;
  // 12 bytes and the RECT of MovieRect.
  std::uint32_t GetHeaderSize() const;

  // Writes the movie to a temporary file beside fileName and renames it over the target, so a
  // failed save leaves an existing file as it was. The body must be built. Throws SwfError.
  void SaveToFile(const std::filesystem::path& fileName);
  // Writes the movie at the end of a file being saved (a block of a larger file); answers the
  // number of bytes written. Throws SwfError.
  std::uint64_t SaveToFile(platform::SaveFile& file);
  // Writes header and body (compressed after the first eight bytes when Compressed, at zlib's
  // default level), reporting spsCompress progress. Throws SwfError or the sink's exception.
  void SaveToStream(OutputSink& sink);
  // The whole movie as bytes.
  std::vector<std::uint8_t> SaveToBytes();
  // The same in a buffer, which a reader can take over without copying (LoadFromBytes).
  ByteBuffer SaveToBuffer();
  // The same, taking the built body over for a movie that is not saved again: an uncompressed
  // movie's header goes in front of its body, which is not copied when it has room there. The
  // movie is left without a body. Throws SwfError.
  ByteBuffer TakeFileBytes();
  // Room a body keeps in front for the header of its movie (TakeFileBytes).
  static constexpr std::size_t kHeaderRoom = 32;
  // Appends a part of the header to out.
  void WriteHeader(ByteBuffer& out, TSWFHeaderPart part) const;

  // Builds Body from the object's contents.
  virtual void BuildBody() = 0;

 protected:
  // Reports done / total as a percentage rounded to the nearest integer, when OnProgress is set.
  void ReportProgress(std::uint64_t done, std::uint64_t total, TSWFProgressStage stage);
  // Stores a version without the compression rule (a version as read from a file).
  void StoreVersion(std::uint8_t version) noexcept { version_ = version; }

 private:
  static std::uint16_t SingleToFixed88Rate(float rate);
  // Sets FileLength from the body's size; throws SwfError for a movie too long for SWF.
  void CountFileLength();
  void WriteCompressed(OutputSink& sink);

  std::uint8_t version_ = 5;
  bool compressed_ = false;
  int unitsFactor_ = 1;
};

// A nested tag of a sprite entry (the sprite keeps owning its object).
struct TSWFSpriteTagInfo {
  std::uint16_t TagCode = 0;
  std::uint32_t BodyLength = 0;
  TSWFObject* TagObject = nullptr;
};

// One tag of the body as read.
// The TagCode of the entry that keeps the bytes after the End tag: no tag has it.
inline constexpr std::uint16_t kNoTagCode = 0xFFFF;

struct TSWFTagInfo {
  std::uint16_t TagCode = 0;
  std::uint32_t BodyLength = 0;
  bool LongHeader = false;
  // Not a tag: the BodyLength bytes after the movie's End tag, kept as they stand (TagCode is
  // kNoTagCode, no object).
  bool TrailingBytes = false;
  // Offset of the tag's header in the body.
  std::size_t Position = 0;
  // Frame the tag belongs to, from 1; a ShowFrame belongs to the frame it closes.
  std::uint16_t Frame = 0;
  // The tag object, or null when none was made; owned by the entry.
  std::unique_ptr<TSWFObject> TagObject;
  // For a sprite: its nested tags.
  std::vector<TSWFSpriteTagInfo> SpriteTags;

  std::uint64_t GetFullSize() const noexcept {
    return TrailingBytes ? BodyLength : BodyLength + 2ull + (LongHeader ? 4 : 0);
  }
};

class TSWFStreamReader final : public TBasedSWFStream {
 public:
  // A reader; with a file name the file is loaded at once (LoadFromFile).
  explicit TSWFStreamReader(const std::filesystem::path& fileName = {});

  bool IsValid() const noexcept { return isValid_; }
  std::vector<TSWFTagInfo> TagList;
  // Asked before an entry's object is made (the answer starts true).
  std::function<void(TSWFTagInfo& entry, bool& createObject)> OnCreateTagObject;
  // Asked before a tag's defined ids are renumbered (the answer starts true).
  std::function<void(TSWFObject& tag, bool& renumber)> OnRenumberTag;
  // Tag objects made by ReadTags leave their raw data (pictures, sounds) in the body instead of
  // copying it; the body they read stays alive as long as they do, also when BuildBody replaces it.
  bool DataViews = false;

  // Reads a file; a missing or unreadable file or one larger than kMaxMovieBytes throws SwfError.
  void LoadFromFile(const std::filesystem::path& fileName);
  // Loads a movie from bytes (copied). Bytes without the signature "FWS" or "CWS" leave the reader
  // invalid, empty and without an error; a header cut short, corrupt zlib data, a FileLength below
  // 8 or beyond kMaxMovieBytes, or compressed data shorter than FileLength - 8 throw SwfError.
  void LoadFromStream(std::span<const std::uint8_t> bytes);
  // The same for a whole file in a buffer, which the reader takes over instead of copying.
  void LoadFromBytes(ByteBuffer&& file);
  // True for at least 4 bytes starting "FWS" or "CWS"; sets Compressed for "CWS".
  bool CheckSignature(std::span<const std::uint8_t> bytes);
  // Reads a part of the header from the cursor.
  void ReadHeader(ByteCursor& cursor, TSWFHeaderPart part);

  // Fills the tag list from the body, one entry per tag, with objects when createObjects. A tag
  // that fails to read becomes a TSWFErrorTag (its entry's code 240) and reading goes on; a tag
  // whose body runs past the end is cut to the bytes there and ends the scan; the bytes after
  // the End tag become one entry of TrailingBytes. SwfError when memory runs out (the list is
  // then empty).
  void ReadTags(bool createObjects, bool parseActions);
  TSWFTagInfo& GetTagInfo(std::size_t index) { return TagList.at(index); }
  // Replaces the body by one rebuilt from the entries: objects write themselves, entries without
  // one copy their bytes. The entries then describe the new body.
  void BuildBody() override;
  // Gives the characters defined by the file's tags the ids base, base + 1, ... and rewrites every
  // reference to them; answers the next free id. Throws SwfError (and changes nothing) when the
  // ids would run past 65535.
  std::uint16_t RenumberCharacterIds(std::uint16_t base);

 private:
  void ResetForLoad();
  void LoadFromBuffer(ByteBuffer&& file);
  void Inflate(std::span<const std::uint8_t> compressed, std::uint64_t expected);
  void ScanTags(bool createObjects, bool parseActions);
  // The entries of the body's tags, without objects; wanted gets the indices of those that get one.
  void ScanEntries(bool createObjects, std::vector<std::size_t>& wanted);
  // The objects of the wanted entries from begin to end, read in order with the context.
  void ReadObjects(const std::vector<std::size_t>& wanted, std::size_t begin, std::size_t end, TSWFReadContext& context,
                   const TSWFReadOptions& options);
  // The same on several threads, each from a fresh context. False (and no objects) when a tag
  // read depends on the tags before it; they must then be read in order.
  bool ReadObjectsInParallel(const std::vector<std::size_t>& wanted, const TSWFReadOptions& options, unsigned threads);

  bool isValid_ = false;
  TSWFReadContext context_;
  // Bodies that BuildBody replaced while tag objects still viewed their data.
  std::vector<ByteBuffer> viewedBodies_;
};

}  // namespace swf
