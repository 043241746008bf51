// Makes the resources that are built rather than checked in: res_maker FOLDER writes them into
// the build's resource folder.

#include <cstdio>
#include <exception>

#include "player_pictures.h"
#include "theme_movies.h"
#include "transition_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    if (res_maker::WriteTransitionPictures(argv[1]) && res_maker::WritePlayerPictures(argv[1]) &&
        res_maker::WriteThemes(argv[1])) {
      return 0;
    }
    std::fprintf(stderr, "res_maker: cannot write into %s\n", argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "res_maker: %s\n", error.what());
  }
  return 1;
}
