/*
 * Parses movie bytes into flat event lists, one for the main timeline and one per sprite id, and
 * replays such a list into the display list at a chosen frame. ReadTimelines walks the tags in
 * file order and hands each to AddTag, which appends at most one event stamped with the current
 * frame number. ShowFrame tags add no event but move that number on. DisplayAfter depends on this
 * order, since it applies events from the front and stops at the first later frame.
 */
#include "swf_timeline.h"

#include <gtest/gtest.h>

#include <memory>

#include "swf/action_tags.h"
#include "swf/actions.h"
#include "swf/control_tags.h"
#include "swf/place_object.h"
#include "swf/sprite_tag.h"
#include "swf/swf_stream.h"
#include "swf/tag_codes.h"

namespace swf_test {
namespace {

TimelineEvent PlaceEvent(const swf::TSWFPlaceObject2& tag, std::uint16_t frame) {
  TimelineEvent event;
  event.kind = TimelineEvent::Kind::Place;
  event.frame = frame;
  event.depth = tag.Depth;
  event.move = tag.PlaceFlagMove;
  // Stays empty when the tag names no character, which lets DisplayAfter keep the one already at
  // that depth.
  if (tag.PlaceFlagHasCharacter) event.characterId = tag.CharacterId();
  if (const swf::TSWFMatrix* matrix = tag.Matrix()) {
    event.hasMatrix = true;
    if (matrix->HasScale) {
      // Scales are 16.16 fixed point, so a stored 32768 becomes 0.5; translations stay in whole
      // twips.
      event.scaleX = matrix->ScaleX / 65536.0;
      event.scaleY = matrix->ScaleY / 65536.0;
    }
    event.translateX = matrix->TranslateX;
    event.translateY = matrix->TranslateY;
  }
  if (const swf::TSWFColorTransform* transform = tag.ColorTransform()) {
    // A transform without an alpha multiplier leaves the field empty, so a later merge does not
    // overwrite the alpha standing there.
    if (transform->hasAlpha() && transform->hasMult()) event.alphaMultiplier = transform->multA();
  }
  event.clipDepth = tag.ClipDepth();
  event.name = tag.Name();
  return event;
}

TimelineEvent RemoveEvent(std::uint16_t depth, std::uint16_t frame) {
  TimelineEvent event;
  event.kind = TimelineEvent::Kind::Remove;
  event.frame = frame;
  event.depth = depth;
  return event;
}

TimelineEvent ActionsEvent(const swf::TSWFDoAction& tag, std::uint16_t frame) {
  TimelineEvent event;
  event.kind = TimelineEvent::Kind::Actions;
  event.frame = frame;
  for (const auto& action : tag.Actions()) {
    // Markers are dropped so that actionCodes holds only the other actions. targets gets entries
    // for SetTarget alone, so its indexes do not line up with actionCodes.
    if (action->ActionCode() == swf::kActionOffsetMarker) continue;
    event.actionCodes.push_back(action->ActionCode());
    if (const auto* target = dynamic_cast<const swf::TSWFActionSetTarget*>(action.get())) {
      event.targets.push_back(target->TargetName);
    }
  }
  return event;
}

// Adds the event of one tag; answers whether it closed a frame.
bool AddTag(Timeline& timeline, std::uint16_t code, const swf::TBasedSWFObject* object, std::uint16_t frame) {
  // Decided by code alone, so it works with a null object; the casts below then yield null and add
  // nothing.
  if (code == swf::kTagShowFrame) {
    ++timeline.shownFrames;
    return true;
  }
  if (code == swf::kTagError) {
    // Non-fatal: the failure is recorded and the remaining tags are still collected.
    ADD_FAILURE() << "a tag of frame " << frame << " could not be read";
  } else if (const auto* place = dynamic_cast<const swf::TSWFPlaceObject2*>(object)) {
    timeline.events.push_back(PlaceEvent(*place, frame));
  } else if (const auto* remove2 = dynamic_cast<const swf::TSWFRemoveObject2*>(object)) {
    timeline.events.push_back(RemoveEvent(remove2->Depth, frame));
  } else if (const auto* remove = dynamic_cast<const swf::TSWFRemoveObject*>(object)) {
    timeline.events.push_back(RemoveEvent(remove->Depth, frame));
  } else if (const auto* actions = dynamic_cast<const swf::TSWFDoAction*>(object)) {
    timeline.events.push_back(ActionsEvent(*actions, frame));
  }
  return false;
}

}  // namespace

std::vector<TimelineEvent> Timeline::InFrame(std::uint16_t frame) const {
  std::vector<TimelineEvent> found;
  for (const TimelineEvent& event : events) {
    if (event.frame == frame) found.push_back(event);
  }
  return found;
}

std::map<std::uint16_t, TimelineEvent> Timeline::DisplayAfter(std::uint16_t frame) const {
  std::map<std::uint16_t, TimelineEvent> display;
  for (const TimelineEvent& event : events) {
    if (event.frame > frame) break;
    if (event.kind == TimelineEvent::Kind::Remove) {
      display.erase(event.depth);
    } else if (event.kind == TimelineEvent::Kind::Place) {
      auto standing = display.find(event.depth);
      // A plain placement replaces the whole entry, and so does a move that finds its depth empty.
      if (!event.move || standing == display.end()) {
        display[event.depth] = event;
        continue;
      }
      TimelineEvent& merged = standing->second;
      if (event.characterId) merged.characterId = event.characterId;
      // The matrix is taken as a unit: a move whose matrix has no scale part sets the scale back
      // to 1 rather than keeping the earlier one.
      if (event.hasMatrix) {
        merged.hasMatrix = true;
        merged.scaleX = event.scaleX;
        merged.scaleY = event.scaleY;
        merged.translateX = event.translateX;
        merged.translateY = event.translateY;
      }
      if (event.alphaMultiplier) merged.alphaMultiplier = event.alphaMultiplier;
      // Zero counts as not given, so a move cannot clear an earlier clip depth.
      if (event.clipDepth) merged.clipDepth = event.clipDepth;
      // The entry reports the frame of its latest change: placed in frame 1 and moved in frame 3,
      // it says 3.
      merged.frame = event.frame;
    }
  }
  return display;
}

MovieTimelines ReadTimelines(std::span<const std::uint8_t> movie) {
  swf::TSWFStreamReader reader;
  reader.LoadFromStream(movie);
  reader.ReadTags(true, true);
  MovieTimelines timelines;
  timelines.main.headerFrames = reader.FrameCount;
  // Frames count from 1 and advance after a ShowFrame, so tags behind the first ShowFrame belong
  // to frame 2.
  std::uint16_t frame = 1;
  for (const swf::TSWFTagInfo& entry : reader.TagList) {
    if (const auto* sprite = dynamic_cast<const swf::TSWFDefineSprite*>(entry.TagObject.get())) {
      Timeline& timeline = timelines.sprites[sprite->SpriteId];
      timeline.headerFrames = sprite->FrameCount;
      // Each sprite counts its own frames from 1, independent of the main timeline frame that
      // defines it.
      std::uint16_t spriteFrame = 1;
      for (const auto& nested : sprite->ControlTags) {
        const auto* tag = dynamic_cast<const swf::TSWFObject*>(nested.get());
        if (tag && AddTag(timeline, tag->TagCode, tag, spriteFrame)) ++spriteFrame;
      }
    }
    if (AddTag(timelines.main, entry.TagCode, entry.TagObject.get(), frame)) ++frame;
  }
  return timelines;
}

}  // namespace swf_test
