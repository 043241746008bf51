#pragma once
// The Theme panel's operations on the project, without widgets: the template choice, the
// opening and ending texts and the background-music list. Each change goes into the project at
// once; nothing is kept here but the list of installed templates.

#include <cstdint>
#include <string>
#include <vector>

#include "common/project_records.h"

class ProjectFile;
class ProjectData;

namespace theme {

struct TemplateChoice {
  std::u16string id;       // empty: no template
  std::u16string caption;  // the name shown
};

// The texts of the opening and ending movies.
struct TitleTexts {
  std::u16string title;
  std::u16string director;
  std::u16string starring;
  std::u16string motive;
  std::u16string endStarring;
};

struct MusicRow {
  std::u16string path;
  double seconds = 0.0;  // what the item plays (the whole file when its length is unset)
  std::int32_t volume = 100;
};

enum class AddMusicResult { Added, NotSound, NoProject };

class ThemeModel {
 public:
  // False for a null file.
  bool SetProjectFile(ProjectFile* file);
  bool HasProject() const { return file_ != nullptr; }

  // Looks at the installed templates afresh: "None" first, then the transition library's.
  void ListTemplates();
  const std::vector<TemplateChoice>& Templates() const { return templates_; }
  // The index of the project's template in Templates(); 0 (none) for an id no longer installed.
  std::size_t ChosenTemplate() const;
  // Makes the template the project's, with its picture and text areas and scene size, for the
  // show and both title movies. False for an index out of range or a template that cannot be
  // read (the project is unchanged).
  bool ChooseTemplate(std::size_t index);

  TitleTexts Texts() const;
  // Each writes one text into the project (at most 1023 characters are kept).
  void SetTitle(std::u16string_view text);
  void SetDirector(std::u16string_view text);
  void SetStarring(std::u16string_view text);
  void SetMotive(std::u16string_view text);
  void SetEndStarring(std::u16string_view text);

  std::vector<MusicRow> Music() const;
  double MusicSeconds() const;
  // Appends a sound file that plays whole at full volume. NotSound for a file that is no
  // readable MP3 or WAV (told by its content), or a path too long to keep.
  AddMusicResult AddMusic(std::u16string_view path);
  bool RemoveMusic(std::int32_t index);
  // Moves an item one place up (delta -1) or down (+1); false at either end.
  bool MoveMusic(std::int32_t index, int delta);
  // Sets an item's volume in percent, kept within 0 to 100.
  bool SetVolume(std::int32_t index, std::int32_t volume);

 private:
  ProjectData* Project() const;
  void SetPreludeText(TextItem PreludeData::*item, std::u16string_view text);

  ProjectFile* file_ = nullptr;
  std::vector<TemplateChoice> templates_;
};

}  // namespace theme
