#pragma once
// The display-list story of a movie as our SWF reader reads it back: every placement, removal and
// frame script of the main timeline and of each sprite, with the frame it belongs to, and the
// display list as it stands after a frame. For tests of code that builds frames into movies.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace swf_test {

// One PlaceObject2, RemoveObject(2) or DoAction tag.
struct TimelineEvent {
  enum class Kind { Place, Remove, Actions };
  Kind kind = Kind::Place;
  std::uint16_t frame = 0;  // from 1
  std::uint16_t depth = 0;  // Place and Remove
  // Place:
  bool move = false;
  std::optional<std::uint16_t> characterId;
  bool hasMatrix = false;
  double scaleX = 1.0, scaleY = 1.0;   // 1 without a scale part
  std::int32_t translateX = 0, translateY = 0;  // twips
  std::optional<std::int32_t> alphaMultiplier;  // a colour transform's alpha factor (256 = 1)
  std::uint16_t clipDepth = 0;
  std::string name;
  // Actions: the action codes in order.
  std::vector<std::uint8_t> actionCodes;
  // Actions: the SetTarget paths in order.
  std::vector<std::string> targets;
};

struct Timeline {
  std::uint16_t headerFrames = 0;  // the frame count the header or DefineSprite states
  std::uint16_t shownFrames = 0;   // ShowFrame tags counted
  std::vector<TimelineEvent> events;

  // The events of one frame.
  std::vector<TimelineEvent> InFrame(std::uint16_t frame) const;
  // Depth -> the placement standing there after the frame was built (a move merges into what
  // stands: matrix, colour transform and clip depth replace the earlier ones when given).
  std::map<std::uint16_t, TimelineEvent> DisplayAfter(std::uint16_t frame) const;
};

struct MovieTimelines {
  Timeline main;
  std::map<std::uint16_t, Timeline> sprites;  // by sprite id
};

// Reads movie bytes with the SWF reader (objects made, actions parsed). Adds a test failure for a
// tag the reader could not read.
MovieTimelines ReadTimelines(std::span<const std::uint8_t> movie);

}  // namespace swf_test
