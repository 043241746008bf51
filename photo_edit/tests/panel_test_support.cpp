/*
 * Builds the projects, filters and mouse drags that panel tests work with, and reads back what an
 * element holds. Fresh runs the list from FiltersOf, in stored order, on a clone of the history's
 * original picture, so the original keeps its pixels. SameBytes can then compare two such results.
 */
#include "panel_test_support.h"

#include <cstring>

#include "platform/text.h"

namespace panel_testing {

PhotoProject::PhotoProject() : file_(PFCreate()) {}
PhotoProject::~PhotoProject() { PFDestroy(file_); }

BaseElement* PhotoProject::Add(const std::filesystem::path& photo) {
  BaseElement* element = PDInsertElement(Data(), 0, 0, nullptr);
  IESetFileName(element, platform::ToUtf16(photo.string()).c_str());
  return element;
}

std::vector<FilterParam> FiltersOf(BaseElement* element) {
  std::vector<FilterParam> filters(static_cast<std::size_t>(IEGetFilterCount(element)));
  for (std::size_t i = 0; i < filters.size(); ++i) IEGetFilterParam(element, static_cast<int>(i), &filters[i]);
  return filters;
}

FilterParam Filter(const char16_t* name, int p1, int p2, int p3, int p4) {
  // Zeroed first because the copy below leaves out the terminator; the name must be shorter than
  // the field, as its length isn't checked.
  FilterParam filter{};
  std::memcpy(filter.name, name, std::char_traits<char16_t>::length(name) * sizeof(char16_t));
  filter.p1 = p1;
  filter.p2 = p2;
  filter.p3 = p3;
  filter.p4 = p4;
  return filter;
}

pavenna::Picture Fresh(pavenna::EditPanelModel& model, BaseElement* element) {
  pavenna::Picture picture = model.History().GetOriginal().Clone();
  for (const FilterParam& filter : FiltersOf(element)) model.History().ApplyFilter(picture, filter);
  return picture;
}

void DragSelection(pavenna::EditPanelModel& model, int x0, int y0, int x1, int y1) {
  pavenna::ViewGeometry& view = model.View();
  // The pointer reaches the start point with the button up, so the press and the drag begin from a
  // known place.
  view.MouseMove(x0, y0, false);
  view.ButtonDown(x0, y0);
  view.MouseMove(x1, y1, true);
  view.ButtonUp(x1, y1);
}

bool SameBytes(const pavenna::Picture& a, const pavenna::Picture& b) {
  const auto x = a.FileImage();
  const auto y = b.FileImage();
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
}

}  // namespace panel_testing
