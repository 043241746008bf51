// Actions: byte layouts, Push typing and encoding, branch and block offsets from markers, the list
// reader's marker placement, copies, and round trips of read scripts.
#include "swf/actions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "swf/swf_error.h"
#include "swf_test_support.h"

namespace swf {
namespace {

using swf_test::Bytes;
using swf_test::Hex;
using swf_test::ToHex;

std::string Written(const TSWFActionList& list) {
  ByteBuffer buffer;
  TBitsEngine engine(buffer);
  WriteActions(engine, list);
  return ToHex(buffer.Bytes());
}

// Reads a byte table as an action list with the whole table as budget.
void Read(const Bytes& bytes, TSWFActionList& list) {
  ByteCursor cursor(bytes);
  TBitsEngine engine(cursor);
  ReadActionList(engine, list, bytes.size());
}

template <class T>
std::shared_ptr<T> Make() {
  return std::make_shared<T>();
}

TEST(ActionLayout, RecordsOfActionsWithAndWithoutData) {
  struct Case {
    const char* name;
    std::function<TSWFActionPtr()> make;
    const char* bytes;
  };
  const Case cases[] = {
      {"Stop", [] { return Make<TSWFActionStop>(); }, "07"},
      {"Call has a zero length", [] { return Make<TSWFActionCall>(); }, "9E 00 00"},
      {"empty Push", [] { return Make<TSWFActionPush>(); }, "96 00 00"},
      {"GotoFrame", [] {
         auto a = Make<TSWFActionGotoFrame>();
         a->Frame = 0x0102;
         return a;
       },
       "81 02 00 02 01"},
      // Text is UTF-8 in memory already; the URL is written as UTF-8, the target as it stands.
      {"GetURL", [] {
         auto a = Make<TSWFActionGetUrl>();
         a->URL = "h\xC3\xA9";
         a->Target = "_b";
         return a;
       },
       "83 07 00 68 C3 A9 00 5F 62 00"},
      {"WaitForFrame", [] {
         auto a = Make<TSWFActionWaitForFrame>();
         a->Frame = 3;
         a->SkipCount = 4;
         return a;
       },
       "8A 03 00 03 00 04"},
      {"WaitForFrame2 keeps its skip count", [] {
         auto a = Make<TSWFActionWaitForFrame2>();
         a->SkipCount = 5;
         return a;
       },
       "8D 01 00 05"},
      {"GetURL2 POST into a target", [] {
         auto a = Make<TSWFActionGetURL2>();
         a->SendVarsMethod = 2;
         a->LoadTarget = true;
         return a;
       },
       "9A 01 00 82"},
      {"GotoFrame2 with scene bias", [] {
         auto a = Make<TSWFActionGotoFrame2>();
         a->SceneBiasFlag = a->PlayFlag = true;
         a->SceneBias = 7;
         return a;
       },
       "9F 03 00 03 07 00"},
      {"ConstantPool", [] {
         auto a = Make<TSWFActionConstantPool>();
         a->Constants = {"a", "bc"};
         return a;
       },
       "88 07 00 02 00 61 00 62 63 00"},
      {"StoreRegister", [] {
         auto a = Make<TSWFActionStoreRegister>();
         a->RegisterNumber = 2;
         return a;
       },
       "87 01 00 02"},
      // Neither a fixed size nor an end marker: the stored size is written.
      {"With without a marker", [] {
         auto a = Make<TSWFActionWith>();
         a->Size = 5;
         return a;
       },
       "94 02 00 05 00"},
      {"DefineFunction without a marker", [] {
         auto a = Make<TSWFActionDefineFunction>();
         a->FunctionName = "f";
         a->Params = {"x"};
         a->CodeSize = 3;
         return a;
       },
       "9B 08 00 66 00 01 00 78 00 03 00"},
      {"DefineFunction2", [] {
         auto a = Make<TSWFActionDefineFunction2>();
         a->FunctionName = "g";
         a->RegisterCount = 3;
         a->PreloadParent = a->PreloadThis = a->PreloadGlobal = true;
         a->Params = {{1, "p"}};
         a->SetCodeSize(9);
         return a;
       },
       "8E 0C 00 67 00 01 00 03 81 01 01 70 00 09 00"},
      {"Try with a catch variable", [] {
         auto a = Make<TSWFActionTry>();
         a->HasCatch = true;
         a->SetTrySize(1);
         a->SetCatchSize(2);
         a->CatchName = "e";
         return a;
       },
       "8F 09 00 01 01 00 02 00 00 00 65 00"},
      {"raw byte code", [] {
         auto a = Make<TSWFActionByteCode>();
         a->Data = {0x07, 0x06};
         return a;
       },
       "07 06"},
  };
  for (const Case& c : cases) {
    TSWFActionList list;
    list.Add(c.make());
    EXPECT_EQ(Written(list), c.bytes) << c.name;
    // Every layout reads back to the same bytes (the pseudo action aside).
    if (list[0]->ActionCode() == kActionByteCode) continue;
    const Bytes bytes = Hex(c.bytes);
    TSWFActionList read;
    Read(bytes, read);
    ASSERT_EQ(read.Count(), 1u) << c.name;
    EXPECT_EQ(typeid(*read[0]), typeid(*list[0])) << c.name;
    EXPECT_EQ(Written(read), c.bytes) << c.name;
  }
}

TEST(ActionLayout, VersionFamilies) {
  EXPECT_EQ(TSWFActionStop().GetMinVersion(), 3);
  EXPECT_EQ(TSWFActionAdd().GetMinVersion(), 4);
  EXPECT_EQ(TSWFActionWith().GetMinVersion(), 5);
  EXPECT_EQ(TSWFActionStrictEquals().GetMinVersion(), 6);
  EXPECT_EQ(TSWFActionDefineFunction2().GetMinVersion(), 7);
  EXPECT_EQ(TSWFActionTry().GetMinVersion(), 7);
  EXPECT_EQ(TSWFOffsetMarker().GetMinVersion(), 3);
  // Every code of the factory makes an action of that code.
  int classes = 0;
  for (int code = 1; code < 256; ++code) {
    if (auto action = CreateActionObject(static_cast<std::uint8_t>(code))) {
      EXPECT_EQ(action->ActionCode(), code);
      ++classes;
    }
  }
  EXPECT_EQ(classes, 101);
  EXPECT_EQ(CreateActionObject(0), nullptr);
}

TEST(PushValues, TypingFromTheValue) {
  using enum TPushValueType;
  TSWFActionPush push;
  struct Case {
    TPushVariant value;
    TPushValueType type;
    TPushVariant stored;
  };
  const Case cases[] = {
      {std::monostate{}, pvUndefined, std::string()},
      {TPushNull{}, pvNull, std::string()},
      {std::int64_t{7}, pvInteger, std::int64_t{7}},
      {1.5f, pvFloat, 1.5f},
      {0.25, pvDouble, 0.25},
      {true, pvBoolean, true},
      {std::string("x"), pvString, std::string("x")},
      {std::string("FlashVar_null"), pvNull, std::string("null")},
      {std::string("FlashVar_undefined"), pvUndefined, std::string("undefined")},
  };
  for (const Case& c : cases) {
    const std::size_t i = push.AddValue(c.value);
    EXPECT_EQ(push.GetValueInfo(i).ValueType, c.type) << i;
    EXPECT_EQ(push.GetValue(i), c.stored) << i;
    EXPECT_TRUE(push.GetValueInfo(i).Supported);
  }
  EXPECT_FALSE(push.GetValueInfo(push.AddValue(TPushUnsupported{})).Supported);
}

TEST(PushValues, Encoding) {
  struct Case {
    const char* name;
    std::function<void(TSWFActionPush&)> fill;
    const char* data;
  };
  const Case cases[] = {
      {"integer 7", [](TSWFActionPush& p) { p.AddValue(std::int64_t{7}); }, "07 07 00 00 00"},
      {"negative integer", [](TSWFActionPush& p) { p.AddValue(std::int64_t{-2}); }, "07 FE FF FF FF"},
      {"true is -1", [](TSWFActionPush& p) { p.AddValue(true); }, "05 FF"},
      {"false", [](TSWFActionPush& p) { p.AddValue(false); }, "05 00"},
      {"string ab", [](TSWFActionPush& p) { p.AddValue(std::string("ab")); }, "00 61 62 00"},
      {"null and undefined", [](TSWFActionPush& p) {
         p.AddValue(std::string("FlashVar_null"));
         p.AddValue(std::string("FlashVar_undefined"));
       },
       "02 03"},
      {"float 1.5", [](TSWFActionPush& p) { p.AddValue(1.5f); }, "01 00 00 C0 3F"},
      // The high 32-bit word first, each word little-endian: 0.1 = 0x3FB999999999999A.
      {"double 0.1", [](TSWFActionPush& p) { p.AddValue(0.1); }, "06 99 99 B9 3F 9A 99 99 99"},
      {"register and constants", [](TSWFActionPush& p) {
         p.GetValueInfo(p.AddValue(std::int64_t{1})).SetValueType(TPushValueType::pvRegister);
         p.GetValueInfo(p.AddValue(std::int64_t{2})).SetValueType(TPushValueType::pvConstant8);
         p.GetValueInfo(p.AddValue(std::int64_t{0x1234})).SetValueType(TPushValueType::pvConstant16);
       },
       "04 01 08 02 09 34 12"},
      {"unsupported values write nothing", [](TSWFActionPush& p) {
         p.AddValue(TPushUnsupported{});
         p.AddValue(std::int64_t{1});
       },
       "07 01 00 00 00"},
      {"pvAuto keeps the chosen type", [](TSWFActionPush& p) {
         p.GetValueInfo(p.AddValue(std::string("a"))).SetValueType(TPushValueType::pvAuto);
       },
       "00 61 00"},
  };
  for (const Case& c : cases) {
    auto push = Make<TSWFActionPush>();
    c.fill(*push);
    TSWFActionList list;
    list.Add(push);
    const Bytes data = Hex(c.data);
    Bytes record{0x96, static_cast<std::uint8_t>(data.size()), 0};
    swf_test::Append(record, data);
    EXPECT_EQ(Written(list), ToHex(record)) << c.name;
  }
  // A text that is no number cannot be pushed as one.
  TSWFActionList list;
  auto push = Make<TSWFActionPush>();
  push->GetValueInfo(push->AddValue(std::string("abc"))).SetValueType(TPushValueType::pvInteger);
  list.Add(push);
  EXPECT_THROW(Written(list), SwfError);
}

TEST(PushValues, MinimumVersion) {
  TSWFActionPush push;
  EXPECT_EQ(push.GetMinVersion(), 4);
  push.AddValue(std::string("s"));
  push.AddValue(2.0f);
  EXPECT_EQ(push.GetMinVersion(), 4);
  push.AddValue(true);
  EXPECT_EQ(push.GetMinVersion(), 5);
  TSWFActionPush unsupported;
  unsupported.GetValueInfo(unsupported.AddValue(TPushUnsupported{})).SetValueType(TPushValueType::pvNull);
  EXPECT_EQ(unsupported.GetMinVersion(), 5);
}

TEST(PushValues, ReadingKeepsTheFileTypesAndValues) {
  // string, float 1.5, null, undefined, register 1, boolean 1, double 0.1, integer -2, constant8,
  // constant16, then type 11 which repeats the previous value.
  const Bytes bytes = Hex(
      "96 22 00 | 00 61 00 | 01 00 00 C0 3F | 02 | 03 | 04 01 | 05 01 | 06 99 99 B9 3F 9A 99 99 99 |"
      " 07 FE FF FF FF | 08 03 | 09 34 12 | 0B");
  TSWFActionList list;
  Read(bytes, list);
  ASSERT_EQ(list.Count(), 1u);
  const auto& push = dynamic_cast<const TSWFActionPush&>(*list[0]);
  ASSERT_EQ(push.ValueCount(), 11);
  using enum TPushValueType;
  const TPushValueType types[] = {pvString,  pvFloat,   pvNull,       pvUndefined,  pvRegister,           pvBoolean,
                                  pvDouble,  pvInteger, pvConstant8, pvConstant16, TPushValueType{11}};
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(push.GetValueInfo(i).ValueType, types[i]) << i;
  EXPECT_EQ(push.GetValue(1), TPushVariant(1.5));  // a float is kept as a double
  EXPECT_EQ(push.GetValue(2), TPushVariant(std::string("null")));
  EXPECT_EQ(push.GetValue(6), TPushVariant(0.1));
  EXPECT_EQ(push.GetValue(7), TPushVariant(std::int64_t{-2}));
  EXPECT_EQ(push.GetValue(10), push.GetValue(9));
  EXPECT_EQ(Written(list), ToHex(bytes));
}

TEST(PushValues, AnUnknownTypeFirstIsUndefined) {
  const Bytes bytes = Hex("96 01 00 0C");
  TSWFActionList list;
  Read(bytes, list);
  const auto& push = dynamic_cast<const TSWFActionPush&>(*list[0]);
  ASSERT_EQ(push.ValueCount(), 1);
  EXPECT_EQ(push.GetValue(0), TPushVariant(std::string()));
  EXPECT_EQ(Written(list), "96 01 00 0C");
}

TEST(Branches, OffsetsFromBuilderMarkers) {
  // A forward Jump over two Stops: offset 2.
  {
    TSWFActionList list;
    auto jump = Make<TSWFActionJump>();
    auto marker = jump->GetTargetMarker();
    marker->BackTarget = false;
    list.Add(jump);
    list.Add(Make<TSWFActionStop>());
    list.Add(Make<TSWFActionStop>());
    list.Add(marker);
    EXPECT_EQ(Written(list), "99 02 00 02 00 07 07");
    // Written again (as a movie is saved twice), the same bytes.
    EXPECT_EQ(Written(list), "99 02 00 02 00 07 07");
  }
  // A backward Jump to a target before two Stops: -7 (two Stops and the Jump's own 5 bytes).
  {
    TSWFActionList list;
    auto jump = Make<TSWFActionJump>();
    list.Add(jump->GetTargetMarker());
    list.Add(Make<TSWFActionStop>());
    list.Add(Make<TSWFActionStop>());
    list.Add(jump);
    EXPECT_EQ(Written(list), "07 07 99 02 00 F9 FF");
  }
  // Two branches to one forward target: both fields are patched.
  {
    TSWFActionList list;
    auto first = Make<TSWFActionIf>();
    auto second = Make<TSWFActionJump>();
    auto marker = first->GetTargetMarker();
    marker->BackTarget = false;
    second->SetTargetMarker(marker);
    list.Add(first);
    list.Add(Make<TSWFActionPlay>());
    list.Add(second);
    list.Add(Make<TSWFActionStop>());
    list.Add(marker);
    EXPECT_EQ(Written(list), "9D 02 00 07 00 06 99 02 00 01 00 07");
  }
}

TEST(Branches, BlockSizesFromEndMarkers) {
  TSWFActionList list;
  auto function = Make<TSWFActionDefineFunction>();
  function->FunctionName = "f";
  auto end = function->GetEndMarker();
  end->BackTarget = false;
  list.Add(function);
  auto push = Make<TSWFActionPush>();
  push->AddValue(std::string("x"));
  list.Add(push);
  list.Add(Make<TSWFActionTrace>());
  list.Add(end);
  list.Add(Make<TSWFActionStop>());
  // Body: Push (3 + 3) and Trace (1) = 7 bytes.
  EXPECT_EQ(Written(list), "9B 06 00 66 00 00 00 07 00 96 03 00 00 78 00 26 07");

  // A Try built with its three markers: each size is the length of its block.
  TSWFActionList tryList;
  auto tryAction = Make<TSWFActionTry>();
  tryAction->HasCatch = tryAction->HasFinally = true;
  tryAction->CatchInRegister = true;
  tryAction->CatchRegister = 1;
  tryAction->GetTryEndMarker()->BackTarget = false;
  tryAction->GetCatchEndMarker()->BackTarget = false;
  tryAction->GetFinallyEndMarker()->BackTarget = false;
  tryList.Add(tryAction);
  tryList.Add(Make<TSWFActionPlay>());
  tryList.Add(Make<TSWFActionPlay>());
  tryList.Add(tryAction->TryEndMarker());
  tryList.Add(Make<TSWFActionStop>());
  tryList.Add(tryAction->CatchEndMarker());
  tryList.Add(Make<TSWFActionNextFrame>());
  tryList.Add(Make<TSWFActionNextFrame>());
  tryList.Add(Make<TSWFActionNextFrame>());
  tryList.Add(tryAction->FinallyEndMarker());
  EXPECT_EQ(Written(tryList), "8F 08 00 07 02 00 01 00 03 00 01 06 06 07 04 04 04");
}

TEST(Branches, MisplacedMarkersAndOverflowsRaise) {
  {
    // A back target placed after its branch.
    TSWFActionList list;
    auto jump = Make<TSWFActionJump>();
    list.Add(jump);
    list.Add(jump->GetTargetMarker());
    EXPECT_THROW(Written(list), SwfError);
  }
  {
    // A forward target that is not in the list.
    TSWFActionList list;
    auto jump = Make<TSWFActionJump>();
    jump->GetTargetMarker()->BackTarget = false;
    list.Add(jump);
    EXPECT_THROW(Written(list), SwfError);
  }
  {
    // A forward jump over more than 32767 bytes.
    TSWFActionList list;
    auto jump = Make<TSWFActionJump>();
    auto marker = jump->GetTargetMarker();
    marker->BackTarget = false;
    list.Add(jump);
    auto block = Make<TSWFActionByteCode>();
    block->Data.assign(40000, 0x07);
    list.Add(block);
    list.Add(marker);
    EXPECT_THROW(Written(list), SwfError);
  }
  {
    // Action data beyond 65535 bytes.
    TSWFActionList list;
    auto push = Make<TSWFActionPush>();
    push->AddValue(std::string(70000, 'x'));
    list.Add(push);
    EXPECT_THROW(Written(list), SwfError);
  }
}

TEST(ReadingLists, MarkersAreLabelledWhereBranchesLand) {
  const Bytes bytes = Hex("99 02 00 02 00 07 07 00");
  TSWFActionList list;
  Read(bytes, list);
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list[0]->ActionCode(), 0x99);
  EXPECT_EQ(list[1]->ActionCode(), 0x07);
  EXPECT_EQ(list[2]->ActionCode(), 0x07);
  const auto& marker = dynamic_cast<const TSWFOffsetMarker&>(*list[3]);
  EXPECT_EQ(marker.Label, "label 1");
  EXPECT_TRUE(marker.InList);
  EXPECT_FALSE(marker.Active);
  EXPECT_EQ(Written(list) + " 00", ToHex(bytes));

  // A backward branch gets its marker before the target; the next branch is still examined.
  const Bytes loop = Hex("07 07 99 02 00 F9 FF 99 02 00 F5 FF 00");
  TSWFActionList looped;
  Read(loop, looped);
  ASSERT_EQ(looped.Count(), 6u);
  EXPECT_EQ(dynamic_cast<const TSWFOffsetMarker&>(*looped[0]).Label, "label 1");
  EXPECT_EQ(dynamic_cast<const TSWFOffsetMarker&>(*looped[2]).Label, "label 2");
  EXPECT_EQ(Written(looped) + " 00", ToHex(loop));
}

TEST(ReadingLists, OffsetsOffActionBoundariesAreReportedInTheLabel) {
  // A Jump with offset 1 over a 5-byte GotoFrame, then a good Jump over one Stop.
  const Bytes bytes = Hex("99 02 00 01 00 81 02 00 01 00 99 02 00 01 00 07 00");
  TSWFActionList list;
  Read(bytes, list);
  const auto& first = dynamic_cast<TSWFActionJump&>(*list[0]);
  EXPECT_EQ(first.TargetMarker()->Label, "Error Size offset: 1");
  EXPECT_FALSE(first.TargetMarker()->InList);
  ASSERT_EQ(list.Count(), 5u);
  EXPECT_EQ(dynamic_cast<const TSWFOffsetMarker&>(*list[4]).Label, "label 1");
  EXPECT_EQ(Written(list) + " 00", ToHex(bytes));
}

TEST(ReadingLists, TryLabels) {
  // Try: HasCatch, TrySize 10, CatchSize 4, catch name "e"; then 14 Stops.
  Bytes bytes = Hex("8F 09 00 01 0A 00 04 00 00 00 65 00");
  for (int i = 0; i < 14; ++i) bytes.push_back(0x07);
  TSWFActionList list;
  Read(bytes, list);
  auto& tryAction = dynamic_cast<TSWFActionTry&>(*list[0]);
  EXPECT_EQ(list.IndexOf(tryAction.TryEndMarker().get()), 11);
  EXPECT_EQ(list.IndexOf(tryAction.CatchEndMarker().get()), 16);
  EXPECT_EQ(tryAction.CatchEndMarker()->Label, "label 2");
  EXPECT_EQ(Written(list), ToHex(bytes));
}

TEST(ReadingLists, UnknownActionsAndExtraDataAreKept) {
  // An unknown one-byte action, an unknown action with data, a GotoFrame with a byte more than its
  // field, a WaitForFrame2, a Jump over the unknown record that follows, then End.
  const Bytes bytes =
      Hex("70 | C0 02 00 AA BB | 81 03 00 05 00 FF | 8D 01 00 02 | 99 02 00 04 00 | C1 01 00 CC | 07 | 00");
  TSWFActionList list;
  Read(bytes, list);
  EXPECT_NE(dynamic_cast<const TSWFActionUnknown*>(list[0]), nullptr);
  EXPECT_EQ(dynamic_cast<const TSWFActionWaitForFrame2&>(*list[3]).SkipCount, 2);
  EXPECT_EQ(dynamic_cast<const TSWFOffsetMarker&>(*list[6]).Label, "label 1");
  EXPECT_EQ(Written(list) + " 00", ToHex(bytes));
  // A copy writes the same bytes too.
  TSWFActionList copy;
  CopyActionList(list, copy);
  EXPECT_EQ(Written(copy), Written(list));
}

TEST(ReadingLists, ReadsStayInsideEachRecordAndTheBudget) {
  const char* bad[] = {
      "96 05 00 07 01 00",  // data runs past the end
      "81 01 00 05 07",     // GotoFrame needs two bytes but has one
      "96 02 00 06 00",     // a double cut short by its record
      "99",                 // no length
  };
  for (const char* text : bad) {
    const Bytes bytes = Hex(text);
    TSWFActionList list;
    EXPECT_THROW(Read(bytes, list), SwfError) << text;
  }
  // A string without NUL ends at its record's end, and the next record is read where it starts.
  const Bytes bytes = Hex("8C 02 00 61 62 07 00");
  TSWFActionList list;
  Read(bytes, list);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(dynamic_cast<const TSWFActionGoToLabel&>(*list[0]).FrameLabel, "ab");
  // The budget ends the list without an End action.
  const Bytes two = Hex("07 06 05");
  ByteCursor cursor(two);
  TBitsEngine engine(cursor);
  TSWFActionList budgeted;
  ReadActionList(engine, budgeted, 2);
  EXPECT_EQ(budgeted.Count(), 2u);
  EXPECT_EQ(cursor.Position(), 2u);
}

TEST(CopyingLists, BuilderBranchesKeepTheirOffsets) {
  TSWFActionList list;
  auto jump = Make<TSWFActionIf>();
  auto marker = jump->GetTargetMarker();
  marker->BackTarget = false;
  list.Add(jump);
  list.Add(Make<TSWFActionStop>());
  list.Add(marker);
  TSWFActionList copy;
  copy.Add(Make<TSWFActionPlay>());  // copies append
  CopyActionList(list, copy);
  EXPECT_EQ(Written(copy), "06 " + Written(list));
  EXPECT_EQ(dynamic_cast<TSWFActionIf&>(*copy[1]).TargetMarker().get(), copy[3]);

  // A marker outside the source list cannot be rebound.
  TSWFActionList stray;
  auto strayJump = Make<TSWFActionJump>();
  strayJump->GetTargetMarker();
  stray.Add(strayJump);
  TSWFActionList target;
  EXPECT_THROW(CopyActionList(stray, target), SwfError);
}

TEST(ListEnd, FindsTheEndAction) {
  const Bytes bytes = Hex("07 96 02 00 00 00 06 00 AA");
  ByteCursor cursor(bytes);
  TBitsEngine engine(cursor);
  EXPECT_EQ(FindActionListEnd(engine), 8u);  // the 0 inside the Push data is not an End action
  EXPECT_EQ(cursor.Position(), 0u);
  const Bytes noEnd = Hex("07 96 05 00");
  ByteCursor cursor2(noEnd);
  TBitsEngine engine2(cursor2);
  EXPECT_EQ(FindActionListEnd(engine2), 0u);
}

TEST(Assign, RefusesAnotherClass) {
  TSWFActionStop stop;
  TSWFActionPlay play;
  EXPECT_THROW(stop.Assign(play), std::invalid_argument);
  TSWFActionGotoFrame source;
  source.Frame = 9;
  TSWFActionGotoFrame target;
  target.Assign(source);
  EXPECT_EQ(target.Frame, 9);
}

}  // namespace
}  // namespace swf
