/*
 * Moves a movie between files, buffers and tag objects, holding it as header fields and an
 * uncompressed Body. Loading checks the signature, reads the header and inflates if needed,
 * leaving Body to start at the first tag. ReadTags lists the tags by their positions in Body and
 * then reads the wanted ones into objects, on several threads for long lists. BuildBody writes the
 * list into a new Body, and the save methods put a freshly counted header before it, so changes in
 * tag objects reach a saved file by way of BuildBody.
 */
#include "swf/swf_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/regular_file.h"
#include "swf/swf_error.h"
#include "swf/swf_tools.h"

namespace swf {

namespace {

// Size of the blocks the compressor hands to the sink, and so how often progress is reported.
constexpr std::size_t kDeflateBlock = 256 * 1024;
// Size of the steps the inflated body grows by.
constexpr std::size_t kInflateStep = 256 * 1024;

std::string ErrnoText(int error) { return std::system_category().message(error); }

// Owns a zlib stream set up for compressing or for inflating.
class ZStream {
 public:
  enum class Mode { Deflate, Inflate };
  explicit ZStream(Mode mode) : mode_(mode) {
    const int result = mode == Mode::Deflate ? deflateInit(&stream_, Z_DEFAULT_COMPRESSION) : inflateInit(&stream_);
    // A throw here skips the destructor, so the end call is not made for a stream that did not
    // start.
    if (result != Z_OK) throw SwfError(std::string("zlib cannot start: ") + (stream_.msg ? stream_.msg : "no memory"));
  }
  // zlib's internal state refers back to the z_stream it was set up with, so a copied stream would
  // be unusable.
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;
  ~ZStream() {
    if (mode_ == Mode::Deflate) {
      deflateEnd(&stream_);
    } else {
      inflateEnd(&stream_);
    }
  }
  z_stream* operator->() noexcept { return &stream_; }
  z_stream* Get() noexcept { return &stream_; }

 private:
  Mode mode_;
  // Zeroed members make zlib use its own allocation functions and tell inflateInit that no input
  // is there yet.
  z_stream stream_{};
};

// An OutputSink over a platform::SaveFile, counting what it wrote.
class SaveFileSink final : public OutputSink {
 public:
  explicit SaveFileSink(platform::SaveFile& file) noexcept : file_(file) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    if (!file_.Write(std::as_bytes(bytes))) {
      throw SwfError("cannot write " + file_.Target().string() + ": " + file_.Error().message());
    }
    written_ += bytes.size();
  }
  std::uint64_t Written() const noexcept { return written_; }

 private:
  platform::SaveFile& file_;
  std::uint64_t written_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- TBasedSWFStream

TBasedSWFStream::TBasedSWFStream(std::int32_t xMin, std::int32_t yMin, std::int32_t xMax, std::int32_t yMax,
                                 float frameRate, bool usePixels) {
  // Comes first because the conversions to twips below use unitsFactor_.
  SetUsePixels(usePixels);
  MovieRect = {ToTwips(xMin, unitsFactor_), ToTwips(yMin, unitsFactor_), ToTwips(xMax, unitsFactor_),
               ToTwips(yMax, unitsFactor_)};
  SetFrameRate(frameRate);
}

// A compressed movie has at least version 6: with compression on, SetVersion(5) stores 6. Turning
// compression off later does not bring the lower number back.
void TBasedSWFStream::SetVersion(std::uint8_t version) noexcept { version_ = compressed_ && version < 6 ? 6 : version; }

void TBasedSWFStream::SetCompressed(bool compressed) noexcept {
  compressed_ = compressed;
  if (compressed && version_ < 6) version_ = 6;
}

std::uint16_t TBasedSWFStream::SingleToFixed88Rate(float rate) { return SingleToFixed88(rate); }

float TBasedSWFStream::GetFrameRate() const noexcept { return Fixed88ToSingle(FrameRate); }

TRect TBasedSWFStream::GetMovieRect() const noexcept {
  return {MovieRect.Left / unitsFactor_, MovieRect.Top / unitsFactor_, MovieRect.Right / unitsFactor_,
          MovieRect.Bottom / unitsFactor_};
}

std::uint32_t TBasedSWFStream::GetHeaderSize() const {
  const TSWFRectRec rect = RectToSWFRect(MovieRect, false);
  const int n = SignedFieldWidth({rect.Xmin, rect.Xmax, rect.Ymin, rect.Ymax}, 31);
  // The 12 bytes are the first eight, the frame rate and the frame count. The rectangle takes a
  // 5-bit width and four fields, rounded up to bytes: a largest edge of 11000 needs n = 15, so 65
  // bits fill 9 bytes and the header has 21.
  return 12 + static_cast<std::uint32_t>((5 + 4 * n + 7) / 8);
}

void TBasedSWFStream::ReportProgress(std::uint64_t done, std::uint64_t total, TSWFProgressStage stage) {
  if (!OnProgress) return;
  const int percent =
      total == 0 ? 100 : platform::RoundToInt(100.0 * static_cast<double>(done) / static_cast<double>(total));
  OnProgress(*this, std::clamp(percent, 0, 100), stage);
}

// Written in two parts for a compressed movie, whose first eight bytes stay plain while the rest
// goes through zlib together with the body.
void TBasedSWFStream::WriteHeader(ByteBuffer& out, TSWFHeaderPart part) const {
  TBitsEngine engine(out);
  if (part != TSWFHeaderPart::Rest) {
    out.Write(Signature, 3);
    engine.WriteByte(version_);
    engine.WriteDWord(FileLength);
  }
  if (part != TSWFHeaderPart::FirstEight) {
    engine.WriteRect(MovieRect);
    engine.WriteWord(FrameRate);
    engine.WriteWord(FrameCount);
  }
}

void TBasedSWFStream::CountFileLength() {
  // The length in the header is that of the uncompressed file, header included, also when the
  // movie is saved compressed.
  const std::uint64_t length = static_cast<std::uint64_t>(Body.Size()) + GetHeaderSize();
  if (length > UINT32_MAX) throw SwfError("a movie of " + std::to_string(length) + " bytes is too long for SWF");
  FileLength = static_cast<std::uint32_t>(length);
}

void TBasedSWFStream::SaveToStream(OutputSink& sink) {
  CountFileLength();
  Body.Seek(0);
  if (!compressed_) {
    std::memcpy(Signature, "FWS", 3);
    ByteBuffer header;
    WriteHeader(header, TSWFHeaderPart::Whole);
    sink.Write(header.Bytes());
    sink.Write(Body.Bytes());
    return;
  }
  std::memcpy(Signature, "CWS", 3);
  // A loaded file may have brought a lower version with it, since the reader stores it unchanged.
  if (version_ < 6) version_ = 6;
  WriteCompressed(sink);
}

void TBasedSWFStream::WriteCompressed(OutputSink& sink) {
  ByteBuffer start;
  WriteHeader(start, TSWFHeaderPart::FirstEight);
  sink.Write(start.Bytes());
  ByteBuffer rest;
  WriteHeader(rest, TSWFHeaderPart::Rest);

  ZStream zs(ZStream::Mode::Deflate);
  std::vector<std::uint8_t> block(kDeflateBlock);
  // Both parts feed one zlib stream, so header rest and body need not be joined in memory.
  const std::span<const std::uint8_t> inputs[] = {rest.Bytes(), Body.Bytes()};
  const std::uint64_t total = rest.Size() + Body.Size();
  std::uint64_t consumedBefore = 0;  // input of the parts already handed over completely
  const auto flushBlock = [&](std::size_t count, std::uint64_t consumed) {
    sink.Write({block.data(), count});
    ReportProgress(consumed, total, spsCompress);
  };
  for (std::size_t part = 0; part < 2; ++part) {
    std::span<const std::uint8_t> input = inputs[part];
    const bool last = part == 1;
    // Runs at least once, so that an empty Body still gets the pass that finishes the stream.
    do {
      // zlib counts input in 32-bit units: hand it over in slices.
      const std::size_t slice = std::min<std::size_t>(input.size(), 1u << 30);
      zs->next_in = const_cast<Bytef*>(input.data());
      zs->avail_in = static_cast<uInt>(slice);
      // Finishing before the last slice of the body would end the stream too early. A body of 3
      // GiB goes over in three slices, and this is true for the third.
      const bool finish = last && slice == input.size();
      int result = Z_OK;
      do {
        zs->next_out = block.data();
        zs->avail_out = static_cast<uInt>(block.size());
        result = deflate(zs.Get(), finish ? Z_FINISH : Z_NO_FLUSH);
        // Other results may pass: a call that finds nothing left to do, after a block filled
        // exactly, may return Z_BUF_ERROR and does no harm.
        if (result == Z_STREAM_ERROR) throw SwfError("zlib compression failed");
        const std::size_t produced = block.size() - zs->avail_out;
        const std::uint64_t consumed = consumedBefore + (slice - zs->avail_in);
        if (produced > 0) flushBlock(produced, consumed);
      } while (zs->avail_out == 0 || (finish && result != Z_STREAM_END));
      consumedBefore += slice;
      input = input.subspan(slice);
    } while (!input.empty());
  }
}

std::vector<std::uint8_t> TBasedSWFStream::SaveToBytes() { return SaveToBuffer().ToVector(); }

ByteBuffer TBasedSWFStream::SaveToBuffer() {
  ByteBuffer bytes;
  bytes.Reserve(static_cast<std::size_t>(Body.Size()) + GetHeaderSize());
  BufferSink sink(bytes);
  SaveToStream(sink);
  return bytes;
}

// Hands over the movie and gives up Body, which spares a second copy of a plain movie: the header
// is put in front of the body's own buffer.
ByteBuffer TBasedSWFStream::TakeFileBytes() {
  if (compressed_) {
    ByteBuffer bytes = SaveToBuffer();
    Body.Clear();
    return bytes;
  }
  // Has to come before Body is moved away, as it counts Body's bytes.
  CountFileLength();
  std::memcpy(Signature, "FWS", 3);
  ByteBuffer header;
  WriteHeader(header, TSWFHeaderPart::Whole);
  ByteBuffer bytes = std::move(Body);
  bytes.Prepend(header.Bytes());
  bytes.Seek(0);
  return bytes;
}

void TBasedSWFStream::SaveToFile(const std::filesystem::path& fileName) {
  try {
    // A generated movie can be made again, so the bytes are not synced one by one; the rename
    // still replaces the old file only once the new one is complete.
    platform::SaveFile file(fileName, platform::SaveFile::Sync::No);
    // If this throws, Commit is not reached and the old file stays in place. A SwfError is no
    // std::system_error, so it passes the handler below unchanged.
    SaveToFile(file);
    if (!file.Commit()) throw SwfError("cannot save " + fileName.string() + ": " + file.Error().message());
  } catch (const std::system_error& error) {
    throw SwfError("cannot save " + fileName.string() + ": " + error.what());
  }
}

// Leaves the commit to the caller, who owns the file, and returns the bytes handed to it.
std::uint64_t TBasedSWFStream::SaveToFile(platform::SaveFile& file) {
  SaveFileSink sink(file);
  SaveToStream(sink);
  return sink.Written();
}

// ---------------------------------------------------------------- TSWFStreamReader

TSWFStreamReader::TSWFStreamReader(const std::filesystem::path& fileName) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

void TSWFStreamReader::ResetForLoad() {
  // Tag objects go before the bodies, because with DataViews they may refer to bytes held there.
  TagList.clear();
  Body.Clear();
  viewedBodies_.clear();
  isValid_ = false;
  std::memcpy(Signature, "FWS", 3);
  // Before the version, since SetVersion(5) would store 6 while compression is still on.
  SetCompressed(false);
  SetVersion(5);
  FileLength = 0;
  MovieRect = {};
  FrameRate = 0;
  FrameCount = 0;
}

void TSWFStreamReader::LoadFromFile(const std::filesystem::path& fileName) {
  platform::UniqueFd fd;
  try {
    fd = platform::OpenRegularFile(fileName);
  } catch (const std::system_error& error) {
    throw SwfError("cannot open " + fileName.string() + ": " + error.code().message());
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) throw SwfError("cannot read " + fileName.string() + ": " + ErrnoText(errno));
  if (static_cast<std::uint64_t>(info.st_size) > kMaxMovieBytes) {
    throw SwfError(fileName.string() + " is larger than " + std::to_string(kMaxMovieBytes) + " bytes");
  }
  ByteBuffer file;
  file.Reserve(static_cast<std::size_t>(info.st_size));
  for (;;) {
    // The file may grow while it is read: the cap holds for what is actually read.
    if (file.Size() > kMaxMovieBytes) throw SwfError(fileName.string() + " is too large");
    const std::size_t before = file.Size();
    std::uint8_t* chunk = file.Append(64 * 1024);
    const ssize_t n = ::read(fd.Get(), chunk, 64 * 1024);
    if (n < 0) {
      file.Resize(before);
      if (errno == EINTR) continue;
      throw SwfError("cannot read " + fileName.string() + ": " + ErrnoText(errno));
    }
    file.Resize(before + static_cast<std::size_t>(n));
    // The end is where read returns 0, not where fstat put it.
    if (n == 0) break;
  }
  LoadFromBuffer(std::move(file));
}

void TSWFStreamReader::LoadFromStream(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxMovieBytes) {
    throw SwfError("a movie of " + std::to_string(bytes.size()) + " bytes is too large");
  }
  ByteBuffer file;
  file.Write(bytes);
  LoadFromBuffer(std::move(file));
}

bool TSWFStreamReader::CheckSignature(std::span<const std::uint8_t> bytes) {
  const bool valid = bytes.size() >= 4 && (bytes[0] == 'F' || bytes[0] == 'C') && bytes[1] == 'W' && bytes[2] == 'S';
  if (valid) SetCompressed(bytes[0] == 'C');
  return valid;
}

void TSWFStreamReader::ReadHeader(ByteCursor& cursor, TSWFHeaderPart part) {
  if (part != TSWFHeaderPart::Rest) {
    const auto signature = cursor.Bytes(3);
    std::memcpy(Signature, signature.data(), 3);
    // The version is kept as the file has it, also below 6 in a compressed file.
    StoreVersion(cursor.U8());
    FileLength = cursor.U32LE();
  }
  if (part != TSWFHeaderPart::FirstEight) {
    TBitsEngine engine(cursor);
    MovieRect = engine.ReadRect();
    FrameRate = engine.ReadWord();
    FrameCount = engine.ReadWord();
  }
}

void TSWFStreamReader::LoadFromBytes(ByteBuffer&& file) {
  if (file.Size() > kMaxMovieBytes) {
    throw SwfError("a movie of " + std::to_string(file.Size()) + " bytes is too large");
  }
  LoadFromBuffer(std::move(file));
}

void TSWFStreamReader::LoadFromBuffer(ByteBuffer&& file) {
  ResetForLoad();
  // Data with another signature is no error: the reader stays empty and invalid. Once the
  // signature is accepted, failures are thrown.
  if (!CheckSignature(file.Bytes())) return;
  isValid_ = true;
  ByteCursor cursor(file.Bytes());
  ReadHeader(cursor, TSWFHeaderPart::FirstEight);
  if (!Compressed()) {
    ReadHeader(cursor, TSWFHeaderPart::Rest);
    Body = std::move(file);
    // From here on position 0 of Body is the first tag. The cursor still gives its count, though
    // the buffer it read has moved.
    Body.EraseFront(cursor.Position());
    Body.Seek(0);
    return;
  }
  // The announced length includes the eight bytes already read; below 8 the subtraction would
  // wrap. A length of 1000 leaves 992 bytes to inflate.
  if (FileLength < 8 || FileLength > kMaxMovieBytes) {
    throw SwfError("compressed movie announces an uncompressed length of " + std::to_string(FileLength) + " bytes");
  }
  Inflate(cursor.Rest(), FileLength - 8);
  ByteCursor rest(Body.Bytes());
  ReadHeader(rest, TSWFHeaderPart::Rest);
  Body.EraseFront(rest.Position());
  Body.Seek(0);
}

void TSWFStreamReader::Inflate(std::span<const std::uint8_t> compressed, std::uint64_t expected) {
  ZStream zs(ZStream::Mode::Inflate);
  zs->next_in = const_cast<Bytef*>(compressed.data());
  zs->avail_in = static_cast<uInt>(std::min<std::size_t>(compressed.size(), UINT32_MAX));
  // The output grows with the data actually inflated, never to a size the header merely claims.
  while (Body.Size() < expected) {
    const std::size_t before = Body.Size();
    // An expected 600000 bytes grow in steps of 262144, 262144 and 75712, so nothing beyond the
    // announced length is inflated.
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(kInflateStep, expected - before));
    zs->next_out = Body.Append(step);
    zs->avail_out = static_cast<uInt>(step);
    const int result = inflate(zs.Get(), Z_NO_FLUSH);
    Body.Resize(before + (step - zs->avail_out));
    if (result == Z_STREAM_END) break;
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
      throw SwfError(std::string("corrupt compressed movie: ") + (zs->msg ? zs->msg : "zlib error"));
    }
    if (result == Z_BUF_ERROR && zs->avail_in == 0) break;  // the input ended
  }
  if (Body.Size() < expected) {
    throw SwfError("compressed movie holds " + std::to_string(Body.Size() + 8) + " bytes, its header announces " +
                   std::to_string(expected + 8));
  }
}

void TSWFStreamReader::ReadTags(bool createObjects, bool parseActions) {
  TagList.clear();
  try {
    ScanTags(createObjects, parseActions);
  } catch (const std::bad_alloc&) {
    // Gives back the memory of the list before the error text is built.
    TagList.clear();
    TagList.shrink_to_fit();
    throw SwfError("not enough memory for the tags of the movie");
  }
}

namespace {

// From this many tags on, their objects are read on several threads.
constexpr std::size_t kTagsReadInParallel = 4096;
constexpr unsigned kMostReadThreads = 8;

// Font tags whose reading depends on the tags read before them (a DefineFontInfo reads as many
// codes as the last DefineFont had glyphs): where any was read, the tags are read again in order.
bool ReadsAcrossTags(const TSWFObject& tag) {
  const auto depends = [](std::uint16_t code) {
    return code == kTagDefineFont || code == kTagDefineFontInfo || code == kTagDefineFontInfo2;
  };
  if (depends(tag.TagCode)) return true;
  for (const TSWFObject* nested : tag.NestedTags()) {
    if (depends(nested->TagCode)) return true;
  }
  return false;
}

}  // namespace

void TSWFStreamReader::ScanTags(bool createObjects, bool parseActions) {
  // A fresh context keeps state of an earlier reading out of this one; BuildBody later looks at
  // the DataViews noted here.
  context_ = {};
  context_.DataViews = DataViews;
  // The entries first, then the objects of those that get one.
  std::vector<std::size_t> wanted;
  ScanEntries(createObjects, wanted);
  if (wanted.empty()) return;
  const TSWFReadOptions options{Version(), parseActions};
  // hardware_concurrency may return 0, which leads to reading on this thread alone.
  const unsigned threads = std::min(std::thread::hardware_concurrency(), kMostReadThreads);
  if (wanted.size() >= kTagsReadInParallel && threads > 1 && ReadObjectsInParallel(wanted, options, threads)) return;
  ReadObjects(wanted, 0, wanted.size(), context_, options);
}

void TSWFStreamReader::ScanEntries(bool createObjects, std::vector<std::size_t>& wanted) {
  const std::size_t size = Body.Size();
  // The list grows with the tags actually read, never by what the body's size could hold.
  ByteCursor cursor(Body.Bytes());
  std::uint16_t frame = 1;
  while (cursor.Remaining() > 0) {
    ReportProgress(cursor.Position(), size, spsReadTags);
    const std::size_t position = cursor.Position();
    // A header cut short ends the scan.
    if (cursor.Remaining() < 2) break;
    // Looks at the header without consuming it, so that a cut long header ends the scan instead of
    // making ReadTagHeader fail.
    const std::uint16_t value = platform::LoadU16LE(Body.Data() + position);
    const bool longHeader = (value & 63) == 63;
    if (longHeader && cursor.Remaining() < 6) break;
    TSWFTagHeader header = ReadTagHeader(cursor);
    // A body running past the end is cut to the bytes there, and the scan ends with it.
    const bool truncated = header.BodyLength > cursor.Remaining();
    if (truncated) header.BodyLength = static_cast<std::uint32_t>(cursor.Remaining());

    TSWFTagInfo entry;
    entry.Position = position;
    entry.TagCode = header.TagCode;
    entry.BodyLength = header.BodyLength;
    entry.LongHeader = header.LongHeader;
    entry.Frame = frame;
    // ShowFrame itself still counts to the frame it ends; after the first one, the next tag is in
    // frame 2.
    if (header.TagCode == kTagShowFrame) ++frame;

    bool createObject = createObjects;
    if (createObject && OnCreateTagObject) OnCreateTagObject(entry, createObject);
    if (createObject) wanted.push_back(TagList.size());
    cursor.Seek(cursor.Position() + header.BodyLength);
    TagList.push_back(std::move(entry));
    if (truncated) break;
    // What follows the movie's End tag is no part of it: kept whole as one entry, so that a body
    // rebuilt from the entries keeps its bytes, and a body of zeros is not millions of End tags.
    if (header.TagCode == kTagEnd && cursor.Remaining() > 0) {
      TSWFTagInfo rest;
      rest.TrailingBytes = true;
      rest.TagCode = kNoTagCode;
      rest.Position = cursor.Position();
      rest.BodyLength = static_cast<std::uint32_t>(cursor.Remaining());
      rest.Frame = frame;
      TagList.push_back(std::move(rest));
      break;
    }
  }
}

void TSWFStreamReader::ReadObjects(const std::vector<std::size_t>& wanted, std::size_t begin, std::size_t end,
                                   TSWFReadContext& context, const TSWFReadOptions& options) {
  // Cursor and engine are local, and a call writes just the entries of its own range, so calls on
  // separate ranges can run side by side.
  ByteCursor cursor(Body.Bytes());
  TBitsEngine engine(cursor, &context);
  for (std::size_t k = begin; k < end; ++k) {
    TSWFTagInfo& entry = TagList[wanted[k]];
    const TSWFTagHeader header{entry.TagCode, entry.BodyLength, entry.LongHeader};
    const std::size_t bodyStart = entry.Position + (entry.LongHeader ? 6 : 2);
    cursor.Seek(bodyStart);
    try {
      // Null for a code without a class; BuildBody then copies the tag's bytes.
      entry.TagObject = ReadTagObject(engine, header, options);
    } catch (const SwfError& error) {
      // One unreadable tag does not stop the others. Its real code stays in the error object,
      // taken from header, while the entry is marked kTagError.
      entry.TagObject = MakeErrorTag(header, {Body.Data() + bodyStart, header.BodyLength}, error.what());
      entry.TagCode = kTagError;
    }
    if (entry.TagObject) {
      for (TSWFObject* nested : entry.TagObject->NestedTags()) {
        // Holds bare pointers to tags owned by TagObject, so this list has to go whenever the
        // object does.
        entry.SpriteTags.push_back({nested->TagCode, nested->BodySize, nested});
      }
    }
  }
}

bool TSWFStreamReader::ReadObjectsInParallel(const std::vector<std::size_t>& wanted, const TSWFReadOptions& options,
                                             unsigned threads) {
  // One slot per thread needs no lock. An exception leaving a thread would end the program, so it
  // is kept here and rethrown after the join.
  std::vector<std::exception_ptr> failures(threads);
  {
    // Its destructor at the end of the block joins the threads, so the results are complete below.
    std::vector<std::jthread> readers;
    // Rounded up: 10001 tags on 8 threads give shares of 1251, and the last thread takes the
    // remaining 1244.
    const std::size_t share = (wanted.size() + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
      const std::size_t begin = std::min(wanted.size(), t * share);
      const std::size_t end = std::min(wanted.size(), begin + share);
      readers.emplace_back([this, &wanted, &options, &failures, t, begin, end] {
        try {
          // A context per thread cannot know the fonts read by another thread, hence the check
          // with ReadsAcrossTags below.
          TSWFReadContext context;
          context.DataViews = DataViews;
          ReadObjects(wanted, begin, end, context, options);
        } catch (...) {
          failures[t] = std::current_exception();
        }
      });
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  const bool independent = std::none_of(wanted.begin(), wanted.end(), [this](std::size_t index) {
    const TSWFTagInfo& entry = TagList[index];
    return entry.TagObject && ReadsAcrossTags(*entry.TagObject);
  });
  if (independent) return true;
  // Read again in order, as one reader would.
  for (const std::size_t index : wanted) {
    TSWFTagInfo& entry = TagList[index];
    // ReadObjects builds its header from the entry, so the code overwritten by kTagError is taken
    // again from the tag's first two bytes.
    if (entry.TagCode == kTagError) entry.TagCode = platform::LoadU16LE(Body.Data() + entry.Position) >> 6;
    entry.TagObject.reset();
    entry.SpriteTags.clear();
  }
  return false;
}

void TSWFStreamReader::BuildBody() {
  ByteBuffer body;
  body.Reserve(Body.Size());
  TBitsEngine engine(body);
  const std::size_t count = TagList.size();
  for (std::size_t i = 0; i < count; ++i) {
    ReportProgress(i + 1, count, spsBuildBody);
    TSWFTagInfo& entry = TagList[i];
    const std::size_t position = body.Size();
    if (entry.TagObject) {
      entry.TagObject->WriteToStream(engine);
      const std::size_t written = body.Size() - position;
      // Read back from the bytes just written, as the object decided the header form: 70 bytes
      // with a long header hold a body of 64.
      entry.LongHeader = written >= 6 && (platform::LoadU16LE(body.Data() + position) & 63) == 63;
      entry.BodyLength = static_cast<std::uint32_t>(written - (entry.LongHeader ? 6 : 2));
    } else {
      // Entries without an object still refer to the old Body, which therefore stays in place
      // until the loop is over.
      const std::size_t available = Body.Size() - std::min(entry.Position, Body.Size());
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(entry.GetFullSize(), available));
      body.Write(Body.Data() + entry.Position, size);
    }
    // Set last, because the copy above needs the old position.
    entry.Position = position;
  }
  // Objects may still view the old bytes, so they are kept until the next load.
  if (context_.DataViews) viewedBodies_.push_back(std::move(Body));
  Body = std::move(body);
  Body.Seek(0);
}

namespace {

// First pass of renumbering: the defined ids, in order, to be given new ids.
class DefinedIds final : public TSWFCharacterIdVisitor {
 public:
  // Keeps addresses into the tag objects, which must stay unchanged in layout until the new ids
  // are stored.
  void Defines(std::uint16_t& id) override { ids_.push_back(&id); }
  void RefersTo(std::uint16_t&) override {}
  const std::vector<std::uint16_t*>& Ids() const noexcept { return ids_; }

 private:
  std::vector<std::uint16_t*> ids_;
};

// Old id -> the new id of its first definition, for every 16-bit id (-1: not defined).
using NewIdTable = std::vector<std::int32_t>;

// Second pass: references to defined ids follow them.
class ReferencedIds final : public TSWFCharacterIdVisitor {
 public:
  explicit ReferencedIds(const NewIdTable& newIds) : newIds_(newIds) {}
  void Defines(std::uint16_t&) override {}
  void RefersTo(std::uint16_t& id) override {
    if (newIds_[id] >= 0) id = static_cast<std::uint16_t>(newIds_[id]);
  }

 private:
  const NewIdTable& newIds_;
};

}  // namespace

std::uint16_t TSWFStreamReader::RenumberCharacterIds(std::uint16_t base) {
  if (TagList.empty()) return base;
  DefinedIds defined;
  for (TSWFTagInfo& entry : TagList) {
    if (!entry.TagObject) continue;
    bool renumber = true;
    // A tag left out keeps its own id, but its references still follow the others in the second
    // pass.
    if (OnRenumberTag) OnRenumberTag(*entry.TagObject, renumber);
    if (renumber) entry.TagObject->VisitCharacterIds(defined);
  }
  // Checked before anything changes, so ids running out leave the tags as they were.
  const std::size_t count = defined.Ids().size();
  // Base 65530 takes 5 characters, up to 65534, and returns 65535; a sixth is refused, so the
  // returned id fits 16 bits.
  if (base + count > 0xFFFF) {
    throw SwfError(std::to_string(count) + " characters from id " + std::to_string(base) +
                   " run past the last character id");
  }
  NewIdTable newIds(0x10000, -1);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t& id = *defined.Ids()[i];
    const auto newId = static_cast<std::int32_t>(base + i);
    // The table is filled before id is overwritten. Two definitions of id 5 with base 100 become
    // 100 and 101, and references to 5 go to 100.
    if (newIds[id] < 0) newIds[id] = newId;
    id = static_cast<std::uint16_t>(newId);
  }
  ReferencedIds referenced(newIds);
  for (TSWFTagInfo& entry : TagList) {
    // References are looked up by old id after the table is complete, so a tag may refer to one
    // defined later.
    if (entry.TagObject) entry.TagObject->VisitCharacterIds(referenced);
  }
  return static_cast<std::uint16_t>(base + count);
}

}  // namespace swf
