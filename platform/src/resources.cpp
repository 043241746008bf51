/*
 * Keeps named resources behind a program inside one file and reads, checks and rewrites them. An
 * image is the program's bytes, the resources' data, a table of fixed-size records and a trailer
 * that ends in a magic mark. ResourceTable finds the trailer from the end and validates the table
 * before anyone uses an entry; ResourceImage adds the open file and can treat an entry as an image
 * of its own. ResourceWriter starts from an image, collects changes by key and copies nothing
 * until WriteTo, so its sources must last until then.
 */
#include "platform/resources.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <variant>

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr std::array<char, 4> kMagic = {'T', 'V', 'R', 'S'};
constexpr std::uint32_t kVersion = 1;
// The trailer's fields before the checksum (program size, count), which the checksum covers too.
constexpr std::size_t kChecksummedTrailerBytes = 12;

ResourceError Damaged(const std::string& message) {
  return ResourceError(ResourceError::Kind::DamagedTable, "damaged resource table: " + message);
}

// Reads little-endian numbers from bytes, never past their end.
class LittleEndianCursor {
 public:
  explicit LittleEndianCursor(std::span<const std::byte> bytes) noexcept : bytes_(bytes) {}

  std::span<const std::byte> Take(std::size_t count) {
    // Compares with what is left instead of adding to the position, so a large count cannot
    // overflow; position_ stays within the size.
    if (count > bytes_.size() - position_) throw Damaged("record cut short");
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
  std::uint64_t U64() { return Number(8); }

 private:
  std::uint64_t Number(std::size_t width) {
    std::uint64_t value = 0;
    const auto bytes = Take(width);
    // The first byte is the lowest: 10 01 00 00 reads as 0x110, or 272. PutNumber is the exact
    // reverse.
    for (std::size_t i = 0; i < width; ++i) value |= std::to_integer<std::uint64_t>(bytes[i]) << (8 * i);
    return value;
  }

  std::span<const std::byte> bytes_;
  std::size_t position_ = 0;
};

void PutNumber(std::vector<std::byte>& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::byte>(value >> (8 * i)));
}

// One running checksum over the table and then the trailer's head. Reader and writer share this
// order; changing it would make existing files unreadable.
std::uint32_t Checksum(std::span<const std::byte> table, std::span<const std::byte> trailerHead) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most uInt bytes at a time; the table is far smaller than that (kMostResources).
  crc = crc32(crc, reinterpret_cast<const Bytef*>(table.data()), static_cast<uInt>(table.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(trailerHead.data()), static_cast<uInt>(trailerHead.size()));
  return static_cast<std::uint32_t>(crc);
}

// The mark is the trailer's last bytes; the span must hold a full trailer.
bool HasMagic(std::span<const std::byte> trailer) {
  return std::memcmp(trailer.data() + kResourceTrailerSize - kMagic.size(), kMagic.data(), kMagic.size()) == 0;
}

// What the trailer says, checked against the image's size.
struct Trailer {
  std::uint64_t programSize = 0;
  std::uint32_t count = 0;
  std::uint32_t checksum = 0;
  std::uint64_t tableOffset = 0;
  std::uint64_t TableSize() const { return std::uint64_t{count} * kResourceRecordSize; }
};

// The image must be at least a trailer long, or the subtraction for room would wrap; both callers
// test this first. The mark itself is left to HasMagic.
Trailer ParseTrailer(std::span<const std::byte> bytes, std::uint64_t imageSize) {
  LittleEndianCursor cursor(bytes);
  Trailer trailer;
  trailer.programSize = cursor.U64();
  trailer.count = cursor.U32();
  trailer.checksum = cursor.U32();
  const std::uint32_t version = cursor.U32();
  if (version != kVersion) throw Damaged("unknown version " + std::to_string(version));
  // The count is bounded before it sizes anything, so FromFile cannot be led into a huge
  // allocation.
  if (trailer.count > kMostResources) throw Damaged("count " + std::to_string(trailer.count) + " is too large");
  const std::uint64_t room = imageSize - kResourceTrailerSize;
  if (trailer.TableSize() > room) {
    throw Damaged("a table of " + std::to_string(trailer.count) + " entries does not fit in " +
                  std::to_string(imageSize) + " bytes");
  }
  // The table ends where the trailer starts. With 900 bytes of room and a 100-byte table it begins
  // at 800, and the program may take up at most those 800 bytes.
  trailer.tableOffset = room - trailer.TableSize();
  if (trailer.programSize > trailer.tableOffset) {
    throw Damaged("the program size " + std::to_string(trailer.programSize) + " reaches past the table at " +
                  std::to_string(trailer.tableOffset));
  }
  return trailer;
}

std::string ReadType(std::span<const std::byte> field) {
  const auto* chars = reinterpret_cast<const char*>(field.data());
  // A type shorter than its field is filled up with zeros, and a full-length one has no zero at
  // all. Bytes after the first zero must be zero as well, so a type has one spelling and "AB",
  // zero, "C" is refused.
  const std::size_t length = std::find(chars, chars + field.size(), '\0') - chars;
  const std::string type(chars, length);
  const bool padded = std::all_of(field.begin() + static_cast<std::ptrdiff_t>(length), field.end(),
                                  [](std::byte b) { return b == std::byte{0}; });
  if (!padded || !IsResourceType(type)) throw Damaged("an entry has a bad type");
  return type;
}

std::vector<ResourceEntry> ParseRecords(std::span<const std::byte> table, std::span<const std::byte> trailer,
                                        const Trailer& info) {
  // Comes first, so that accidental damage is reported as such and not as some odd record.
  if (Checksum(table, trailer.first(kChecksummedTrailerBytes)) != info.checksum) throw Damaged("checksum mismatch");
  LittleEndianCursor cursor(table);
  std::vector<ResourceEntry> entries;
  entries.reserve(info.count);
  for (std::uint32_t i = 0; i < info.count; ++i) {
    ResourceEntry entry;
    entry.key.type = ReadType(cursor.Take(kResourceTypeSize));
    entry.key.id = cursor.U32();
    entry.key.language = cursor.U32();
    entry.offset = cursor.U64();
    entry.size = cursor.U64();
    // Data must lie between the end of the program and the start of the table. Testing the offset
    // first keeps the subtraction from wrapping, and a sum of offset and size might overflow.
    if (entry.offset < info.programSize || entry.offset > info.tableOffset ||
        entry.size > info.tableOffset - entry.offset) {
      throw Damaged(ToString(entry.key) + " at " + std::to_string(entry.offset) + " (" + std::to_string(entry.size) +
                    " bytes) lies outside the resource area");
    }
    entries.push_back(std::move(entry));
  }
  // Find searches by halves and relies on this order, which also brings equal keys next to each
  // other for the duplicate check.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  for (std::size_t i = 1; i < entries.size(); ++i) {
    if (entries[i - 1].key == entries[i].key) throw Damaged(ToString(entries[i].key) + " appears twice");
  }
  // A second view sorted by position, with the entries left in key order. Its pointers hold
  // because entries no longer changes. Data at 100 of 50 bytes ends at 150, so a neighbour at 140
  // overlaps. The sum cannot overflow after the bounds check above.
  std::vector<const ResourceEntry*> byOffset;
  for (const auto& entry : entries) byOffset.push_back(&entry);
  std::sort(byOffset.begin(), byOffset.end(), [](const auto* a, const auto* b) { return a->offset < b->offset; });
  for (std::size_t i = 1; i < byOffset.size(); ++i) {
    if (byOffset[i - 1]->offset + byOffset[i - 1]->size > byOffset[i]->offset) {
      throw Damaged(ToString(byOffset[i - 1]->key) + " and " + ToString(byOffset[i]->key) + " overlap");
    }
  }
  return entries;
}

// Reads exactly bytes.size() bytes at offset; throws ResourceError (ReadFailed).
void ReadExactly(int fd, std::uint64_t offset, std::span<std::byte> bytes) {
  while (!bytes.empty()) {
    // pread leaves the descriptor's file position alone, so images that share a descriptor do not
    // disturb each other. It may return fewer bytes than asked, hence the loop.
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ResourceError(ResourceError::Kind::ReadFailed, std::string("cannot read: ") + std::strerror(errno));
    if (n == 0) throw ResourceError(ResourceError::Kind::ReadFailed, "the file ends early");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
}

// The path of the loaded object (program or shared library) whose segments hold address; empty
// for the main program.
struct ModuleSearch {
  std::uintptr_t address = 0;
  // Needed beside path, since an empty path is a valid result.
  bool found = false;
  std::string path;
};

int VisitModule(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    // The order of the two tests matters: the subtraction would wrap for an address below the
    // segment.
    if (search->address >= start && search->address - start < segment.p_memsz) {
      search->found = true;
      search->path = info->dlpi_name ? info->dlpi_name : "";
      // A non-zero return ends dl_iterate_phdr's walk.
      return 1;
    }
  }
  return 0;
}

}  // namespace

std::string ToString(const ResourceKey& key) {
  return key.type + " " + std::to_string(key.id) + " " + std::to_string(key.language);
}

bool IsResourceType(std::string_view type) noexcept {
  // Allows printable ASCII without the space. Bytes from 0x80 up fail one of the two comparisons
  // whether char is signed or not, and a zero fails too, which keeps the padding in the record
  // unambiguous.
  return !type.empty() && type.size() <= kResourceTypeSize &&
         std::all_of(type.begin(), type.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// ---- ResourceTable

ResourceTable ResourceTable::Empty(std::uint64_t size) {
  // Without a table the whole image counts as program, so a writer built on it keeps all the
  // bytes.
  ResourceTable table;
  table.programSize_ = size;
  return table;
}

// A missing mark means an image without resources and is no error; once the mark is there,
// whatever does not fit throws. FromFile follows the same rule.
ResourceTable ResourceTable::FromBytes(std::span<const std::byte> image) {
  if (image.size() < kResourceTrailerSize) return Empty(image.size());
  const auto trailer = image.last(kResourceTrailerSize);
  if (!HasMagic(trailer)) return Empty(image.size());
  const Trailer info = ParseTrailer(trailer, image.size());
  ResourceTable table;
  table.programSize_ = info.programSize;
  table.entries_ = ParseRecords(image.subspan(info.tableOffset, info.TableSize()), trailer, info);
  return table;
}

ResourceTable ResourceTable::FromFile(const FileRange& image) {
  if (image.size < kResourceTrailerSize) return Empty(image.size);
  std::array<std::byte, kResourceTrailerSize> trailer{};
  // Offsets in the trailer and table count from the start of the image, so image.offset is added
  // at the reads. This is what lets an image sit inside another file.
  ReadExactly(image.fd, image.offset + image.size - kResourceTrailerSize, trailer);
  if (!HasMagic(trailer)) return Empty(image.size);
  const Trailer info = ParseTrailer(trailer, image.size);
  std::vector<std::byte> records(info.TableSize());
  ReadExactly(image.fd, image.offset + info.tableOffset, records);
  ResourceTable table;
  table.programSize_ = info.programSize;
  table.entries_ = ParseRecords(records, trailer, info);
  return table;
}

// The pointer leads into the table and is good as long as the table is; null means no such key.
const ResourceEntry* ResourceTable::Find(const ResourceKey& key) const noexcept {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const ResourceEntry& entry, const ResourceKey& k) { return entry.key < k; });
  return at != entries_.end() && at->key == key ? &*at : nullptr;
}

// ---- ResourceImage

ResourceImage::ResourceImage(std::shared_ptr<const UniqueFd> file, FileRange range)
    : file_(std::move(file)), range_(range), table_(ResourceTable::FromFile(range)) {}

ResourceImage ResourceImage::Open(const fs::path& file) {
  // Shared, because nested images read through the same descriptor and may outlive this one.
  auto fd = std::make_shared<UniqueFd>(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd->Valid()) {
    throw ResourceError(ResourceError::Kind::ReadFailed, "cannot open " + file.string() + ": " + std::strerror(errno));
  }
  struct stat info{};
  if (::fstat(fd->Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw ResourceError(ResourceError::Kind::ReadFailed, "not a regular file: " + file.string());
  }
  try {
    // The constructor reads and checks the table at once, so damage shows up here. The catch adds
    // the file's name and keeps the kind of error.
    return ResourceImage(fd, {fd->Get(), 0, static_cast<std::uint64_t>(info.st_size)});
  } catch (const ResourceError& error) {
    throw ResourceError(error.GetKind(), file.string() + ": " + error.what());
  }
}

// The link leads to the running program's own file, even after its name was moved or deleted.
ResourceImage ResourceImage::OpenRunningProgram() { return Open("/proc/self/exe"); }

ResourceImage ResourceImage::OpenModuleContaining(const void* address) {
  ModuleSearch search;
  search.address = reinterpret_cast<std::uintptr_t>(address);
  ::dl_iterate_phdr(VisitModule, &search);
  if (!search.found) throw ResourceError(ResourceError::Kind::ReadFailed, "no loaded module holds the given address");
  // The loader gives the main program an empty name, hence the detour.
  return search.path.empty() ? OpenRunningProgram() : Open(search.path);
}

// Reads the entry's data as an image in its own right, with offsets counted from the entry's
// start. Data without a mark gives an image with no resources.
ResourceImage ResourceImage::Nested(const ResourceEntry& entry) const {
  try {
    return ResourceImage(file_, RangeOf(entry));
  } catch (const ResourceError& error) {
    throw ResourceError(error.GetKind(), "in " + ToString(entry.key) + ": " + error.what(), entry.key);
  }
}

const ResourceEntry& ResourceImage::Get(const ResourceKey& key) const {
  const ResourceEntry* entry = Find(key);
  if (!entry) throw ResourceError(ResourceError::Kind::Missing, "no resource " + ToString(key), key);
  return *entry;
}

std::vector<std::byte> ResourceImage::Read(const ResourceEntry& entry, std::uint64_t maxBytes) const {
  // Tested before allocating; the caller sets how much it is ready to hold.
  if (entry.size > maxBytes) {
    throw Damaged(ToString(entry.key) + " holds " + std::to_string(entry.size) + " bytes, more than " +
                  std::to_string(maxBytes));
  }
  std::vector<std::byte> bytes(static_cast<std::size_t>(entry.size));
  ReadExactly(range_.fd, range_.offset + entry.offset, bytes);
  return bytes;
}

// ---- ResourceWriter

struct ResourceWriter::Source {
  // The span and the writer pointer are borrowed, so the bytes and the nested writer must outlive
  // WriteTo.
  std::variant<std::span<const std::byte>, FileRange, const ResourceWriter*> data;
};

ResourceWriter::ResourceWriter(ResourceImage base) : base_(std::move(base)) {
  for (const auto& entry : base_.Entries()) {
    // Unchanged entries remain ranges of the base file, which base_ keeps open, so no data is
    // loaded.
    entries_.emplace_back(entry.key, std::make_shared<const Source>(Source{base_.RangeOf(entry)}));
  }
}

void ResourceWriter::Set(const ResourceKey& key, std::span<const std::byte> bytes) {
  Put(key, std::make_shared<const Source>(Source{bytes}));
}

void ResourceWriter::Set(const ResourceKey& key, const FileRange& range) {
  Put(key, std::make_shared<const Source>(Source{range}));
}

// The nested writer is asked for its contents in WriteTo, so changes made to it until then still
// count. It must not contain itself, directly or through others, or WriteTo would never finish.
void ResourceWriter::Set(const ResourceKey& key, const ResourceWriter& nested) {
  Put(key, std::make_shared<const Source>(Source{&nested}));
}

void ResourceWriter::Put(const ResourceKey& key, std::shared_ptr<const Source> source) {
  if (!IsResourceType(key.type)) throw std::invalid_argument("bad resource type: " + key.type);
  // entries_ stays sorted by key and free of duplicates: an existing key gets the new source, a
  // new one goes in at its place.
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const auto& entry, const ResourceKey& k) { return entry.first < k; });
  if (at != entries_.end() && at->first == key) {
    at->second = std::move(source);
  } else {
    entries_.emplace(at, key, std::move(source));
  }
}

// Erasing keeps the order of the rest, which Put's search needs. False means that the key was not
// there.
bool ResourceWriter::Remove(const ResourceKey& key) {
  const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
  if (at == entries_.end()) return false;
  entries_.erase(at);
  return true;
}

void ResourceWriter::WriteTo(SaveFile& file) const {
  if (entries_.size() > kMostResources) {
    throw ResourceError(ResourceError::Kind::WriteFailed, "more than " + std::to_string(kMostResources) + " resources");
  }
  const auto writeFailed = [&] {
    return ResourceError(ResourceError::Kind::WriteFailed, "cannot write " + file.Target().string());
  };
  const auto copy = [&](const FileRange& range, const std::optional<ResourceKey>& key) {
    switch (file.CopyFrom(range.fd, range.offset, range.size)) {
      case SaveFile::CopyResult::Done:
        return;
      case SaveFile::CopyResult::SourceFailed:
        throw ResourceError(ResourceError::Kind::ReadFailed,
                            "cannot read " + (key ? ToString(*key) : std::string("the program")) + " whole", key);
      case SaveFile::CopyResult::WriteFailed:
        throw writeFailed();
    }
  };

  // A nested writer starts in the middle of the file, and its offsets must count from its own
  // start. If it begins at 5000 and its program has 3000 bytes, its first resource gets offset
  // 3000, not 8000.
  const std::uint64_t start = file.BytesWritten();
  // Copies the program part alone, without the base's old data, table and trailer, which are
  // written anew below.
  copy(base_.Program(), std::nullopt);
  std::vector<std::byte> table;
  table.reserve(entries_.size() * kResourceRecordSize);
  for (const auto& [key, source] : entries_) {
    const std::uint64_t offset = file.BytesWritten() - start;
    if (const auto* range = std::get_if<FileRange>(&source->data)) {
      copy(*range, key);
    } else if (const auto* nested = std::get_if<const ResourceWriter*>(&source->data)) {
      (*nested)->WriteTo(file);
    } else if (!file.Write(std::get<std::span<const std::byte>>(source->data))) {
      throw writeFailed();
    }
    // Measured after the fact, because a nested writer's size is not known until it has written.
    // With 8600 bytes written, start 5000 and offset 3000, the size is 600.
    const std::uint64_t size = file.BytesWritten() - start - offset;
    // The zeros left behind a short type are the padding that ReadType insists on. The key's type
    // was checked on its way in, so it fits.
    std::array<char, kResourceTypeSize> type{};
    std::copy(key.type.begin(), key.type.end(), type.begin());
    for (char c : type) table.push_back(static_cast<std::byte>(c));
    PutNumber(table, key.id, 4);
    PutNumber(table, key.language, 4);
    PutNumber(table, offset, 8);
    PutNumber(table, size, 8);
  }
  std::vector<std::byte> trailer;
  PutNumber(trailer, base_.ProgramSize(), 8);
  PutNumber(trailer, entries_.size(), 4);
  // At this moment the trailer holds the program size and count, the very 12 bytes the reader
  // checksums. Adding a field before this line would break that match.
  PutNumber(trailer, Checksum(table, trailer), 4);
  PutNumber(trailer, kVersion, 4);
  for (char c : kMagic) trailer.push_back(static_cast<std::byte>(c));
  if (!file.Write(table) || !file.Write(trailer)) throw writeFailed();
}

// The writer keeps the old file open, because unchanged entries are copied from it during WriteTo.
// An exception from change passes through before any output is begun, and one from WriteTo skips
// Commit.
void UpdateResourceFile(const fs::path& file, const std::function<void(ResourceWriter&)>& change) {
  ResourceWriter writer(ResourceImage::Open(file));
  change(writer);
  try {
    SaveFile out(file);
    writer.WriteTo(out);
    if (!out.Commit()) throw ResourceError(ResourceError::Kind::WriteFailed, "cannot write " + file.string());
  } catch (const std::system_error& error) {
    throw ResourceError(ResourceError::Kind::WriteFailed, error.what());
  }
}

}  // namespace platform
