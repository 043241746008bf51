/*
 * Formats printf-style text, mostly as UTF-16 under a length limit. FormatV16 walks the format,
 * copies plain characters, and at a '%' lets ParseDirective fill a Directive and FormatOne take
 * the matching argument and write to a BoundedOutput. Both draw on one argument list, so they must
 * run in turn, in the order of the format. Numbers go through the C library under a temporary C
 * locale, which keeps the decimal mark independent of the process's settings; FormatC uses the
 * same scope for char text.
 */
#include "platform/format.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

#include "platform/text.h"

namespace platform {
namespace {

// Switches the calling thread to the C locale for the lifetime of the object.
class CLocaleScope {
 public:
  // uselocale changes the calling thread alone and returns the locale it had, which the destructor
  // puts back, so scopes may nest.
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  static locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
  }
  locale_t previous_;
};

class BoundedOutput {
 public:
  // The limit counts a terminator, as a C buffer would: maxChars 8 leaves 7 characters, and both 1
  // and 0 leave none. Zero is handled apart because 0 - 1 would wrap to a huge limit.
  explicit BoundedOutput(std::size_t maxChars) : limit_(maxChars == 0 ? 0 : maxChars - 1) {}
  void Put(char16_t c) {
    if (text_.size() < limit_) text_ += c;
  }
  void Put(std::u16string_view s) {
    for (const char16_t c : s) Put(c);
  }
  bool Full() const { return text_.size() >= limit_; }
  std::u16string Take() { return std::move(text_); }

 private:
  std::size_t limit_;
  std::u16string text_;
};

// One printf conversion: flags, width, precision, length modifier and letter.
struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  std::string length;
  char conversion = 0;
};

// Reads one conversion after the '%' at format[i]; consumes '*' arguments. Returns false on a
// format that ends inside the conversion.
bool ParseDirective(const char16_t* format, std::size_t& i, Directive& directive, std::va_list& args) {
  while (format[i] == u'-' || format[i] == u'+' || format[i] == u' ' || format[i] == u'#' || format[i] == u'0') {
    directive.flags += static_cast<char>(format[i++]);
  }
  if (format[i] == u'*') {
    directive.width = va_arg(args, int);
    ++i;
    // A negative '*' width means left alignment, as in printf: -6 becomes the flag '-' and width
    // 6.
    if (directive.width < 0) {
      directive.flags += '-';
      directive.width = -directive.width;
    }
  } else {
    while (format[i] >= u'0' && format[i] <= u'9') directive.width = (directive.width < 0 ? 0 : directive.width) * 10 + (format[i++] - u'0');
  }
  if (format[i] == u'.') {
    ++i;
    // A point without digits means precision 0. A '*' argument may make it negative again, which
    // later counts as not given.
    directive.precision = 0;
    if (format[i] == u'*') {
      directive.precision = va_arg(args, int);
      ++i;
    } else {
      while (format[i] >= u'0' && format[i] <= u'9') directive.precision = directive.precision * 10 + (format[i++] - u'0');
    }
  }
  while (format[i] == u'h' || format[i] == u'l' || format[i] == u'j' || format[i] == u'z' || format[i] == u't' ||
         format[i] == u'L' || format[i] == u'w') {
    directive.length += static_cast<char>(format[i++]);
  }
  if (!format[i]) return false;
  directive.conversion = static_cast<char>(format[i++]);
  // Keep widths sane: nothing longer than the output can hold is ever useful.
  if (directive.width > 4096) directive.width = 4096;
  if (directive.precision > 4096) directive.precision = 4096;
  return true;
}

// The width is a minimum, so longer text is not cut here. "ab" with width 5 gets three spaces in
// front, or behind when the '-' flag is set.
void PutPadded(BoundedOutput& out, std::u16string_view text, const Directive& directive) {
  const bool left = directive.flags.find('-') != std::string::npos;
  const std::size_t width = directive.width < 0 ? 0 : static_cast<std::size_t>(directive.width);
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (!left) out.Put(std::u16string(pad, u' '));
  out.Put(text);
  if (left) out.Put(std::u16string(pad, u' '));
}

// Formats a number with the C library's printf in the C locale.
template <typename T>
std::u16string FormatNumber(const Directive& directive, const char* length, T value) {
  // Rebuilds the conversion as a char format without the parts that were not given: width 8,
  // precision 2 and 'f' give "%8.2f". The length must fit T, because snprintf reads the argument
  // as the format describes it.
  std::string cformat = "%" + directive.flags;
  if (directive.width >= 0) cformat += std::to_string(directive.width);
  if (directive.precision >= 0) cformat += "." + std::to_string(directive.precision);
  cformat += length;
  cformat += directive.conversion;
  char buffer[4400];
  CLocaleScope locale;
  const int n = std::snprintf(buffer, sizeof buffer, cformat.c_str(), value);
  if (n < 0) return {};
  // snprintf returns the length it wanted, which can exceed the buffer, so the view is held to the
  // characters really stored.
  return ToUtf16(std::string_view(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1)));
}

void FormatOne(BoundedOutput& out, const Directive& directive, std::va_list& args) {
  const bool longLong = directive.length == "ll" || directive.length == "j" || directive.length == "I64";
  const bool longArg = directive.length == "l" || directive.length == "z" || directive.length == "t";
  switch (directive.conversion) {
    case 'd':
    case 'i':
      if (longLong) out.Put(FormatNumber(directive, "ll", va_arg(args, long long)));
      else if (longArg) out.Put(FormatNumber(directive, "l", va_arg(args, long)));
      else out.Put(FormatNumber(directive, "", va_arg(args, int)));
      break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (longLong) out.Put(FormatNumber(directive, "ll", va_arg(args, unsigned long long)));
      else if (longArg) out.Put(FormatNumber(directive, "l", va_arg(args, unsigned long)));
      else out.Put(FormatNumber(directive, "", va_arg(args, unsigned)));
      break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      if (directive.length == "L") out.Put(FormatNumber(directive, "L", va_arg(args, long double)));
      else out.Put(FormatNumber(directive, "", va_arg(args, double)));
      break;
    case 'p':
      out.Put(FormatNumber(Directive{directive.flags, directive.width, -1, {}, 'p'}, "", va_arg(args, void*)));
      break;
    case 'c':
      // A character passed through "..." arrives promoted to int, so it must be fetched as int and
      // narrowed afterwards.
      PutPadded(out, std::u16string(1, static_cast<char16_t>(va_arg(args, int))), directive);
      break;
    case 's':
    case 'S': {
      std::u16string text;
      // With 'h' the argument is char text; otherwise it is UTF-16, for 's' and 'S' alike.
      if (directive.length == "h") {
        const char* s = va_arg(args, const char*);
        text = ToUtf16(s ? s : "(null)");
      } else {
        const char16_t* s = va_arg(args, const char16_t*);
        text = s ? std::u16string(View16(s)) : u"(null)";
      }
      // The precision cuts before the width pads: precision 3 turns "abcdef" into "abc".
      if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision)) text.resize(directive.precision);
      PutPadded(out, text, directive);
      break;
    }
    case '%':
      out.Put(u'%');
      break;
    default:
      // An unknown conversion is written as it stands; no argument is taken.
      out.Put(u'%');
      out.Put(static_cast<char16_t>(directive.conversion));
      break;
  }
}

}  // namespace

std::u16string FormatV16(const char16_t* format, std::va_list args, std::size_t maxChars) {
  BoundedOutput out(maxChars);
  if (!format) return {};
  std::va_list copy;
  // The helpers advance the list by reference, and the copy leaves the caller's list where it was.
  // It is made after the null check, so no return skips va_end.
  va_copy(copy, args);
  for (std::size_t i = 0; format[i] && !out.Full();) {
    if (format[i] != u'%') {
      out.Put(format[i++]);
      continue;
    }
    ++i;
    Directive directive;
    // A format that ends inside a conversion loses that last piece and keeps the text before it.
    if (!ParseDirective(format, i, directive, copy)) break;
    FormatOne(out, directive, copy);
  }
  va_end(copy);
  return out.Take();
}

std::u16string Format16(std::size_t maxChars, const char16_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::u16string text = FormatV16(format, args, maxChars);
  va_end(args);
  return text;
}

std::string FormatC(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  CLocaleScope locale;
  // The first pass only measures, but it uses up args, so the second pass needs the copy taken
  // beforehand. An error gives a negative n and an empty result.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  va_end(args);
  return text;
}

}  // namespace platform
