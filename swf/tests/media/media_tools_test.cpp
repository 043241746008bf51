// The media readers against files made by programs we did not write: MP3 by ffmpeg, WAV by
// sox, BMP and JPEG by ImageMagick, FLV by ffmpeg. What our readers find is compared with what
// ffprobe, soxi and ImageMagick say about the same files. Each test skips itself when one of its
// programs is missing. The programs of one step run side by side, since starting them is most
// of the time these tests take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "media_test_files.h"
#include "swf/bmp_reader.h"
#include "swf/flv.h"
#include "swf/id3.h"
#include "swf/jpeg_size.h"
#include "swf/mpeg_audio.h"
#include "swf/wave_reader.h"
#include "test_support.h"

namespace {

using media_test::Bytes;
using testing_support::ShellQuote;
namespace fs = std::filesystem;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro used directly in
// the test body. Inside a helper it would leave just the helper and the test would run on.
#define REQUIRE_PROGRAMS(...)                                                                    \
  for (const char* program : {__VA_ARGS__}) {                                                    \
    if (!testing_support::HasProgram(program)) GTEST_SKIP() << program << " is not installed";  \
  }

std::string Quote(const fs::path& path) { return ShellQuote(path.string()); }

// Runs the commands side by side in one shell and returns the standard output of each, in
// order. A command that fails fails the test, with its error output.
std::vector<std::string> RunAll(const fs::path& dir, const std::vector<std::string>& commands) {
  // The files below are named by command index, so names repeat from call to call. The directory
  // is removed at the end, or a .failed mark left by one batch would be reported again by the
  // next.
  const fs::path work = dir / "commands";
  fs::create_directories(work);
  std::string script;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const std::string base = Quote(work / std::to_string(i));
    // The parentheses make a chain such as "a && b" one unit: its whole output goes to one .out
    // file, and the touch runs when any link fails. The final & sends the command and its touch to
    // the background together. Parallel jobs writing to one stream would mix, so the results go
    // through files.
    script += "( " + commands[i] + " ) >" + base + ".out 2>" + base + ".err || touch " + base + ".failed &\n";
  }
  // Without this the shell could exit while jobs still run, and the loop below would read
  // half-written files or miss a .failed mark.
  script += "wait\n";
  std::string ignored;
  testing_support::RunCommand("sh -c " + ShellQuote(script), &ignored);
  std::vector<std::string> outputs;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const fs::path base = work / std::to_string(i);
    // ADD_FAILURE records the failure and carries on, so the returned vector keeps one entry per
    // command and callers can index it by the command's position.
    if (fs::exists(base.string() + ".failed")) {
      ADD_FAILURE() << commands[i] << "\n" << testing_support::ReadString(base.string() + ".err");
    }
    outputs.push_back(testing_support::ReadString(base.string() + ".out"));
  }
  fs::remove_all(work);
  return outputs;
}

// "key=value" lines, as ffprobe's default writer without section wrappers prints them.
std::multimap<std::string, std::string> KeyValues(const std::string& text) {
  std::multimap<std::string, std::string> values;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The split is at the first equals sign, so "TAG:title=a=b" gives "TAG:title" and "a=b". Lines
    // without one are dropped.
    const auto equals = line.find('=');
    if (equals != std::string::npos) values.emplace(line.substr(0, equals), line.substr(equals + 1));
  }
  return values;
}

// A missing key gives an empty string, which Number turns into -1 where stod would throw. For a
// key that occurs more than once, find does not promise which entry it returns, so this suits keys
// printed once.
std::string Value(const std::multimap<std::string, std::string>& values, const std::string& key) {
  const auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

double Number(const std::string& text) { return text.empty() ? -1 : std::stod(text); }

std::string Ffprobe(const std::string& options, const fs::path& file) {
  return "ffprobe -v error " + options + " -of default=nw=1 " + Quote(file);
}

// --- MP3 ----------------------------------------------------------------------------------------

struct Mp3Case {
  const char* name;
  const char* encoder;  // ffmpeg output options
  int sampleRate;
  int channels;
  // 1152 for MPEG-1 layer III and for layer II, 576 for layer III of MPEG-2 and MPEG-2.5.
  int samplesPerFrame;
  const char* header;  // the Xing header ffmpeg writes in front of the audio, if any
};

// Encodes the whole table in one batch and probes it in a second, because commands within a batch
// run at the same time and a probe needs its file finished. The table covers both ways to a frame
// count: read from a Xing or Info header or, for the layer II file, worked out from sizes.
TEST(MediaTools, Mp3FilesMadeByFfmpeg) {
  REQUIRE_PROGRAMS("ffmpeg", "ffprobe");
  const Mp3Case cases[] = {
      {"mpeg1_stereo_cbr", "-ar 44100 -ac 2 -c:a libmp3lame -b:a 128k", 44100, 2, 1152, "Info"},
      {"mpeg1_mono_32k", "-ar 32000 -ac 1 -c:a libmp3lame -b:a 64k", 32000, 1, 1152, "Info"},
      {"mpeg2_stereo", "-ar 22050 -ac 2 -c:a libmp3lame -b:a 64k", 22050, 2, 576, "Info"},
      {"mpeg25_mono", "-ar 11025 -ac 1 -c:a libmp3lame -b:a 16k", 11025, 1, 576, "Info"},
      {"mpeg1_vbr", "-ar 44100 -ac 2 -c:a libmp3lame -q:a 4", 44100, 2, 1152, "Xing"},
      {"mpeg2_vbr", "-ar 24000 -ac 1 -c:a libmp3lame -q:a 6", 24000, 1, 576, "Xing"},
      {"layer2", "-ar 48000 -ac 2 -c:a mp2 -b:a 192k -f mp2", 48000, 2, 1152, nullptr},
  };
  testing_support::TempDir dir;
  const auto path = [&](const Mp3Case& c) { return dir / (std::string(c.name) + ".mp3"); };
  std::vector<std::string> encode, probe;
  for (const auto& c : cases) {
    encode.push_back("ffmpeg -v error -y -f lavfi -i sine=frequency=330:duration=2.3 " + std::string(c.encoder) + " " +
                     Quote(path(c)));
    // Two runs, because the interval %+#1 stops ffprobe after one packet, which would spoil the
    // packet count the first run needs. Both print into the same output under different keys.
    probe.push_back(Ffprobe("-count_packets -show_entries stream=sample_rate,channels,duration,nb_read_packets,bit_rate", path(c)) +
                    " && " + Ffprobe("-show_packets -read_intervals %+#1 -show_entries packet=pos", path(c)));
  }
  RunAll(dir.Path(), encode);
  const auto probes = RunAll(dir.Path(), probe);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Mp3Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const fs::path file = path(c);
    const auto values = KeyValues(probes[i]);
    const double duration = Number(Value(values, "duration"));
    const auto frames = static_cast<std::uint32_t>(Number(Value(values, "nb_read_packets")));
    const double frameSeconds = static_cast<double>(c.samplesPerFrame) / c.sampleRate;

    swf::TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(file));
    ASSERT_TRUE(mpeg.Frame().found);
    EXPECT_EQ(mpeg.SampleRate(), c.sampleRate);
    // The first audio packet ffprobe reports starts where our first frame (the Xing or Info
    // frame in front of the audio, when ffmpeg writes one) ends, or at it.
    const auto firstFrame = mpeg.ID3v2().Size() + static_cast<std::uint32_t>(mpeg.Frame().position);
    const auto packetPosition = static_cast<std::uint32_t>(Number(Value(values, "pos")));
    // Frame().position counts from the end of the ID3v2 tag, hence the tag size added to it in
    // firstFrame. With a header frame in front, the first packet lies one frame further on.
    EXPECT_EQ(packetPosition, firstFrame + (c.header ? static_cast<std::uint32_t>(mpeg.Frame().size) : 0));

    // The wave reader gets the MP3 itself, with no RIFF wrapper, and takes the whole file, tags
    // included, as data.
    const swf::TWaveReader wave(file);
    EXPECT_EQ(wave.FormatTag(), swf::kWaveFormatMp3File);
    EXPECT_EQ(wave.SamplesPerSec(), static_cast<std::uint32_t>(Number(Value(values, "sample_rate"))));
    EXPECT_EQ(wave.Channels(), Number(Value(values, "channels")));
    EXPECT_EQ(wave.SamplesPerFrame(), c.samplesPerFrame);
    EXPECT_EQ(wave.DataSize(), fs::file_size(file));
    if (c.header) {
      // A Xing header ("Info" when the rate is constant) counts the audio frames after it; the
      // length follows from it exactly.
      ASSERT_TRUE(mpeg.VBR().found);
      EXPECT_EQ(mpeg.VBR().id, c.header);
      EXPECT_EQ(mpeg.Frames(), frames);
      EXPECT_NEAR(wave.Duration(), duration, 1e-3);
      EXPECT_NEAR(wave.BitRate(), Number(Value(values, "bit_rate")) / 1000, 0.15 * wave.BitRate());
    } else {
      EXPECT_FALSE(mpeg.VBR().found);
      // No header holds a count here, so it is an estimate and one frame either way is accepted.
      // At 192 kbit/s and 48 kHz a frame is 144 x 192000 / 48000 = 576 bytes and lasts 1152 /
      // 48000 = 0.024 s, which is the tolerance for the duration.
      EXPECT_NEAR(mpeg.Frames(), frames, 1);
      EXPECT_NEAR(wave.Duration(), duration, frameSeconds);
      EXPECT_EQ(wave.BitRate(), Number(Value(values, "bit_rate")) / 1000);
    }
    // The frame count is capped to what the first frame's size fits into the file.
    EXPECT_EQ(wave.FrameCount(), std::min<std::uint64_t>(mpeg.Frames(), fs::file_size(file) / wave.FrameSize()));
    EXPECT_NEAR(wave.SampleCount(), duration * c.sampleRate, 2.0 * c.samplesPerFrame);
  }
}

TEST(MediaTools, Id3TagsWrittenByFfmpeg) {
  REQUIRE_PROGRAMS("ffmpeg", "ffprobe");
  testing_support::TempDir dir;
  const fs::path file = dir / "tagged.mp3";
  // One file carries both kinds of tag. Version 3 is asked for because TID3v2 does not read the
  // text frames of version 4; the ID3v1 tag needs its own switch.
  RunAll(dir.Path(), {"ffmpeg -v error -y -f lavfi -i sine=duration=1 -c:a libmp3lame -id3v2_version 3 -write_id3v1 1"
                      " -metadata title='Evening Light' -metadata artist='The Players' -metadata album='Slides'"
                      " -metadata track='5/12' -metadata genre='Ambient' " + Quote(file)});
  const auto tags = KeyValues(RunAll(dir.Path(), {Ffprobe("-show_entries format_tags=title,artist,album,track,genre", file)})[0]);

  swf::TID3v2 v2;
  ASSERT_TRUE(v2.ReadFromFile(file));
  EXPECT_TRUE(v2.Exists());
  EXPECT_EQ(v2.VersionID(), 3);
  EXPECT_EQ(v2.Title(), Value(tags, "TAG:title"));
  EXPECT_EQ(v2.Artist(), Value(tags, "TAG:artist"));
  EXPECT_EQ(v2.Album(), Value(tags, "TAG:album"));
  EXPECT_EQ(v2.Genre(), Value(tags, "TAG:genre"));
  EXPECT_EQ(v2.Track(), 5);

  swf::TID3v1 v1;
  ASSERT_TRUE(v1.ReadFromFile(file));
  EXPECT_TRUE(v1.Exists());
  EXPECT_EQ(v1.Title(), "Evening Light");
  EXPECT_EQ(v1.Artist(), "The Players");
  EXPECT_EQ(v1.Track(), 5);
}

// --- WAV ----------------------------------------------------------------------------------------

TEST(MediaTools, WavFilesMadeBySox) {
  REQUIRE_PROGRAMS("sox", "soxi", "ffprobe");
  struct Case { const char* name; const char* format; bool exactSamples; };
  const Case cases[] = {
      {"u8_mono", "-r 11025 -c 1 -b 8", true},
      {"s16_stereo", "-r 22050 -c 2 -b 16", true},
      {"s24_stereo_extensible", "-r 48000 -c 2 -b 24", true},
      {"s16_six_channels", "-r 16000 -c 6 -b 16", true},
      {"float_with_fact_chunk", "-r 44100 -c 2 -e floating-point -b 32", true},
      {"ms_adpcm", "-r 22050 -c 1 -e ms-adpcm", false},  // block headers: the sample count is an estimate
  };
  testing_support::TempDir dir;
  const auto path = [&](const Case& c) { return dir / (std::string(c.name) + ".wav"); };
  std::vector<std::string> make, probe;
  for (const auto& c : cases) {
    // The format options stand before the output path because sox applies them to the file that
    // follows. 1.37 s at 11025 Hz is 15104.25 samples, not a whole number, so the expected count
    // is taken from soxi.
    make.push_back("sox -n " + std::string(c.format) + " " + Quote(path(c)) + " synth 1.37 sine 440");
    // The order of these commands is the order in which the values are extracted below: channels,
    // rate, bits, samples, duration, codec tag. Change both together.
    probe.push_back("soxi -c " + Quote(path(c)) + " && soxi -r " + Quote(path(c)) + " && soxi -b " + Quote(path(c)) +
                    " && soxi -s " + Quote(path(c)) + " && soxi -D " + Quote(path(c)) + " && " +
                    Ffprobe("-show_entries stream=codec_tag", path(c)));
  }
  RunAll(dir.Path(), make);
  const auto probes = RunAll(dir.Path(), probe);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::istringstream soxi(probes[i]);
    double channels = 0, rate = 0, bits = 0, samples = 0, duration = 0;
    std::string tag;
    soxi >> channels >> rate >> bits >> samples >> duration >> tag;

    const swf::TWaveReader wave(path(c));
    EXPECT_EQ(wave.Channels(), channels);
    EXPECT_EQ(wave.SamplesPerSec(), rate);
    EXPECT_EQ(wave.BitsPerSample(), bits);
    // Summed in 64 bits, so a large size cannot wrap round and slip under the file size.
    EXPECT_LE(std::uint64_t{wave.DataOffset()} + wave.DataSize(), fs::file_size(path(c)));
    if (c.exactSamples) {
      EXPECT_EQ(wave.SampleCount(), samples);
      EXPECT_NEAR(wave.Duration(), duration, 1e-5);
    } else {
      EXPECT_NEAR(wave.SampleCount(), samples, 0.05 * samples);
    }
    // ffprobe names the sub-format of an extensible record; we keep the stored tag.
    ASSERT_EQ(tag.rfind("codec_tag=0x", 0), 0u) << tag;
    if (wave.FormatTag() != 0xFFFE) {
      // Offset 10 is just past "codec_tag=", so stoi gets a text such as "0x0001", whose prefix
      // base 16 accepts. The assertion above has to come first, since substr throws on a text
      // shorter than 10 characters.
      EXPECT_EQ(wave.FormatTag(), std::stoi(tag.substr(10), nullptr, 16));
    }
  }
}

// --- BMP ----------------------------------------------------------------------------------------

// A picture with many colours, written as PPM for ImageMagick to turn into each BMP form.
void WriteSourcePicture(const fs::path& path, int width, int height) {
  std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The channels climb at different rates and wrap at 256, so swapped channels, rows or
      // columns show. Pixel (10, 3) is red 403 % 256 = 147, green 230, blue 909 % 256 = 141.
      bytes += static_cast<char>((x * 37 + y * 11) % 256);
      bytes += static_cast<char>((x * 5 + y * 60) % 256);
      bytes += static_cast<char>((x * 90 + y * 3) % 256);
    }
  }
  testing_support::WriteString(path, bytes);
}

// The bytes are widened before the shift, since an int shifted by 24 could reach the sign bit.
// There is no bounds check: at + 3 must lie inside bytes.
std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

void SetLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The same file with its rows stored top row first and a negative height.
Bytes TopDown(const Bytes& bmp) {
  // Header offsets used here and in Rle4: 10 is the start of the pixels, 18 the width, 22 the
  // height, 28 the bits per pixel. The input must be uncompressed with a positive height, as rows
  // are found by multiplying.
  const std::size_t offset = Le32(bmp, 10);
  const auto width = static_cast<std::int32_t>(Le32(bmp, 18));
  const auto height = static_cast<std::int32_t>(Le32(bmp, 22));
  // Rows are padded to 4 bytes: 37 pixels of 24 bits are 888 bits, (888 + 31) / 32 = 28 words, 112
  // bytes. At 1 bit the same width takes 8 bytes.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * (bmp[28] | bmp[29] << 8) + 31) / 32 * 4;
  Bytes flipped(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(offset));
  // A bottom-up file stores its top row last, so walking backwards gives the top row first. y has
  // to be signed, or y >= 0 would not end the loop.
  for (std::int32_t y = height - 1; y >= 0; --y) {
    const auto row = bmp.begin() + static_cast<std::ptrdiff_t>(offset + static_cast<std::size_t>(y) * rowBytes);
    flipped.insert(flipped.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  // A height of 21 becomes 0xFFFFFFEB, which is -21; the sign tells a reader the row order.
  SetLe32(flipped, 22, static_cast<std::uint32_t>(-height));
  return flipped;
}

// The same 4-bit file compressed as RLE4: runs of equal nibble pairs and literal runs, each row
// ended by 0,0 and the bitmap by 0,1.
Bytes Rle4(const Bytes& bmp) {
  const std::size_t offset = Le32(bmp, 10);
  const auto width = static_cast<int>(Le32(bmp, 18));
  const auto height = static_cast<int>(Le32(bmp, 22));
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4;
  Bytes rle;
  for (int y = 0; y < height; ++y) {
    const auto* row = bmp.data() + offset + static_cast<std::size_t>(y) * rowBytes;
    const auto nibble = [&](int x) { return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15; };
    int x = 0;
    while (x < width) {
      // Width 37 gives literals at x = 0, 4 and so on up to 32, then a run for the pixel at 36, so
      // a row uses both codes. A literal needs at least three pixels, because 0 followed by 0, 1
      // or 2 is an escape, and its data must fill an even number of bytes.
      if (x + 1 < width && (x / 2) % 2 == 0 && width - x >= 4) {  // literal of four pixels (two bytes, even)
        rle.insert(rle.end(), {0, 4, static_cast<std::uint8_t>(nibble(x) << 4 | nibble(x + 1)),
                               static_cast<std::uint8_t>(nibble(x + 2) << 4 | nibble(x + 3))});
        x += 4;
      } else {  // a run of one pixel
        rle.insert(rle.end(), {1, static_cast<std::uint8_t>(nibble(x) << 4)});
        x += 1;
      }
    }
    rle.insert(rle.end(), {0, 0});
  }
  rle.insert(rle.end(), {0, 1});
  Bytes file(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(offset));
  file.insert(file.end(), rle.begin(), rle.end());
  // The header copied above still describes the uncompressed file. File size, compression and
  // image size are rewritten, as the length of RLE data does not follow from width and height.
  SetLe32(file, 2, static_cast<std::uint32_t>(file.size()));
  SetLe32(file, 30, swf::kBmpRle4);
  SetLe32(file, 34, static_cast<std::uint32_t>(rle.size()));
  return file;
}

// The order is fixed: ImageMagick writes the files, the derive functions rewrite some in place,
// and ImageMagick then decodes the final files. The expected pixels thus come from the same bytes
// that TBMPReader loads.
TEST(MediaTools, BmpFilesMadeByImageMagick) {
  REQUIRE_PROGRAMS("convert", "identify");
  struct Case {
    const char* name;
    const char* options;  // convert options and output prefix
    std::uint16_t bits;
    std::uint32_t compression;  // as stored in the file
    Bytes (*derive)(const Bytes&) = nullptr;  // a form ImageMagick does not write, made from its file
  };
  const Case cases[] = {
      {"1bit", "-type bilevel BMP3:", 1, swf::kBmpRgb},
      {"1bit_top_down", "-type bilevel BMP3:", 1, swf::kBmpRgb, TopDown},
      {"4bit", "-colors 10 -type palette BMP3:", 4, swf::kBmpRgb},
      {"4bit_rle", "-colors 10 -type palette BMP3:", 4, swf::kBmpRle4, Rle4},
      {"8bit", "-colors 100 -type palette -compress none BMP3:", 8, swf::kBmpRgb},
      {"8bit_top_down", "-colors 100 -type palette -compress none BMP3:", 8, swf::kBmpRgb, TopDown},
      {"8bit_rle", "-colors 100 -type palette -compress RLE BMP3:", 8, swf::kBmpRle8},
      {"8bit_rle_v5_header", "-colors 100 -type palette BMP:", 8, swf::kBmpRle8},
      {"16bit_565", "-define bmp:subtype=RGB565 BMP:", 16, swf::kBmpBitFields},
      {"16bit_555", "-define bmp:subtype=RGB555 BMP:", 16, swf::kBmpBitFields},
      {"24bit", "-type truecolor BMP3:", 24, swf::kBmpRgb},
      {"24bit_top_down", "-type truecolor BMP3:", 24, swf::kBmpRgb, TopDown},
      {"24bit_v5_header", "-type truecolor BMP:", 24, swf::kBmpRgb},
      {"32bit_alpha", "-alpha set -channel A -fx 0.5 +channel BMP:", 32, swf::kBmpBitFields},
  };
  testing_support::TempDir dir;
  const fs::path source = dir / "source.ppm";
  WriteSourcePicture(source, 37, 21);  // rows of odd length, not a multiple of 4 or 8 pixels
  const auto path = [&](const Case& c) { return dir / (std::string(c.name) + ".bmp"); };
  std::vector<std::string> make, probe;
  for (const auto& c : cases) {
    // No blank between options and path: the options end in a format prefix such as BMP3:, which
    // must touch the file name.
    make.push_back("convert " + Quote(source) + " " + c.options + Quote(path(c)));
    // %k is the number of different colours. The format ends in a blank, so the raw RGBA bytes
    // that convert sends to the same output start after a known separator.
    probe.push_back("identify -format '%w %h %k ' " + Quote(path(c)) + " && convert " + Quote(path(c)) + " -depth 8 rgba:-");
  }
  RunAll(dir.Path(), make);
  for (const auto& c : cases) {
    if (c.derive) testing_support::WriteBytes(path(c), c.derive(testing_support::ReadBytes(path(c))));
  }
  const auto probes = RunAll(dir.Path(), probe);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Bytes bytes = testing_support::ReadBytes(path(c));
    ASSERT_GE(bytes.size(), 54u);
    ASSERT_EQ(bytes[28] | bytes[29] << 8, c.bits) << "ImageMagick wrote another bit count";
    ASSERT_EQ(Le32(bytes, 30), c.compression) << "ImageMagick wrote another compression";
    if (c.derive == TopDown) {
      // Makes sure the negative height is in the file, or this case would just repeat the
      // bottom-up one.
      ASSERT_LT(static_cast<std::int32_t>(Le32(bytes, 22)), 0);
    }

    swf::TBMPReader reader;
    reader.LoadFromFile(path(c));
    std::istringstream identify(probes[i]);
    int width = 0, height = 0, colours = 0;
    identify >> width >> height >> colours;
    identify.get();  // the blank before the pixels
    // istreambuf_iterator takes raw bytes, where >> would skip pixel bytes that look like white
    // space. A 37 x 21 picture leaves 37 x 21 x 4 = 3108 bytes.
    const Bytes expected(std::istreambuf_iterator<char>(identify), {});
    EXPECT_EQ(reader.Width(), width);
    EXPECT_EQ(reader.Height(), height);
    EXPECT_EQ(reader.BitCount(), c.bits);
    EXPECT_EQ(media_test::ToRgba(reader), expected);
    // The pixels are compared before and after this call, since counting the colours goes with
    // packing the palette and must not alter the picture.
    EXPECT_EQ(reader.ColorCount(), colours);
    EXPECT_EQ(media_test::ToRgba(reader), expected) << "the palette packing changed the picture";
  }
}

// --- JPEG ---------------------------------------------------------------------------------------

TEST(MediaTools, JpegSizesMatchImageMagick) {
  REQUIRE_PROGRAMS("convert", "identify");
  struct Case { const char* name; const char* options; bool progressive; };
  const Case cases[] = {
      {"baseline", "-quality 85", false},
      {"baseline_gray_with_comment", "-colorspace gray -set comment 'a comment segment'", false},
      {"baseline_large", "-resize 3001x2002! -quality 60 -sampling-factor 2x2", false},
      {"baseline_optimised", "-define jpeg:optimize-coding=true", false},
      {"progressive", "-interlace JPEG", true},
      {"progressive_large", "-resize 2500x1700! -interlace Plane", true},
  };
  testing_support::TempDir dir;
  WriteSourcePicture(dir / "source.ppm", 41, 29);
  const auto path = [&](const Case& c) { return dir / (std::string(c.name) + ".jpg"); };
  std::vector<std::string> make, probe;
  for (const auto& c : cases) {
    make.push_back("convert " + Quote(dir / "source.ppm") + " " + c.options + " " + Quote(path(c)));
    probe.push_back("identify -format '%w %h %[interlace]' " + Quote(path(c)));
  }
  RunAll(dir.Path(), make);
  const auto probes = RunAll(dir.Path(), probe);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::istringstream size(probes[i]);
    int width = 0, height = 0;
    std::string interlace;
    size >> width >> height >> interlace;
    // Checks the fixture before the reader: ImageMagick says None for a baseline file, and the
    // expectations below depend on which kind was written.
    ASSERT_EQ(interlace != "None", c.progressive) << interlace;

    // Marks that differ from each other and from the real sizes. For a progressive file
    // GetJPEGSize must return false and leave both arguments alone, which 7 and 9 surviving shows.
    std::uint16_t foundWidth = 7, foundHeight = 9;
    EXPECT_EQ(swf::GetJPEGSize(path(c), foundWidth, foundHeight), !c.progressive);
    EXPECT_EQ(foundWidth, c.progressive ? 7 : width);
    EXPECT_EQ(foundHeight, c.progressive ? 9 : height);
  }
}

// --- FLV ----------------------------------------------------------------------------------------

TEST(MediaTools, FlvFilesMadeByFfmpeg) {
  REQUIRE_PROGRAMS("ffmpeg", "ffprobe");
  struct Case { const char* name; const char* options; std::uint8_t codec; bool audio; };
  const Case cases[] = {
      {"h263_with_mp3", "-f lavfi -i sine=sample_rate=22050 -c:v flv1 -c:a libmp3lame -ar 22050 -ac 1", 2, true},
      {"screen_video", "-c:v flashsv", 3, false},
  };
  testing_support::TempDir dir;
  const auto path = [&](const Case& c) { return dir / (std::string(c.name) + ".flv"); };
  std::vector<std::string> make, probe;
  for (const auto& c : cases) {
    // The options may start with a second input, so they stand after the video input and before
    // -t, which then limits the output to two seconds, or 20 pictures.
    make.push_back("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 " + std::string(c.options) + " -t 2 " +
                   Quote(path(c)));
    // Two probes a file, video first, so file i has its video at 2 * i and its audio at 2 * i + 1.
    for (const char* stream : {"v", "a"}) {
      probe.push_back(Ffprobe(std::string("-show_packets -select_streams ") + stream + " -show_entries packet=pos,size", path(c)));
    }
  }
  RunAll(dir.Path(), make);
  const auto probes = RunAll(dir.Path(), probe);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    swf::FlvHolder holder;
    holder.LoadFromFile(path(c));
    EXPECT_EQ(holder.VideoCodec(), c.codec);

    // ffprobe's packets, in file order: their positions are the tags' starts, their sizes the
    // data after the flags byte.
    const auto packets = [&](const std::string& text) {
      std::vector<std::pair<std::uint64_t, std::uint32_t>> list;
      // A packet's size is printed before its pos, so it is remembered until the pos line
      // completes the pair.
      std::uint32_t size = 0;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("size=", 0) == 0) size = static_cast<std::uint32_t>(std::stoul(line.substr(5)));
        if (line.rfind("pos=", 0) == 0) list.emplace_back(std::stoull(line.substr(4)), size);
      }
      std::sort(list.begin(), list.end());
      return list;
    };
    const auto video = packets(probes[2 * i]);
    ASSERT_EQ(holder.VideoCount(), video.size());
    for (std::size_t i = 0; i < video.size(); ++i) {
      // A tag starts with an 11-byte header and one flags byte, so a tag at 100 has its data at
      // 112.
      EXPECT_EQ(holder.VideoTag(i).position, video[i].first + 12) << i;
      EXPECT_EQ(holder.VideoTag(i).size, video[i].second) << i;
      EXPECT_EQ(holder.VideoTag(i).flags & 15, c.codec);
    }
    EXPECT_EQ(holder.VideoTag(0).flags >> 4, 1) << "the first frame is a key frame";

    const auto audio = packets(probes[2 * i + 1]);
    ASSERT_EQ(holder.AudioCount(), audio.size());
    // For the file without sound the count above was the whole check; the rest needs a first audio
    // tag.
    if (!c.audio) continue;
    EXPECT_EQ(holder.AudioFlags() >> 4, swf::kFlvSoundFormatMp3);
    // Bits 2 and 3 are the rate code. For a flags byte of 0x2A, >> 4 gives format 2, and 0x2A >> 2
    // & 3 is 10 & 3 = 2.
    EXPECT_EQ(holder.AudioFlags() >> 2 & 3, 2) << "22 kHz";
    ASSERT_TRUE(holder.HasMp3FrameHeader());
    const auto frame = swf::DecodeFrameHeader(holder.Mp3FrameHeader());
    EXPECT_EQ(swf::MpegSampleRate(frame.versionId, frame.sampleRateId), 22050);
    EXPECT_EQ(swf::MpegSamplesPerFrame(frame.versionId, frame.layerId), 576);
    for (std::size_t i = 0; i < audio.size(); ++i) {
      EXPECT_EQ(holder.AudioTag(i).position, audio[i].first + 12) << i;
      EXPECT_EQ(holder.AudioTag(i).size, audio[i].second) << i;
    }
    // Reads the tag back from the file and checks that the stored header is its first four bytes.
    // The size assertion keeps begin() + 4 in range.
    const Bytes data = holder.ReadTagData(holder.AudioTag(0));
    ASSERT_GE(data.size(), 4u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4, holder.Mp3FrameHeader().begin()));
  }
}

}  // namespace
