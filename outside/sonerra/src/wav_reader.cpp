// WAV files through libsndfile. libsndfile quietly shortens a WAV whose data chunk runs past the
// end of the file, so the chunk list is walked here first to refuse truncated files.

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include "platform/bounded_reader.h"
#include "readers.h"

namespace sonerra {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// RIFX files store their sizes with the high byte first, RIFF files with the low byte first. Four
// bytes must be readable at the pointer.
std::uint32_t ReadUint32(const unsigned char* bytes, bool bigEndian) {
  return bigEndian ? platform::LoadU32BE(bytes) : platform::LoadU32LE(bytes);
}

// Walks the chunks of a RIFF or RIFX file to its "data" chunk and throws when the chunk declares
// more bytes than the file holds. A size of 0 or 0xFFFFFFFF (left by writers that stream) and an
// RF64 file (whose sizes live in its "ds64" chunk) are left to libsndfile.
void CheckDataChunkComplete(const std::filesystem::path& path, int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) throw SoundError(path, "cannot inspect the file");
  const std::uint64_t fileSize = static_cast<std::uint64_t>(info.st_size);
  std::array<unsigned char, 12> head{};
  // pread leaves the descriptor's position alone, so libsndfile later starts at the beginning of
  // the file.
  if (::pread(fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) throw SoundError(path, "truncated header");
  if (head[0] == 'R' && head[1] == 'F' && head[2] == '6' && head[3] == '4') return;
  // "RIFF" and "RIFX" differ only in their fourth letter.
  const bool bigEndian = head[3] == 'X';
  // Bounds the number of reads on a file made of very many tiny chunks. Reaching the bound, or the
  // end of the file without a data chunk, returns without an error and leaves the verdict to
  // libsndfile.
  constexpr int kMaxChunks = 10000;
  // The first chunk follows the 12-byte head: the magic, the RIFF size and "WAVE".
  std::uint64_t position = 12;
  for (int chunk = 0; chunk < kMaxChunks && position + 8 <= fileSize; ++chunk) {
    std::array<unsigned char, 8> header{};
    if (::pread(fd, header.data(), header.size(), static_cast<off_t>(position)) != static_cast<ssize_t>(header.size())) {
      throw SoundError(path, "cannot read the chunk at byte " + std::to_string(position));
    }
    const std::uint64_t size = ReadUint32(header.data() + 4, bigEndian);
    if (header[0] == 'd' && header[1] == 'a' && header[2] == 't' && header[3] == 'a') {
      // The loop condition guarantees that this cannot go below zero. For a data chunk at byte 36
      // of a 1044-byte file, 1000 bytes are available, so a declared size of 1200 throws.
      const std::uint64_t available = fileSize - (position + 8);
      if (size != 0 && size != 0xFFFFFFFFu && size > available) {
        throw SoundError(path, "truncated: the data chunk at byte " + std::to_string(position) + " declares " + std::to_string(size) +
                                   " bytes, the file holds " + std::to_string(available));
      }
      return;
    }
    // Chunks are padded to an even length, so a size of 5 moves on by 8 + 5 + 1 = 14 bytes. The
    // 64-bit position keeps a large 32-bit size from wrapping it backwards.
    position += 8 + size + (size & 1);
  }
}

// Gives 0 for encodings without an entry here, such as the compressed ones.
int BitsPerSample(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 32;
    case SF_FORMAT_DOUBLE:
      return 64;
    default:
      return 0;
  }
}

// Serves frames from an open SNDFILE. A Seek at or past the end only sets atEnd_ and leaves
// libsndfile's position where it was; Read then returns 0 until a Seek inside the sound clears the
// flag.
class WavReader final : public SoundReader {
 public:
  WavReader(const std::filesystem::path& path, platform::UniqueFd fd, std::unique_ptr<SNDFILE, SndfileCloser> file, const SF_INFO& info)
      : SoundReader(path, SoundFormat{SoundKind::kWav, info.samplerate, info.channels, BitsPerSample(info.format), 0}),
        fd_(std::move(fd)),
        file_(std::move(file)),
        frames_(info.frames) {}

  std::int64_t CountFrames() override { return frames_; }

  void Seek(std::int64_t frame) override {
    if (frame >= frames_) {
      atEnd_ = true;
      return;
    }
    atEnd_ = false;
    // A negative frame is taken as the start.
    if (sf_seek(file_.get(), frame < 0 ? 0 : frame, SEEK_SET) < 0) Fail(std::string("cannot seek: ") + sf_strerror(file_.get()));
  }

  std::size_t Read(std::span<float> samples) override {
    const auto channels = static_cast<std::size_t>(Format().channels);
    const std::size_t wanted = samples.size() / channels;
    if (atEnd_ || wanted == 0) return 0;
    const sf_count_t got = sf_readf_float(file_.get(), samples.data(), static_cast<sf_count_t>(wanted));
    // A short count alone is normal at the end of the sound; it is a failure only when libsndfile
    // also reports an error.
    if (got < 0 || (static_cast<std::size_t>(got) < wanted && sf_error(file_.get()) != SF_ERR_NO_ERROR)) {
      Fail(std::string("cannot decode: ") + sf_strerror(file_.get()));
    }
    if (got == 0) atEnd_ = true;
    // Only the frames just decoded are touched; the rest of the caller's span keeps its old
    // contents.
    SanitizeSamples(samples.first(static_cast<std::size_t>(got) * channels));
    return static_cast<std::size_t>(got);
  }

 private:
  platform::UniqueFd fd_;  // closed after file_, which reads through it
  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  std::int64_t frames_;
  bool atEnd_ = false;
};

}  // namespace

std::unique_ptr<SoundReader> OpenWav(const std::filesystem::path& path, platform::UniqueFd fd) {
  CheckDataChunkComplete(path, fd.Get());
  SF_INFO info{};
  // SF_FALSE keeps sf_close from closing the descriptor, which stays owned by the UniqueFd.
  SNDFILE* raw = sf_open_fd(fd.Get(), SFM_READ, &info, SF_FALSE);
  // With no handle to ask, a null argument fetches the error of the failed open.
  if (!raw) throw SoundError(path, std::string("not a readable WAV: ") + sf_strerror(nullptr));
  std::unique_ptr<SNDFILE, SndfileCloser> file(raw);
  // libsndfile recognizes many formats by itself, so the container it settled on is checked as
  // well.
  const int container = info.format & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_RF64) {
    throw SoundError(path, "not a WAV container");
  }
  CheckFormatLimits(path, info.samplerate, info.channels);
  if (info.frames < 0) throw SoundError(path, "negative length");
  // Makes integer samples come out scaled to the range -1 to 1, so a 16-bit 16384 reads as 0.5.
  sf_command(raw, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  return std::make_unique<WavReader>(path, std::move(fd), std::move(file), info);
}

}  // namespace sonerra
