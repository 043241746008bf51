// Resources appended to program files: written, read back, updated in place, nested, and refused
// when their table is damaged. The damaged images are built here by an encoder of the documented
// layout of its own (with zlib's CRC-32), not by the writer under test.
#include "platform/resources.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <optional>

#include "platform/files.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;
using platform::ResourceError;
using platform::ResourceImage;
using platform::ResourceKey;
using testing_support::ReadString;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteString;

// The span only points into text, so the string must outlive each use of the span. Strings given
// to a writer are therefore named variables declared outside the callbacks.
std::span<const std::byte> AsBytes(const std::string& text) { return std::as_bytes(std::span(text.data(), text.size())); }

std::string Text(const std::vector<std::byte>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes base (a file) with its entries changed into target.
void WriteImage(const fs::path& base, const fs::path& target, const std::function<void(platform::ResourceWriter&)>& change) {
  // The writer starts with the entries already in base, and change edits that set before anything
  // is written. If WriteTo throws, Commit is never reached and target does not appear. A failed
  // ASSERT leaves only this helper, so the calling test goes on.
  platform::ResourceWriter writer(ResourceImage::Open(base));
  change(writer);
  platform::SaveFile out(target);
  writer.WriteTo(out);
  ASSERT_TRUE(out.Commit());
}

// A copy of a real program, to show that appended resources leave it runnable.
fs::path CopyOfTrue(const TempDir& dir) {
  const fs::path program = dir / "program";
  fs::copy_file("/bin/true", program);
  return program;
}

TEST(Resources, WrittenEntriesReadBackAndTheProgramStillRuns) {
  TempDir dir;
  const fs::path program = CopyOfTrue(dir);
  WriteString(dir / "movie.swf", "FWS movie bytes");
  const platform::UniqueFd movie(::open((dir / "movie.swf").c_str(), O_RDONLY));
  const std::string key = "public key";
  platform::UpdateResourceFile(program, [&](platform::ResourceWriter& writer) {
    // In "FWS movie bytes" the first four bytes are "FWS " and the next five are the entry, which
    // shows that a range may start and end inside its source file.
    writer.Set({"SWF", 103, 2052}, platform::FileRange{movie.Get(), 4, 5});  // "movie"
    writer.Set({"KEY", 1, 0}, AsBytes(key));
    // An empty entry is legal: it is listed and found with size 0, unlike a missing one, for which
    // Get throws.
    writer.Set({"EMPTY", 7, 0}, std::span<const std::byte>());
  });

  const auto image = ResourceImage::Open(program);
  // ProgramSize counts only the bytes in front of the appended data, so it must equal the size of
  // the file that was copied.
  EXPECT_EQ(image.ProgramSize(), fs::file_size("/bin/true"));
  ASSERT_EQ(image.Entries().size(), 3u);
  EXPECT_EQ(Text(image.Read(image.Get({"SWF", 103, 2052}), 100)), "movie");
  EXPECT_EQ(Text(image.Read(image.Get({"KEY", 1, 0}), 100)), key);
  EXPECT_EQ(image.Get({"EMPTY", 7, 0}).size, 0u);
  EXPECT_EQ(image.Find({"SWF", 103, 0}), nullptr);  // the language is part of the key
  EXPECT_EQ(ReadString(program).substr(0, image.ProgramSize()), ReadString("/bin/true"));
  EXPECT_EQ(RunCommand(ShellQuote(program.string())), 0);

  try {
    image.Get({"SCR", 101, 2052});
    ADD_FAILURE() << "a missing entry was found";
  } catch (const ResourceError& error) {
    EXPECT_EQ(error.GetKind(), ResourceError::Kind::Missing);
    EXPECT_STREQ(error.what(), "no resource SCR 101 2052");
  }
  // The key has 10 bytes and the cap is 9. Read must throw here rather than return a shortened
  // value.
  EXPECT_THROW(image.Read(image.Get({"KEY", 1, 0}), key.size() - 1), ResourceError);  // over the cap
}

TEST(Resources, AnUpdateReplacesKeepsAndRemovesEntriesAndKeepsTheMode) {
  TempDir dir;
  const fs::path program = CopyOfTrue(dir);
  ::chmod(program.c_str(), 0751);
  const std::string one = "one", two = "two", three = "three";
  platform::UpdateResourceFile(program, [&](auto& writer) {
    writer.Set({"A", 1, 0}, AsBytes(one));
    writer.Set({"B", 2, 0}, AsBytes(two));
  });
  // The second update starts from the entries left by the first. A is replaced under the same key,
  // B is dropped and C is new, so two entries remain.
  platform::UpdateResourceFile(program, [&](auto& writer) {
    writer.Set({"A", 1, 0}, AsBytes(three));
    EXPECT_TRUE(writer.Remove({"B", 2, 0}));
    // Remove reports whether the key was present, so the second call for the same key returns
    // false and is not an error.
    EXPECT_FALSE(writer.Remove({"B", 2, 0}));
    writer.Set({"C", 3, 0}, AsBytes(one));
  });
  const auto image = ResourceImage::Open(program);
  ASSERT_EQ(image.Entries().size(), 2u);
  EXPECT_EQ(Text(image.Read(image.Get({"A", 1, 0}), 100)), "three");
  EXPECT_EQ(Text(image.Read(image.Get({"C", 3, 0}), 100)), "one");
  EXPECT_EQ(image.ProgramSize(), fs::file_size("/bin/true"));  // the old entries are not part of the program
  // st_mode also holds the file type, so the mask 07777 keeps just the permission and special bits
  // for the comparison with 0751.
  struct stat info{};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  // An update needs an existing program. A missing file is an error and is not created with a bare
  // table.
  EXPECT_THROW(platform::UpdateResourceFile(dir / "missing", [](auto&) {}), ResourceError);
}

TEST(Resources, AProgramCarriedInAnEntryIsReadInPlace) {
  TempDir dir;
  const fs::path inner = CopyOfTrue(dir);
  const std::string movie = "movie";
  platform::UpdateResourceFile(inner, [&](auto& writer) { writer.Set({"SWF", 103, 2052}, AsBytes(movie)); });
  WriteString(dir / "installer", "installer program");
  // Opened after inner has received its movie entry. An update replaces the file through a
  // temporary one, so a descriptor opened earlier would still refer to the program without the
  // entry.
  const platform::UniqueFd innerFd(::open(inner.c_str(), O_RDONLY));
  platform::UpdateResourceFile(dir / "installer", [&](auto& writer) {
    writer.Set({"SCR", 101, 2052}, platform::FileRange{innerFd.Get(), 0, fs::file_size(inner)});
  });

  const auto outer = ResourceImage::Open(dir / "installer");
  // Nested treats the bytes of one entry as a complete image with its own table. Offsets in that
  // table count from the start of the entry, not of the outer file, so the carried program needs
  // no changes.
  const auto nested = outer.Nested(outer.Get({"SCR", 101, 2052}));
  EXPECT_EQ(nested.Size(), fs::file_size(inner));
  EXPECT_EQ(Text(nested.Read(nested.Get({"SWF", 103, 2052}), 100)), movie);
  EXPECT_EQ(nested.ProgramSize(), fs::file_size("/bin/true"));
}

TEST(Resources, AProgramMadeByAnotherWriterIsWrittenInPlace) {
  TempDir dir;
  const fs::path inner = CopyOfTrue(dir);
  const std::string movie = "movie", key = "key";
  // This writer is never saved to inner itself. It serves as the source of an entry below and is
  // then written once more on its own, so writing must not use up its entries.
  platform::ResourceWriter saver(ResourceImage::Open(inner));
  saver.Set({"SWF", 103, 2052}, AsBytes(movie));
  WriteString(dir / "installer", "installer program");
  WriteImage(dir / "installer", dir / "package", [&](auto& writer) {
    // The writer is handed over in place of bytes, and the carried program is produced while the
    // package is being written. It has to stay alive until WriteImage returns.
    writer.Set({"SCR", 101, 2052}, saver);
    writer.Set({"KEY", 1, 0}, AsBytes(key));
  });
  // The same bytes as a saver written on its own and then carried.
  platform::SaveFile alone(dir / "saver");
  saver.WriteTo(alone);
  ASSERT_TRUE(alone.Commit());
  const auto package = ResourceImage::Open(dir / "package");
  const auto& entry = package.Get({"SCR", 101, 2052});
  // The entry must match the separately saved file byte for byte, which also shows that the inner
  // table's offsets do not depend on where the package places the entry.
  EXPECT_EQ(ReadString(dir / "package").substr(entry.offset, entry.size), ReadString(dir / "saver"));
  const auto nested = package.Nested(entry);
  EXPECT_EQ(Text(nested.Read(nested.Get({"SWF", 103, 2052}), 100)), movie);
  EXPECT_EQ(Text(package.Read(package.Get({"KEY", 1, 0}), 100)), key);
}

TEST(Resources, ASourceThatEndsEarlyIsAReadFailureNamingItsEntry) {
  TempDir dir;
  const fs::path program = CopyOfTrue(dir);
  WriteString(dir / "short", "abc");
  const platform::UniqueFd source(::open((dir / "short").c_str(), O_RDONLY));
  try {
    // The range promises 10 bytes but the file holds 3. The error must carry the key, since a
    // writer can have many sources and the caller needs to know which one failed.
    WriteImage(program, dir / "out", [&](auto& writer) { writer.Set({"SWF", 103, 2052}, platform::FileRange{source.Get(), 0, 10}); });
    ADD_FAILURE() << "a short source was accepted";
  } catch (const ResourceError& error) {
    EXPECT_EQ(error.GetKind(), ResourceError::Kind::ReadFailed);
    EXPECT_EQ(error.Key(), (ResourceKey{"SWF", 103, 2052}));
    EXPECT_NE(std::string(error.what()).find("SWF 103 2052"), std::string::npos) << error.what();
  }
  // The exception left WriteImage before Commit, so no partial output may stand under the final
  // name.
  EXPECT_FALSE(fs::exists(dir / "out"));
  // A type with a blank is a mistake of the caller, reported as invalid_argument by Set and not as
  // a ResourceError.
  EXPECT_THROW(platform::ResourceWriter(ResourceImage::Open(program)).Set({"bad type", 1, 0}, AsBytes("x")),
               std::invalid_argument);
}

TEST(Resources, FilesWithoutATrailerHaveNoResources) {
  // The first two texts are shorter than the 24-byte trailer. The third is long enough but does
  // not end in the trailer's "TVRS" mark. All three count as plain programs whose size is the
  // whole input, not as damaged tables.
  for (const std::string& bytes : {std::string(), std::string("short"), std::string(100, 'x')}) {
    const auto table = platform::ResourceTable::FromBytes(AsBytes(bytes));
    EXPECT_TRUE(table.Entries().empty());
    EXPECT_EQ(table.ProgramSize(), bytes.size());
  }
}

TEST(Resources, TheModuleOfAnAddressIsFound) {
  // The test program itself, and the shared platform library it links.
  const auto self = ResourceImage::OpenModuleContaining(reinterpret_cast<const void*>(&CopyOfTrue));
  EXPECT_EQ(self.Size(), fs::file_size("/proc/self/exe"));
  const auto library = ResourceImage::OpenModuleContaining(reinterpret_cast<const void*>(&platform::IsResourceType));
  // Different sizes show that the second address led to another file than the test executable.
  EXPECT_NE(library.Size(), self.Size());
}

TEST(ResourceTool, GetsSetsListsAndRemovesEntries) {
  TempDir dir;
  const fs::path program = CopyOfTrue(dir);
  const std::string tool = ShellQuote(TAVRINO_RESOURCE_TOOL) + " ";
  const std::string file = ShellQuote(program.string()) + " ";
  WriteString(dir / "key.pem", "-----BEGIN PUBLIC KEY-----\n");
  std::string output;
  EXPECT_EQ(RunCommand(tool + "set " + file + "KEY 1 0 " + ShellQuote((dir / "key.pem").string())), 0);
  // Without an output path the entry goes to standard output, and with one, as below, through a
  // SaveFile. These are separate branches of the tool, so both are compared with the source.
  EXPECT_EQ(RunCommand(tool + "get " + file + "KEY 1 0", &output), 0);
  EXPECT_EQ(output, ReadString(dir / "key.pem"));
  EXPECT_EQ(RunCommand(tool + "get " + file + "KEY 1 0 " + ShellQuote((dir / "copy").string())), 0);
  EXPECT_EQ(ReadString(dir / "copy"), ReadString(dir / "key.pem"));
  output.clear();
  EXPECT_EQ(RunCommand(tool + "list " + file, &output), 0);
  // The key file is 26 characters and a newline, hence 27 bytes.
  EXPECT_NE(output.find("KEY 1 0 27 bytes"), std::string::npos) << output;
  EXPECT_EQ(RunCommand(ShellQuote(program.string())), 0);

  EXPECT_EQ(RunCommand(tool + "get " + file + "KEY 2 0 2>/dev/null"), 1);  // missing
  EXPECT_EQ(RunCommand(tool + "remove " + file + "KEY 2 0 2>/dev/null"), 1);
  // The data file is opened before the update begins, so a missing one fails with code 1 and
  // leaves the program as it was.
  EXPECT_EQ(RunCommand(tool + "set " + file + "KEY 1 0 /nonexistent 2>/dev/null"), 1);
  // The key is parsed before the data file is looked at. The id "x" therefore gives the usage code
  // 2, although /dev/null, not being a regular file, would otherwise give 1.
  EXPECT_EQ(RunCommand(tool + "set " + file + "KEY x 0 /dev/null 2>/dev/null"), 2);  // usage
  EXPECT_EQ(RunCommand(tool + "frobnicate 2>/dev/null"), 2);
  EXPECT_EQ(RunCommand(tool + "remove " + file + "KEY 1 0"), 0);
  output.clear();
  EXPECT_EQ(RunCommand(tool + "list " + file, &output), 0);
  EXPECT_EQ(output.find("KEY"), std::string::npos) << output;
}

// ---- Damaged tables

struct Record {
  std::string type;  // written into the 16-byte field as it stands (padding with NULs)
  std::uint32_t id, language;
  // Offsets count from the start of the whole image, so the first entry after an 8-byte program
  // has offset 8. With the 16-byte type and two 4-byte numbers, a record takes 40 bytes.
  std::uint64_t offset, size;
};

// A valid image unless a test changes a field. The program fills bytes 0 to 7, SCR 8 to 11 and SWF
// 12 to 17. The table starts at 18 and its two records end at 98, where the 24-byte trailer
// begins, for 122 bytes in all. The damage cases are chosen around these borders.
struct Layout {
  std::string program = "PROGRAM.";  // 8 bytes
  std::string data = "0123456789";   // the entries' bytes, from offset 8
  std::vector<Record> records = {{"SCR", 101, 2052, 8, 4}, {"SWF", 103, 2052, 12, 6}};
  std::uint64_t programSize = 8;
  // Changes only the number stored in the trailer. The table still holds as many records as the
  // vector.
  std::optional<std::uint32_t> count;     // the records' count unless set
  std::optional<std::uint32_t> checksum;  // the right one unless set
  std::uint32_t version = 1;
};

// Appends the low width bytes of value, lowest first: 2052 is 0x0804 and becomes 04 08 00 00 at
// width 4. The width must not exceed 8, since a shift by 64 bits or more is undefined.
void Put(std::string& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>(value >> (8 * i));
}

std::string Encode(const Layout& layout) {
  std::string table;
  for (const auto& record : layout.records) {
    std::string type = record.type;
    // Pads a short type with NULs to the fixed field, and would cut one longer than 16 bytes.
    type.resize(16, '\0');
    table += type;
    Put(table, record.id, 4);
    Put(table, record.language, 4);
    Put(table, record.offset, 8);
    Put(table, record.size, 8);
  }
  std::string head;
  Put(head, layout.programSize, 8);
  Put(head, layout.count.value_or(static_cast<std::uint32_t>(layout.records.size())), 4);
  // The checksum runs over the table and then the program size and count, with the first result
  // passed on as the start of the second call. The version, the mark and the entries' own bytes
  // are not covered.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(table.data()), static_cast<uInt>(table.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
  std::string trailer = head;
  // Unless a case sets the checksum, it is computed from the altered fields, so a damaged image
  // still has a matching one and must be refused for the damage itself.
  Put(trailer, layout.checksum.value_or(static_cast<std::uint32_t>(crc)), 4);
  Put(trailer, layout.version, 4);
  trailer += "TVRS";
  return layout.program + layout.data + table + trailer;
}

TEST(Resources, TheIndependentEncodingReadsBack) {
  const std::string image = Encode(Layout{});
  const auto table = platform::ResourceTable::FromBytes(AsBytes(image));
  ASSERT_EQ(table.Entries().size(), 2u);
  EXPECT_EQ(table.ProgramSize(), 8u);
  const auto* movie = table.Find({"SWF", 103, 2052});
  ASSERT_NE(movie, nullptr);
  // SWF starts at 12, four bytes into the data, and has 6 bytes: "456789".
  EXPECT_EQ(image.substr(movie->offset, movie->size), "456789");

  // What the writer makes is what the layout says.
  TempDir dir;
  WriteString(dir / "base", "PROGRAM.");
  const std::string scr = "0123", swf = "456789";
  WriteImage(dir / "base", dir / "written", [&](auto& writer) {
    // SWF is set first, yet the expected image has SCR first in both data and table. The order in
    // the file thus does not follow the order of the calls.
    writer.Set({"SWF", 103, 2052}, AsBytes(swf));
    writer.Set({"SCR", 101, 2052}, AsBytes(scr));
  });
  EXPECT_EQ(ReadString(dir / "written"), image);
}

TEST(Resources, DamagedTablesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Layout&)> damage;
  };
  // Most cases sit just over a border. A count of 3 needs 120 bytes of table where 98 precede the
  // trailer, and SWF with 7 bytes ends at 19, past the table's start at 18. For the size that
  // wraps, 12 plus 2^64 - 6 comes to 6 in 64 bits, so a check of the plain sum would accept it.
  // SCR with 5 bytes reaches 13 and runs into SWF at 12.
  const Case cases[] = {
      {"unknown version", [](Layout& l) { l.version = 2; }},
      {"huge count", [](Layout& l) { l.count = 0xFFFFFFFF; }},
      {"count past the start of the file", [](Layout& l) { l.count = 3; }},
      {"checksum", [](Layout& l) { l.checksum = 1234; }},
      {"program past the table", [](Layout& l) { l.programSize = 19; }},
      {"entry inside the program", [](Layout& l) { l.records[0].offset = 7; }},
      {"offset past the table", [](Layout& l) { l.records[1].offset = 1000; }},
      {"size past the table", [](Layout& l) { l.records[1].size = 7; }},
      {"size that wraps around", [](Layout& l) { l.records[1].size = ~std::uint64_t{0} - 5; }},
      {"duplicate key", [](Layout& l) { l.records[1].type = "SCR", l.records[1].id = 101; }},
      {"overlapping entries", [](Layout& l) { l.records[0].size = 5; }},
      {"empty type", [](Layout& l) { l.records[0].type = ""; }},
      {"blank in the type", [](Layout& l) { l.records[0].type = "S R"; }},
      {"control character in the type", [](Layout& l) { l.records[0].type = "S\x01R"; }},
      {"bytes after the type's end", [](Layout& l) { l.records[0].type = std::string("SCR\0X", 5); }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // A fresh layout for each case keeps the damage of one from reaching the next.
    Layout layout;
    c.damage(layout);
    const std::string image = Encode(layout);
    try {
      platform::ResourceTable::FromBytes(AsBytes(image));
      ADD_FAILURE() << c.name << ": accepted in memory";
    } catch (const ResourceError& error) {
      EXPECT_EQ(error.GetKind(), ResourceError::Kind::DamagedTable) << c.name;
      EXPECT_NE(std::string(error.what()).find("damaged resource table"), std::string::npos) << c.name;
    }
    // The same image goes through the file reader too, so both ways of loading a table have to
    // refuse it.
    WriteString(dir / "image", image);
    EXPECT_THROW(ResourceImage::Open(dir / "image"), ResourceError) << c.name << ": accepted from a file";
  }
}

}  // namespace
