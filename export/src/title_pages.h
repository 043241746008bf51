#pragma once
// The theme's opening and closing pages: a page movie copied tag by tag into a new movie with the
// edit texts of agreed variable names filled from the project's prelude or end-title texts.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/project_records.h"

namespace bildex {

class TFlash;

// Variable name and the text it gets.
using PageTexts = std::vector<std::pair<std::string, std::u16string>>;

// The opening page's texts: title and director whole, the motive with its line feeds made CR.
PageTexts PreludeTexts(const PreludeData& data);
// The closing page's text: the starring text with its line feeds made CR.
PageTexts EndTitleTexts(const EndTitleData& data);
// CR LF and a lone LF become CR, so a line break stays one (texts typed in Qt end lines with LF).
std::u16string LineFeedsToCarriageReturns(std::u16string_view text);

// Copies the page with its own frame, rate and version into output, filling the edit texts named
// in texts. Tags the library does not know are copied as read. Throws on any failure.
void CopyPage(const std::filesystem::path& page, const std::filesystem::path& output, const PageTexts& texts);

// The job's pages "TVR_TmpPreludeF.swf" and "TVR_TmpEndtitleF.swf" from the template's pages;
// a failure is reported ("FE_FILENOTFIND" + page path, EXPORT_ERR_OTHER) and answers false.
bool BuildPreludePage(TFlash& job);
bool BuildEndTitlePage(TFlash& job);

// Where the caption preview puts a caption of tw x th pixels in width x height: centred, each half
// cut toward zero.
std::pair<int, int> FunnyTextOrigin(int width, int height, int tw, int th);

}  // namespace bildex
