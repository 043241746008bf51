#pragma once
// The HTTP client of the online programs, over libcurl: the service request form (an
// HTTP/1.0 form POST with a fixed set of headers, the answer read whole) and GET into a sink
// with progress. Only https is spoken, redirects included: nothing is ever sent in the clear.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/transfer.h"

namespace online {

// Answers of the services are read whole into memory; a longer one is refused.
inline constexpr std::size_t kMostAnswerBytes = 1 << 20;

using FormFields = std::vector<std::pair<std::string, std::string>>;

// "name=value&..." with each value percent-encoded as the form content type requires.
std::string EncodeForm(const FormFields& fields);

// Posts the form in the service request form and returns the answer's body. Throws
// TransferError: a network failure, a status other than 2xx (Refused), an answer over
// kMostAnswerBytes (TooLarge), or a cancel.
std::string PostForm(const std::string& url, const FormFields& fields, const TransferOptions& options,
                     const CancelFlag* cancel = nullptr);

// A service's answer: an XML document whose document element's children hold the values.
struct AnswerFields {
  std::map<std::string, std::string, std::less<>> values;  // the first child of each name
  // The child's text; empty when it is missing.
  std::string Text(std::string_view name) const;
  // The child's text as a decimal integer; none when it is missing or no number.
  std::optional<std::int64_t> Integer(std::string_view name) const;
};
// None when the text is no XML document.
std::optional<AnswerFields> ReadAnswerFields(std::string_view text);

// Receives the body of a GET in pieces; returns false to fail the transfer (LocalFile), or throws
// TransferError to fail it with that error.
using BodySink = std::function<bool(std::span<const std::byte> bytes)>;
// Told the length the server announced (0 when it announced none) before the first byte of the
// body reaches the sink; throws TransferError to refuse the body.
using LengthCheck = std::function<void(std::uint64_t announced)>;

// Fetches url into the sink, with the service request's headers. Throws TransferError as
// PostForm does; a body shorter than the announced length fails too, and one longer than
// options.mostBodyBytes fails with TooLarge.
void GetToSink(const std::string& url, const BodySink& sink, const TransferOptions& options,
               const ProgressFunction& progress = {}, const CancelFlag* cancel = nullptr,
               const LengthCheck& checkLength = {});

}  // namespace online
