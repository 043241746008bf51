#pragma once
// The mix list of an export: the project's music items as the mixer takes them, cut to the
// length of the show.

#include <cstdint>
#include <functional>
#include <vector>

#include "sonerra/sonerra.h"
#include "values.h"

namespace projara {

// One music item as the mixer takes it: the path (cut to 511 characters), start, length and
// lead gap in whole milliseconds (fractions dropped; a negative length: the file's own length),
// the volume, no trailing gap.
AudioMixItem MakeMixItem(const AudioValue& music);

// The items in order, each handed to check (before it is cut, with its own path) and then cut
// so that the mix ends at seconds: the item that reaches the end is shortened (its lead gap, its
// sound or its trailing gap, whichever crosses the end; an item whose lead gap crosses it keeps
// only that gap) and is the last one taken.
std::vector<AudioMixItem> PlanMix(const std::vector<AudioValue>& music, double seconds,
                                  const std::function<void(const AudioMixItem&)>& check);

}  // namespace projara
