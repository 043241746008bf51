// tavrino-resource: lists, gets, sets and removes the resources appended to a program file.
//   tavrino-resource list FILE
//   tavrino-resource get FILE TYPE ID LANGUAGE [OUTPUT]     (standard output without OUTPUT)
//   tavrino-resource set FILE TYPE ID LANGUAGE DATA          (adds or replaces; DATA is a file)
//   tavrino-resource remove FILE TYPE ID LANGUAGE
// FILE is rewritten whole through a temporary file and keeps its mode. Exit code 0 on success,
// 1 on a failure (said on standard error), 2 on a usage error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/resources.h"

namespace {

constexpr const char* kUsage =
    "usage: tavrino-resource list FILE\n"
    "       tavrino-resource get FILE TYPE ID LANGUAGE [OUTPUT]\n"
    "       tavrino-resource set FILE TYPE ID LANGUAGE DATA\n"
    "       tavrino-resource remove FILE TYPE ID LANGUAGE\n";

struct UsageError {};

std::uint32_t ParseNumber(const char* text) {
  const auto value = platform::ParseInt(text);
  if (!value || *value < 0 || *value > 0xFFFFFFFFLL) throw UsageError{};
  return static_cast<std::uint32_t>(*value);
}

platform::ResourceKey ParseKey(char** args) {
  platform::ResourceKey key{args[0], ParseNumber(args[1]), ParseNumber(args[2])};
  if (!platform::IsResourceType(key.type)) throw UsageError{};
  return key;
}

int List(const char* file) {
  const auto image = platform::ResourceImage::Open(file);
  std::printf("program %llu bytes\n", static_cast<unsigned long long>(image.ProgramSize()));
  for (const auto& entry : image.Entries()) {
    std::printf("%s %llu bytes\n", platform::ToString(entry.key).c_str(), static_cast<unsigned long long>(entry.size));
  }
  return 0;
}

int Get(const char* file, const platform::ResourceKey& key, const char* output) {
  const auto image = platform::ResourceImage::Open(file);
  const platform::FileRange range = image.RangeOf(image.Get(key));
  if (output) {
    platform::SaveFile out(output, platform::SaveFile::Sync::No);
    if (out.CopyFrom(range.fd, range.offset, range.size) != platform::SaveFile::CopyResult::Done || !out.Commit()) {
      throw std::runtime_error(std::string("cannot write ") + output);
    }
    return 0;
  }
  std::vector<std::byte> chunk(1 << 20);
  for (std::uint64_t done = 0; done < range.size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), range.size - done));
    const ssize_t n = ::pread(range.fd, chunk.data(), want, static_cast<off_t>(range.offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot read " + platform::ToString(key));
    if (!platform::WriteAll(STDOUT_FILENO, std::span(chunk.data(), static_cast<std::size_t>(n)))) {
      throw std::runtime_error("cannot write to standard output");
    }
    done += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int Set(const char* file, const platform::ResourceKey& key, const char* data) {
  const platform::UniqueFd source(::open(data, O_RDONLY | O_CLOEXEC));
  struct stat info{};
  if (!source.Valid() || ::fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw std::runtime_error(std::string("cannot read ") + data);
  }
  platform::UpdateResourceFile(file, [&](platform::ResourceWriter& writer) {
    writer.Set(key, platform::FileRange{source.Get(), 0, static_cast<std::uint64_t>(info.st_size)});
  });
  return 0;
}

int Remove(const char* file, const platform::ResourceKey& key) {
  platform::ResourceImage::Open(file).Get(key);  // a missing entry leaves the file untouched
  platform::UpdateResourceFile(file, [&](platform::ResourceWriter& writer) { writer.Remove(key); });
  return 0;
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "list" && argc == 3) return List(argv[2]);
  if (command == "get" && (argc == 6 || argc == 7)) return Get(argv[2], ParseKey(argv + 3), argc == 7 ? argv[6] : nullptr);
  if (command == "set" && argc == 7) return Set(argv[2], ParseKey(argv + 3), argv[6]);
  if (command == "remove" && argc == 6) return Remove(argv[2], ParseKey(argv + 3));
  throw UsageError{};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError&) {
    std::fputs(kUsage, stderr);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tavrino-resource: %s\n", error.what());
    return 1;
  }
}
