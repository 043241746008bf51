// Writing a project file. The layout (line breaks and tabs between elements) is fixed, and so
// are the byte-level forms, chosen once so that a project written, read and written again comes
// out byte for byte the same:
// - the declaration is written as the processing instruction <?xml version='1.0' encoding='UTF-16'?>;
// - attribute values stand in double quotes;
// - in attribute values &, < and " are escaped as &amp; &lt; &quot; and tab, CR and LF as the
//   character references &#09; &#13; &#10; (so they read back unchanged); in texts &, < and >
//   are escaped as &amp; &lt; &gt; and line breaks are written as they are (XML readers turn
//   CR LF into LF; the reader restores CR LF where the file format says so);
// - characters XML 1.0 forbids (controls other than tab, CR and LF, lone surrogates, U+FFFE,
//   U+FFFF) are left out;
// - an element without text is written as an empty-element tag <name/>;
// - doubles are written as the shortest decimal text that reads back as the same value
//   (6 -> "6", 4.25 -> "4.25", 1e+21 -> "1e+21"), infinities and NaN as 0.

#include <pugixml.hpp>

#include <algorithm>

#include "base64.h"
#include "elements.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "project_data.h"
#include "project_format.h"
#include "value_text.h"

namespace projara {
namespace {

constexpr char kDeclaration[] = "version='1.0' encoding='UTF-16'";
// Layout text before a child and after the last child, by the children's depth below the root.
constexpr const char* kBeforeChild[] = {"", "\r\n\t", "\r\n\t\t", "\r\n\t\t\t"};
constexpr const char* kAfterChildren[] = {"", "\r\n", "\r\n\t", "\r\n\t\t"};

std::string XmlText(std::u16string_view text) {
  // Most texts hold nothing XML forbids; only the others are copied to strip it.
  const bool clean = std::none_of(text.begin(), text.end(), [](char16_t c) {
    return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c >= 0xD800;
  });
  return platform::ToUtf8(clean ? text : platform::StripXmlForbidden(text));
}

// Appends a child element at depth (1 = child of the root), preceded by its layout text.
pugi::xml_node AddChild(pugi::xml_node parent, const char* name, int depth) {
  parent.append_child(pugi::node_pcdata).set_value(kBeforeChild[depth]);
  return parent.append_child(name);
}

// Ends a parent whose children stand at depth.
void CloseParent(pugi::xml_node parent, int childDepth) {
  parent.append_child(pugi::node_pcdata).set_value(kAfterChildren[childDepth]);
}

void SetText(pugi::xml_node node, std::u16string_view text) {
  const std::string value = XmlText(text);
  if (!value.empty()) node.append_child(pugi::node_pcdata).set_value(value.c_str());
}

void SetText(pugi::xml_node node, const std::string& asciiText) {
  if (!asciiText.empty()) node.append_child(pugi::node_pcdata).set_value(asciiText.c_str());
}

void AddAttribute(pugi::xml_node node, const char* name, std::u16string_view text) {
  node.append_attribute(name).set_value(XmlText(text).c_str());
}

void AddAttribute(pugi::xml_node node, const char* name, const std::string& asciiText) {
  node.append_attribute(name).set_value(asciiText.c_str());
}

void AddInt(pugi::xml_node node, const char* name, std::int32_t value) { AddAttribute(node, name, platform::FormatInt(value)); }
void AddDouble(pugi::xml_node node, const char* name, double value) { AddAttribute(node, name, FormatDouble(value)); }
void AddColor(pugi::xml_node node, const char* name, std::int32_t value) {
  AddAttribute(node, name, FormatHex(static_cast<std::uint32_t>(value) | 0xFF000000u));
}

void AddValueElement(pugi::xml_node parent, const char* name, int depth, const std::string& asciiText) {
  SetText(AddChild(parent, name, depth), asciiText);
}

void WriteTextItem(pugi::xml_node node, const TextValue& item) {
  AddInt(node, "align", item.align);
  AddInt(node, "valign", item.valign);
  AddAttribute(node, "font_name", item.fontName);
  AddColor(node, "font_color", item.fontColor);
  AddInt(node, "font_size", item.fontSize);
  AddAttribute(node, "area", FormatIntList(item.area));
  AddInt(node, "depth", item.depth);
  for (std::size_t bit = 0; bit < std::size(kStyleAttributes); ++bit) {
    AddAttribute(node, kStyleAttributes[bit], std::string((item.style >> bit) & 1 ? "1" : "0"));
  }
  AddAttribute(node, "effect", item.effect);
  SetText(node, std::u16string_view(item.text));
}

template <typename Record>
void WriteSevenParameters(pugi::xml_node node, const Record& record) {
  AddInt(node, "p1", record.p1);
  AddInt(node, "p2", record.p2);
  AddInt(node, "p3", record.p3);
  AddInt(node, "p4", record.p4);
  AddInt(node, "p5", record.p5);
  AddDouble(node, "p6", record.p6);
  AddDouble(node, "p7", record.p7);
}

void WriteSoundAttributes(pugi::xml_node node, const AudioValue& sound) {
  AddDouble(node, "begin_time", sound.beginTime);
  AddDouble(node, "physical_begin", sound.physicalBegin);
  AddDouble(node, "length", sound.length);
  AddDouble(node, "offset", sound.offset);
  AddInt(node, "volume", sound.volume);
}

void WriteTimes(pugi::xml_node node, const BaseElement& element) {
  AddAttribute(node, "id", platform::FormatInt(element.Id()));
  AddDouble(node, "begin_time", element.BeginTime());
  AddDouble(node, "end_time", element.EndTime());
}

void WriteImage(pugi::xml_node layer, const ImageElement& photo) {
  pugi::xml_node node = AddChild(layer, "image", 2);
  WriteTimes(node, photo);
  SetText(AddChild(node, "filename", 3), std::u16string_view(photo.FileName()));
  if (const TransParam* head = photo.Head()) {
    pugi::xml_node transition = AddChild(node, "trans_effect", 3);
    WriteSevenParameters(transition, *head);
    SetText(transition, ArrayText(head->strTransID));
  }
  for (const FilterParam& filter : photo.Filters()) {
    pugi::xml_node filterNode = AddChild(node, "filter", 3);
    WriteSevenParameters(filterNode, filter);
    SetText(filterNode, ArrayText(filter.name));
  }
  SetText(AddChild(node, "effect", 3), std::u16string_view(photo.Effect()));
  SetText(AddChild(node, "effect_ex", 3), std::u16string_view(photo.EffectEx()));
  WriteTextItem(AddChild(node, "description", 3), photo.Description());
  if (const AudioValue& dubbing = photo.Dubbing(); dubbing.HasSound()) {
    pugi::xml_node sound = AddChild(node, "dubbing", 3);
    WriteSoundAttributes(sound, dubbing);
    if (dubbing.data.empty()) {
      SetText(sound, std::u16string_view(dubbing.filename));
    } else {
      SetText(sound, EncodeBase64(dubbing.data));
    }
  }
  for (const TextValue& caption : photo.Captions()) WriteTextItem(AddChild(node, "interest_text", 3), caption);
  CloseParent(node, 3);
}

void WriteText(pugi::xml_node layer, const TextElement& text) {
  pugi::xml_node node = AddChild(layer, "text", 2);
  WriteTimes(node, text);
  SetText(node, std::u16string_view(text.Item().text));
}

void WriteExport(pugi::xml_node root, const ProjectData& project) {
  const ExportSettings& settings = project.Settings();
  pugi::xml_node node = AddChild(root, "export", 1);
  SetText(AddChild(node, "background_music", 2), std::u16string_view(project.BackgroundMusic()));
  AddValueElement(node, "background_color", 2, FormatHex(static_cast<std::uint32_t>(settings.background_color) | 0xFF000000u));
  pugi::xml_node size = AddChild(node, "slide_size", 2);
  AddValueElement(size, "width", 3, platform::FormatInt(settings.width));
  AddValueElement(size, "height", 3, platform::FormatInt(settings.height));
  CloseParent(size, 3);
  AddValueElement(node, "frame_rate", 2, FormatUnsigned(settings.frame_rate));
  AddValueElement(node, "photo_quality", 2, FormatUnsigned(settings.photo_quality));
  AddValueElement(node, "music_quality", 2, FormatUnsigned(settings.music_quality));
  AddValueElement(node, "loop_play", 2, FormatUnsigned(settings.loop_play));
  AddValueElement(node, "export_type", 2, FormatUnsigned(settings.export_type));
  AddValueElement(node, "control_flag", 2, FormatUnsigned(settings.control_flag));
  SetText(AddChild(node, "export_path", 2), std::u16string_view(project.ExportPath()));
  SetText(AddChild(node, "export_file_title", 2), std::u16string_view(project.ExportFileTitle()));
  CloseParent(node, 2);
}

struct StringWriter final : pugi::xml_writer {
  std::string bytes;
  void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

// Streams the document into a file in large blocks, so no copy of the whole file is held.
class FileWriter final : public pugi::xml_writer {
 public:
  explicit FileWriter(platform::SaveFile& file) : file_(file) { buffer_.reserve(kBlockBytes); }
  void write(const void* data, size_t size) override {
    buffer_.append(static_cast<const char*>(data), size);
    if (buffer_.size() >= kBlockBytes) Flush();
  }
  bool Flush() {
    const bool written = file_.Write(buffer_);
    buffer_.clear();
    return written;
  }

 private:
  static constexpr std::size_t kBlockBytes = 256 * 1024;
  platform::SaveFile& file_;
  std::string buffer_;
};

void SaveDocument(const pugi::xml_document& document, pugi::xml_writer& writer) {
  document.save(writer, "", pugi::format_raw | pugi::format_write_bom | pugi::format_no_declaration, pugi::encoding_utf16_le);
}

void BuildDocument(const ProjectData& project, pugi::xml_document& document) {
  pugi::xml_node declaration = document.append_child(pugi::node_pi);
  declaration.set_name("xml");
  declaration.set_value(kDeclaration);
  pugi::xml_node root = document.append_child("quenlix");
  root.append_attribute("version").set_value("1.0");
  root.append_attribute("company").set_value("corvanta");

  WriteTextItem(AddChild(root, "title", 1), project.TitleItem());

  const TemplateValue& theme = project.Template();
  pugi::xml_node templateNode = AddChild(root, "template", 1);
  AddAttribute(templateNode, "id", theme.id);
  AddAttribute(templateNode, "photo_area", FormatIntList(theme.photoArea));
  AddAttribute(templateNode, "text_area", FormatIntList(theme.textArea));
  AddAttribute(templateNode, "scene_size", FormatIntList(theme.sceneSize));
  SetText(templateNode, std::u16string_view(theme.text));

  const PreludeValue& prelude = project.Prelude();
  pugi::xml_node preludeNode = AddChild(root, "prelude", 1);
  AddAttribute(preludeNode, "template", prelude.templateId);
  WriteTextItem(AddChild(preludeNode, "director", 2), prelude.director);
  WriteTextItem(AddChild(preludeNode, "starring", 2), prelude.starring);
  WriteTextItem(AddChild(preludeNode, "motive", 2), prelude.motive);
  CloseParent(preludeNode, 2);

  const EndTitleValue& endTitle = project.EndTitle();
  pugi::xml_node endNode = AddChild(root, "end_title", 1);
  AddAttribute(endNode, "template", endTitle.templateId);
  WriteTextItem(AddChild(endNode, "starring", 2), endTitle.starring);
  CloseParent(endNode, 2);

  for (std::int32_t layer = 0; layer < project.LayerCount(); ++layer) {
    pugi::xml_node layerNode = AddChild(root, "layer", 1);
    for (const auto& element : project.LayerElements(layer)) {
      if (const ImageElement* photo = element->AsImage()) {
        WriteImage(layerNode, *photo);
      } else {
        WriteText(layerNode, *element->AsText());
      }
    }
    CloseParent(layerNode, 2);
  }

  pugi::xml_node music = AddChild(root, "background_music", 1);
  for (const AudioValue& item : project.Music()) {
    pugi::xml_node audio = AddChild(music, "audio", 2);
    WriteSoundAttributes(audio, item);
    SetText(audio, std::u16string_view(item.filename));
  }
  CloseParent(music, 2);

  WriteExport(root, project);
  CloseParent(root, 1);
}

}  // namespace

std::string WriteProjectDocument(const ProjectData& project) {
  pugi::xml_document document;
  BuildDocument(project, document);
  StringWriter writer;
  SaveDocument(document, writer);
  return std::move(writer.bytes);
}

std::uint64_t SaveProjectFile(const ProjectData& project, const std::filesystem::path& path, platform::SaveFile::Sync sync) {
  pugi::xml_document document;
  BuildDocument(project, document);
  platform::SaveFile file(path, sync);
  FileWriter writer(file);
  SaveDocument(document, writer);
  if (!writer.Flush() || !file.Commit()) throw std::system_error(file.Error(), "cannot write " + path.string());
  return file.BytesWritten();
}

}  // namespace projara
