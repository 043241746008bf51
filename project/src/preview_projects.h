#pragma once
// The two preview projects the main program exports into short movies: the photos selected on
// the storyline, and one transition between two sample pictures. Both are projects without an
// observer; they announce nothing.

#include <filesystem>
#include <memory>
#include <string_view>

#include "common/project_records.h"
#include "common/timeline.h"

class ProjectData;

namespace projara {

// The snapshot names in the private temporary folder, overwritten by each preview.
inline constexpr std::string_view kSelectionPreviewName = "~~~TranSelectedPrev.tvp";
inline constexpr std::string_view kTransitionPreviewName = "~~~TranPrev.tvp";

// The sample pictures of the transition preview, in the resource folder.
inline constexpr std::string_view kTransitionPreviewFirst = "TransPrev.jpg";
inline constexpr std::string_view kTransitionPreviewSecond = "TransNext.jpg";

// The project of what is selected on the storyline (list may be null): the selected photos
// from where the first becomes fully visible to where the next one begins, with the selected
// transitions around them; one selected transition with its two photos; or, when nothing usable
// is selected, a copy of the whole project without background music.
std::unique_ptr<ProjectData> BuildSelectionPreview(const ProjectData& edited, const TimelineClipList* list);

// Two photos, the sample pictures of resources, each lasting the transition plus 2 s, joined by
// the transition. Null, with a line in the process-wide log, when a picture is missing.
std::unique_ptr<ProjectData> BuildTransitionPreview(const TransParam& transition, const std::filesystem::path& resources);

// Writes the project to the private temporary folder under name; a failure is logged.
void SavePreviewSnapshot(const ProjectData& preview, std::string_view name);

}  // namespace projara
