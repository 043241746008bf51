#pragma once
// Reading an AudioMixItem's path, for Sonerra and the format query alike.

#include <filesystem>
#include <optional>

#include "sonerra/sonerra.h"

namespace sonerra {

// The item's path as a file path (UTF-8); empty for an empty path; nullopt when the array holds
// no NUL.
std::optional<std::filesystem::path> MixItemPath(const AudioMixItem& item);

}  // namespace sonerra
