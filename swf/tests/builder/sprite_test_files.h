#pragma once
// Files the sprite, button, embedded-movie and video tests make: a small SWF file to embed and
// FLV files written byte by byte.

#include <cstdint>
#include <vector>

namespace builder_test {

// A movie of 60 x 40 pixels at 12 frames per second with five definitions and two frames:
//  ids 1-3 rectangles (yellow 5,5-25,25; magenta 30,5-50,25; cyan 0,0-10,10), 4 an advanced button
//  showing shape 3, 5 a sprite holding shape 2; a background colour and a SoundStreamHead2;
//  frame 1 places shape 1 (depth 1), the sprite (depth 2) and the button (depth 3), with the
//  label "first" and a Play action; frame 2 removes depth 3.
std::vector<std::uint8_t> MakeEmbeddedMovie();

// An FLV file: videoFrames Sorenson H.263 tags (the first a key frame) whose picture header
// gives 128 x 96, and audioTags MP3 tags (44.1 kHz, 16 bits, mono; each an MPEG-1 layer III
// frame header and 4 + k bytes of k).
std::vector<std::uint8_t> MakeFlv(int videoFrames, int audioTags);

}  // namespace builder_test
