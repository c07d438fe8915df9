// The tokens of a UDMF TEXTMAP lump.
//
// A token is a view into the text: the lexer copies nothing, so a token of
// any length costs nothing to hold. Whitespace (CRLF included) and // and
// /* */ comments are skipped. Numbers are checked and converted here, since
// only the lexer knows where a number's text ends.
#ifndef TARVIK_LEVEL_TEXTMAP_LEXER_H
#define TARVIK_LEVEL_TEXTMAP_LEXER_H

#include <cstdint>
#include <string>
#include <string_view>

enum class TokenKind {
  End,         // the end of the text
  Identifier,  // a key, a block kind, or a keyword such as true
  Integer,
  Float,
  String,      // text holds what lies between the quotes, escapes as written
  Equals,
  Semicolon,
  OpenBrace,
  CloseBrace,
  OddKey,      // where a key belongs, a word that is no name (such as "1")
  Error,       // the lexer's error() says what is wrong
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;
  int line = 1;           // where the token starts
  int64_t integer = 0;    // an Integer's value
  double number = 0;      // a Float's or an Integer's value
};

class TextmapLexer {
 public:
  explicit TextmapLexer(std::string_view text) : text_(text) {}
  // The lexer holds a view of the text: never of a temporary.
  explicit TextmapLexer(std::string &&) = delete;
  explicit TextmapLexer(const char *text) : text_(text) {}

  // The next token; after End or Error, the same again.
  Token Next();
  // The next token where a key belongs: as Next, but a run of characters
  // that cannot start any other token there (say "1" or "user-x") is one
  // OddKey, since some editors write such keys and engines read past them.
  Token NextKey();
  const std::string &error() const { return error_; }

 private:
  bool SkipBlanks();
  Token Fail(int line, std::string what);
  Token LexString();
  Token LexNumber();

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
  int failed_line_ = 1;
  std::string error_;
  bool failed_ = false;
};

// Undoes the backslash escapes of a String token's text.
std::string UnescapeString(std::string_view text);

// Identifiers and keywords ignore letter case.
bool SameIdentifier(std::string_view a, std::string_view b);

#endif
