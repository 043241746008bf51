#pragma once
// The project file: one XML document in UTF-16LE with a byte-order mark, root element "quenlix".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "diagnostics.h"
#include "platform/files.h"

class ProjectData;

namespace projara {

// The attributes of a text item's style bits, bit 0 first.
inline constexpr const char* kStyleAttributes[] = {"bold", "italic", "smooth", "shadow", "underline", "strike"};

// The bytes of the project's file. Characters XML 1.0 cannot hold are left out, so every file
// written can be read back.
std::string WriteProjectDocument(const ProjectData& project);

// Writes the project's file to path through a temporary file renamed over it, so the previous
// file survives any failure. Returns the byte count; throws std::system_error when the file
// cannot be written. A file that can be made again (a snapshot in the temporary folder) need not
// be synced to disk.
std::uint64_t SaveProjectFile(const ProjectData& project, const std::filesystem::path& path,
                              platform::SaveFile::Sync sync = platform::SaveFile::Sync::Yes);

// Reads a project file's bytes into project, which must be new and empty. False, with a log
// line, when the bytes are not a well-formed document or have no "quenlix" root; otherwise the
// project holds what the document gives (unknown parts skipped, absent values defaulted,
// over-long texts cut and parts beyond the limits dropped, each kind of loss logged once).
// pathForLog names the file in the log lines.
bool ReadProjectDocument(ProjectData& project, std::span<const std::byte> bytes, std::u16string_view pathForLog,
                         const LogLineFn& log);

// Reads the file at path as ReadProjectDocument does; a file that cannot be read gives false and
// a log line.
bool ReadProjectFile(ProjectData& project, std::u16string_view path, const LogLineFn& log);

}  // namespace projara
