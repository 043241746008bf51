/*
 * Builds shell commands for sox, soxi, ffmpeg, ffprobe and mpg123, runs them, and picks numbers
 * out of the text they print. Paths are quoted before they enter a command. Commands go through
 * Run, which turns a failed one into a test failure without stopping the caller. DominantFrequency
 * is the exception to reading printed results: it takes raw samples from sox and does the analysis
 * itself.
 */
#include "sound_files.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/numbers.h"
#include "platform/text.h"
#include "test_support.h"

namespace sound_files {
namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;

std::string Number(double value) { return platform::FormatFixed(value, 4); }

// EXPECT records the failure and goes on, so callers still get whatever was printed. ASSERT could
// not be used here, as it needs a function that returns void.
std::string Run(const std::string& command) {
  std::string output;
  const int status = RunCommand(command, &output);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

// Reads the number right after the first occurrence of the label: "channels=" in
// "sample_rate=44100", newline, "channels=2" gives 2. A missing label fails the test and gives -1.
double ValueAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no '" << label << "' in: " << text;
    return -1.0;
  }
  return platform::LeadingDouble(platform::ToUtf16(text.substr(at + label.size())));
}

}  // namespace

void MakeToneWav(const std::filesystem::path& path, int rate, int channels, double seconds, double amplitude, double leadingSilence,
                 int frequency) {
  // Effects run in the order written, so the silence is added after the tone is made and scaled:
  // 1.5 s of tone with 0.5 s of leading silence is a 2 s file.
  Run("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + ShellQuote(path.string()) + " synth " +
      Number(seconds) + " sine " + std::to_string(frequency) + " vol " + Number(amplitude) + " pad " + Number(leadingSilence) + " 0");
}

void MakeMp3(const std::filesystem::path& wav, const std::filesystem::path& mp3, int rate) {
  Run("ffmpeg -v error -y -i " + ShellQuote(wav.string()) + " -ar " + std::to_string(rate) + " -c:a libmp3lame -b:a 96k " +
      ShellQuote(mp3.string()));
}

StreamInfo Probe(const std::filesystem::path& path) {
  const std::string text = Run("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of default=nw=1 " +
                               ShellQuote(path.string()));
  StreamInfo info;
  // The container's duration counts the encoder's delay and padding; the decoded length does not.
  const std::filesystem::path decoded = path.string() + ".probe.wav";
  DecodeToWav("ffmpeg", path, decoded);
  info.seconds = SoxiSeconds(decoded);
  // The decoded copy sits beside the input, so it is removed once measured; tests that list the
  // folder would otherwise find it.
  std::filesystem::remove(decoded);
  info.sampleRate = static_cast<int>(ValueAfter(text, "sample_rate="));
  info.channels = static_cast<int>(ValueAfter(text, "channels="));
  return info;
}

// Any name other than "mpg123" runs ffmpeg. The two take their files in opposite order: mpg123
// names the output first.
void DecodeToWav(const std::string& program, const std::filesystem::path& mp3, const std::filesystem::path& wav) {
  if (program == "mpg123") {
    Run("mpg123 -q -w " + ShellQuote(wav.string()) + " " + ShellQuote(mp3.string()));
  } else {
    Run("ffmpeg -v error -y -i " + ShellQuote(mp3.string()) + " " + ShellQuote(wav.string()));
  }
}

double SoxiSeconds(const std::filesystem::path& wav) { return platform::LeadingDouble(platform::ToUtf16(Run("soxi -D " + ShellQuote(wav.string())))); }

double Rms(const std::filesystem::path& wav, double start, double seconds) {
  // sox prints its statistics on stderr, hence the redirection. The label below has to match sox's
  // column spacing exactly.
  const std::string text = Run("sox " + ShellQuote(wav.string()) + " -n remix - trim " + Number(start) + " " + Number(seconds) + " stat 2>&1");
  return ValueAfter(text, "RMS     amplitude:");
}

int DominantFrequency(const std::filesystem::path& wav, int low, int high) {
  // The first channel as 32-bit floats, through sox.
  const std::string raw = Run("sox " + ShellQuote(wav.string()) + " -t raw -e floating-point -b 32 - remix 1 2>/dev/null");
  std::vector<float> samples(raw.size() / sizeof(float));
  // The string holds raw float bytes, so they are copied into real floats; an incomplete value at
  // the end is dropped by the division above.
  std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
  const std::string rateText = Run("soxi -r " + ShellQuote(wav.string()) + " 2>/dev/null");
  const double rate = std::atof(rateText.c_str());
  if (samples.empty() || rate <= 0) return 0;
  int best = 0;
  double bestPower = -1.0;
  // Each frequency takes a full pass over the samples, so keep the range narrow: 430 to 450 means
  // 21 passes.
  for (int frequency = low; frequency <= high; ++frequency) {
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double previous = 0.0, older = 0.0;
    for (const float sample : samples) {
      const double current = sample + coefficient * previous - older;
      older = previous;
      previous = current;
    }
    const double power = previous * previous + older * older - coefficient * previous * older;
    // Starting from -1 lets the first frequency win even in silence, where the power is 0. On a
    // tie the lower frequency stays.
    if (power > bestPower) {
      bestPower = power;
      best = frequency;
    }
  }
  return best;
}

}  // namespace sound_files
