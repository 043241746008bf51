#pragma once
// Control tags: End, ShowFrame, SetBackgroundColor, FrameLabel, the Protect family (Protect,
// EnableDebugger, EnableDebugger2), ExportAssets, ImportAssets, ScriptLimits, SetTabIndex, and the
// display-list removals RemoveObject and RemoveObject2. Strings are written as they are held
// (UTF-8 here) with a NUL and read up to their NUL.

#include <cstdint>
#include <string>
#include <vector>

#include "swf/swf_object.h"
#include "swf/swf_records.h"

namespace swf {

class TSWFEnd final : public TSWFObject {
 public:
  TSWFEnd() noexcept : TSWFObject(kTagEnd) {}
};

class TSWFShowFrame final : public TSWFObject {
 public:
  TSWFShowFrame() noexcept : TSWFObject(kTagShowFrame) {}
};

class TSWFSetBackgroundColor final : public TSWFObject {
 public:
  TSWFSetBackgroundColor() noexcept : TSWFObject(kTagSetBackgroundColor) {}
  TSWFRGB Color;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

class TSWFFrameLabel final : public TSWFObject {
 public:
  TSWFFrameLabel() noexcept : TSWFObject(kTagFrameLabel) {}
  explicit TSWFFrameLabel(std::string name) : TSWFObject(kTagFrameLabel), Name(std::move(name)) {}
  std::string Name;
  // A named anchor (SWF 6): the byte 1 after the name.
  bool IsAnchor = false;

  int GetMinVersion() const override { return IsAnchor ? 6 : 3; }
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

// Protect: a reserved UI16 0 and an MD5-crypt hash, both optional. A clear-text Password is hashed
// with a new random salt each time the tag is written; the reserved UI16 is written whenever a hash
// is (and when the tag was read with one), so players and readers find the hash where it belongs.
class TSWFProtect : public TSWFObject {
 public:
  TSWFProtect() noexcept : TSWFObject(kTagProtect) {}
  std::string Password;
  std::string Hash;

  int GetMinVersion() const override { return Password.empty() && Hash.empty() ? 2 : 5; }
  void Assign(const TBasedSWFObject& source) override;
  // A body of one byte cannot hold the reserved UI16: SwfError.
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;

 protected:
  explicit TSWFProtect(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}

 private:
  bool readReserved_ = false;
};

class TSWFEnableDebugger final : public TSWFProtect {
 public:
  TSWFEnableDebugger() noexcept : TSWFProtect(kTagEnableDebugger) {}
  int GetMinVersion() const override { return 5; }
};

class TSWFEnableDebugger2 final : public TSWFProtect {
 public:
  TSWFEnableDebugger2() noexcept : TSWFProtect(kTagEnableDebugger2) {}
  int GetMinVersion() const override { return 6; }
};

struct TSWFAsset {
  std::string Name;
  std::uint16_t CharacterId = 0;
  bool operator==(const TSWFAsset&) const = default;
};

// Exported characters: their ids are references to characters of the file.
class TSWFExportAssets : public TSWFObject {
 public:
  TSWFExportAssets() noexcept : TSWFObject(kTagExportAssets) {}
  std::vector<TSWFAsset> Assets;

  // Changes the id of a name already listed (names compared without regard to ASCII case), else
  // appends the name.
  void SetAsset(const std::string& name, std::uint16_t characterId);

  int GetMinVersion() const override { return 5; }
  // Appends the source's assets.
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;

 protected:
  explicit TSWFExportAssets(std::uint16_t tagCode) noexcept : TSWFObject(tagCode) {}
  void ReadAssets(TBitsEngine& engine);
  void WriteAssets(TBitsEngine& engine) const;
};

// Imported characters: their ids are defined by this tag.
class TSWFImportAssets final : public TSWFExportAssets {
 public:
  TSWFImportAssets() noexcept : TSWFExportAssets(kTagImportAssets) {}
  std::string URL;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override;
};

class TSWFScriptLimits final : public TSWFObject {
 public:
  TSWFScriptLimits() noexcept : TSWFObject(kTagScriptLimits) {}
  std::uint16_t MaxRecursionDepth = 0;
  std::uint16_t ScriptTimeoutSeconds = 0;

  int GetMinVersion() const override { return 7; }
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

class TSWFSetTabIndex final : public TSWFObject {
 public:
  TSWFSetTabIndex() noexcept : TSWFObject(kTagSetTabIndex) {}
  std::uint16_t Depth = 0;
  std::uint16_t TabIndex = 0;

  int GetMinVersion() const override { return 7; }
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

class TSWFRemoveObject final : public TSWFObject {
 public:
  TSWFRemoveObject() noexcept : TSWFObject(kTagRemoveObject) {}
  std::uint16_t CharacterId = 0;
  std::uint16_t Depth = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
  void VisitCharacterIds(TSWFCharacterIdVisitor& visitor) override { visitor.RefersTo(CharacterId); }
};

class TSWFRemoveObject2 final : public TSWFObject {
 public:
  TSWFRemoveObject2() noexcept : TSWFObject(kTagRemoveObject2) {}
  std::uint16_t Depth = 0;

  int GetMinVersion() const override { return 3; }
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& engine) override;
  void WriteTagBody(TBitsEngine& engine) override;
};

}  // namespace swf
