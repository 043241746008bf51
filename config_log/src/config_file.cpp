/*
 * Keeps a configuration as an XML tree in memory, where a dotted key is a path of nested elements
 * below one root element. Construction loads the file or starts a new tree; sets and gets then
 * work on the tree alone, and Flush() or destruction writes it back. ConfigFile guards against
 * null arguments and converts numbers to and from text, so each value is stored as a string.
 * ConfigFileImpl does the tree work, with one mutex serialising sets, gets and saves. A null root
 * element turns all three into no-ops that report failure where they return a result.
 */
#include <pugixml.hpp>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ostrana/ostrana.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace {

constexpr char kRootName[] = "QVConfig_root";
// The declaration is kept as a processing instruction so that it is written exactly as given.
constexpr char kDeclarationData[] = "version='1.0' encoding='UTF-16'";
constexpr std::uint64_t kMaxConfigBytes = 64ull << 20;

// Cuts at every dot: "a.b" gives "a" and "b", and "a..b" gives an empty middle part. For the last
// part dot is npos, and substr clamps the huge count to the end of the key.
std::vector<std::string> SplitKey(std::u16string_view key) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = key.find(u'.', start);
    parts.push_back(platform::ToUtf8(key.substr(start, dot - start)));
    if (dot == std::u16string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Must cut at the same dots as SplitKey, since Set checks here and then creates elements from
// SplitKey's parts. pugixml does not validate element names, so a bad one would be saved as XML
// that cannot be parsed again.
bool AllPartsAreNames(std::u16string_view key) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = key.find(u'.', start);
    if (!platform::IsXmlName(key.substr(start, dot - start))) return false;
    if (dot == std::u16string_view::npos) return true;
    start = dot + 1;
  }
}

bool IsWhitespace(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The element's text content without the layout whitespace that sits between child elements.
void CollectText(pugi::xml_node node, std::string& out) {
  // Text is gathered recursively, so reading "a" when a.b is "1" and a.c is "2" yields "12". The
  // line breaks Set puts around b and c are dropped because a has child elements; a leaf keeps its
  // blanks.
  const bool hasElements = static_cast<bool>(node.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; }));
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      if (!(hasElements && IsWhitespace(child.value()))) out += child.value();
    } else if (child.type() == pugi::node_element) {
      CollectText(child, out);
    }
  }
}

// pugixml may deliver the output in several chunks, so each write appends.
struct StringWriter final : pugi::xml_writer {
  std::string bytes;
  void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

}  // namespace

class ConfigFileImpl {
 public:
  // Load runs in the body, once every member below is constructed, and needs no lock because no
  // other thread can hold the object yet.
  explicit ConfigFileImpl(std::u16string path) : path_(std::move(path)) { Load(); }
  ConfigFileImpl(const ConfigFileImpl&) = delete;
  ConfigFileImpl& operator=(const ConfigFileImpl&) = delete;
  ~ConfigFileImpl() { Save(); }

  void Set(std::u16string_view key, std::u16string_view value) {
    if (!AllPartsAreNames(key)) {
      QVLogEx(u"Configuration key \"%s\" refused: every part must be an XML name", std::u16string(key).c_str());
      return;
    }
    // Characters that XML forbids are removed first, as they would make the saved file unreadable.
    const std::string text = platform::ToUtf8(platform::StripXmlForbidden(value));
    std::lock_guard lock(mutex_);
    if (!root_) return;
    const std::vector<std::string> parts = SplitKey(key);
    pugi::xml_node current = root_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const bool last = i + 1 == parts.size();
      // Takes the first child of that name; later duplicates are neither read nor changed.
      pugi::xml_node child = current.child(parts[i].c_str());
      if (!child) {
        current.append_child(pugi::node_pcdata).set_value("\r\n\t");
        child = current.append_child(parts[i].c_str());
        if (last) child.append_child(pugi::node_pcdata).set_value(text.c_str());
        current.append_child(pugi::node_pcdata).set_value("\r\n");
      } else if (last) {
        while (child.first_child()) child.remove_child(child.first_child());
        // All former children are gone by now, nested elements included: setting "a" discards an
        // existing "a.b".
        child.append_child(pugi::node_pcdata).set_value(text.c_str());
      }
      current = child;
    }
  }

  bool Get(std::u16string_view key, std::u16string& value) {
    // value is assigned only after the whole path is found, so a missing key leaves it untouched.
    std::lock_guard lock(mutex_);
    if (!root_) return false;
    pugi::xml_node current = root_;
    for (const std::string& part : SplitKey(key)) {
      current = current.child(part.c_str());
      if (!current) return false;
    }
    std::string text;
    CollectText(current, text);
    value = platform::ToUtf16(text);
    return true;
  }

  bool Save() {
    std::lock_guard lock(mutex_);
    if (!root_) return false;  // never overwrite a file that is not ours
    // A file that could not be read is not replaced by what this object holds without it.
    if (unreadable_) {
      QVLogEx(u"Configuration file \"%s\" is not saved: it could not be read", path_.c_str());
      return false;
    }
    StringWriter writer;
    // format_raw adds no indentation, leaving the text nodes made by Set as the only layout. The
    // declaration is already in the tree as a processing instruction, so pugixml must not write a
    // second one.
    document_.save(writer, "", pugi::format_raw | pugi::format_write_bom | pugi::format_no_declaration, pugi::encoding_utf16_le);
    std::error_code error;
    const bool saved = platform::WriteFileAtomically(platform::ToUtf8(path_), std::as_bytes(std::span(writer.bytes)), &error);
    if (!saved) {
      QVLogEx(u"Configuration file \"%s\" could not be saved: %hs", path_.c_str(), error.message().c_str());
    }
    return saved;
  }

 private:
  void Load() {
    const std::string path = platform::ToUtf8(path_);
    std::vector<std::byte> bytes;
    std::string problem;
    try {
      bytes = platform::ReadFileBytes(path, kMaxConfigBytes);
    } catch (const std::system_error& error) {
      // A missing file is the normal first start: nothing is logged and saving stays allowed.
      // Other read failures set unreadable_, after which sets and gets still work in memory but
      // Save refuses.
      if (error.code() != std::errc::no_such_file_or_directory) {
        problem = error.what();
        unreadable_ = true;
      }
    } catch (const std::exception& error) {
      problem = error.what();
      unreadable_ = true;
    }
    pugi::xml_parse_result result;
    if (!bytes.empty()) {
      // The parse flags drop the file's own XML declaration, which is why one is prepended after a
      // successful parse without doubling it.
      result = document_.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_pi);
      if (!result) problem = std::string("not well-formed XML: ") + result.description() + " at byte " + std::to_string(result.offset);
    } else if (problem.empty() && std::filesystem::exists(path)) {
      problem = "the file is empty";
    }
    if (bytes.empty() || !result) {
      if (!problem.empty()) {
        QVLogEx(u"Configuration file \"%s\" starts empty: %s", path_.c_str(), platform::ToUtf16(problem).c_str());
      }
      NewDocument();
    } else {
      document_.prepend_child(pugi::node_pi).set_name("xml");
      document_.first_child().set_value(kDeclarationData);
    }
    // Searches the whole tree, so the root is found behind comments and processing instructions
    // too.
    root_ = document_.find_node([](pugi::xml_node n) { return n.type() == pugi::node_element && std::string_view(n.name()) == kRootName; });
    if (!root_) QVLogEx(u"Configuration file \"%s\" has no QVConfig_root element; it is left untouched", path_.c_str());
  }

  void NewDocument() {
    // A failed parse can leave a partial tree behind; it is cleared before the new one is built.
    document_.reset();
    pugi::xml_node declaration = document_.append_child(pugi::node_pi);
    declaration.set_name("xml");
    declaration.set_value(kDeclarationData);
    pugi::xml_node root = document_.append_child(kRootName);
    root.append_attribute("version").set_value("1.0");
    root.append_attribute("company").set_value("Corvanta");
    root.append_child(pugi::node_pcdata).set_value("\r\n");
  }

  std::mutex mutex_;  // protects document_ and root_
  std::u16string path_;
  pugi::xml_document document_;
  pugi::xml_node root_;
  bool unreadable_ = false;  // the file exists but could not be opened or read whole
};

ConfigFile::ConfigFile(const char16_t* path) {
  // With a null path impl_ stays null, which the members test before using it.
  if (path) impl_ = std::make_unique<ConfigFileImpl>(std::u16string(platform::View16(path)));
}

// Defined here because unique_ptr needs the complete ConfigFileImpl to delete it; that deletion
// performs the final save.
ConfigFile::~ConfigFile() = default;

void ConfigFile::SetConfigStr(const char16_t* key, const char16_t* value) {
  if (impl_ && key) impl_->Set(platform::View16(key), platform::View16(value));
}

void ConfigFile::SetConfigInt(const char16_t* key, std::int32_t value) {
  SetConfigStr(key, platform::ToUtf16(platform::FormatInt(value)).c_str());
}

void ConfigFile::SetConfigDbl(const char16_t* key, double value) {
  SetConfigStr(key, platform::ToUtf16(platform::FormatFixed(value, 6)).c_str());
}

bool ConfigFile::GetConfigStr(const char16_t* key, std::u16string& value) {
  return impl_ && key && impl_->Get(platform::View16(key), value);
}

bool ConfigFile::GetConfigInt(const char16_t* key, std::int32_t* value) {
  std::u16string text;
  // True means that the key exists, not that its text is a number.
  if (!value || !GetConfigStr(key, text)) return false;
  *value = platform::LeadingInt(text);
  return true;
}

bool ConfigFile::GetConfigDbl(const char16_t* key, double* value) {
  std::u16string text;
  if (!value || !GetConfigStr(key, text)) return false;
  *value = platform::LeadingDouble(text);
  return true;
}

bool ConfigFile::Flush() { return impl_ && impl_->Save(); }
