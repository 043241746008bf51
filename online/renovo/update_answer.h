#pragma once
// The update service's answer and the outcome of a version check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace renovo {

struct UpdateAnswer {
  std::int64_t state = 0;  // 0 no newer version, -1 nothing offered, else an offer
  std::string version;
  std::string download;
  std::string updateMessage;
  std::string information;
  bool forced = false;  // FORCE non-zero
};

// Reads the answer's XML: the document element's children STATE (an integer), VERSION,
// DOWNLOAD, UPDATEMSG, INFO and FORCE (empty or an integer); a missing child reads as empty.
// None when it is no XML, STATE is no integer or FORCE is neither empty nor an integer.
std::optional<UpdateAnswer> ReadUpdateAnswer(std::string_view text);

inline constexpr UINT WM_CHECK_RESULT = platform::WM_USER + 3000;

// The outcomes of a check as (wParam, lParam) of WM_CHECK_RESULT.
enum class CheckOutcome { NewVersion, NoOffer, UpToDate, NoAdapter, Failed };
WPARAM OutcomeWParam(CheckOutcome outcome);
LPARAM OutcomeLParam(CheckOutcome outcome);
std::optional<CheckOutcome> OutcomeOf(WPARAM wParam, LPARAM lParam);

// The outcome an answer gives: STATE 0 up to date; -1 or an empty DOWNLOAD no offer; else new.
CheckOutcome OutcomeOfAnswer(const UpdateAnswer& answer);

}  // namespace renovo
