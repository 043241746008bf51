/*
 * Builds a movie by reading a template's page movie tag by tag, copying each tag in its order and
 * swapping in project texts on the way. The two job entry points fetch their project record, turn
 * it into name and text pairs, and hand these with a template lookup to one shared routine. That
 * routine turns exceptions from the copying into a reported failure and false, while the copying
 * itself just throws.
 */
#include "title_pages.h"

#include "flash_job.h"
#include "platform/text.h"
#include "projara/projara.h"
#include "projara/project_for_export.h"
#include "swf/flash_movie.h"
#include "swf/swf_object.h"
#include "swf/swf_stream.h"
#include "swf/tag_codes.h"
#include "swf/text_tags.h"
#include "tessivo/tessivo.h"

namespace bildex {
namespace {

namespace fs = std::filesystem;

// The tag as read, for a code the library has no class for.
std::unique_ptr<swf::TSWFObject> RawCopy(const swf::TSWFStreamReader& reader, const swf::TSWFTagInfo& entry) {
  auto copy = std::make_unique<swf::TSWFErrorTag>();
  copy->SourceTagCode = entry.TagCode;
  // The body starts after a 2-byte short header or a 6-byte long one: a long tag at position 100
  // has its body at 106.
  const std::size_t start = entry.Position + (entry.LongHeader ? 6 : 2);
  const std::span<const std::uint8_t> body = reader.Body.Bytes();
  // Checking start first keeps the subtraction from wrapping below zero, and subtracting rather
  // than adding keeps a huge BodyLength from overflowing.
  if (start > body.size() || entry.BodyLength > body.size() - start) throw swf::SwfError("a tag reaches past the page");
  copy->RawBody.assign(body.begin() + static_cast<std::ptrdiff_t>(start),
                       body.begin() + static_cast<std::ptrdiff_t>(start + entry.BodyLength));
  copy->LongHeader = entry.LongHeader;
  return copy;
}

bool BuildPage(TFlash& job, bool (*pageParam)(const char16_t*, TPrelude*), const char* outputName,
               const PageTexts& texts) {
  TPrelude page{};
  const bool known = pageParam(job.TemplateName.c_str(), &page);
  // Taken before the try so that the handler can name the page whichever step fails.
  const std::u16string pagePath(platform::ArrayText(page.PageMovie));
  try {
    if (!known) throw swf::SwfError("no page");
    CopyPage(platform::ToUtf8(pagePath), job.TemporaryPath(outputName), texts);
  } catch (const std::exception&) {
    job.ReportFailure(u"FE_FILENOTFIND", pagePath, EXPORT_ERR_OTHER);
    return false;
  }
  return true;
}

}  // namespace

std::u16string LineFeedsToCarriageReturns(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dropping only a CR that has an LF behind it turns "a CR LF b" into "a CR b"; a lone CR
    // passes through unchanged.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // the LF follows
    result += text[i] == u'\n' ? u'\r' : text[i];
  }
  return result;
}

PageTexts PreludeTexts(const PreludeData& data) {
  return {{"dText_Title", std::u16string(platform::ArrayText(data.title.text))},
          {"dText_Motive", LineFeedsToCarriageReturns(platform::ArrayText(data.motive.text))},
          {"dText_Director", std::u16string(platform::ArrayText(data.director.text))}};
}

PageTexts EndTitleTexts(const EndTitleData& data) {
  return {{"dText_Starring", LineFeedsToCarriageReturns(platform::ArrayText(data.starring.text))}};
}

void CopyPage(const fs::path& page, const fs::path& output, const PageTexts& texts) {
  swf::TSWFStreamReader reader(page);
  if (!reader.IsValid()) throw swf::SwfError("not a movie");
  reader.ReadTags(true, true);
  const swf::TRect& frame = reader.MovieRect;
  swf::TFlashMovie movie(frame.Left, frame.Top, frame.Right, frame.Bottom, reader.GetFrameRate(), false);
  movie.SetCompressed(reader.Compressed());
  movie.SetVersion(reader.Version());
  for (std::size_t i = 0; i < reader.TagList.size(); ++i) {
    const swf::TSWFTagInfo& entry = reader.TagList[i];
    // Null both for a tag the reader made no object for and for a code without a class; either way
    // the raw bytes are copied.
    std::unique_ptr<swf::TSWFObject> copy =
        entry.TagObject ? swf::CreateTagObject(entry.TagObject->TagCode) : nullptr;
    if (copy) {
      copy->Assign(*entry.TagObject);
    } else {
      copy = RawCopy(reader, entry);
    }
    if (auto* edit = dynamic_cast<swf::TSWFDefineEditText*>(copy.get())) {
      for (const auto& [name, text] : texts) {
        // Names must match exactly; every field with the name is filled, and a name the page lacks
        // is passed over silently.
        if (edit->VariableName != name) continue;
        edit->InitialText = platform::ToUtf8(text);
        edit->WideInitialText = text;
        // A field that was empty in the page needs this flag, since the SWF format stores initial
        // text only when it is set.
        edit->HasText = true;
      }
    }
    movie.AddObject(std::unique_ptr<swf::TBasedSWFObject>(std::move(copy)));
  }
  movie.BuildBody();
  movie.SaveToFile(output);
}

bool BuildPreludePage(TFlash& job) {
  PreludeData data{};
  PDGetPreludeData(PFEGetProjectData(job.ExportCopy), &data);
  return BuildPage(job, &GetPreludeParam, "TVR_TmpPreludeF.swf", PreludeTexts(data));
}

bool BuildEndTitlePage(TFlash& job) {
  EndTitleData data{};
  PDGetEndTitleData(PFEGetProjectData(job.ExportCopy), &data);
  return BuildPage(job, &GetEndTitleParam, "TVR_TmpEndtitleF.swf", EndTitleTexts(data));
}

}  // namespace bildex
