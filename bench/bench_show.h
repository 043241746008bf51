#pragma once
// The slide show the export and preview benchmarks build: a project of the given photos at
// 800 x 600 with the control bar, each photo 4 s long with a transition, a motion effect, two
// captions and a description, no music.

#include <filesystem>
#include <vector>

class ProjectFile;

namespace bench {

// A new project file of the show (the caller frees it with PFDestroy). The language texts must be
// loaded (MLInit) first.
ProjectFile* MakeShow(const std::vector<std::filesystem::path>& photos);

// Reads every photo once, so a measured run starts from the page cache.
void WarmPageCache(const std::vector<std::filesystem::path>& photos);

}  // namespace bench
