/*
 * Turns the service's XML reply into an UpdateAnswer, judges that as one CheckOutcome, and packs
 * the outcome into the two parameters of a window message. The packing and OutcomeOf must stay in
 * step: OutcomeOf inverts it by trying the known outcomes, which works because no two of them
 * share a pair.
 */
#include "update_answer.h"

#include "online/http_client.h"
#include "platform/numbers.h"

namespace renovo {

std::optional<UpdateAnswer> ReadUpdateAnswer(std::string_view text) {
  const auto fields = online::ReadAnswerFields(text);
  if (!fields) return std::nullopt;
  const auto child = [&](const char* name) { return fields->Text(name); };
  UpdateAnswer answer;
  const auto state = fields->Integer("STATE");
  if (!state) return std::nullopt;
  answer.state = *state;
  answer.version = child("VERSION");
  answer.download = child("DOWNLOAD");
  answer.updateMessage = child("UPDATEMSG");
  answer.information = child("INFO");
  if (const std::string force = child("FORCE"); !force.empty()) {
    const auto value = platform::ParseInt(force);
    if (!value) return std::nullopt;
    answer.forced = *value != 0;
  }
  return answer;
}

WPARAM OutcomeWParam(CheckOutcome outcome) {
  return outcome == CheckOutcome::NoOffer || outcome == CheckOutcome::UpToDate ? 1 : 0;
}

LPARAM OutcomeLParam(CheckOutcome outcome) {
  switch (outcome) {
    case CheckOutcome::UpToDate:
    case CheckOutcome::NoAdapter: return 1;
    case CheckOutcome::Failed: return 2;
    default: return 0;
  }
}

// The pairs are NewVersion (0, 0), NoOffer (1, 0), UpToDate (1, 1), NoAdapter (0, 1) and Failed
// (0, 2). A pair such as (1, 2) gives none.
std::optional<CheckOutcome> OutcomeOf(WPARAM wParam, LPARAM lParam) {
  for (auto outcome : {CheckOutcome::NewVersion, CheckOutcome::NoOffer, CheckOutcome::UpToDate, CheckOutcome::NoAdapter,
                       CheckOutcome::Failed}) {
    if (OutcomeWParam(outcome) == wParam && OutcomeLParam(outcome) == lParam) return outcome;
  }
  return std::nullopt;
}

CheckOutcome OutcomeOfAnswer(const UpdateAnswer& answer) {
  if (answer.state == 0) return CheckOutcome::UpToDate;
  // STATE 5 without a DOWNLOAD counts as no offer too, since there is nothing to fetch.
  if (answer.state == -1 || answer.download.empty()) return CheckOutcome::NoOffer;
  return CheckOutcome::NewVersion;
}

}  // namespace renovo
