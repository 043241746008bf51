// The flat functions of the storyline bridge (EFT).

#include <new>

#include "flat_border.h"
#include "platform/folders.h"
#include "projara/projara.h"
#include "timeline_bridge.h"

using projara::Guard;
using projara::GuardVoid;

extern "C" {

TimelineBridge* EFTCreate(TimelineControl* timeline, ProjectFile* file) {
  // The resource folder is looked up inside the guarded call, together with the construction. The
  // timeline and file pointers are not checked here.
  return Guard(u"EFTCreate", static_cast<TimelineBridge*>(nullptr),
               [&] { return new (std::nothrow) TimelineBridge(timeline, file, platform::ResourceDir()); });
}

void EFTDestroy(TimelineBridge* bridge) {
  GuardVoid(u"EFTDestroy", [&] { delete bridge; });
}

// A preview made here is given back through EFTDestroyProjectData, with the bridge that made it.
ProjectData* EFTCreateProjectDataFromSelected(TimelineBridge* bridge) {
  return Guard(u"EFTCreateProjectDataFromSelected", static_cast<ProjectData*>(nullptr),
               [&] { return bridge ? bridge->CreateSelectionPreview() : nullptr; });
}

void EFTDestroyProjectData(TimelineBridge* bridge, ProjectData* project) {
  GuardVoid(u"EFTDestroyProjectData", [&] {
    // Without a bridge nothing is destroyed, so previews have to be given back before EFTDestroy.
    if (bridge) bridge->DestroyPreview(project);
  });
}

ProjectData* EFTCreateProjectDataForTransPreview(TimelineBridge* bridge, const TransParam* transition) {
  // The transition is passed on by reference, so it must be tested before it is dereferenced; null
  // for either argument gives null.
  return Guard(u"EFTCreateProjectDataForTransPreview", static_cast<ProjectData*>(nullptr),
               [&] { return bridge && transition ? bridge->CreateTransitionPreview(*transition) : nullptr; });
}

}  // extern "C"
