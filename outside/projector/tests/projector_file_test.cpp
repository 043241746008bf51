// The projector's reading of its own file: both blocks found, and every damaged trailer refused.

#include <gtest/gtest.h>

#include <cstring>

#include "projector_file.h"
#include "test_support.h"

namespace {

// Writes the lowest byte first: 304 is 0x130 and becomes 30 01 00 00 before the marker.
std::string Trailer(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes + "TVRF";
}

std::string Projector(const std::string& program, const std::string& movie) {
  return program + Trailer(static_cast<std::uint32_t>(program.size() + 4)) + movie +
         Trailer(static_cast<std::uint32_t>(movie.size() + 4));
}

// One intact file must give back its movie byte for byte; each damaged variant must yield nothing
// and a reason.
TEST(ProjectorFile, FindsTheMovieAndRefusesDamagedTrailers) {
  testing_support::TempDir folder;
  const auto file = folder.Path() / "player.exe";
  const std::string program(300, 'p');
  const std::string movie = "FWS\x06 a movie";
  testing_support::WriteString(file, Projector(program, movie));
  std::string error;
  const auto found = projector::ReadAppendedMovie(file, error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(std::string(found->begin(), found->end()), movie);

  const std::string good = Projector(program, movie);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string noMarker = good;
  noMarker.back() = 'X';
  std::string tooLarge = good;
  // Only the four size bytes are replaced, so the marker still matches and the size check itself
  // has to refuse.
  std::memcpy(tooLarge.data() + tooLarge.size() - 8, Trailer(0xFFFFFFF0u).data(), 4);
  std::string belowFour = good;
  std::memcpy(belowFour.data() + belowFour.size() - 8, Trailer(3).data(), 4);
  std::string programMoved = good;
  // The program's trailer starts at byte 300. A value of 200 means 196 bytes, so the block would
  // begin at 104 instead of 0.
  std::memcpy(programMoved.data() + program.size(), Trailer(200).data(), 4);
  // The last case has correct trailers, so only the signature check can refuse it.
  const Case cases[] = {
      {"a plain program", program},
      {"empty", ""},
      {"no marker", noMarker},
      {"a size past the file", tooLarge},
      {"a size below 4", belowFour},
      {"a program block that does not start the file", programMoved},
      {"no movie signature", Projector(program, "not a movie")},
  };
  for (const Case& c : cases) {
    testing_support::WriteString(file, c.bytes);
    // Cleared so that the reason checked below must come from this call.
    error.clear();
    EXPECT_FALSE(projector::ReadAppendedMovie(file, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
