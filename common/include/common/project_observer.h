#pragma once
// The receiver of a project's change announcements. The project file object and the storyline
// bridge implement it; every project and element holds one or none.

#include <cstdint>

class ProjectObserver {
 public:
  ProjectObserver() = default;
  ProjectObserver(const ProjectObserver&) = delete;
  ProjectObserver& operator=(const ProjectObserver&) = delete;

  // code is a PFN_ code (common/project_notify.h), data its value (mostly an element handle).
  // Called synchronously on the thread that changed the project.
  virtual void OnNotify(int code, std::intptr_t data) = 0;
  virtual ~ProjectObserver() = default;
};
