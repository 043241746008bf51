// Reading a project file: what the document gives is taken, unknown parts are skipped and
// absent values take their defaults. Hostile files meet limits (project_limits.h) on sizes and counts;
// every kind of loss is logged once per file.

#include <pugixml.hpp>

#include <array>
#include <cstring>

#include "base64.h"
#include "elements.h"
#include "project_limits.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "project_data.h"
#include "project_format.h"
#include "value_text.h"

namespace projara {
namespace {

constexpr std::size_t kLogChars = 512;
// Longest file name of a music item, as its record holds it.
constexpr std::size_t kMaxMusicFileNameChars = 1023;

// Compares without regard to ASCII case. Only name is folded, so expected must be given in lower
// case: "Layer" matches "layer", but an expected "Layer" would match nothing.
bool NameIs(const char* name, std::string_view expected) {
  if (std::strlen(name) != expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != expected[i]) return false;
  }
  return true;
}

// Text alone does not count, so a layer holding nothing but blanks is empty to ReadLayers.
bool HasElementChild(pugi::xml_node node) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_element) return true;
  }
  return false;
}

// Reads one document into one project. Read parses and checks the root, then hands each section to
// its own method, which builds a value and passes it to the project. The loss counters run over
// the whole document and are never reset, so each document needs a new Reader.
class Reader {
 public:
  // The path is copied because Log needs a terminated string, which a view does not promise. The
  // log function is only referenced and must outlive the reader.
  Reader(ProjectData& project, std::u16string_view path, const LogLineFn& log) : project_(project), path_(path), log_(log) {}

  bool Read(std::span<const std::byte> bytes) {
    pugi::xml_document document;
    // Texts made only of blanks are kept; the layout between elements is not. Text is stored in
    // its element, which keeps the document small.
    constexpr unsigned kOptions = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
    // pugixml finds the encoding from the byte-order mark or the first bytes, and gives names and
    // values as UTF-8. That is why the values below are converted to UTF-16.
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size(), kOptions, pugi::encoding_auto);
    if (!parsed) {
      Log(u"Failed to ProjectFile::Load [%s] IXMLDOMDocument load fail.\r\n");
      Log(u"ProjectFile::Load [%s]: not well-formed XML (%hs at byte %lld)", parsed.description(),
          static_cast<long long>(parsed.offset));
      return false;
    }
    const pugi::xml_node root = document.document_element();
    // The root name must match in exact case, unlike the layer and element names compared by
    // NameIs. Up to here the project is untouched, so a false result leaves it as it was passed
    // in.
    if (!root || std::strcmp(root.name(), "quenlix") != 0) {
      Log(u"Failed to ProjectFile::Load [%s] selectSingleNode 'quenlix' fail.\r\n");
      return false;
    }
    // child() gives the first element of exactly this name, so later duplicates of a section are
    // ignored. A missing section sets nothing and the project keeps what it started with.
    if (const pugi::xml_node title = root.child("title")) project_.SetTitleItem(ReadTitle(title));
    if (const pugi::xml_node theme = root.child("template")) ReadTemplate(theme);
    if (const pugi::xml_node prelude = root.child("prelude")) ReadPrelude(prelude);
    if (const pugi::xml_node endTitle = root.child("end_title")) ReadEndTitle(endTitle);
    ReadLayers(root);
    if (const pugi::xml_node music = root.child("background_music")) ReadMusic(music);
    if (const pugi::xml_node exportNode = root.child("export")) ReadExport(exportNode);
    LogLosses();
    Log(u"Successful to ProjectFile::Load [%s]\r\n");
    return true;
  }

 private:
  // A log line whose first %s is the file's path.
  template <typename... Args>
  void Log(const char16_t* format, Args... args) {
    // The path fills the first placeholder, so every format passed here must begin its arguments
    // with %s. An empty log function turns logging off.
    if (log_) log_(platform::Format16(kLogChars, format, path_.c_str(), args...));
  }

  void LogLosses() {
    struct Loss {
      int count;
      const char16_t* format;  // the path, the count, the limit
      std::size_t limit;
    };
    // Each format takes the path, the count and the limit in this order. A new kind of loss needs
    // a counter and a row here, or it goes unreported.
    const Loss losses[] = {
        {cutTexts_, u"ProjectFile::Load [%s]: %d texts longer than %d characters were cut", kMaxTextCharsRead},
        {droppedLayers_, u"ProjectFile::Load [%s]: %d layers beyond the first %d were left out", kMaxLayers},
        {droppedElements_, u"ProjectFile::Load [%s]: %d elements beyond the first %d were left out", kMaxElementsRead},
        {droppedFilters_, u"ProjectFile::Load [%s]: %d photo filters beyond %d per photo were left out", kMaxFiltersRead},
        {droppedCaptions_, u"ProjectFile::Load [%s]: %d captions beyond %d per photo were left out", kMaxCaptionsRead},
        {droppedMusic_, u"ProjectFile::Load [%s]: %d music items beyond the first %d were left out", kMaxMusicItemsRead},
        {droppedNarrations_, u"ProjectFile::Load [%s]: %d narrations larger than %d bytes were left out", kMaxNarrationBytes},
    };
    for (const Loss& loss : losses) {
      // Both %d placeholders expect an int. The largest limit, 64 << 20 = 67,108,864, still fits.
      if (loss.count > 0) Log(loss.format, loss.count, static_cast<int>(loss.limit));
    }
  }

  // A value as UTF-16, cut to limit characters (counted as a loss).
  std::u16string Value(std::string_view utf8, std::size_t limit) {
    // Each character takes at most 4 bytes, so this prefix still holds more than limit.
    const bool tooLong = utf8.size() > limit;
    // The prefix may end in the middle of a character, but that lies beyond the limit. For a limit
    // of 1023 it has 4092 bytes, which give 1364 characters even at three bytes each, and the
    // resize below drops the end.
    std::u16string text = platform::ToUtf16(tooLong ? utf8.substr(0, limit * 4) : utf8);
    // The converted length decides, not the byte count: 600 two-byte letters take 1200 bytes, more
    // than a limit of 1023, yet become 600 characters and are neither cut nor counted.
    if (text.size() > limit) {
      text.resize(limit);
      ++cutTexts_;
    }
    return text;
  }

  // The text of an element (UTF-8): its own text and CDATA children, in order.
  static std::string TextUtf8(pugi::xml_node node) {
    std::string utf8 = node.value();  // the first text, stored in the element itself
    // Text inside child elements is not collected; only direct text and CDATA parts are joined.
    for (pugi::xml_node child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) utf8 += child.value();
    }
    return utf8;
  }

  std::u16string Text(pugi::xml_node node, std::size_t limit = kMaxTextCharsRead) { return Value(TextUtf8(node), limit); }

  // A number's text, without allocating: numbers are short and ASCII, so their first 64
  // characters are read and anything else ends the number.
  static std::u16string_view NumberText(const char* utf8, std::array<char16_t, 64>& buffer) {
    std::size_t length = 0;
    for (; length < buffer.size() && utf8[length] != '\0'; ++length) {
      const auto byte = static_cast<unsigned char>(utf8[length]);
      buffer[length] = byte < 0x80 ? static_cast<char16_t>(byte) : u'?';
    }
    // The view points into the caller's buffer, so it is valid only as long as that buffer is and
    // until the next call fills it again.
    return {buffer.data(), length};
  }

  // The length limit applies to the text before its line breaks are normalized.
  std::u16string NormalizedText(pugi::xml_node node) { return NormalizeLineBreaks(Text(node)); }

  std::u16string Attribute(pugi::xml_attribute attribute) { return Value(attribute.value(), kMaxTextCharsRead); }

  // An absent attribute leaves value alone, so whatever the caller put there first is the default.
  // An attribute that is present but empty is still parsed and replaces it.
  template <typename T, typename Parse>
  static void ReadNumber(pugi::xml_node node, const char* name, T& value, Parse parse) {
    std::array<char16_t, 64> buffer;
    if (const pugi::xml_attribute attribute = node.attribute(name)) value = parse(NumberText(attribute.value(), buffer));
  }
  static void ReadInt(pugi::xml_node node, const char* name, std::int32_t& value) {
    ReadNumber(node, name, value, [](std::u16string_view text) { return platform::LeadingInt(text); });
  }
  static void ReadDouble(pugi::xml_node node, const char* name, double& value) {
    ReadNumber(node, name, value, [](std::u16string_view text) { return platform::LeadingDouble(text); });
  }
  // Colours are read as hexadecimal text, while the other integers go through LeadingInt or
  // LeadingUnsigned.
  static void ReadColor(pugi::xml_node node, const char* name, std::int32_t& value) {
    ReadNumber(node, name, value, [](std::u16string_view text) { return static_cast<std::int32_t>(LeadingHex(text)); });
  }
  void ReadNormalized(pugi::xml_node node, const char* name, std::u16string& value) {
    if (const pugi::xml_attribute attribute = node.attribute(name)) value = NormalizeLineBreaks(Attribute(attribute));
  }
  template <std::size_t N>
  void ReadList(pugi::xml_node node, const char* name, std::array<std::int32_t, N>& values) {
    if (const pugi::xml_attribute attribute = node.attribute(name)) ReadIntList(Attribute(attribute), values);
  }

  // The attributes a text item shares with the project title.
  TextValue ReadTitleAttributes(pugi::xml_node node) {
    // Starts from the defaults of TextValue, which stay for every attribute the node lacks.
    TextValue item;
    ReadInt(node, "align", item.align);
    ReadInt(node, "valign", item.valign);
    ReadInt(node, "depth", item.depth);
    ReadNormalized(node, "font_name", item.fontName);
    ReadColor(node, "font_color", item.fontColor);
    ReadInt(node, "font_size", item.fontSize);
    ReadNormalized(node, "effect", item.effect);
    return item;
  }

  // The project title: no area and no style bits; its text as the document gives it.
  TextValue ReadTitle(pugi::xml_node node) {
    TextValue item = ReadTitleAttributes(node);
    item.text = Text(node);
    return item;
  }

  TextValue ReadTextItem(pugi::xml_node node) {
    TextValue item = ReadTitleAttributes(node);
    ReadList(node, "area", item.area);
    // The position in kStyleAttributes is the bit number, so reordering that table would change
    // the meaning of existing files. Any value other than 0 sets the bit: bold="1" and
    // underline="1" set bits 0 and 4, which is 1 + 16 = 17.
    for (std::size_t bit = 0; bit < std::size(kStyleAttributes); ++bit) {
      std::int32_t set = 0;
      ReadInt(node, kStyleAttributes[bit], set);
      if (set != 0) item.style |= 1 << bit;
    }
    item.text = NormalizedText(node);
    return item;
  }

  void ReadTemplate(pugi::xml_node node) {
    TemplateValue theme;
    ReadNormalized(node, "id", theme.id);
    ReadList(node, "photo_area", theme.photoArea);
    ReadList(node, "text_area", theme.textArea);
    ReadList(node, "scene_size", theme.sceneSize);
    // Taken without normalizing line breaks, unlike the id above.
    theme.text = Text(node);
    project_.SetTemplate(std::move(theme));
  }

  TextValue ReadItemChild(pugi::xml_node parent, const char* name) {
    const pugi::xml_node child = parent.child(name);
    // A missing child gives a default item, so the prelude and the end title are always set with
    // all their items filled in.
    return child ? ReadTextItem(child) : TextValue{};
  }

  void ReadPrelude(pugi::xml_node node) {
    PreludeValue prelude;
    ReadNormalized(node, "template", prelude.templateId);
    prelude.director = ReadItemChild(node, "director");
    prelude.starring = ReadItemChild(node, "starring");
    prelude.motive = ReadItemChild(node, "motive");
    project_.SetPrelude(std::move(prelude));
  }

  void ReadEndTitle(pugi::xml_node node) {
    EndTitleValue endTitle;
    ReadNormalized(node, "template", endTitle.templateId);
    endTitle.starring = ReadItemChild(node, "starring");
    project_.SetEndTitle(std::move(endTitle));
  }

  // Layers are numbered from 0 in document order, counting only elements named "layer"; other
  // elements between them do not shift the numbers. A layer that holds only unknown elements still
  // takes a number.
  void ReadLayers(pugi::xml_node root) {
    std::int32_t layer = 0;
    for (pugi::xml_node node : root.children()) {
      if (node.type() != pugi::node_element || !NameIs(node.name(), "layer")) continue;
      // The first layer without child elements ends the list: later layers are not read, and they
      // are not counted as losses.
      if (!HasElementChild(node)) return;
      if (layer >= kMaxLayers) {
        // Elements inside a dropped layer are not added to droppedElements_; only the layer is
        // counted.
        ++droppedLayers_;
        continue;
      }
      for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        const bool photo = NameIs(child.name(), "image");
        // Unknown elements are passed over before the limit is tested, so they do not use it up.
        if (!photo && !NameIs(child.name(), "text")) continue;
        // The limit is shared by all layers. If layer 0 holds 9,990 elements and layer 1 holds 30,
        // the first 10 of layer 1 are read and 20 are counted as dropped.
        if (elementsRead_ >= kMaxElementsRead) {
          ++droppedElements_;
          continue;
        }
        ++elementsRead_;
        if (photo) {
          ReadImage(child, layer);
        } else {
          ReadText(child, layer);
        }
      }
      ++layer;
    }
  }

  // Does the part photos and texts have in common: inserts the element with the id from the file,
  // 0 when it has none, and gives it its times. The caller then fills in what belongs to its type.
  BaseElement* AppendElement(pugi::xml_node node, std::int32_t layer, ElementType type) {
    std::uint32_t id = 0;
    ReadNumber(node, "id", id, [](std::u16string_view text) { return LeadingUnsigned(text); });
    BaseElement* element = project_.InsertElement(layer, type, nullptr, id);
    double begin = 0.0;
    double end = 0.0;
    ReadDouble(node, "begin_time", begin);
    ReadDouble(node, "end_time", end);
    // Both times are read first and set as a pair; an absent one counts as 0.
    element->SetTimes(begin, end);
    return element;
  }

  // Transitions and filters use the same seven attributes, so one template fills both records.
  // Callers pass a value-initialized record, whose initial values stand for absent parameters.
  template <typename Record>
  void ReadSevenParameters(pugi::xml_node node, Record& record) {
    ReadInt(node, "p1", record.p1);
    ReadInt(node, "p2", record.p2);
    ReadInt(node, "p3", record.p3);
    ReadInt(node, "p4", record.p4);
    ReadInt(node, "p5", record.p5);
    ReadDouble(node, "p6", record.p6);
    ReadDouble(node, "p7", record.p7);
  }

  // Absent attributes keep the caller's values, and the two callers differ: narrations start from
  // the defaults of AudioValue, music items from zeros.
  void ReadSoundAttributes(pugi::xml_node node, AudioValue& sound) {
    ReadDouble(node, "begin_time", sound.beginTime);
    ReadDouble(node, "physical_begin", sound.physicalBegin);
    ReadDouble(node, "length", sound.length);
    ReadDouble(node, "offset", sound.offset);
    ReadInt(node, "volume", sound.volume);
  }

  // A narration's text is its sound in Base64; a text that is not valid Base64 is a file name.
  AudioValue ReadDubbing(pugi::xml_node node) {
    AudioValue dubbing;
    ReadSoundAttributes(node, dubbing);
    const std::string utf8 = TextUtf8(node);
    // Converted without the usual text limit, since 65,536 Base64 characters hold only 49,152
    // bytes of sound and cutting there would damage longer narrations. The limit applies below,
    // once the text is known to be a file name.
    const std::u16string text = platform::ToUtf16(utf8);
    if (text.empty()) return dubbing;
    if (!IsBase64(text)) {
      dubbing.filename = Value(utf8, kMaxTextCharsRead);
    } else if (Base64DecodedSize(text) > kMaxNarrationBytes) {
      ++droppedNarrations_;
    } else {
      dubbing.data = DecodeBase64(text);
    }
    return dubbing;
  }

  void ReadImage(pugi::xml_node node, std::int32_t layer) {
    ImageElement& photo = *AppendElement(node, layer, kPhotoElement)->AsImage();
    // These three are gathered in the loop and set after it, because SetEffect takes both effect
    // texts at once and they may come in any order. An optional tells a missing element from an
    // empty one.
    std::optional<std::u16string> effect;
    std::optional<std::u16string> effectEx;
    std::optional<std::u16string> fileName;
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      const char* name = child.name();
      if (NameIs(name, "trans_effect")) {
        TransParam transition{};
        ReadSevenParameters(child, transition);
        CopyCut(NormalizedText(child), transition.strTransID);
        // Asks for no announcement and no time adjustment, so that the begin and end times just
        // read from the file stand.
        project_.ApplyTransition(&photo, &transition, Announce::No, AdjustTimes::No);
      } else if (NameIs(name, "filter")) {
        // The limit is tested against what this photo already holds, so each photo has its own
        // allowance, while droppedFilters_ adds up over all photos.
        if (photo.Filters().size() >= kMaxFiltersRead) {
          ++droppedFilters_;
          continue;
        }
        FilterParam filter{};
        ReadSevenParameters(child, filter);
        CopyCut(Text(child), filter.name);
        photo.AddFilter(filter);
      } else if (NameIs(name, "title")) {
        photo.SetTitle(ReadTextItem(child));
      } else if (NameIs(name, "interest_text")) {
        if (photo.Captions().size() >= kMaxCaptionsRead) {
          ++droppedCaptions_;
          continue;
        }
        photo.AddCaption(ReadTextItem(child));
      } else if (NameIs(name, "dubbing")) {
        photo.SetDubbing(ReadDubbing(child));
      } else if (NameIs(name, "description")) {
        photo.SetDescription(ReadTextItem(child));
      } else if (NameIs(name, "effect")) {
        // The first occurrence wins, even when it is empty; the same goes for effect_ex and
        // filename. A repeated title, dubbing or description is handed to the photo again each
        // time.
        if (!effect) effect = NormalizedText(child);
      } else if (NameIs(name, "effect_ex")) {
        if (!effectEx) effectEx = NormalizedText(child);
      } else if (NameIs(name, "filename")) {
        if (!fileName) fileName = NormalizedText(child);
      }
    }
    // Missing effects become empty strings, so SetEffect gets two valid pointers. They point to
    // locals, which last until the call has returned.
    const std::u16string effectText = effect.value_or(u"");
    const std::u16string effectExText = effectEx.value_or(u"");
    photo.SetEffect(&effectText, &effectExText);
    photo.SetFileName(fileName.value_or(u""));
  }

  void ReadText(pugi::xml_node node, std::int32_t layer) {
    TextElement& text = *AppendElement(node, layer, kTextElement)->AsText();
    // A text element carries its style and text on the same node as its id and times, whereas a
    // photo's texts are child elements.
    text.SetItem(ReadTextItem(node));
  }

  void ReadMusic(pugi::xml_node node) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element || !NameIs(child.name(), "audio")) continue;
      // Counts the items the project already holds, which works as a limit per file because the
      // project must be empty when reading starts.
      if (project_.Music().size() >= kMaxMusicItemsRead) {
        ++droppedMusic_;
        continue;
      }
      AudioValue item;
      // Overrides the defaults of AudioValue, so a music item without a volume attribute gets 0.
      item.beginTime = item.physicalBegin = item.length = item.offset = 0.0;
      item.volume = 0;
      ReadSoundAttributes(child, item);
      item.filename = Text(child, kMaxMusicFileNameChars);
      project_.AddMusic(std::move(item));
    }
  }

  // Export numbers are written as unsigned 32-bit values; a signed one reads the same.
  static std::int32_t ExportNumber(pugi::xml_node node) {
    std::array<char16_t, 64> buffer;
    // The temporary string lives until the end of this expression and the number is parsed within
    // it, so no pointer outlasts its text. The cast wraps: 4294967295 becomes -1.
    return static_cast<std::int32_t>(LeadingUnsigned(NumberText(TextUtf8(node).c_str(), buffer)));
  }

  void ReadExport(pugi::xml_node node) {
    // A missing child is a null pugixml node, which reads as empty text, so the music name is then
    // set to an empty string. The path and file title below work the same way.
    project_.SetBackgroundMusic(NormalizedText(node.child("background_music")));
    // Starting values for the settings whose elements are tested for below; one that is absent
    // keeps its value here.
    ExportSettings settings{5, 5, 640, 480, 15, 0, kExportSwf, 0xFFFFFF, 1, 0};
    if (const pugi::xml_node color = node.child("background_color")) {
      std::array<char16_t, 64> buffer;
      settings.background_color = static_cast<std::int32_t>(LeadingHex(NumberText(TextUtf8(color).c_str(), buffer)));
    }
    if (const pugi::xml_node size = node.child("slide_size")) {
      // Width and height are tested separately, so a size that gives only one of them keeps the
      // default of the other.
      if (const pugi::xml_node width = size.child("width")) settings.width = ExportNumber(width);
      if (const pugi::xml_node height = size.child("height")) settings.height = ExportNumber(height);
    }
    if (const pugi::xml_node rate = node.child("frame_rate")) settings.frame_rate = ExportNumber(rate);
    if (const pugi::xml_node quality = node.child("photo_quality")) settings.photo_quality = ExportNumber(quality);
    if (const pugi::xml_node quality = node.child("music_quality")) settings.music_quality = ExportNumber(quality);
    // This and the next two settings are read without a presence test: a missing element is parsed
    // as empty text and replaces the starting value.
    settings.export_type = ExportNumber(node.child("export_type"));
    settings.control_flag = ExportNumber(node.child("control_flag"));
    settings.loop_play = static_cast<std::int32_t>(LeadingUnsigned(NormalizedText(node.child("loop_play"))));
    settings.reserved = 0;
    project_.SetExportSettings(settings);
    // Held in a local because SetExportPath takes a pointer to the string.
    const std::u16string path = NormalizedText(node.child("export_path"));
    project_.SetExportPath(&path);
    project_.SetExportFileTitle(NormalizedText(node.child("export_file_title")));
  }

  ProjectData& project_;
  std::u16string path_;
  const LogLineFn& log_;
  // Kept in the reader rather than in ReadLayers' loop, since the element limit covers all layers
  // together.
  std::size_t elementsRead_ = 0;
  int droppedElements_ = 0;
  int droppedLayers_ = 0;
  int droppedFilters_ = 0;
  int droppedCaptions_ = 0;
  int droppedMusic_ = 0;
  int droppedNarrations_ = 0;
  int cutTexts_ = 0;
};

}  // namespace

bool ReadProjectDocument(ProjectData& project, std::span<const std::byte> bytes, std::u16string_view pathForLog,
                         const LogLineFn& log) {
  return Reader(project, pathForLog, log).Read(bytes);
}

bool ReadProjectFile(ProjectData& project, std::u16string_view path, const LogLineFn& log) {
  std::vector<std::byte> bytes;
  try {
    // The whole file is read into memory, with kMaxProjectFileBytes (1 GiB) passed as the bound.
    // Failures arrive as exceptions and become a false result here.
    bytes = platform::ReadFileBytes(platform::ToUtf8(path), kMaxProjectFileBytes);
  } catch (const std::exception& error) {
    if (log) {
      const std::u16string file(path);
      // The first line is the same as for a document that is not well-formed; the second gives the
      // reason and tells the two apart.
      log(platform::Format16(kLogChars, u"Failed to ProjectFile::Load [%s] IXMLDOMDocument load fail.\r\n", file.c_str()));
      log(platform::Format16(kLogChars, u"ProjectFile::Load [%s]: %hs", file.c_str(), error.what()));
    }
    return false;
  }
  // Outside the try block, so an exception thrown while the document is being read goes on to the
  // caller instead of being logged as an unreadable file.
  return ReadProjectDocument(project, bytes, path, log);
}

}  // namespace projara
