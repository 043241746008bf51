/*
 * Turns action bytecode into a list of action objects, writes such a list back and copies it.
 * Reading makes an object for the code byte, lets it parse its data within the record's length,
 * then puts offset markers where branches and block sizes land. A marker is shared by the list,
 * which gives its position, and the action whose field it fills. Writing resets the markers,
 * writes the actions in list order while active markers fill in distances, and then checks that no
 * reference stayed open. Copying clones the actions first and connects the markers afterwards.
 */
#include "swf/actions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/numbers.h"
#include "swf/swf_error.h"

namespace swf {

namespace {

// Keeps both digits for the error texts: code 7 gives 0x07.
std::string CodeText(std::uint8_t code) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[code >> 4] + kDigits[code & 15];
}

}  // namespace

// ---------------------------------------------------------------- TSWFAction

void TSWFAction::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }

// ActionPosition becomes the place in the output here, replacing the input position that reading
// stored.
void TSWFAction::WriteToStream(TBitsEngine& engine) {
  ActionPosition = engine.Position();
  engine.WriteByte(actionCode_);
  // Codes below 0x80 are a lone byte with neither length nor data, so WriteData is not called for
  // them.
  if (actionCode_ < 0x80) return;
  // The data is written in place behind a length placeholder that is filled in afterwards.
  ByteBuffer& out = engine.Output();
  const std::size_t lengthPosition = out.Position();
  engine.WriteWord(0);
  WriteData(engine);
  // Bytes that the typed reader left over follow the known fields, so a record read with a longer
  // body keeps them, and they count in the length.
  engine.WriteBytes(ExtraData);
  engine.FlushBits(false);
  // The two bytes of the length field do not count themselves: a field at 10 and an end at 15 give
  // 15 - 10 - 2 = 3.
  const std::size_t length = out.Position() - lengthPosition - 2;
  if (length > 0xFFFF) {
    throw SwfError("action " + CodeText(actionCode_) + " has " + std::to_string(length) +
                   " bytes of data; at most 65535 fit");
  }
  DataLength = static_cast<std::uint16_t>(length);
  platform::StoreU16LE(out.Data() + lengthPosition, DataLength);
}

// A code byte alone, or code, two length bytes and the data: a branch with a 2-byte offset takes 3
// + 2 = 5. DataLength holds what the last read or write stored, so the result is meaningful after
// one of them; PlaceMarker relies on the value from reading.
std::size_t TSWFAction::RecordSize() const noexcept {
  return actionCode_ < 0x80 ? 1 : 3 + static_cast<std::size_t>(DataLength);
}

// Builds an empty object of the class registered for the code and lets the virtual Assign fill it.
// Branches, blocks and try actions come out without a connection to the copied markers;
// CopyActionList makes that in a second step.
std::unique_ptr<TSWFAction> TSWFAction::Clone() const {
  auto copy = CreateActionObject(actionCode_);
  if (!copy) throw std::logic_error("no class for action " + CodeText(actionCode_));
  copy->Assign(*this);
  return copy;
}

// ---------------------------------------------------------------- TSWFActionList

TSWFAction* TSWFActionList::Add(TSWFActionPtr action) {
  // The list holds no null entries, and the loops over it dereference without asking.
  if (!action) throw std::invalid_argument("null action");
  actions_.push_back(std::move(action));
  return actions_.back().get();
}

void TSWFActionList::Insert(std::size_t index, TSWFActionPtr action) {
  if (!action) throw std::invalid_argument("null action");
  // An index equal to the size is allowed and appends, which PlaceMarker needs for a target behind
  // the last action.
  if (index > actions_.size()) throw std::out_of_range("action list index");
  actions_.insert(actions_.begin() + static_cast<std::ptrdiff_t>(index), std::move(action));
}

// Compares addresses, not contents, because a marker is identified by being the very object an
// action refers to. Gives -1 when it is absent.
std::ptrdiff_t TSWFActionList::IndexOf(const TSWFAction* action) const noexcept {
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].get() == action) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

int TSWFActionList::MaxMinVersion() const {
  // An empty list gives 0, so the tag's own minimum decides in the callers' std::max.
  int version = 0;
  for (const auto& action : actions_) version = std::max(version, action->GetMinVersion());
  return version;
}

// ---------------------------------------------------------------- TSWFOffsetMarker

void TSWFOffsetMarker::Assign(const TSWFAction& source) {
  // Copies the description of the marker but not its pending fields or written position: these
  // belong to a writing pass over the source's output and mean nothing for the copy.
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  InList = s.InList;
  BackTarget = s.BackTarget;
  Label = s.Label;
  OffsetSize = s.OffsetSize;
  Active = s.Active;
}

// Forgets the previous pass. Without this, a second write of the same list would take a backward
// target's old position for a new one, and a forward target would count as already passed and be
// refused.
void TSWFOffsetMarker::BeginWrite() noexcept {
  pending_.clear();
  written_ = false;
}

// Stores the distance from the field's counting base to the target. For a 2-byte field at 100 that
// counts from 102, a target at 112 stores 10 and a target at 95 stores -7, which is 0xFFF9 in the
// file.
void TSWFOffsetMarker::Patch(ByteBuffer& out, const PendingField& field, std::size_t target) const {
  std::size_t base = field.from.position;
  // A base given as a marker is looked up as late as this, since its position is unknown while the
  // referring action is being written. That marker must therefore stand earlier in the list than
  // the target.
  if (field.from.marker) {
    if (!field.from.marker->written_) throw SwfError("a block size counts from a marker that was not written before");
    base = field.from.marker->writtenPosition_;
  }
  // Positions are unsigned, so both are widened to signed 64 bits before subtracting; a backward
  // distance would wrap around otherwise.
  const std::int64_t distance = static_cast<std::int64_t>(target) - static_cast<std::int64_t>(base);
  std::int64_t low = 0;
  std::int64_t high = 0;
  if (OffsetSize == 4) {
    low = field.isSigned ? INT32_MIN : 0;
    high = field.isSigned ? INT32_MAX : UINT32_MAX;
  } else {
    low = field.isSigned ? INT16_MIN : 0;
    high = field.isSigned ? INT16_MAX : UINT16_MAX;
  }
  // A distance outside the field's range is refused instead of cut: a signed 2-byte field takes
  // -32768 to 32767, an unsigned one 0 to 65535.
  if (distance < low || distance > high) {
    throw SwfError("branch or block distance " + std::to_string(distance) + " does not fit its " +
                   std::to_string(OffsetSize) + "-byte field");
  }
  if (field.position + static_cast<std::size_t>(OffsetSize) > out.Size()) {
    throw SwfError("offset field outside the output");
  }
  if (OffsetSize == 4) {
    platform::StoreU32LE(out.Data() + field.position, static_cast<std::uint32_t>(distance));
  } else {
    platform::StoreU16LE(out.Data() + field.position, static_cast<std::uint16_t>(distance));
  }
}

// Connects one field in the output with this marker. A backward target has been written already,
// so the field is filled at once; a forward target is still to come, so the field waits in
// pending_ until WriteData. BackTarget must match the real order in the list, and both mismatches
// throw.
void TSWFOffsetMarker::Refer(ByteBuffer& out, std::size_t fieldPosition, CountFrom from, bool isSigned) {
  if (OffsetSize != 2 && OffsetSize != 4) throw SwfError("marker offset size " + std::to_string(OffsetSize));
  FieldPosition = fieldPosition;
  const PendingField field{fieldPosition, from, isSigned};
  if (BackTarget) {
    if (!written_) throw SwfError("a backward branch target does not stand before its branch");
    // For a backward target SavedPosition is the marker's own position, stored by WriteData.
    Patch(out, field, SavedPosition);
  } else {
    if (written_) throw SwfError("a forward branch target does not stand after its branch");
    // For a forward target SavedPosition holds the field's position instead. Several branches may
    // share one marker: each adds an entry to pending_, while SavedPosition keeps the latest.
    SavedPosition = fieldPosition;
    pending_.push_back(field);
  }
}

void TSWFOffsetMarker::WriteReference(TBitsEngine& engine, bool isSigned) {
  engine.FlushBits(true);
  ByteBuffer& out = engine.Output();
  const std::size_t fieldPosition = out.Position();
  // The field must exist before Refer is called, because a backward target patches it immediately
  // and Patch checks that it lies within the output.
  out.WriteZeros(static_cast<std::size_t>(OffsetSize == 4 ? 4 : 2));
  // The distance counts from the first byte behind the field: a 2-byte field at 40 counts from 42.
  Refer(out, fieldPosition, {fieldPosition + static_cast<std::size_t>(OffsetSize), nullptr}, isSigned);
}

// Puts no bytes into the output; it notes where the marker stands and settles the fields that
// waited for it.
void TSWFOffsetMarker::WriteData(TBitsEngine& engine) {
  InList = true;
  // An inactive marker leaves written_ false. The actions that refer to it write their stored
  // numbers and do not report it in ReferencedMarkers, so nothing waits for it.
  if (!Active) return;
  const std::size_t here = engine.Position();
  written_ = true;
  writtenPosition_ = here;
  if (BackTarget) {
    SavedPosition = here;
    return;
  }
  // Each waiting field has its own base, so branches from different places to this marker get
  // different distances.
  for (const PendingField& field : pending_) Patch(engine.Output(), field, here);
  // Emptying the queue is what tells the check at the end of WriteActions that the references are
  // settled.
  pending_.clear();
}

// ---------------------------------------------------------------- raw actions

void TSWFActionByteCode::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }

// Data already consists of whole records with their codes and lengths, so no code byte or length
// goes in front of it.
void TSWFActionByteCode::WriteToStream(TBitsEngine& engine) {
  ActionPosition = engine.Position();
  engine.WriteBytes(Data);
}

// The factory goes by code and would give null or, for the pseudo codes, a different class, so the
// copy is made directly with the same code.
std::unique_ptr<TSWFAction> TSWFActionUnknown::Clone() const {
  auto copy = std::make_unique<TSWFActionUnknown>(ActionCode());
  copy->Assign(*this);
  return copy;
}

// ---------------------------------------------------------------- simple data actions

void TSWFActionGotoFrame::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionGotoFrame::ReadData(TBitsEngine& engine) { Frame = engine.ReadWord(); }
void TSWFActionGotoFrame::WriteData(TBitsEngine& engine) { engine.WriteWord(Frame); }

void TSWFActionGetUrl::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionGetUrl::ReadData(TBitsEngine& engine) {
  URL = engine.ReadString();
  Target = engine.ReadString();
}
void TSWFActionGetUrl::WriteData(TBitsEngine& engine) {
  engine.WriteString(URL, true, true);
  engine.WriteString(Target);
}

void TSWFActionWaitForFrame::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionWaitForFrame::ReadData(TBitsEngine& engine) {
  Frame = engine.ReadWord();
  SkipCount = engine.ReadByte();
}
void TSWFActionWaitForFrame::WriteData(TBitsEngine& engine) {
  engine.WriteWord(Frame);
  engine.WriteByte(SkipCount);
}

void TSWFActionSetTarget::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionSetTarget::ReadData(TBitsEngine& engine) { TargetName = engine.ReadString(); }
void TSWFActionSetTarget::WriteData(TBitsEngine& engine) { engine.WriteString(TargetName); }

void TSWFActionGoToLabel::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionGoToLabel::ReadData(TBitsEngine& engine) { FrameLabel = engine.ReadString(); }
void TSWFActionGoToLabel::WriteData(TBitsEngine& engine) { engine.WriteString(FrameLabel); }

void TSWFActionWaitForFrame2::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionWaitForFrame2::ReadData(TBitsEngine& engine) { SkipCount = engine.ReadByte(); }
void TSWFActionWaitForFrame2::WriteData(TBitsEngine& engine) { engine.WriteByte(SkipCount); }

void TSWFActionGetURL2::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionGetURL2::ReadData(TBitsEngine& engine) {
  const std::uint8_t flags = engine.ReadByte();
  // The two top bits are the method, bits 1 and 0 the two switches: 0x42 gives method 1,
  // LoadTarget true and LoadVariables false.
  SendVarsMethod = static_cast<std::uint8_t>(flags >> 6);
  LoadTarget = (flags & 0x02) != 0;
  LoadVariables = (flags & 0x01) != 0;
}
void TSWFActionGetURL2::WriteData(TBitsEngine& engine) {
  engine.WriteBits(SendVarsMethod, 2);
  // The four middle bits are ignored on reading and written as zero; the four writes together make
  // exactly one byte.
  engine.WriteBits(0, 4);
  engine.WriteBit(LoadTarget);
  engine.WriteBit(LoadVariables);
}

void TSWFActionGotoFrame2::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  SceneBiasFlag = s.SceneBiasFlag;
  PlayFlag = s.PlayFlag;
  // The bias has a meaning only together with its flag, so without the flag the destination's
  // value stays.
  if (s.SceneBiasFlag) SceneBias = s.SceneBias;
}
void TSWFActionGotoFrame2::ReadData(TBitsEngine& engine) {
  const std::uint8_t flags = engine.ReadByte();
  SceneBiasFlag = (flags & 0x02) != 0;
  PlayFlag = (flags & 0x01) != 0;
  // The word is in the record only when the flag is set, so the data is 1 or 3 bytes long.
  // WriteData follows the same condition.
  if (SceneBiasFlag) SceneBias = engine.ReadWord();
}
void TSWFActionGotoFrame2::WriteData(TBitsEngine& engine) {
  engine.WriteBits(0, 6);
  engine.WriteBit(SceneBiasFlag);
  engine.WriteBit(PlayFlag);
  if (SceneBiasFlag) engine.WriteWord(SceneBias);
}

void TSWFActionStoreRegister::Assign(const TSWFAction& source) { *this = SourceAs(*this, source); }
void TSWFActionStoreRegister::ReadData(TBitsEngine& engine) { RegisterNumber = engine.ReadByte(); }
void TSWFActionStoreRegister::WriteData(TBitsEngine& engine) { engine.WriteByte(RegisterNumber); }

void TSWFActionConstantPool::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  Constants.insert(Constants.end(), s.Constants.begin(), s.Constants.end());
}
void TSWFActionConstantPool::ReadData(TBitsEngine& engine) {
  const std::uint16_t count = engine.ReadWord();
  Constants.clear();
  for (std::uint16_t i = 0; i < count; ++i) Constants.push_back(engine.ReadString());
}
void TSWFActionConstantPool::WriteData(TBitsEngine& engine) {
  // The count field has 16 bits; 65536 entries would be cast to 0 and the strings behind it would
  // be misread.
  if (Constants.size() > 0xFFFF) throw SwfError("constant pool of " + std::to_string(Constants.size()) + " entries");
  engine.WriteWord(static_cast<std::uint16_t>(Constants.size()));
  for (const std::string& constant : Constants) engine.WriteString(constant);
}

// ---------------------------------------------------------------- Push

void TPushValueInfo::SetValueType(TPushValueType type) noexcept {
  // pvAuto stands for the type that SetFromVariant derived, so it leaves ValueType alone.
  if (type != TPushValueType::pvAuto) ValueType = type;
}

// Derives the push type from the alternative the variant holds and brings null and undefined into
// one form, a type with a string beside it. Types that share an alternative cannot be told apart
// here: a register number arrives as an integer and becomes pvInteger until SetValueType corrects
// it.
void TPushValueInfo::SetFromVariant(const TPushVariant& value) {
  using enum TPushValueType;
  Supported = true;
  Value = value;
  // Null and undefined keep the text from the tenth character of their marker text on.
  const auto markerText = [](const std::string& text) { return text.size() > 9 ? text.substr(9, 9) : std::string(); };
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          ValueType = pvUndefined;
          Value = std::string();
        } else if constexpr (std::is_same_v<T, TPushNull>) {
          ValueType = pvNull;
          Value = std::string();
        } else if constexpr (std::is_same_v<T, bool>) {
          ValueType = pvBoolean;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          ValueType = pvInteger;
        } else if constexpr (std::is_same_v<T, float>) {
          ValueType = pvFloat;
        } else if constexpr (std::is_same_v<T, double>) {
          ValueType = pvDouble;
        } else if constexpr (std::is_same_v<T, std::string>) {
          // ReadData passes null and undefined as these marker texts. Cutting the nine characters
          // of FlashVar_ leaves "undefined" here and "null" below as the stored value.
          if (v == "FlashVar_undefined") {
            ValueType = pvUndefined;
            Value = markerText(v);
          } else if (v == "FlashVar_null") {
            ValueType = pvNull;
            Value = markerText(v);
          } else {
            ValueType = pvString;
          }
        } else {
          // The value stays in the list, but WriteData passes over it without even a type byte.
          Supported = false;
        }
      },
      value);
}

namespace {

// Brings a value into integer form for the push types that store whole numbers; the callers then
// mask it to the width of their field. Text must parse as an integer, and alternatives without an
// integer form throw.
std::int64_t PushAsInteger(const TPushVariant& value) {
  return std::visit(
      [](const auto& v) -> std::int64_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? -1 : 0;  // a Boolean true is -1 as an integer
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return v;
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
          const double rounded = platform::RoundHalfEven(static_cast<double>(v));
          // The bounds lie just inside the 64-bit range, so the cast below is defined. Written as
          // a negated condition, the test also catches NaN, for which both comparisons are false.
          if (!(rounded >= -9.2e18 && rounded <= 9.2e18)) throw SwfError("push value out of the integer range");
          return static_cast<std::int64_t>(rounded);
        } else if constexpr (std::is_same_v<T, std::string>) {
          const auto parsed = platform::ParseInt(v);
          if (!parsed) throw SwfError("push value \"" + v + "\" is not an integer");
          return *parsed;
        } else {
          throw SwfError("push value has no integer form");
        }
      },
      value);
}

// The counterpart of PushAsInteger for the float and double types, with the same -1 for true. Very
// large integers may lose their lowest digits, as a double holds 53 bits.
double PushAsDouble(const TPushVariant& value) {
  return std::visit(
      [](const auto& v) -> double {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return 0.0;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? -1.0 : 0.0;
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, float> || std::is_same_v<T, double>) {
          return static_cast<double>(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          const auto parsed = platform::ParseDouble(v);
          if (!parsed) throw SwfError("push value \"" + v + "\" is not a number");
          return *parsed;
        } else {
          throw SwfError("push value has no number form");
        }
      },
      value);
}

// Text form for pvString. Values of null or undefined kind give an empty string, while an
// unsupported one throws.
std::string PushAsString(const TPushVariant& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return platform::FormatInt(v);
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
          return platform::FormatShortest(static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, TPushUnsupported>) {
          throw SwfError("push value has no text form");
        } else {
          return std::string();
        }
      },
      value);
}

}  // namespace

// Returns the index so that ReadData and Assign can set the exact type afterwards, which the
// variant alone does not tell.
std::size_t TSWFActionPush::AddValue(const TPushVariant& value) {
  TPushValueInfo info;
  info.SetFromVariant(value);
  Values.push_back(std::move(info));
  return Values.size() - 1;
}

int TSWFActionPush::GetMinVersion() const {
  for (const TPushValueInfo& info : Values) {
    // Compares the numeric type codes: a single value with a code above pvFloat raises the whole
    // action to version 5, and without one it stays at 4.
    if (static_cast<std::uint8_t>(info.ValueType) > static_cast<std::uint8_t>(TPushValueType::pvFloat)) return 5;
  }
  return 4;
}

void TSWFActionPush::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  for (const TPushValueInfo& info : s.Values) {
    const std::size_t index = AddValue(info.Value);
    // AddValue has derived a type from the value alone, so a copied register or constant index
    // would turn into a plain integer without this line.
    Values[index].SetValueType(info.ValueType);
  }
}

void TSWFActionPush::ReadData(TBitsEngine& engine) {
  using enum TPushValueType;
  ByteCursor& in = engine.Input();
  // Push has no value count. The loop ends with the record because ReadActionRecord has limited
  // the input to DataLength; without that limit it would take the following actions for values.
  while (in.Remaining() > 0) {
    const auto type = static_cast<TPushValueType>(engine.ReadByte());
    TPushVariant value;
    switch (type) {
      case pvString:
        value = engine.ReadString();
        break;
      case pvFloat:
        // A float fits into a double without loss, so the cast back in WriteData restores the
        // number.
        value = static_cast<double>(std::bit_cast<float>(engine.ReadDWord()));
        break;
      case pvNull:
        value = std::string("FlashVar_null");
        break;
      case pvUndefined:
        value = std::string("FlashVar_undefined");
        break;
      case pvRegister:
      case pvBoolean:
      case pvConstant8:
        value = std::int64_t{engine.ReadByte()};
        break;
      case pvDouble: {
        // The high 32-bit word first, each word least significant byte first.
        const std::uint64_t high = engine.ReadDWord();
        const std::uint64_t low = engine.ReadDWord();
        // Joins the two halves before reinterpreting them, so the result does not depend on the
        // byte order of the machine.
        value = std::bit_cast<double>((high << 32) | low);
        break;
      }
      case pvInteger:
        // The cast to 32 signed bits comes before widening: 0xFFFFFFFF becomes -1, not 4294967295.
        value = std::int64_t{static_cast<std::int32_t>(engine.ReadDWord())};
        break;
      case pvConstant16:
        value = std::int64_t{engine.ReadWord()};
        break;
      default:
        // A type without data repeats the previous value; before any value it is undefined.
        if (!Values.empty()) value = Values.back().Value;
        break;
    }
    const std::size_t index = AddValue(value);
    // Restores the type byte from the file over the derived one. A float held as a double would
    // otherwise be written back as 8 bytes, and a one-byte constant index as a 4-byte integer.
    Values[index].SetValueType(type);
  }
}

void TSWFActionPush::WriteData(TBitsEngine& engine) {
  using enum TPushValueType;
  for (const TPushValueInfo& info : Values) {
    if (!info.Supported) continue;
    engine.WriteByte(static_cast<std::uint8_t>(info.ValueType));
    switch (info.ValueType) {
      case pvString:
        engine.WriteString(PushAsString(info.Value));
        break;
      case pvFloat:
        engine.WriteDWord(std::bit_cast<std::uint32_t>(static_cast<float>(PushAsDouble(info.Value))));
        break;
      case pvNull:
      case pvUndefined:
        break;
      case pvRegister:
      case pvBoolean:
      case pvConstant8:
        // Keeps the low 8 bits: 300 is written as 44, and -1, the integer form of true, as 255.
        engine.WriteByte(static_cast<std::uint8_t>(PushAsInteger(info.Value) & 0xFF));
        break;
      case pvDouble: {
        // The word order mirrors ReadData: 1.0 has the bits 0x3FF0000000000000, so 0x3FF00000 is
        // written first and then 0.
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(PushAsDouble(info.Value));
        engine.WriteDWord(static_cast<std::uint32_t>(bits >> 32));
        engine.WriteDWord(static_cast<std::uint32_t>(bits));
        break;
      }
      case pvInteger:
        engine.WriteDWord(static_cast<std::uint32_t>(PushAsInteger(info.Value) & 0xFFFFFFFF));
        break;
      case pvConstant16:
        engine.WriteWord(static_cast<std::uint16_t>(PushAsInteger(info.Value) & 0xFFFF));
        break;
      default:
        break;  // a type byte without data, as read
    }
  }
}

// ---------------------------------------------------------------- branches and blocks

namespace {
// Creates the marker on first demand and gives the same one from then on, so whoever asks an
// action for its marker shares it with that action.
std::shared_ptr<TSWFOffsetMarker> MakeMarker(std::shared_ptr<TSWFOffsetMarker>& slot) {
  if (!slot) slot = std::make_shared<TSWFOffsetMarker>();
  return slot;
}
}  // namespace

// Creates the marker but does not place it. An active marker must be put into the action's own
// list, or WriteActions throws.
std::shared_ptr<TSWFOffsetMarker> TSWFActionJump::GetTargetMarker() { return MakeMarker(targetMarker_); }

// The source's marker is left out, since it stands in the source's list. Sharing it would tie this
// jump to a position in other code.
void TSWFActionJump::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  BranchOffset = s.BranchOffset;
  StaticOffset = s.StaticOffset;
}

// The offset is signed: 0xFFFB means 5 bytes back, which for a 5-byte jump is its own start.
void TSWFActionJump::ReadData(TBitsEngine& engine) { SetBranchOffset(static_cast<std::int16_t>(engine.ReadWord())); }

void TSWFActionJump::WriteData(TBitsEngine& engine) {
  // A fixed offset, a missing marker and an inactive (reader's) marker all mean the stored offset.
  if (StaticOffset || !targetMarker_ || !targetMarker_->Active) {
    engine.WriteWord(static_cast<std::uint16_t>(BranchOffset));
  } else {
    // Signed, because a branch can go either way.
    targetMarker_->WriteReference(engine, true);
  }
}

std::vector<TSWFOffsetMarker*> TSWFActionJump::ReferencedMarkers() const {
  // Must be the same condition as in WriteData. WriteActions resets and checks the markers given
  // here, so a marker reported but not used, or used but not reported, would defeat that check.
  if (StaticOffset || !targetMarker_ || !targetMarker_->Active) return {};
  return {targetMarker_.get()};
}

std::shared_ptr<TSWFOffsetMarker> TSWFSizedAction::GetEndMarker() { return MakeMarker(endMarker_); }

std::vector<TSWFOffsetMarker*> TSWFSizedAction::ReferencedMarkers() const {
  // The same three conditions as in WriteSize, for the reason given at TSWFActionJump.
  if (StaticSize || !endMarker_ || !endMarker_->Active) return {};
  return {endMarker_.get()};
}

// Shared by the actions with one block behind them. The stored size is used unless an active
// marker computes it.
void TSWFSizedAction::WriteSize(TBitsEngine& engine, std::uint16_t storedSize) {
  if (StaticSize || !endMarker_ || !endMarker_->Active) {
    engine.WriteWord(storedSize);
  } else {
    // Unsigned, since the block lies behind the action: lengths up to 65535 fit, and an end marker
    // before the action is refused.
    endMarker_->WriteReference(engine, false);
  }
}

void TSWFActionWith::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  AssignMarkerState(s);
  Size = s.Size;
}
void TSWFActionWith::ReadData(TBitsEngine& engine) { SetSize(engine.ReadWord()); }
void TSWFActionWith::WriteData(TBitsEngine& engine) { WriteSize(engine, Size); }

void TSWFActionDefineFunction::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  AssignMarkerState(s);
  FunctionName = s.FunctionName;
  Params.insert(Params.end(), s.Params.begin(), s.Params.end());
  CodeSize = s.CodeSize;
}
void TSWFActionDefineFunction::ReadData(TBitsEngine& engine) {
  FunctionName = engine.ReadString();
  const std::uint16_t count = engine.ReadWord();
  Params.clear();
  for (std::uint16_t i = 0; i < count; ++i) Params.push_back(engine.ReadString());
  // The code size ends the record, so a computed size counts from the byte behind this field.
  SetCodeSize(engine.ReadWord());
}
void TSWFActionDefineFunction::WriteData(TBitsEngine& engine) {
  // Tested before the first field is written, because the cast below would silently drop the upper
  // bits of the count.
  if (Params.size() > 0xFFFF) throw SwfError("function with " + std::to_string(Params.size()) + " parameters");
  engine.WriteString(FunctionName);
  engine.WriteWord(static_cast<std::uint16_t>(Params.size()));
  for (const std::string& param : Params) engine.WriteString(param);
  WriteSize(engine, CodeSize);
}

void TSWFActionDefineFunction2::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  AssignMarkerState(s);
  FunctionName = s.FunctionName;
  RegisterCount = s.RegisterCount;
  PreloadParent = s.PreloadParent;
  PreloadRoot = s.PreloadRoot;
  SuppressSuper = s.SuppressSuper;
  PreloadSuper = s.PreloadSuper;
  SuppressArguments = s.SuppressArguments;
  PreloadArguments = s.PreloadArguments;
  SuppressThis = s.SuppressThis;
  PreloadThis = s.PreloadThis;
  PreloadGlobal = s.PreloadGlobal;
  Params.insert(Params.end(), s.Params.begin(), s.Params.end());
  CodeSize = s.CodeSize;
}
void TSWFActionDefineFunction2::ReadData(TBitsEngine& engine) {
  FunctionName = engine.ReadString();
  // The count stands apart from the parameters, with the register count and two flag bytes between
  // them, so it is kept until the loop below.
  const std::uint16_t count = engine.ReadWord();
  RegisterCount = engine.ReadByte();
  const std::uint8_t flags = engine.ReadByte();
  // Example: 0x2A is 0010 1010 in binary, which sets SuppressSuper, SuppressArguments and
  // SuppressThis and leaves the other five false.
  PreloadParent = (flags & 0x80) != 0;
  PreloadRoot = (flags & 0x40) != 0;
  SuppressSuper = (flags & 0x20) != 0;
  PreloadSuper = (flags & 0x10) != 0;
  SuppressArguments = (flags & 0x08) != 0;
  PreloadArguments = (flags & 0x04) != 0;
  SuppressThis = (flags & 0x02) != 0;
  PreloadThis = (flags & 0x01) != 0;
  // Bit 0 alone is used; the other seven are dropped here and written as zero.
  PreloadGlobal = (engine.ReadByte() & 0x01) != 0;
  Params.clear();
  for (std::uint16_t i = 0; i < count; ++i) {
    TSWFFunctionParam param;
    param.Register = engine.ReadByte();
    param.Name = engine.ReadString();
    Params.push_back(std::move(param));
  }
  SetCodeSize(engine.ReadWord());
}
void TSWFActionDefineFunction2::WriteData(TBitsEngine& engine) {
  if (Params.size() > 0xFFFF) throw SwfError("function with " + std::to_string(Params.size()) + " parameters");
  engine.WriteString(FunctionName);
  engine.WriteWord(static_cast<std::uint16_t>(Params.size()));
  engine.WriteByte(RegisterCount);
  // The order must follow the masks in ReadData from 0x80 down to 0x01, as the bits are written
  // from the top. Swapping two names would exchange their meaning in the file.
  for (const bool flag : {PreloadParent, PreloadRoot, SuppressSuper, PreloadSuper, SuppressArguments, PreloadArguments,
                          SuppressThis, PreloadThis}) {
    engine.WriteBit(flag);
  }
  engine.WriteBits(0, 7);
  engine.WriteBit(PreloadGlobal);
  for (const TSWFFunctionParam& param : Params) {
    engine.WriteByte(param.Register);
    engine.WriteString(param.Name);
  }
  WriteSize(engine, CodeSize);
}

std::shared_ptr<TSWFOffsetMarker> TSWFActionTry::GetTryEndMarker() { return MakeMarker(tryEnd_); }
std::shared_ptr<TSWFOffsetMarker> TSWFActionTry::GetCatchEndMarker() { return MakeMarker(catchEnd_); }
std::shared_ptr<TSWFOffsetMarker> TSWFActionTry::GetFinallyEndMarker() { return MakeMarker(finallyEnd_); }

// Copies the stored sizes and flags without the three end markers; CopyActionList connects the
// copies of those markers.
void TSWFActionTry::Assign(const TSWFAction& source) {
  const auto& s = SourceAs(*this, source);
  TSWFAction::Assign(source);
  CatchInRegister = s.CatchInRegister;
  HasFinally = s.HasFinally;
  HasCatch = s.HasCatch;
  TrySize = s.TrySize;
  CatchSize = s.CatchSize;
  FinallySize = s.FinallySize;
  CatchRegister = s.CatchRegister;
  CatchName = s.CatchName;
  StaticSizes = s.StaticSizes;
}

void TSWFActionTry::ReadData(TBitsEngine& engine) {
  const std::uint8_t flags = engine.ReadByte();
  CatchInRegister = (flags & 0x04) != 0;
  HasFinally = (flags & 0x02) != 0;
  HasCatch = (flags & 0x01) != 0;
  // The three size words are present whatever the flags say, which gives them fixed places that
  // WriteData can patch later.
  SetTrySize(engine.ReadWord());
  SetCatchSize(engine.ReadWord());
  SetFinallySize(engine.ReadWord());
  // The last field has one of two forms: a register byte or a name, chosen by the flag.
  if (CatchInRegister) {
    CatchRegister = engine.ReadByte();
  } else {
    CatchName = engine.ReadString();
  }
}

namespace {
// True when a size comes from the marker and not from the stored number.
bool Computes(const std::shared_ptr<TSWFOffsetMarker>& marker) { return marker && marker->Active; }
}  // namespace

// Reports exactly the markers that WriteData hands to Refer. A catch or finally marker without its
// flag is left out, so it need not be in the list.
std::vector<TSWFOffsetMarker*> TSWFActionTry::ReferencedMarkers() const {
  std::vector<TSWFOffsetMarker*> markers;
  if (StaticSizes) return markers;
  if (Computes(tryEnd_)) markers.push_back(tryEnd_.get());
  if (HasCatch && Computes(catchEnd_)) markers.push_back(catchEnd_.get());
  if (HasFinally && Computes(finallyEnd_)) markers.push_back(finallyEnd_.get());
  return markers;
}

void TSWFActionTry::WriteData(TBitsEngine& engine) {
  ByteBuffer& out = engine.Output();
  engine.WriteBits(0, 5);
  engine.WriteBit(CatchInRegister);
  engine.WriteBit(HasFinally);
  engine.WriteBit(HasCatch);
  // Taken after the flag byte, so the try size lies at this position, the catch size 2 bytes on
  // and the finally size 4 bytes on.
  const std::size_t tryField = out.Position();
  // The stored sizes go out first and hold the places. A size with an active marker is overwritten
  // later, and the others stay as they are.
  engine.WriteWord(TrySize);
  engine.WriteWord(CatchSize);
  engine.WriteWord(FinallySize);
  if (CatchInRegister) {
    engine.WriteByte(CatchRegister);
  } else {
    engine.WriteString(CatchName);
  }
  if (StaticSizes) return;
  // Computed sizes are the lengths of the blocks that follow the action: try from the action's
  // end, catch from the try block's end, finally from the end of the block before it.
  const std::size_t actionEnd = out.Position() + ExtraData.size();
  // The end of the nearest block before the current one, or null while the action's end is the
  // base. With the action ending at 50 and blocks ending at 80, 95 and 100, the sizes are 30, 15
  // and 5. ExtraData counts into the action's end because WriteToStream appends it after this
  // method.
  const TSWFOffsetMarker* blockEnd = nullptr;
  if (Computes(tryEnd_)) {
    tryEnd_->Refer(out, tryField, {actionEnd, nullptr}, false);
    blockEnd = tryEnd_.get();
  }
  if (HasCatch && Computes(catchEnd_)) {
    // The fields lie two bytes apart, so the markers here must keep an OffsetSize of 2. The
    // position of blockEnd is read when this marker is reached, hence the try end has to come
    // before the catch end in the list.
    catchEnd_->Refer(out, tryField + 2, {actionEnd, blockEnd}, false);
    blockEnd = catchEnd_.get();
  }
  // Without a computed catch block the base is still the try end, or the action's end if that is
  // not computed either.
  if (HasFinally && Computes(finallyEnd_)) finallyEnd_->Refer(out, tryField + 4, {actionEnd, blockEnd}, false);
}

// ---------------------------------------------------------------- factory

namespace {

using ActionMaker = std::unique_ptr<TSWFAction> (*)();

// Gives the table one plain function pointer type for constructors of different classes.
template <class T>
std::unique_ptr<TSWFAction> MakeAction() {
  return std::make_unique<T>();
}

// The factory's table by code, filled from each class's own kCode, so a code is written once.
template <class... Actions>
constexpr std::array<ActionMaker, 256> ActionTable() {
  // Starts with null entries, so a code that no class claims stays null and CreateActionObject can
  // tell. Two classes with the same kCode would share one entry, and the later one in the list
  // would win.
  std::array<ActionMaker, 256> table{};
  ((table[Actions::kCode] = &MakeAction<Actions>), ...);
  return table;
}

// Built at compile time. A new action class has to be named here; otherwise its records are read
// as TSWFActionUnknown and its Clone throws.
constexpr std::array<ActionMaker, 256> kActionsByCode = ActionTable<
    TSWFActionNextFrame,
    TSWFActionPreviousFrame,
    TSWFActionPlay,
    TSWFActionStop,
    TSWFActionToggleQuality,
    TSWFActionStopSounds,
    TSWFActionAdd,
    TSWFActionSubtract,
    TSWFActionMultiply,
    TSWFActionDivide,
    TSWFActionEquals,
    TSWFActionLess,
    TSWFActionAnd,
    TSWFActionOr,
    TSWFActionNot,
    TSWFActionStringEquals,
    TSWFActionStringLength,
    TSWFActionStringExtract,
    TSWFActionPop,
    TSWFActionToInteger,
    TSWFActionGetVariable,
    TSWFActionSetVariable,
    TSWFActionSetTarget2,
    TSWFActionStringAdd,
    TSWFActionGetProperty,
    TSWFActionSetProperty,
    TSWFActionCloneSprite,
    TSWFActionRemoveSprite,
    TSWFActionTrace,
    TSWFActionStartDrag,
    TSWFActionEndDrag,
    TSWFActionStringLess,
    TSWFActionThrow,
    TSWFActionCastOp,
    TSWFActionImplementsOp,
    TSWFActionRandomNumber,
    TSWFActionMBStringLength,
    TSWFActionCharToAscii,
    TSWFActionAsciiToChar,
    TSWFActionGetTime,
    TSWFActionMBStringExtract,
    TSWFActionMBCharToAscii,
    TSWFActionMBAsciiToChar,
    TSWFActionDelete,
    TSWFActionDelete2,
    TSWFActionDefineLocal,
    TSWFActionCallFunction,
    TSWFActionReturn,
    TSWFActionModulo,
    TSWFActionNewObject,
    TSWFActionDefineLocal2,
    TSWFActionInitArray,
    TSWFActionInitObject,
    TSWFActionTypeOf,
    TSWFActionTargetPath,
    TSWFActionEnumerate,
    TSWFActionAdd2,
    TSWFActionLess2,
    TSWFActionEquals2,
    TSWFActionToNumber,
    TSWFActionToString,
    TSWFActionPushDuplicate,
    TSWFActionStackSwap,
    TSWFActionGetMember,
    TSWFActionSetMember,
    TSWFActionIncrement,
    TSWFActionDecrement,
    TSWFActionCallMethod,
    TSWFActionNewMethod,
    TSWFActionInstanceOf,
    TSWFActionEnumerate2,
    TSWFActionBitAnd,
    TSWFActionBitOr,
    TSWFActionBitXor,
    TSWFActionBitLShift,
    TSWFActionBitRShift,
    TSWFActionBitURShift,
    TSWFActionStrictEquals,
    TSWFActionGreater,
    TSWFActionStringGreater,
    TSWFActionExtends,
    TSWFActionGotoFrame,
    TSWFActionGetUrl,
    TSWFActionStoreRegister,
    TSWFActionConstantPool,
    TSWFActionWaitForFrame,
    TSWFActionSetTarget,
    TSWFActionGoToLabel,
    TSWFActionWaitForFrame2,
    TSWFActionDefineFunction2,
    TSWFActionTry,
    TSWFActionWith,
    TSWFActionPush,
    TSWFActionJump,
    TSWFActionGetURL2,
    TSWFActionDefineFunction,
    TSWFActionIf,
    TSWFActionCall,
    TSWFActionGotoFrame2,
    TSWFActionByteCode,
    TSWFOffsetMarker>();

}  // namespace

// Null means that no class has this code, and callers must deal with it. The two pseudo codes do
// get an object here, so that Clone works for them, and ReadActionRecord filters them out itself.
std::unique_ptr<TSWFAction> CreateActionObject(std::uint8_t actionCode) {
  const ActionMaker make = kActionsByCode[actionCode];
  return make ? make() : nullptr;
}

// ---------------------------------------------------------------- reading a list

namespace {

// Places one reader marker `offset` bytes from the end of action k (see ReadActionList).
bool PlaceMarker(TSWFActionList& list, std::size_t k, std::int64_t offset,
                 const std::shared_ptr<TSWFOffsetMarker>& marker, int& labelCounter) {
  // A marker from the reader shows where an offset leads, while the stored number still decides
  // what is written. Setting Active later makes the writer compute the distance.
  marker->Active = false;
  // An offset of zero leads to the action right behind and gets no marker in the list.
  if (offset == 0) return false;
  // By class: an unknown action read from a file may carry the code 0xFF.
  const auto isMarker = [](const TSWFAction* a) { return dynamic_cast<const TSWFOffsetMarker*>(a) != nullptr; };
  bool placed = false;
  std::size_t insertAt = 0;
  if (offset > 0) {
    // Uses up the offset record by record. With records of 5, 1 and 5 bytes behind action k, an
    // offset of 6 leaves 1 and then 0, so the marker goes behind the second one.
    std::int64_t rest = offset;
    for (std::size_t i = k + 1; i < list.Count(); ++i) {
      // Markers placed earlier take no bytes in the file, so counting them would shift the target.
      if (isMarker(list[i])) continue;
      rest -= static_cast<std::int64_t>(list[i]->RecordSize());
      if (rest == 0) {
        placed = true;
        insertAt = i + 1;
        break;
      }
      // Below zero the target lies inside a record, and no later boundary can match.
      if (rest < 0) break;
    }
  } else {
    std::int64_t rest = offset;
    // Starts with action k itself, because the offset counts from its end: a 5-byte jump with
    // offset -5 gets the marker directly before itself. The form i-- > 0 stops at index 0 without
    // wrapping the unsigned counter.
    for (std::size_t i = k + 1; i-- > 0;) {
      if (isMarker(list[i])) continue;
      rest += static_cast<std::int64_t>(list[i]->RecordSize());
      if (rest == 0) {
        placed = true;
        insertAt = i;
        break;
      }
      if (rest > 0) break;
    }
  }
  // The offset leads into the middle of an action or out of the list. The marker stays with its
  // action, with the offset in its label, and the stored number is still what gets written.
  if (!placed) {
    marker->InList = false;
    marker->Label = "Error Size offset: " + std::to_string(offset);
    return false;
  }
  list.Insert(insertAt, marker);
  marker->InList = true;
  // The number goes up for placed markers alone, so the labels run from 1 without gaps in the
  // order of placing.
  marker->Label = "label " + std::to_string(++labelCounter);
  return true;
}

// Gives the branches and blocks of a freshly read list their markers. The list grows during the
// walk, so Count is asked again in each round; an inserted marker met later matches none of the
// casts and is passed over.
void PlaceMarkers(TSWFActionList& list) {
  int labelCounter = 0;
  std::size_t k = 0;
  while (k < list.Count()) {
    TSWFAction* action = list[k];
    bool insertedBefore = false;
    if (auto* jump = dynamic_cast<TSWFActionJump*>(action)) {
      const auto marker = jump->GetTargetMarker();
      marker->BackTarget = jump->BranchOffset < 0;
      // A marker placed for a backward branch lands before the jump and moves it from k to k + 1.
      // Forward markers land behind k and move nothing that has been visited.
      if (PlaceMarker(list, k, jump->BranchOffset, marker, labelCounter) && jump->BranchOffset < 0) {
        insertedBefore = true;
      }
    } else if (auto* with = dynamic_cast<TSWFActionWith*>(action)) {
      const auto marker = with->GetEndMarker();
      marker->BackTarget = false;
      PlaceMarker(list, k, with->Size, marker, labelCounter);
    } else if (auto* function = dynamic_cast<TSWFActionDefineFunction*>(action)) {
      const auto marker = function->GetEndMarker();
      marker->BackTarget = false;
      PlaceMarker(list, k, function->CodeSize, marker, labelCounter);
    } else if (auto* function2 = dynamic_cast<TSWFActionDefineFunction2*>(action)) {
      const auto marker = function2->GetEndMarker();
      marker->BackTarget = false;
      PlaceMarker(list, k, function2->CodeSize, marker, labelCounter);
    } else if (auto* tryAction = dynamic_cast<TSWFActionTry*>(action)) {
      // The three ends are measured from the try action's end, so the sizes add up: 30, 15 and 5
      // give offsets of 30, 45 and 50. In the file each size counts from the block before it.
      std::int64_t offset = tryAction->TrySize;
      auto marker = tryAction->GetTryEndMarker();
      marker->BackTarget = false;
      PlaceMarker(list, k, offset, marker, labelCounter);
      offset += tryAction->CatchSize;
      if (tryAction->HasCatch) {
        marker = tryAction->GetCatchEndMarker();
        marker->BackTarget = false;
        PlaceMarker(list, k, offset, marker, labelCounter);
      }
      offset += tryAction->FinallySize;
      if (tryAction->HasFinally) {
        marker = tryAction->GetFinallyEndMarker();
        marker->BackTarget = false;
        PlaceMarker(list, k, offset, marker, labelCounter);
      }
    }
    // After a shift the jump sits at k + 1. A step of one would meet it again and insert its
    // marker again, without end.
    k += insertedBefore ? 2 : 1;
  }
}

std::unique_ptr<TSWFAction> ReadActionRecord(TBitsEngine& engine, std::uint8_t code, std::size_t position) {
  // The pseudo codes are no actions of a file: such a record is an unknown action.
  std::unique_ptr<TSWFAction> action =
      code == kActionByteCode || code == kActionOffsetMarker ? nullptr : CreateActionObject(code);
  // An unlisted code is kept as an object with its code, so it can be written again and its size
  // counts when markers are placed.
  if (!action) action = std::make_unique<TSWFActionUnknown>(code);
  // The position of the code byte, not of the data behind it.
  action->ActionPosition = position;
  if (code < 0x80) return action;
  ByteCursor& in = engine.Input();
  try {
    action->DataLength = engine.ReadWord();
    // Confines ReadData to this record. Push relies on it to find its end, and a bad count inside
    // one action cannot make it consume the next.
    platform::ReaderLimit limit(in, action->DataLength);
    action->ReadData(engine);
    engine.FlushBits(false);
    // Whatever ReadData left goes to ExtraData, and the skip puts the input at the next record
    // even when the data was longer than the known fields.
    const auto rest = in.Rest();
    action->ExtraData.assign(rest.begin(), rest.end());
    in.Skip(rest.size());
  } catch (const SwfError& error) {
    // Adds the action's code and offset to the message, since the inner error knows neither.
    throw SwfError("action " + CodeText(code) + " at offset " + std::to_string(position) + ": " + error.Message());
  }
  return action;
}

}  // namespace

void ReadActionList(TBitsEngine& engine, TSWFActionList& list, std::size_t budget) {
  ByteCursor& in = engine.Input();
  engine.FlushBits(false);
  // The budget may be larger than what is left of the input, so the smaller of the two applies.
  // The list ends at the End action or at this limit, whichever comes first.
  platform::ReaderLimit limit(in, std::min(budget, in.Remaining()));
  // The marker pass looks only at the actions read now, so they are gathered apart first.
  TSWFActionList read;
  while (in.Remaining() > 0) {
    const std::size_t position = in.Position();
    const std::uint8_t code = engine.ReadByte();
    // The End byte is consumed but not stored; WriteActionList adds it when writing.
    if (code == 0) break;
    read.Add(ReadActionRecord(engine, code, position));
  }
  // Runs after the last action is read, because a forward target can be found only when the
  // records behind the branch are known.
  PlaceMarkers(read);
  // The pointers are shared, not cloned, so the links between actions and markers survive the move
  // into the caller's list.
  for (const auto& action : read) list.Add(action);
}

// ---------------------------------------------------------------- copying a list

void CopyActionList(const TSWFActionList& source, TSWFActionList& destination) {
  // The copies go behind what the destination already holds. With 3 actions there, the copy of
  // source index 4 is found at 7.
  const std::size_t base = destination.Count();
  // The clones are all made before any marker is connected, as a forward branch refers to a marker
  // whose copy would not exist yet.
  for (const auto& action : source) destination.Add(TSWFActionPtr(action->Clone()));
  const auto copiedMarker = [&](const std::shared_ptr<TSWFOffsetMarker>& marker) -> std::shared_ptr<TSWFOffsetMarker> {
    // One clone was added per source action and in the same order, so an index in the source plus
    // base finds the copy.
    const std::ptrdiff_t index = source.IndexOf(marker.get());
    if (index < 0) throw SwfError("a branch or block refers to a marker outside its action list");
    const auto copy = destination.begin() + static_cast<std::ptrdiff_t>(base) + index;
    // The cast needs no check: the index was found through a pointer to a marker, and its clone
    // has the same class.
    return std::static_pointer_cast<TSWFOffsetMarker>(*copy);
  };
  for (std::size_t i = 0; i < source.Count(); ++i) {
    const TSWFAction* from = source[i];
    TSWFAction* to = destination[base + i];
    if (const auto* jump = dynamic_cast<const TSWFActionJump*>(from)) {
      if (!jump->StaticOffset && jump->TargetMarker()) {
        // Clone keeps the class, so the dynamic_cast on the source also settles the type of the
        // copy.
        static_cast<TSWFActionJump*>(to)->SetTargetMarker(copiedMarker(jump->TargetMarker()));
      }
    } else if (const auto* sized = dynamic_cast<const TSWFSizedAction*>(from)) {
      if (!sized->StaticSize && sized->EndMarker()) {
        static_cast<TSWFSizedAction*>(to)->SetEndMarker(copiedMarker(sized->EndMarker()));
      }
    } else if (const auto* tryAction = dynamic_cast<const TSWFActionTry*>(from)) {
      if (!tryAction->StaticSizes) {
        auto* tryCopy = static_cast<TSWFActionTry*>(to);
        if (tryAction->TryEndMarker()) tryCopy->SetTryEndMarker(copiedMarker(tryAction->TryEndMarker()));
        // The flags are asked as in ReferencedMarkers, so an end marker that is not in use need
        // not be in the source list.
        if (tryAction->HasCatch && tryAction->CatchEndMarker()) {
          tryCopy->SetCatchEndMarker(copiedMarker(tryAction->CatchEndMarker()));
        }
        if (tryAction->HasFinally && tryAction->FinallyEndMarker()) {
          tryCopy->SetFinallyEndMarker(copiedMarker(tryAction->FinallyEndMarker()));
        }
      }
    }
  }
}

// ---------------------------------------------------------------- other list operations

std::size_t FindActionListEnd(TBitsEngine& engine) {
  ByteCursor& in = engine.Input();
  const std::size_t start = in.Position();
  const std::span<const std::uint8_t> bytes = in.Rest();
  // Walks over the records by their lengths without creating objects and gives the position behind
  // the End byte. When the data runs out first, the result is the start position, which a found
  // end can never equal.
  std::size_t found = start;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t code = bytes[i++];
    if (code == 0) {
      found = start + i;
      break;
    }
    // The length is needed to step over the data, where a zero byte is no End. For 81 02 00 05 00
    // 00, the data 05 00 is skipped and the last byte ends the list, 6 bytes from the start.
    if (code >= 0x80) {
      if (bytes.size() - i < 2) break;
      const std::size_t length = platform::LoadU16LE(bytes.data() + i);
      i += 2;
      // Subtracting from the size keeps the comparison free of overflow, since i never exceeds the
      // size here.
      if (bytes.size() - i < length) break;
      i += length;
    }
  }
  in.Seek(start);
  return found;
}

void WriteActions(TBitsEngine& engine, const TSWFActionList& list) {
  for (const auto& action : list) {
    // Reset in a pass of its own, before anything is written: a branch may reach its marker's
    // state long before the marker's turn comes.
    if (auto* marker = dynamic_cast<TSWFOffsetMarker*>(action.get())) marker->BeginWrite();
    // Also covers markers that an action refers to but that are missing from the list. Without the
    // reset, a position from an earlier write could pass for one of this pass.
    for (TSWFOffsetMarker* marker : action->ReferencedMarkers()) marker->BeginWrite();
  }
  // List order matters, as a marker takes its position from the bytes written before it.
  for (const auto& action : list) action->WriteToStream(engine);
  for (const auto& action : list) {
    for (const TSWFOffsetMarker* marker : action->ReferencedMarkers()) {
      // A forward reference to an absent marker would leave zeros in its field without any other
      // sign. Either open fields or a marker never reached in this pass makes the write fail.
      if (marker->HasPendingReferences() || !marker->WrittenInThisPass()) {
        throw SwfError("action " + CodeText(action->ActionCode()) + " refers to a marker that is not in its list");
      }
    }
  }
}

void WriteActionList(TBitsEngine& engine, const TSWFActionList& list) {
  WriteActions(engine, list);
  // Kept apart from WriteActions, which serves callers that need the actions without the End byte.
  engine.WriteByte(0);
}

}  // namespace swf
