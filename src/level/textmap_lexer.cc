#include "level/textmap_lexer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Messages quote at most a short start of a token, whatever its length.
std::string Quote(std::string_view text) {
  constexpr size_t kShown = 24;
  std::string out(1, '\'');
  out += text.substr(0, kShown);
  if (text.size() > kShown) out += "...";
  out += '\'';
  return out;
}

// Integers may use all 32 bits, signed or not (flags are often written
// unsigned); anything past that is refused rather than wrapped.
constexpr uint64_t kLargestInteger = 0xFFFFFFFFu;

// Digits in the given base into *value; false on a digit outside the base
// or a value past kLargestInteger. Stops early, so a long run costs at most
// one pass.
bool ParseDigits(std::string_view digits, int base, uint64_t *value, bool *too_large) {
  uint64_t v = 0;
  for (char c : digits) {
    int d = HexDigit(c);
    if (d < 0 || d >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > kLargestInteger) {
      *too_large = true;
      return false;
    }
  }
  *value = v;
  return true;
}

// digits ['.' digits] [('e'|'E') ['+'|'-'] digits], with at least one
// mantissa digit: the decimal floats of the format (a leading '.' or a
// missing fraction is taken too).
bool IsDecimalFloat(std::string_view s) {
  size_t i = 0, mantissa = 0;
  while (i < s.size() && IsDigit(s[i])) i++, mantissa++;
  if (i < s.size() && s[i] == '.') {
    i++;
    while (i < s.size() && IsDigit(s[i])) i++, mantissa++;
  }
  if (mantissa == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    i++;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
    size_t exponent = 0;
    while (i < s.size() && IsDigit(s[i])) i++, exponent++;
    if (exponent == 0) return false;
  }
  return i == s.size();
}

// For a float whose value the parser found out of range: true when it is
// too large (rather than too close to zero, which reads as zero). The
// decimal position of the first significant digit plus the exponent tells.
bool FloatOverflows(std::string_view s) {
  int64_t lead = 0;
  size_t i = 0;
  bool significant = false;
  for (; i < s.size() && IsDigit(s[i]); i++) {
    if (s[i] != '0') significant = true;
    if (significant) lead++;
  }
  if (!significant && i < s.size() && s[i] == '.') {
    for (i++; i < s.size() && s[i] == '0'; i++) lead--;
    significant = i < s.size() && IsDigit(s[i]);
  }
  if (!significant) return false;  // zero, whatever its exponent
  size_t e = s.find_first_of("eE");
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    bool negative = s[e + 1] == '-';
    for (size_t j = e + 1; j < s.size(); j++)
      if (IsDigit(s[j]) && exponent < 1000000000) exponent = exponent * 10 + (s[j] - '0');
    if (negative) exponent = -exponent;
  }
  return lead + exponent > 0;
}

}  // namespace

bool SameIdentifier(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string UnescapeString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\\' && i + 1 < text.size()) i++;
    out.push_back(text[i]);
  }
  return out;
}

Token TextmapLexer::Fail(int line, std::string what) {
  failed_ = true;
  failed_line_ = line;
  error_ = std::move(what);
  Token token;
  token.kind = TokenKind::Error;
  token.line = line;
  return token;
}

// Skips whitespace and comments; false (with the error set) on a comment
// that never ends.
bool TextmapLexer::SkipBlanks() {
  while (at_ < text_.size()) {
    char c = text_[at_];
    if (c == '\n') {
      if (line_ < INT_MAX) line_++;
      at_++;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      at_++;
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
      while (at_ < text_.size() && text_[at_] != '\n') at_++;
    } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
      const int start = line_;
      size_t end = text_.find("*/", at_ + 2);
      if (end == std::string_view::npos) {
        Fail(start, "unterminated comment");
        return false;
      }
      for (size_t i = at_; i < end; i++)
        if (text_[i] == '\n' && line_ < INT_MAX) line_++;
      at_ = end + 2;
    } else {
      return true;
    }
  }
  return true;
}

Token TextmapLexer::LexString() {
  const int start_line = line_;
  const size_t start = ++at_;  // past the opening quote
  while (at_ < text_.size() && text_[at_] != '"') {
    if (text_[at_] == '\\' && at_ + 1 < text_.size()) at_++;
    if (text_[at_] == '\n' && line_ < INT_MAX) line_++;
    at_++;
  }
  if (at_ >= text_.size()) return Fail(start_line, "unterminated string");
  Token token;
  token.kind = TokenKind::String;
  token.line = start_line;
  token.text = text_.substr(start, at_ - start);
  at_++;  // past the closing quote
  return token;
}

Token TextmapLexer::LexNumber() {
  const size_t start = at_;
  if (text_[at_] == '+' || text_[at_] == '-') at_++;
  const size_t body = at_;
  const bool hex = at_ + 1 < text_.size() && text_[at_] == '0' &&
                   (text_[at_ + 1] == 'x' || text_[at_ + 1] == 'X');
  // The whole run of characters that could belong to a number, so that
  // "12abc" is one bad number and not a number and a word.
  while (at_ < text_.size()) {
    char c = text_[at_];
    bool exponent_sign = !hex && (c == '+' || c == '-') && at_ > body &&
                         (text_[at_ - 1] == 'e' || text_[at_ - 1] == 'E');
    if (!IsWordChar(c) && c != '.' && !exponent_sign) break;
    at_++;
  }
  Token token;
  token.line = line_;
  token.text = text_.substr(start, at_ - start);
  const bool negative = text_[start] == '-';
  std::string_view s = text_.substr(body, at_ - body);

  uint64_t magnitude = 0;
  bool too_large = false;
  bool integer = false;
  if (hex) {
    integer = s.size() > 2 && ParseDigits(s.substr(2), 16, &magnitude, &too_large);
  } else if (!s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos) {
    integer = ParseDigits(s, s.size() > 1 && s[0] == '0' ? 8 : 10, &magnitude, &too_large);
  } else if (IsDecimalFloat(s)) {
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc::result_out_of_range) {
      if (FloatOverflows(s)) return Fail(token.line, "number too large: " + Quote(token.text));
      value = 0;
    } else if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
      return Fail(token.line, "invalid number " + Quote(token.text));
    }
    token.kind = TokenKind::Float;
    token.number = negative ? -value : value;
    return token;
  }
  if (too_large) return Fail(token.line, "number too large: " + Quote(token.text));
  if (!integer) return Fail(token.line, "invalid number " + Quote(token.text));
  token.kind = TokenKind::Integer;
  token.integer = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  token.number = static_cast<double>(token.integer);
  return token;
}

Token TextmapLexer::NextKey() {
  if (failed_ || !SkipBlanks()) return Fail(failed_line_, error_);
  auto ends_word = [&](size_t i) {
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    return c <= ' ' || c == '=' || c == ';' || c == '{' || c == '}' || c == '"' ||
           (c == '/' && i + 1 < text_.size() && (text_[i + 1] == '/' || text_[i + 1] == '*'));
  };
  const size_t start = at_;
  size_t end = start;
  while (end < text_.size() && !ends_word(end)) end++;
  std::string_view word = text_.substr(start, end - start);
  const bool name = !word.empty() && IsLetter(word[0]) &&
                    std::all_of(word.begin(), word.end(), IsWordChar);
  if (word.empty() || name) return Next();
  Token token;
  token.kind = TokenKind::OddKey;
  token.line = line_;
  token.text = word;
  at_ = end;
  return token;
}

Token TextmapLexer::Next() {
  if (failed_ || !SkipBlanks()) return Fail(failed_line_, error_);
  Token token;
  token.line = line_;
  if (at_ >= text_.size()) return token;
  const char c = text_[at_];
  auto single = [&](TokenKind kind) {
    token.kind = kind;
    token.text = text_.substr(at_++, 1);
    return token;
  };
  switch (c) {
    case '=': return single(TokenKind::Equals);
    case ';': return single(TokenKind::Semicolon);
    case '{': return single(TokenKind::OpenBrace);
    case '}': return single(TokenKind::CloseBrace);
    case '"': return LexString();
    default: break;
  }
  if (IsDigit(c) || c == '+' || c == '-' || c == '.') return LexNumber();
  if (IsLetter(c)) {
    const size_t start = at_;
    while (at_ < text_.size() && IsWordChar(text_[at_])) at_++;
    token.kind = TokenKind::Identifier;
    token.text = text_.substr(start, at_ - start);
    return token;
  }
  char shown[32];
  if (c > ' ' && c < 127) std::snprintf(shown, sizeof shown, "unexpected character '%c'", c);
  else std::snprintf(shown, sizeof shown, "unexpected byte 0x%02X", static_cast<unsigned char>(c));
  return Fail(line_, shown);
}
