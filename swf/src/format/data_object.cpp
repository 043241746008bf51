#include "swf/data_object.h"

#include <utility>

namespace swf {

void TSWFDataObject::SetData(std::vector<std::uint8_t> data) noexcept {
  ownedData_ = std::move(data);
  dataView_ = {};
  ownsData_ = true;
}

void TSWFDataObject::SetDataView(std::span<const std::uint8_t> data) noexcept {
  ownedData_.clear();
  ownedData_.shrink_to_fit();
  dataView_ = data;
  ownsData_ = false;
}

void TSWFDataObject::Assign(const TBasedSWFObject& source) {
  const auto& s = SourceAs<TSWFDataObject>(source);
  TSWFObject::Assign(source);
  OnDataWrite = s.OnDataWrite;
  if (OnDataWrite) {
    SetData({});
  } else {
    const auto data = s.Data();
    SetData({data.begin(), data.end()});
  }
}

void TSWFDataObject::WriteData(TBitsEngine& engine) {
  if (OnDataWrite) {
    OnDataWrite(*this, engine);
  } else {
    engine.WriteBytes(Data());
  }
}

void TSWFDataObject::ReadRestAsData(TBitsEngine& engine) {
  const auto bytes = engine.ReadBytes(engine.Input().Remaining());
  SetData({bytes.begin(), bytes.end()});
}

}  // namespace swf
