// The picture stage against photos that claim more memory than they hold or need more than a
// few rows of it: eight at once, in a process limited to 1 GB, the stage finishes, refusing or
// converting each. And what is not a regular file, given as photo or music, is refused at once.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "image/photo_stream.h"
#include "image/picture.h"
#include "memory_budget.h"
#include "ostrana/ostrana.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "polylingo/polylingo.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"
#include "test_project.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using projara_test::U16;
using testing_support::TempDir;

// ---- Photo files made here, byte by byte.

void AppendU32BE(std::string& out, std::uint32_t value) {
  // Most significant byte first, as PNG wants it: 3051 is 0x0BEB and becomes 00 00 0B EB. The cast
  // keeps only the low byte of each shift.
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void AppendChunk(std::string& png, const char* type, const std::string& data) {
  // The length counts the data alone, while the CRC below covers the four type letters and the
  // data, so the two are taken from different strings.
  AppendU32BE(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  AppendU32BE(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

std::string PngHeader(std::uint32_t width, std::uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  AppendU32BE(ihdr, width);
  AppendU32BE(ihdr, height);
  // The explicit length 5 keeps the zero bytes; without it the string would end after the second
  // byte and the header would be shorter than its 13 bytes.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, filter 0, no interlace
  AppendChunk(png, "IHDR", ihdr);
  return png;
}

// Deflates rows of zeros (each behind its filter byte when filterBytes) into one zlib stream.
std::string DeflatedZeros(std::uint64_t rows, std::size_t rowBytes, bool filterBytes) {
  z_stream zs{};
  deflateInit(&zs, Z_BEST_COMPRESSION);
  // One row is fed again and again, so even a picture of 300 MB needs little memory here.
  const std::vector<Bytef> row(rowBytes + (filterBytes ? 1 : 0), 0);
  std::string out;
  std::vector<Bytef> block(1 << 16);
  // Runs once more than there are rows: the extra pass brings no input and finishes the stream.
  for (std::uint64_t y = 0; y <= rows; ++y) {
    const bool last = y == rows;
    zs.next_in = const_cast<Bytef*>(row.data());
    zs.avail_in = last ? 0 : static_cast<uInt>(row.size());
    // A full block means that deflate may have more output waiting, so it is called again until a
    // block comes back with room left. By then the row is used up, or on the last pass the stream
    // is complete.
    do {
      zs.next_out = block.data();
      zs.avail_out = static_cast<uInt>(block.size());
      deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<const char*>(block.data()), block.size() - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  return out;
}

// A few dozen bytes declaring 32768 x 3051 pixels.
void WritePngBomb(const fs::path& path) {
  std::string png = PngHeader(32768, 3051);
  // The stream holds a single row of 9 bytes, while the header promises 3051 rows of 98305 bytes,
  // about 300 MB. A reader that allocates by the header pays for pixels that never come.
  AppendChunk(png, "IDAT", DeflatedZeros(1, 8, true));
  AppendChunk(png, "IEND", "");
  testing_support::WriteString(path, png);
}

// A valid, black PNG of width x height in a few hundred kilobytes.
void WriteLargePng(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  std::string png = PngHeader(width, height);
  // The zero in front of each row is PNG's filter type none, so the data is valid as it stands.
  AppendChunk(png, "IDAT", DeflatedZeros(height, static_cast<std::size_t>(width) * 3, true));
  AppendChunk(png, "IEND", "");
  testing_support::WriteString(path, png);
}

// A little-endian TIFF of width x height RGB pixels in one deflated strip.
void WriteOneStripTiff(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  // Deflated before the header is written, because the directory needs its size. TIFF rows carry
  // no filter byte.
  const std::string strip = DeflatedZeros(height, static_cast<std::size_t>(width) * 3, false);
  std::string tiff = std::string("II\x2a\x00", 4);
  const auto u16 = [&](std::uint16_t v) { tiff += static_cast<char>(v); tiff += static_cast<char>(v >> 8); };
  const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) tiff += static_cast<char>(v >> (8 * i)); };
  // Must equal the number of entry calls below, since the offsets are computed from it. The
  // directory starts at 8 and takes 2 + 120 + 4 bytes, which puts the bit depths at 134 and the
  // strip at 140. The tags must be in ascending order.
  constexpr std::uint32_t kEntries = 10;
  const std::uint32_t ifd = 8;
  const std::uint32_t bits = ifd + 2 + kEntries * 12 + 4;  // BitsPerSample's three values
  const std::uint32_t data = bits + 6;
  u32(ifd);
  u16(kEntries);
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    u16(tag);
    u16(type);
    u32(count);
    // A single 16-bit value sits in the first two bytes of the four-byte field and is padded.
    // Three of them need six bytes, so the entry for BitsPerSample holds an offset instead.
    if (type == 3 && count == 1) {
      u16(static_cast<std::uint16_t>(value));
      u16(0);
    } else {
      u32(value);
    }
  };
  entry(256, 4, 1, width);                                       // ImageWidth
  entry(257, 4, 1, height);                                      // ImageLength
  entry(258, 3, 3, bits);                                        // BitsPerSample 8, 8, 8
  entry(259, 3, 1, 8);                                           // Compression: deflate
  entry(262, 3, 1, 2);                                           // Photometric: RGB
  entry(273, 4, 1, data);                                        // StripOffsets
  entry(277, 3, 1, 3);                                           // SamplesPerPixel
  entry(278, 4, 1, height);                                      // RowsPerStrip: all in one
  entry(279, 4, 1, static_cast<std::uint32_t>(strip.size()));    // StripByteCounts
  entry(284, 3, 1, 1);                                           // PlanarConfig: contiguous
  u32(0);                                                        // no next IFD
  // These three values must follow the directory directly, because that is where the offset in
  // bits points; the strip comes right after them.
  u16(8);
  u16(8);
  u16(8);
  tiff += strip;
  testing_support::WriteString(path, tiff);
}

// A grey progressive JPEG: its decoder keeps the coefficients of the whole picture.
void WriteProgressiveJpeg(const fs::path& path, int width, int height) {
  FILE* out = std::fopen(path.c_str(), "wb");
  // A failure here leaves only this function, not the test that called it.
  ASSERT_NE(out, nullptr);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler must be in place before jpeg_create_compress, which can already report
  // errors.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. The progressive scans
  // come after, as the defaults would clear them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3, 128);
  JSAMPROW pointer = row.data();
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, &pointer, 1);
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

// Each test gets its own project, export object and folders. The temporary directory of the
// process is pointed at tmp, so files made there go away with the fixture.
class PictureStageLimits : public testing::Test {
 protected:
  // Loaded once for all tests here; the check of the job log looks for English words.
  static void SetUpTestSuite() {
    ASSERT_EQ(MLInit(u"Language"), 1);
    ASSERT_EQ(MLLoadLanguageResByName(u"English"), 1);
  }
  PictureStageLimits() {
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
  }
  ~PictureStageLimits() override {
    // Runs before the members are destroyed, so both objects are released while their folders
    // still exist.
    PFEDestroy(pfe);
    PFDestroy(file);
  }

  void AddPhoto(const fs::path& path) {
    BaseElement* photo = PDInsertElement(PFGetProjectData(file), 0, 0, nullptr);
    IESetFileName(photo, U16(path).c_str());
  }
  // Gives an empty string when there is no buffer to read. The buffer belongs to the log functions
  // and is handed back once its text is copied.
  std::string JobLogText() {
    std::string text;
    if (char16_t* buffer = ReadLogFileBuffer(U16(dir / "job.log").c_str())) {
      text = platform::ToUtf8(buffer);
      ReleaseLogFileBuffer(buffer);
    }
    return text;
  }

  TempDir tmp;
  TempDir dir;
  ProjectFile* file = PFCreate();
  ProjectForExport* pfe = PFECreate();
};

#if defined(__SANITIZE_ADDRESS__)
// A constant instead of a second #if around the test, so that the test body is compiled in both
// builds.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The parent makes the photos and loads the project, a child process runs the stage under the
// memory limit, and the parent waits with a deadline and then judges the exit code and the job
// log.
TEST_F(PictureStageLimits, EightMemoryBombsStayWithinOneGigabyte) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's own mappings do not fit a memory limit";
  // Decoding this takes about 192 MB of coefficients: 64 million for brightness and half as many
  // for the two colour channels at quarter size, 2 bytes each. The large PNG and the TIFF hold 300
  // MB of pixels each.
  WriteProgressiveJpeg(dir / "progressive-1.jpg", 8000, 8000);
  fs::copy_file(dir / "progressive-1.jpg", dir / "progressive-2.jpg");
  WriteLargePng(dir / "large-1.png", 10000, 10000);
  fs::copy_file(dir / "large-1.png", dir / "large-2.png");
  WriteOneStripTiff(dir / "strip-1.tif", 10000, 10000);
  fs::copy_file(dir / "strip-1.tif", dir / "strip-2.tif");
  WritePngBomb(dir / "bomb-1.png");
  fs::copy_file(dir / "bomb-1.png", dir / "bomb-2.png");
  for (const char* name : {"progressive-1.jpg", "large-1.png", "progressive-2.jpg", "large-2.png", "strip-1.tif",
                           "bomb-1.png", "strip-2.tif", "bomb-2.png"}) {
    AddPhoto(dir / name);
  }
  ASSERT_EQ(PFELoadFromObject(pfe, PFGetProjectData(file)), 1);

  // The limit applies to a whole process, so it is set in a child; a crash there also reaches the
  // test as an exit status instead of ending it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{1ull << 30, 1ull << 30};
    // The child leaves through _exit everywhere, so it never runs the fixture's destructors, which
    // would delete folders the parent still uses. Code 3 marks a limit that could not be set.
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(3);
    LogFile* log = LogFileCreate(U16(dir / "job.log").c_str(), 0, 1, 0);
    const int result = PFEPreProcess(pfe, 800, 600, -1.0, log, 0);
    // The four photos before the first refused one are converted, at the size asked for.
    int converted = 0;
    // After the stage the elements name the converted files. A square of 8000 or 10000 pixels
    // fitted into 800 x 600 becomes 600 x 600. A file that cannot be opened throws and is not
    // counted, so the exit code 10 + converted tells how many succeeded.
    for (int i = 0; i < 4; ++i) {
      imaging::StreamScratch scratch;
      const fs::path jpeg = platform::ToUtf8(IEGetFileName(PFEGetElement(pfe, 0, i)));
      try {
        const auto photo = imaging::PhotoStream::Open(jpeg, scratch);
        if (jpeg.extension() == ".jpg" && photo->Dimensions() == imaging::Size{600, 600}) ++converted;
      } catch (const std::exception&) {
      }
    }
    // Closed by hand, because _exit runs no clean-up and the parent reads this log.
    LogFileDestroy(log);
    ::_exit(result == 0 && converted == 4 ? 0 : 10 + converted);
  }
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  // Polls instead of blocking, so a stage that hangs is killed after three minutes and fails the
  // test.
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended == 0) ::kill(child, SIGKILL);
  ASSERT_EQ(ended, child) << "the stage did not finish";
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The one-strip TIFF needs more than the whole budget: refused, saying so.
  const std::string log = JobLogText();
  EXPECT_NE(log.find("strip-1.tif (the photo needs"), std::string::npos) << log;
}

TEST_F(PictureStageLimits, WhatIsNoRegularFileIsRefusedAsPhotoOrMusic) {
  const fs::path good = dir / "good.png";
  WriteLargePng(good, 64, 48);
  for (const auto& special : testing_support::MakeSpecialFiles(dir)) {
    SCOPED_TRACE(special.kind);
    // The project is shared by all rounds, so the photos and music of the previous one are removed
    // first.
    PDDeleteAllElements(PFGetProjectData(file));
    while (PDGetBkgndMusicCount(PFGetProjectData(file)) > 0) PDDeleteBkgndMusic(PFGetProjectData(file), 0);
    AddPhoto(good);
    AddPhoto(special.path);
    // Stays -1 if the stage never returned a value, which cannot be mistaken for the expected 0.
    int photoResult = -1;
    // Opening or reading something that is not a regular file can block forever, so the time limit
    // is part of what is tested.
    ASSERT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(10), [&] {
      PFELoadFromObject(pfe, PFGetProjectData(file));
      photoResult = PFEPreProcess(pfe, 640, 480, -1.0, nullptr, 0);
    }));
    EXPECT_EQ(photoResult, 0);

    PDDeleteAllElements(PFGetProjectData(file));
    // Only the good photo is left, so a refusal in this half can come only from the music.
    AddPhoto(good);
    AudioItem music = projara_test::MakeAudioItem(U16(special.path));
    music.length = 1;
    PDAddBkgndMusic(PFGetProjectData(file), &music);
    int musicResult = -1;
    ASSERT_TRUE(testing_support::FinishesWithin(std::chrono::seconds(10), [&] {
      PFELoadFromObject(pfe, PFGetProjectData(file));
      musicResult = PFEPreProcess(pfe, 640, 480, 5.0, nullptr, 0);
    }));
    EXPECT_EQ(musicResult, 0);
  }
}

// A stop while a photo waits for room in the budget ends the wait at once.
TEST(MemoryBudgetTest, AStopEndsTheWaitAndTooMuchIsRefused) {
  projara::StopRequest stop;
  projara::MemoryBudget budget(100, stop);
  auto held = budget.Reserve(80);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(budget.Used(), 80u);
  // 101 is more than the whole budget and could never be granted, so it throws instead of waiting.
  EXPECT_THROW(budget.Reserve(101), std::length_error);
  // Declared after stop and budget, so it is joined before either of them is destroyed.
  std::jthread stopper([&] {
    while (budget.Used() != 80u) {
    }
    stop.Set();
  });
  // 80 + 50 exceeds 100 and the 80 stay held, so only the stop can end this call. It returns empty
  // whether the stop comes before or during the wait.
  EXPECT_FALSE(budget.Reserve(50).has_value());
  held.reset();
  // Zero also shows that the abandoned request for 50 left nothing counted.
  EXPECT_EQ(budget.Used(), 0u);
}

}  // namespace
