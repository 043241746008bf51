#pragma once
// The ActionScript byte-code model (SWF versions 3 to 7): one class per action, the pseudo actions
// TSWFActionByteCode (raw action bytes) and TSWFOffsetMarker (a branch target or block end), the
// owning action list, the factory, the list reader (which places labelled markers where branches
// land), the list copy and the list writer.
//
// Branches built by a script builder: create the Jump or If, take its marker with
// GetTargetMarker(), append the branch and the marker to the same list, the marker with BackTarget
// set when it stands before the branch (placed first) and cleared when it stands after it. A
// DefineFunction's body ends where its EndMarker stands (BackTarget clear). When the list is
// written the offsets and sizes are computed from where the markers land; a forward marker may
// serve any number of branches.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "swf/bits_engine.h"
#include "swf/source_as.h"

namespace swf {

class TSWFAction;
class TSWFOffsetMarker;
using TSWFActionPtr = std::shared_ptr<TSWFAction>;

// Codes of the two pseudo actions; they never stand in a file as such.
inline constexpr std::uint8_t kActionByteCode = 0xFE;
inline constexpr std::uint8_t kActionOffsetMarker = 0xFF;

// Root of every action. Actions are held by TSWFActionList through shared pointers, because a
// marker belongs both to the action that refers to it and to the list it stands in.
class TSWFAction {
 public:
  explicit TSWFAction(std::uint8_t actionCode) noexcept : actionCode_(actionCode) {}
  TSWFAction(const TSWFAction&) = delete;
  virtual ~TSWFAction() = default;

  std::uint8_t ActionCode() const noexcept { return actionCode_; }
  // Length of the action data: set from the file when read and from the data when written.
  std::uint16_t DataLength = 0;
  // Stream position of the action's code byte, taken each time the action is written.
  std::size_t ActionPosition = 0;
  // Bytes of the data beyond the fields the class reads (padding, fields of a later player);
  // kept, and written after the fields, so a script read and written again keeps its bytes.
  std::vector<std::uint8_t> ExtraData;

  // Copies another action of the same class (std::invalid_argument for another class): its copy
  // assignment, except where a class says more (markers are never shared, lists are appended).
  virtual void Assign(const TSWFAction& source);
  // The lowest SWF version that has the action: its family's version.
  virtual int GetMinVersion() const { return 3; }
  // Reads the data that follows the length; the engine is limited to DataLength bytes.
  virtual void ReadData(TBitsEngine& /*engine*/) {}
  // Writes the data only.
  virtual void WriteData(TBitsEngine& /*engine*/) {}
  // Writes the whole record: the code byte and, for codes 0x80 and above, UI16 DataLength and the
  // data (at most 65,535 bytes, else SwfError).
  virtual void WriteToStream(TBitsEngine& engine);
  // Bytes the record takes in the file: 1 below 0x80, else 3 + DataLength.
  virtual std::size_t RecordSize() const noexcept;
  // A deep copy (markers not rebound; CopyActionList rebinds them).
  virtual std::unique_ptr<TSWFAction> Clone() const;
  // The markers the action refers to (for the list writer and the copy).
  virtual std::vector<TSWFOffsetMarker*> ReferencedMarkers() const { return {}; }

 protected:
  // Actions are copied through Assign, which the classes build on their copy assignment.
  TSWFAction& operator=(const TSWFAction&) = default;

 private:
  std::uint8_t actionCode_;
};

// Version families.
class TSWFAction4 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  int GetMinVersion() const override { return 4; }
};
class TSWFAction5 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  int GetMinVersion() const override { return 5; }
};
class TSWFAction6 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  int GetMinVersion() const override { return 6; }
};
class TSWFAction7 : public TSWFAction {
 public:
  using TSWFAction::TSWFAction;
  int GetMinVersion() const override { return 7; }
};

// An action without data of its own (the stack and control actions).
template <std::uint8_t Code, class Family>
class TSWFPlainAction final : public Family {
 public:
  static constexpr std::uint8_t kCode = Code;
  TSWFPlainAction() noexcept : Family(Code) {}
};

// An ordered list that owns its actions; markers stand in it like actions.
class TSWFActionList {
 public:
  TSWFActionList() = default;
  TSWFActionList(const TSWFActionList&) = delete;
  TSWFActionList& operator=(const TSWFActionList&) = delete;
  virtual ~TSWFActionList() = default;

  std::size_t Count() const noexcept { return actions_.size(); }
  bool Empty() const noexcept { return actions_.empty(); }
  TSWFAction* Item(std::size_t index) const { return actions_.at(index).get(); }
  TSWFAction* operator[](std::size_t index) const { return Item(index); }
  TSWFAction* Last() const noexcept { return actions_.empty() ? nullptr : actions_.back().get(); }
  // Appends; returns the action.
  TSWFAction* Add(TSWFActionPtr action);
  void Insert(std::size_t index, TSWFActionPtr action);
  void Clear() noexcept { actions_.clear(); }
  // Index of an action in the list, or -1.
  std::ptrdiff_t IndexOf(const TSWFAction* action) const noexcept;
  // The highest GetMinVersion of the actions, 0 for an empty list.
  int MaxMinVersion() const;

  auto begin() const noexcept { return actions_.begin(); }
  auto end() const noexcept { return actions_.end(); }

 private:
  std::vector<TSWFActionPtr> actions_;
};

// A branch target or the end of a block. Writes no bytes; when the list is written it records its
// position (back target) or patches the fields of the actions that referred to it (forward target).
class TSWFOffsetMarker final : public TSWFAction {
 public:
  static constexpr std::uint8_t kCode = kActionOffsetMarker;
  TSWFOffsetMarker() noexcept : TSWFAction(kCode) {}

  // Stands in an action list (set when placed by the reader and whenever written).
  bool InList = false;
  // Stands before the action that refers to it (a backward branch).
  bool BackTarget = true;
  // Takes part in offset computing; the reader's labels are inactive.
  bool Active = true;
  // The reader's numbered label, or its error text.
  std::string Label;
  // Position of the last referring field handed to the marker.
  std::size_t FieldPosition = 0;
  // Width of the referring fields: 2 or 4 bytes.
  int OffsetSize = 2;
  // A back target's own position; a forward target's last field to patch.
  std::size_t SavedPosition = 0;

  // Copies InList, BackTarget, Label, OffsetSize and Active (not the positions).
  void Assign(const TSWFAction& source) override;
  void WriteData(TBitsEngine& engine) override;
  void WriteToStream(TBitsEngine& engine) override { WriteData(engine); }
  std::size_t RecordSize() const noexcept override { return 0; }

  // Writes the referring field at the engine's position: the signed (isSigned) or unsigned
  // distance from the end of the field to the marker. A back target must already have been
  // written and a forward one not yet (SwfError otherwise).
  void WriteReference(TBitsEngine& engine, bool isSigned = true);

  // Where a distance is counted from: a stream position, or the place of another marker of the
  // same list (for the catch and finally sizes of a Try).
  struct CountFrom {
    std::size_t position = 0;
    const TSWFOffsetMarker* marker = nullptr;
  };
  // Fills (back target) or registers for patching (forward target) the OffsetSize bytes already
  // written at fieldPosition with the distance from `from` to the marker.
  void Refer(ByteBuffer& out, std::size_t fieldPosition, CountFrom from, bool isSigned);

  // Forgets the positions of an earlier write; the list writer calls it first.
  void BeginWrite() noexcept;
  // Forward references still waiting for the marker.
  bool HasPendingReferences() const noexcept { return !pending_.empty(); }
  bool WrittenInThisPass() const noexcept { return written_; }

 private:
  struct PendingField {
    std::size_t position;
    CountFrom from;
    bool isSigned;
  };
  void Patch(ByteBuffer& out, const PendingField& field, std::size_t target) const;

  std::vector<PendingField> pending_;
  bool written_ = false;
  std::size_t writtenPosition_ = 0;
};

// Raw action bytes kept unparsed, written unchanged with no code and no length.
class TSWFActionByteCode final : public TSWFAction4 {
 public:
  static constexpr std::uint8_t kCode = kActionByteCode;
  TSWFActionByteCode() noexcept : TSWFAction4(kCode) {}
  std::vector<std::uint8_t> Data;

  std::size_t DataSize() const noexcept { return Data.size(); }
  std::uint8_t GetByte(std::size_t index) const { return Data.at(index); }
  void Assign(const TSWFAction& source) override;
  void WriteToStream(TBitsEngine& engine) override;
  std::size_t RecordSize() const noexcept override { return Data.size(); }
};

// An action whose code this library does not know, kept whole: its code and, for codes 0x80 and
// above, its data (in ExtraData). Written back unchanged.
class TSWFActionUnknown final : public TSWFAction {
 public:
  explicit TSWFActionUnknown(std::uint8_t actionCode) noexcept : TSWFAction(actionCode) {}
  std::unique_ptr<TSWFAction> Clone() const override;
};

// --- Actions with data.

class TSWFActionGotoFrame final : public TSWFAction {
 public:
  static constexpr std::uint8_t kCode = 0x81;
  TSWFActionGotoFrame() noexcept : TSWFAction(kCode) {}
  std::uint16_t Frame = 0;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionGetUrl final : public TSWFAction {
 public:
  static constexpr std::uint8_t kCode = 0x83;
  TSWFActionGetUrl() noexcept : TSWFAction(kCode) {}
  std::string URL;
  std::string Target;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionWaitForFrame final : public TSWFAction {
 public:
  static constexpr std::uint8_t kCode = 0x8A;
  TSWFActionWaitForFrame() noexcept : TSWFAction(kCode) {}
  std::uint16_t Frame = 0;
  std::uint8_t SkipCount = 0;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionSetTarget final : public TSWFAction {
 public:
  static constexpr std::uint8_t kCode = 0x8B;
  TSWFActionSetTarget() noexcept : TSWFAction(kCode) {}
  std::string TargetName;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionGoToLabel final : public TSWFAction {
 public:
  static constexpr std::uint8_t kCode = 0x8C;
  TSWFActionGoToLabel() noexcept : TSWFAction(kCode) {}
  std::string FrameLabel;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionWaitForFrame2 final : public TSWFAction4 {
 public:
  static constexpr std::uint8_t kCode = 0x8D;
  TSWFActionWaitForFrame2() noexcept : TSWFAction4(kCode) {}
  std::uint8_t SkipCount = 0;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

// Push value types: the SWF type numbers, and pvAuto (keep the type chosen from the value; never
// stored). A type byte read from a file is kept as it stands, also one above pvAuto.
enum class TPushValueType : std::uint8_t {
  pvString = 0,
  pvFloat = 1,
  pvNull = 2,
  pvUndefined = 3,
  pvRegister = 4,
  pvBoolean = 5,
  pvDouble = 6,
  pvInteger = 7,
  pvConstant8 = 8,
  pvConstant16 = 9,
  pvAuto = 10,
};

// The kinds a pushed value can have: empty (undefined), null, Boolean, integer, single, double,
// text, and a kind without a Push type.
struct TPushNull {
  bool operator==(const TPushNull&) const = default;
};
struct TPushUnsupported {
  bool operator==(const TPushUnsupported&) const = default;
};
using TPushVariant =
    std::variant<std::monostate, TPushNull, bool, std::int64_t, float, double, std::string, TPushUnsupported>;

struct TPushValueInfo {
  TPushVariant Value;
  TPushValueType ValueType = TPushValueType::pvString;
  // False when the value's kind has no Push type; such a value is never written.
  bool Supported = true;

  // Types a value: empty -> undefined, null -> null, integers -> integer, single -> float, double ->
  // double, Boolean -> Boolean, the texts "FlashVar_undefined" and "FlashVar_null" -> undefined and
  // null (stored as "undefined" and "null"), other texts -> string.
  void SetFromVariant(const TPushVariant& value);
  // Stores a type unless it is pvAuto.
  void SetValueType(TPushValueType type) noexcept;
};

class TSWFActionPush final : public TSWFAction4 {
 public:
  static constexpr std::uint8_t kCode = 0x96;
  TSWFActionPush() noexcept : TSWFAction4(kCode) {}
  std::vector<TPushValueInfo> Values;

  // Appends a value typed from its kind; returns its index.
  std::size_t AddValue(const TPushVariant& value);
  TPushVariant GetValue(std::size_t index) const { return Values.at(index).Value; }
  const TPushValueInfo& GetValueInfo(std::size_t index) const { return Values.at(index); }
  TPushValueInfo& GetValueInfo(std::size_t index) { return Values.at(index); }
  std::uint16_t ValueCount() const noexcept { return static_cast<std::uint16_t>(Values.size()); }

  // 4 when empty or every type is string or float, else 5.
  int GetMinVersion() const override;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  // Throws SwfError when a value cannot be converted to its type (a text pushed as an integer).
  void WriteData(TBitsEngine& engine) override;
};

// Jump (and If): a signed branch offset counted from the end of the action, fixed or computed from
// TargetMarker.
class TSWFActionJump : public TSWFAction4 {
 public:
  static constexpr std::uint8_t kCode = 0x99;
  TSWFActionJump() noexcept : TSWFAction4(kCode) {}

  std::int16_t BranchOffset = 0;
  // The stored offset is written as it stands (set by SetBranchOffset and by reading).
  bool StaticOffset = false;

  void SetBranchOffset(std::int16_t offset) noexcept {
    BranchOffset = offset;
    StaticOffset = true;
  }
  // The marker, made on first request (owned with the action until placed in a list).
  std::shared_ptr<TSWFOffsetMarker> GetTargetMarker();
  const std::shared_ptr<TSWFOffsetMarker>& TargetMarker() const noexcept { return targetMarker_; }
  void SetTargetMarker(std::shared_ptr<TSWFOffsetMarker> marker) noexcept { targetMarker_ = std::move(marker); }

  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
  std::vector<TSWFOffsetMarker*> ReferencedMarkers() const override;

 protected:
  explicit TSWFActionJump(std::uint8_t code) noexcept : TSWFAction4(code) {}

 private:
  std::shared_ptr<TSWFOffsetMarker> targetMarker_;
};

class TSWFActionIf final : public TSWFActionJump {
 public:
  static constexpr std::uint8_t kCode = 0x9D;
  TSWFActionIf() noexcept : TSWFActionJump(kCode) {}
};

class TSWFActionGetURL2 final : public TSWFAction4 {
 public:
  static constexpr std::uint8_t kCode = 0x9A;
  TSWFActionGetURL2() noexcept : TSWFAction4(kCode) {}
  // 0 none, 1 GET, 2 POST.
  std::uint8_t SendVarsMethod = 0;
  bool LoadTarget = false;
  bool LoadVariables = false;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionGotoFrame2 final : public TSWFAction4 {
 public:
  static constexpr std::uint8_t kCode = 0x9F;
  TSWFActionGotoFrame2() noexcept : TSWFAction4(kCode) {}
  bool SceneBiasFlag = false;
  bool PlayFlag = false;
  std::uint16_t SceneBias = 0;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionStoreRegister final : public TSWFAction5 {
 public:
  static constexpr std::uint8_t kCode = 0x87;
  TSWFActionStoreRegister() noexcept : TSWFAction5(kCode) {}
  std::uint8_t RegisterNumber = 0;
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionConstantPool final : public TSWFAction5 {
 public:
  static constexpr std::uint8_t kCode = 0x88;
  TSWFActionConstantPool() noexcept : TSWFAction5(kCode) {}
  std::vector<std::string> Constants;
  // Appends the source's constants.
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

// A block action whose size counts the bytes of the block that follows it: fixed, or computed from
// EndMarker; without either the stored size is written.
class TSWFSizedAction : public TSWFAction5 {
 public:
  std::shared_ptr<TSWFOffsetMarker> GetEndMarker();
  const std::shared_ptr<TSWFOffsetMarker>& EndMarker() const noexcept { return endMarker_; }
  void SetEndMarker(std::shared_ptr<TSWFOffsetMarker> marker) noexcept { endMarker_ = std::move(marker); }
  // The stored size is written as it stands (set by the size setter and by reading).
  bool StaticSize = false;
  std::vector<TSWFOffsetMarker*> ReferencedMarkers() const override;

 protected:
  using TSWFAction5::TSWFAction5;
  // Writes a size field: the stored value, or the distance to EndMarker.
  void WriteSize(TBitsEngine& engine, std::uint16_t storedSize);
  void AssignMarkerState(const TSWFSizedAction& source) noexcept { StaticSize = source.StaticSize; }

 private:
  std::shared_ptr<TSWFOffsetMarker> endMarker_;
};

class TSWFActionWith final : public TSWFSizedAction {
 public:
  static constexpr std::uint8_t kCode = 0x94;
  TSWFActionWith() noexcept : TSWFSizedAction(kCode) {}
  std::uint16_t Size = 0;
  void SetSize(std::uint16_t size) noexcept {
    Size = size;
    StaticSize = true;
  }
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

class TSWFActionDefineFunction final : public TSWFSizedAction {
 public:
  static constexpr std::uint8_t kCode = 0x9B;
  TSWFActionDefineFunction() noexcept : TSWFSizedAction(kCode) {}
  std::string FunctionName;
  std::vector<std::string> Params;
  std::uint16_t CodeSize = 0;
  void SetCodeSize(std::uint16_t size) noexcept {
    CodeSize = size;
    StaticSize = true;
  }
  // Appends the source's parameters.
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

struct TSWFFunctionParam {
  std::uint8_t Register = 0;
  std::string Name;
  bool operator==(const TSWFFunctionParam&) const = default;
};

// DefineFunction2 belongs to the version 7 family but has the block size of the function
// definitions.
class TSWFActionDefineFunction2 final : public TSWFSizedAction {
 public:
  static constexpr std::uint8_t kCode = 0x8E;
  TSWFActionDefineFunction2() noexcept : TSWFSizedAction(kCode) {}
  std::string FunctionName;
  std::uint8_t RegisterCount = 0;
  bool PreloadParent = false, PreloadRoot = false, SuppressSuper = false, PreloadSuper = false;
  bool SuppressArguments = false, PreloadArguments = false, SuppressThis = false, PreloadThis = false;
  bool PreloadGlobal = false;
  std::vector<TSWFFunctionParam> Params;
  std::uint16_t CodeSize = 0;
  void SetCodeSize(std::uint16_t size) noexcept {
    CodeSize = size;
    StaticSize = true;
  }
  int GetMinVersion() const override { return 7; }
  // Appends the source's parameters.
  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
};

// Try: the try, catch and finally blocks follow the action in that order; their sizes are fixed or
// computed from the three end markers.
class TSWFActionTry final : public TSWFAction7 {
 public:
  static constexpr std::uint8_t kCode = 0x8F;
  TSWFActionTry() noexcept : TSWFAction7(kCode) {}
  bool CatchInRegister = false;
  bool HasFinally = false;
  bool HasCatch = false;
  std::uint16_t TrySize = 0, CatchSize = 0, FinallySize = 0;
  std::uint8_t CatchRegister = 0;
  std::string CatchName;
  bool StaticSizes = false;

  void SetTrySize(std::uint16_t v) noexcept {
    TrySize = v;
    StaticSizes = true;
  }
  void SetCatchSize(std::uint16_t v) noexcept {
    CatchSize = v;
    StaticSizes = true;
  }
  void SetFinallySize(std::uint16_t v) noexcept {
    FinallySize = v;
    StaticSizes = true;
  }
  std::shared_ptr<TSWFOffsetMarker> GetTryEndMarker();
  std::shared_ptr<TSWFOffsetMarker> GetCatchEndMarker();
  std::shared_ptr<TSWFOffsetMarker> GetFinallyEndMarker();
  const std::shared_ptr<TSWFOffsetMarker>& TryEndMarker() const noexcept { return tryEnd_; }
  const std::shared_ptr<TSWFOffsetMarker>& CatchEndMarker() const noexcept { return catchEnd_; }
  const std::shared_ptr<TSWFOffsetMarker>& FinallyEndMarker() const noexcept { return finallyEnd_; }
  void SetTryEndMarker(std::shared_ptr<TSWFOffsetMarker> m) noexcept { tryEnd_ = std::move(m); }
  void SetCatchEndMarker(std::shared_ptr<TSWFOffsetMarker> m) noexcept { catchEnd_ = std::move(m); }
  void SetFinallyEndMarker(std::shared_ptr<TSWFOffsetMarker> m) noexcept { finallyEnd_ = std::move(m); }

  void Assign(const TSWFAction& source) override;
  void ReadData(TBitsEngine& engine) override;
  void WriteData(TBitsEngine& engine) override;
  std::vector<TSWFOffsetMarker*> ReferencedMarkers() const override;

 private:
  std::shared_ptr<TSWFOffsetMarker> tryEnd_, catchEnd_, finallyEnd_;
};

// --- Actions without data, by family.
using TSWFActionNextFrame = TSWFPlainAction<0x04, TSWFAction>;
using TSWFActionPreviousFrame = TSWFPlainAction<0x05, TSWFAction>;
using TSWFActionPlay = TSWFPlainAction<0x06, TSWFAction>;
using TSWFActionStop = TSWFPlainAction<0x07, TSWFAction>;
using TSWFActionToggleQuality = TSWFPlainAction<0x08, TSWFAction>;
using TSWFActionStopSounds = TSWFPlainAction<0x09, TSWFAction>;

using TSWFActionAdd = TSWFPlainAction<0x0A, TSWFAction4>;
using TSWFActionSubtract = TSWFPlainAction<0x0B, TSWFAction4>;
using TSWFActionMultiply = TSWFPlainAction<0x0C, TSWFAction4>;
using TSWFActionDivide = TSWFPlainAction<0x0D, TSWFAction4>;
using TSWFActionEquals = TSWFPlainAction<0x0E, TSWFAction4>;
using TSWFActionLess = TSWFPlainAction<0x0F, TSWFAction4>;
using TSWFActionAnd = TSWFPlainAction<0x10, TSWFAction4>;
using TSWFActionOr = TSWFPlainAction<0x11, TSWFAction4>;
using TSWFActionNot = TSWFPlainAction<0x12, TSWFAction4>;
using TSWFActionStringEquals = TSWFPlainAction<0x13, TSWFAction4>;
using TSWFActionStringLength = TSWFPlainAction<0x14, TSWFAction4>;
using TSWFActionStringExtract = TSWFPlainAction<0x15, TSWFAction4>;
using TSWFActionPop = TSWFPlainAction<0x17, TSWFAction4>;
using TSWFActionToInteger = TSWFPlainAction<0x18, TSWFAction4>;
using TSWFActionGetVariable = TSWFPlainAction<0x1C, TSWFAction4>;
using TSWFActionSetVariable = TSWFPlainAction<0x1D, TSWFAction4>;
using TSWFActionSetTarget2 = TSWFPlainAction<0x20, TSWFAction4>;
using TSWFActionStringAdd = TSWFPlainAction<0x21, TSWFAction4>;
using TSWFActionGetProperty = TSWFPlainAction<0x22, TSWFAction4>;
using TSWFActionSetProperty = TSWFPlainAction<0x23, TSWFAction4>;
using TSWFActionCloneSprite = TSWFPlainAction<0x24, TSWFAction4>;
using TSWFActionRemoveSprite = TSWFPlainAction<0x25, TSWFAction4>;
using TSWFActionTrace = TSWFPlainAction<0x26, TSWFAction4>;
using TSWFActionStartDrag = TSWFPlainAction<0x27, TSWFAction4>;
using TSWFActionEndDrag = TSWFPlainAction<0x28, TSWFAction4>;
using TSWFActionStringLess = TSWFPlainAction<0x29, TSWFAction4>;
using TSWFActionRandomNumber = TSWFPlainAction<0x30, TSWFAction4>;
using TSWFActionMBStringLength = TSWFPlainAction<0x31, TSWFAction4>;
using TSWFActionCharToAscii = TSWFPlainAction<0x32, TSWFAction4>;
using TSWFActionAsciiToChar = TSWFPlainAction<0x33, TSWFAction4>;
using TSWFActionGetTime = TSWFPlainAction<0x34, TSWFAction4>;
using TSWFActionMBStringExtract = TSWFPlainAction<0x35, TSWFAction4>;
using TSWFActionMBCharToAscii = TSWFPlainAction<0x36, TSWFAction4>;
using TSWFActionMBAsciiToChar = TSWFPlainAction<0x37, TSWFAction4>;
// Call has no data; its record carries a length of 0.
using TSWFActionCall = TSWFPlainAction<0x9E, TSWFAction4>;

using TSWFActionDelete = TSWFPlainAction<0x3A, TSWFAction5>;
using TSWFActionDelete2 = TSWFPlainAction<0x3B, TSWFAction5>;
using TSWFActionDefineLocal = TSWFPlainAction<0x3C, TSWFAction5>;
using TSWFActionCallFunction = TSWFPlainAction<0x3D, TSWFAction5>;
using TSWFActionReturn = TSWFPlainAction<0x3E, TSWFAction5>;
using TSWFActionModulo = TSWFPlainAction<0x3F, TSWFAction5>;
using TSWFActionNewObject = TSWFPlainAction<0x40, TSWFAction5>;
using TSWFActionDefineLocal2 = TSWFPlainAction<0x41, TSWFAction5>;
using TSWFActionInitArray = TSWFPlainAction<0x42, TSWFAction5>;
using TSWFActionInitObject = TSWFPlainAction<0x43, TSWFAction5>;
using TSWFActionTypeOf = TSWFPlainAction<0x44, TSWFAction5>;
using TSWFActionTargetPath = TSWFPlainAction<0x45, TSWFAction5>;
using TSWFActionEnumerate = TSWFPlainAction<0x46, TSWFAction5>;
using TSWFActionAdd2 = TSWFPlainAction<0x47, TSWFAction5>;
using TSWFActionLess2 = TSWFPlainAction<0x48, TSWFAction5>;
using TSWFActionEquals2 = TSWFPlainAction<0x49, TSWFAction5>;
using TSWFActionToNumber = TSWFPlainAction<0x4A, TSWFAction5>;
using TSWFActionToString = TSWFPlainAction<0x4B, TSWFAction5>;
using TSWFActionPushDuplicate = TSWFPlainAction<0x4C, TSWFAction5>;
using TSWFActionStackSwap = TSWFPlainAction<0x4D, TSWFAction5>;
using TSWFActionGetMember = TSWFPlainAction<0x4E, TSWFAction5>;
using TSWFActionSetMember = TSWFPlainAction<0x4F, TSWFAction5>;
using TSWFActionIncrement = TSWFPlainAction<0x50, TSWFAction5>;
using TSWFActionDecrement = TSWFPlainAction<0x51, TSWFAction5>;
using TSWFActionCallMethod = TSWFPlainAction<0x52, TSWFAction5>;
using TSWFActionNewMethod = TSWFPlainAction<0x53, TSWFAction5>;
using TSWFActionBitAnd = TSWFPlainAction<0x60, TSWFAction5>;
using TSWFActionBitOr = TSWFPlainAction<0x61, TSWFAction5>;
using TSWFActionBitXor = TSWFPlainAction<0x62, TSWFAction5>;
using TSWFActionBitLShift = TSWFPlainAction<0x63, TSWFAction5>;
using TSWFActionBitRShift = TSWFPlainAction<0x64, TSWFAction5>;
using TSWFActionBitURShift = TSWFPlainAction<0x65, TSWFAction5>;

using TSWFActionInstanceOf = TSWFPlainAction<0x54, TSWFAction6>;
using TSWFActionEnumerate2 = TSWFPlainAction<0x55, TSWFAction6>;
using TSWFActionStrictEquals = TSWFPlainAction<0x66, TSWFAction6>;
using TSWFActionGreater = TSWFPlainAction<0x67, TSWFAction6>;
using TSWFActionStringGreater = TSWFPlainAction<0x68, TSWFAction6>;

using TSWFActionThrow = TSWFPlainAction<0x2A, TSWFAction7>;
using TSWFActionCastOp = TSWFPlainAction<0x2B, TSWFAction7>;
using TSWFActionImplementsOp = TSWFPlainAction<0x2C, TSWFAction7>;
using TSWFActionExtends = TSWFPlainAction<0x69, TSWFAction7>;

// --- List operations.

// A new action of the class for a code (the pseudo codes 0xFE and 0xFF included); null for code 0
// and every code without a class.
std::unique_ptr<TSWFAction> CreateActionObject(std::uint8_t actionCode);

// Reads action records from the engine's position into the list (appending) until an End action
// or until budget bytes (at most the bytes left) are consumed, then places inactive, labelled
// markers where branches and blocks end. Unknown actions are kept whole. Every action's data is
// read within its declared length. A record running past the data throws SwfError.
void ReadActionList(TBitsEngine& engine, TSWFActionList& list, std::size_t budget);

// Appends deep copies of the source's actions (markers included) and points the copies of the
// branches and blocks that compute their offsets at the copied markers. Throws SwfError when such
// a marker does not stand in the source list.
void CopyActionList(const TSWFActionList& source, TSWFActionList& destination);

// From the engine's position, steps over action records until past an End action or the end of
// the data; answers the position just after the End action (the start when there is none) and
// leaves the position where it was.
std::size_t FindActionListEnd(TBitsEngine& engine);

// Writes each action of the list in order (no End action). Throws SwfError when a branch or block
// refers to a marker that stands on the wrong side of it or not in the list, and when an offset
// does not fit its field.
void WriteActions(TBitsEngine& engine, const TSWFActionList& list);
// WriteActions, then the End action (a 0 byte).
void WriteActionList(TBitsEngine& engine, const TSWFActionList& list);

}  // namespace swf
