#include "xscreensaver_registration.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"

namespace screensaver {
namespace fs = std::filesystem;
namespace {

// The settings file is small; a larger one is not an xscreensaver file.
constexpr std::uint64_t kLargestInitFile = 16 << 20;
// How long an installer waits for others that are registering at the same moment.
constexpr std::chrono::milliseconds kLockWait{10000};

// Physical lines, each with its line break when it has one.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string_view WithoutLineBreak(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return line;
}

// True when the line continues on the next one: it ends with an odd number of backslashes.
bool Continues(std::string_view line) {
  line = WithoutLineBreak(line);
  std::size_t backslashes = 0;
  while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

// A resource of the file: its name, the lines it spans and where its value starts in the first.
struct Resource {
  std::string name;
  std::size_t first = 0, last = 0;  // line indices, inclusive
  std::size_t valueStart = 0;       // in the first line, just after the ":"
  std::string prefix;               // what stands before the name ("*" in the defaults)
};

// The resource that starts on this line, if one does: "[*|XScreenSaver.|XScreenSaver*]name:".
std::optional<Resource> ResourceStartingAt(std::string_view line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos || line[at] == '!' || line[at] == '#') return std::nullopt;
  const std::size_t colon = line.find(':', at);
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view head = line.substr(at, colon - at);
  while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) head.remove_suffix(1);
  Resource resource;
  for (std::string_view prefix : {"XScreenSaver.", "XScreenSaver*", "*"}) {
    if (head.starts_with(prefix)) {
      resource.prefix = std::string(line.substr(0, at)) + std::string(prefix);
      head.remove_prefix(prefix.size());
      break;
    }
  }
  if (resource.prefix.empty()) resource.prefix = std::string(line.substr(0, at));
  if (head.empty() || !std::all_of(head.begin(), head.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  resource.name = std::string(head);
  resource.valueStart = colon + 1;
  return resource;
}

std::vector<Resource> Resources(const std::vector<std::string>& lines) {
  std::vector<Resource> resources;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto resource = ResourceStartingAt(lines[i]);
    std::size_t last = i;
    while (last + 1 < lines.size() && Continues(lines[last])) ++last;
    if (resource) {
      resource->first = i;
      resource->last = last;
      resources.push_back(std::move(*resource));
    }
    i = last;
  }
  return resources;
}

const Resource* Find(const std::vector<Resource>& resources, std::string_view name) {
  const auto at = std::find_if(resources.begin(), resources.end(), [&](const Resource& r) { return r.name == name; });
  return at == resources.end() ? nullptr : &*at;
}

// One entry of the programs list: its decoded text and the lines it spans.
struct Entry {
  std::string text;
  std::size_t first = 0, last = 0;
};

// Splits the programs value into entries, decoding the resource escapes ("\n" ends an entry,
// "\\" is a backslash, a backslash before the line break joins the lines).
std::vector<Entry> Entries(const std::vector<std::string>& lines, const Resource& programs) {
  std::vector<Entry> entries;
  Entry current;
  bool open = false;
  const auto finish = [&] {
    if (open && current.text.find_first_not_of(" \t") != std::string::npos) entries.push_back(current);
    current = {};
    open = false;
  };
  for (std::size_t i = programs.first; i <= programs.last; ++i) {
    const std::string_view line = WithoutLineBreak(lines[i]);
    for (std::size_t k = i == programs.first ? programs.valueStart : 0; k < line.size(); ++k) {
      char c = line[k];
      if (c == '\\') {
        if (k + 1 == line.size()) break;  // joins this line to the next
        const char next = line[++k];
        if (next == 'n') {
          current.last = i;
          finish();
          continue;
        }
        c = next;
      }
      if (!open) {
        if (c == ' ' || c == '\t') continue;
        open = true;
        current.first = i;
      }
      current.text += c;
      current.last = i;
    }
  }
  finish();
  return entries;
}

// The first word of an entry's command, unquoted as the shell would: the entry is
// [-] [VISUAL:] ["label"] command.
std::string CommandProgram(std::string_view entry) {
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < entry.size() && (entry[at] == ' ' || entry[at] == '\t')) ++at;
  };
  skipBlanks();
  if (at < entry.size() && entry[at] == '-') ++at;
  skipBlanks();
  const std::size_t wordEnd = entry.find_first_of(" \t", at);
  const std::string_view word = entry.substr(at, wordEnd == std::string_view::npos ? std::string_view::npos : wordEnd - at);
  if (word.size() > 1 && word.back() == ':' && word.find_first_of("'\"\\") == std::string_view::npos) {
    at += word.size();
    skipBlanks();
  }
  if (at < entry.size() && entry[at] == '"') {
    const std::size_t close = entry.find('"', at + 1);
    if (close == std::string_view::npos) return {};
    at = close + 1;
    skipBlanks();
  }
  std::string program;
  char quote = 0;
  for (; at < entry.size(); ++at) {
    const char c = entry[at];
    if (quote == '\'') {
      if (c == '\'') quote = 0; else program += c;
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && at + 1 < entry.size() && std::string_view("\"\\$`").find(entry[at + 1]) != std::string_view::npos) {
        program += entry[++at];
      } else {
        program += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '\\' && at + 1 < entry.size()) {
      program += entry[++at];
    } else if (c == ' ' || c == '\t') {
      break;
    } else {
      program += c;
    }
  }
  return program;
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "'\\''"; else quoted += c;
  }
  return quoted + "'";
}

// Backslashes written into a resource value are doubled, or they would be read as escapes.
std::string EscapeResource(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Our entry's line; continues says whether the programs list goes on after it.
std::string EntryLine(std::string_view label, const fs::path& program, bool continues) {
  std::string name(label);
  std::replace(name.begin(), name.end(), '"', '\'');  // xscreensaver's label ends at the next quote
  return "\t\t\t\t" + EscapeResource("\"" + name + "\"\t" + ShellQuote(program.string()) + " --root") + "\t\t\\n" +
         (continues ? "\\\n" : "\n");
}

// Replaces a whole resource by one line, or adds it before line `before` when missing.
void SetResource(std::vector<std::string>& lines, const std::vector<Resource>& resources, std::string_view name,
                 const std::string& value, std::size_t before) {
  if (const Resource* resource = Find(resources, name)) {
    lines[resource->first] = resource->prefix + std::string(name) + ":\t\t" + value + "\n";
    for (std::size_t i = resource->first + 1; i <= resource->last; ++i) lines[i].clear();
    return;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(before), std::string(name) + ":\t\t" + value + "\n");
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line;
  return text;
}

}  // namespace

XScreenSaverFiles XScreenSaverFiles::ForUser() {
  return {platform::HomeDir() / ".xscreensaver", "/etc/X11/app-defaults/XScreenSaver"};
}

std::string AddSaverToInitFile(std::string_view text, std::string_view label, const fs::path& program) {
  std::vector<std::string> lines = SplitLines(text);
  if (!lines.empty() && lines.back().back() != '\n') lines.back() += '\n';
  const std::vector<Resource> resources = Resources(lines);
  const Resource* programs = Find(resources, "programs");

  std::size_t selected = 0;
  std::size_t modeLine = lines.size();  // where missing mode and selected resources go
  if (!programs) {
    lines.push_back("programs:\t\\\n");
    lines.push_back(EntryLine(label, program, false));
  } else {
    modeLine = programs->first;
    const std::vector<Entry> entries = Entries(lines, *programs);
    const auto isOurs = [&](const Entry& entry) { return CommandProgram(entry.text) == program.string(); };
    // An entry for the same program that has its lines to itself is replaced where it stands.
    auto ours = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      const bool alone = (it == entries.begin() || std::prev(it)->last < it->first) &&
                         (std::next(it) == entries.end() || std::next(it)->first > it->last) && it->first > programs->first;
      if (alone && isOurs(*it)) {
        ours = it;
        break;
      }
    }
    if (ours != entries.end()) {
      selected = static_cast<std::size_t>(ours - entries.begin());
      lines[ours->first] = EntryLine(label, program, Continues(lines[ours->last]));
      for (std::size_t i = ours->first + 1; i <= ours->last; ++i) lines[i].clear();
    } else {
      // First in the list, on a line of its own after the header. A header that holds an entry
      // (or ends the list) is split: the header continues, our line, then what it held.
      const std::string header = lines[programs->first];
      const std::string head = header.substr(0, programs->valueStart);
      const std::string rest = header.substr(programs->valueStart);
      const bool restBlank = rest.find_first_not_of(" \t\\\n") == std::string::npos;
      auto at = lines.begin() + static_cast<std::ptrdiff_t>(programs->first);
      if (Continues(header) && restBlank) {
        lines.insert(at + 1, EntryLine(label, program, programs->last > programs->first));
      } else if (restBlank) {
        *at = head + "\t\\\n";
        lines.insert(at + 1, EntryLine(label, program, false));
      } else {
        *at = head + "\t\\\n";
        lines.insert(lines.insert(at + 1, EntryLine(label, program, true)) + 1, "\t" + rest);
      }
    }
  }
  // Resources are found again: the programs list may have moved.
  const std::vector<Resource> updated = Resources(lines);
  SetResource(lines, updated, "selected", std::to_string(selected), modeLine);
  SetResource(lines, Resources(lines), "mode", "one", modeLine);
  return Join(lines);
}

std::string InitFileFromAppDefaults(std::string_view appDefaults) {
  std::vector<std::string> lines = SplitLines(appDefaults);
  if (!lines.empty() && lines.back().back() != '\n') lines.back() += '\n';
  const std::vector<Resource> resources = Resources(lines);
  const Resource* programs = Find(resources, "programs");
  if (!programs) return {};
  std::string text = "programs:" + lines[programs->first].substr(programs->valueStart);
  for (std::size_t i = programs->first + 1; i <= programs->last; ++i) text += lines[i];
  return text;
}

void RegisterSaver(const XScreenSaverFiles& files, std::string_view label, const fs::path& program) {
  // A settings file that is a link to another is updated where it points.
  fs::path target = files.initFile;
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(files.initFile, error))) {
    target = fs::canonical(files.initFile, error);
    if (error) throw std::runtime_error("cannot reach " + files.initFile.string() + ": " + error.message());
  }
  error.clear();  // a missing file is made
  // Installers that run at once take turns: each reads the file another one has written. The file
  // itself is replaced by every write, so the lock lives in a file of its own beside it.
  const fs::path lockFile = target.string() + ".lock";
  const auto lock = platform::TakeFileLock(lockFile, kLockWait);
  if (!lock) throw std::runtime_error("cannot lock " + lockFile.string());

  std::string text;
  if (fs::exists(target, error)) {
    try {
      const auto bytes = platform::ReadFileBytes(target, kLargestInitFile);
      text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (const std::exception& failure) {
      throw std::runtime_error("cannot read " + files.initFile.string() + ": " + failure.what());
    }
  } else if (error) {
    throw std::runtime_error("cannot reach " + files.initFile.string() + ": " + error.message());
  } else if (fs::exists(files.appDefaults, error)) {
    try {
      const auto bytes = platform::ReadFileBytes(files.appDefaults, kLargestInitFile);
      text = InitFileFromAppDefaults({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const std::exception&) {
      text.clear();  // the defaults only seed the list; the saver is entered all the same
    }
  }
  const std::string updated = AddSaverToInitFile(text, label, program);
  if (!platform::WriteFileAtomically(target, std::as_bytes(std::span(updated.data(), updated.size())))) {
    throw std::runtime_error("cannot write " + files.initFile.string());
  }
}

}  // namespace screensaver
