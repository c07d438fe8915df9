/*
 * Runs the lexer over short literal texts and checks token kinds, values, starting lines and
 * messages. The checks follow one pattern: build a lexer on a text, pull tokens with Next or
 * NextKey, then compare. The lexer only views its text, so the strings built here are named
 * variables that outlive it. An error stays with its lexer, which is why table rows get a fresh
 * one each.
 */
#include "level/textmap_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A row holds one text that must lex as a single token or fail. Rows that expect an error leave
// value at 0, and it is not compared.
struct NumberCase {
  const char *text;
  TokenKind kind;
  double value;        // for Integer and Float
  const char *error;   // for Error: the start of the message
};

// A leading 0 selects base 8, so "017" gives 1 * 8 + 7 = 15, while "09" fails because 9 is no
// octal digit.
TEST(TextmapLexer, ReadsEveryNumberFormOfTheFormat) {
  const NumberCase cases[] = {
      {"0", TokenKind::Integer, 0, ""},
      {"42", TokenKind::Integer, 42, ""},
      {"+42", TokenKind::Integer, 42, ""},
      {"-42", TokenKind::Integer, -42, ""},
      {"017", TokenKind::Integer, 15, ""},  // octal
      {"0x1F", TokenKind::Integer, 31, ""},
      {"0XfF", TokenKind::Integer, 255, ""},
      {"4294967295", TokenKind::Integer, 4294967295.0, ""},
      {"-2147483648", TokenKind::Integer, -2147483648.0, ""},
      {"0xFFFFFFFF", TokenKind::Integer, 4294967295.0, ""},
      {"1.5", TokenKind::Float, 1.5, ""},
      {"+1.5e2", TokenKind::Float, 150, ""},
      {"-2.5E-3", TokenKind::Float, -0.0025, ""},
      {"1e3", TokenKind::Float, 1000, ""},
      {"7.", TokenKind::Float, 7, ""},
      {"-.5", TokenKind::Float, -0.5, ""},
      {"0.1", TokenKind::Float, 0.1, ""},  // correctly rounded
      {"1e-400", TokenKind::Float, 0, ""},  // too close to zero reads as zero
      {"0.000e999999999999", TokenKind::Float, 0, ""},
      {"4294967296", TokenKind::Error, 0, "number too large"},
      {"-4294967296", TokenKind::Error, 0, "number too large"},
      {"0x100000000", TokenKind::Error, 0, "number too large"},
      {"99999999999999999999999999999", TokenKind::Error, 0, "number too large"},
      {"1e400", TokenKind::Error, 0, "number too large"},
      {"-123456789.0e999999999999999999", TokenKind::Error, 0, "number too large"},
      {"09", TokenKind::Error, 0, "invalid number '09'"},
      {"12abc", TokenKind::Error, 0, "invalid number '12abc'"},
      {"0x", TokenKind::Error, 0, "invalid number"},
      {"0xG", TokenKind::Error, 0, "invalid number"},
      {"1e", TokenKind::Error, 0, "invalid number"},
      {"1.2.3", TokenKind::Error, 0, "invalid number"},
      {"-", TokenKind::Error, 0, "invalid number"},
      {"+-1", TokenKind::Error, 0, "invalid number"},
      {".", TokenKind::Error, 0, "invalid number"},
  };
  for (const NumberCase &c : cases) {
    TextmapLexer lexer(c.text);
    Token token = lexer.Next();
    ASSERT_EQ(token.kind, c.kind) << c.text << ": " << lexer.error();
    if (c.kind == TokenKind::Error) {
      // rfind from position 0 can match only at the start, so this is a prefix test: a row may
      // give "invalid number" without the quoted token.
      EXPECT_EQ(lexer.error().rfind(c.error, 0), 0u) << c.text << ": " << lexer.error();
      continue;
    }
    // The comparison is exact, with no tolerance, so 0.1 must come out as the same double the
    // compiler makes of the literal.
    EXPECT_EQ(token.number, c.value) << c.text;
    if (c.kind == TokenKind::Integer) {
      // A double holds any 32-bit integer exactly, so the cast loses nothing.
      EXPECT_EQ(static_cast<double>(token.integer), c.value);
    }
    // End must follow at once, or the lexer split the text into more than one token.
    EXPECT_EQ(lexer.Next().kind, TokenKind::End) << c.text;
  }
}

TEST(TextmapLexer, LongTokensAreQuotedShortInMessages) {
  // The final x joins the run of digits, so the message is "invalid number" plus 24 quoted
  // characters, dots and quotes: 15 + 29 = 44 characters.
  const std::string digits = std::string(100000, '7') + "x";
  TextmapLexer lexer(digits);
  EXPECT_EQ(lexer.Next().kind, TokenKind::Error);
  EXPECT_LT(lexer.error().size(), 60u) << lexer.error();
}

// Both lists include the closing End or Error. The loop has to stop there, since the lexer would
// repeat that token forever.
std::vector<TokenKind> Kinds(const std::string &text, std::vector<int> *lines = nullptr) {
  TextmapLexer lexer(text);
  std::vector<TokenKind> kinds;
  for (;;) {
    Token token = lexer.Next();
    kinds.push_back(token.kind);
    if (lines) lines->push_back(token.line);
    if (token.kind == TokenKind::End || token.kind == TokenKind::Error) return kinds;
  }
}

TEST(TextmapLexer, SkipsCommentsAndCountsLinesThroughEverything) {
  std::vector<int> lines;
  const std::string text =
      "// a comment { \"\r\n"
      "a/* one\r\n two */=\"multi\nline\" ;\r\n"
      "/**/}{//";
  EXPECT_EQ(Kinds(text, &lines),
            (std::vector<TokenKind>{TokenKind::Identifier, TokenKind::Equals, TokenKind::String,
                                    TokenKind::Semicolon, TokenKind::CloseBrace,
                                    TokenKind::OpenBrace, TokenKind::End}));
  EXPECT_EQ(lines, (std::vector<int>{2, 3, 3, 4, 5, 5, 5}));
}

TEST(TextmapLexer, StringsKeepTheirEscapesUntilAskedToUndoThem) {
  TextmapLexer lexer(R"("a\"b\\c")");
  Token token = lexer.Next();
  ASSERT_EQ(token.kind, TokenKind::String);
  EXPECT_EQ(token.text, R"(a\"b\\c)");
  EXPECT_EQ(UnescapeString(token.text), R"(a"b\c)");
}

TEST(TextmapLexer, ReportsWhatIsUnterminatedAtTheLineItStarts) {
  const struct {
    const char *text;
    int line;
    const char *error;
  } cases[] = {
      {"a\n/* never\nclosed", 2, "unterminated comment"},
      {"a\n\"never\nclosed", 2, "unterminated string"},
      {"a\n\"ends in an escape\\\"", 2, "unterminated string"},
      {"\n\n@", 3, "unexpected character '@'"},
      {"\x01", 1, "unexpected byte 0x01"},
  };
  for (const auto &c : cases) {
    TextmapLexer lexer(c.text);
    // The loop below also stops at End, so a text that wrongly lexes cleanly fails the assertion
    // instead of looping forever.
    Token token = lexer.Next();
    while (token.kind != TokenKind::Error && token.kind != TokenKind::End) token = lexer.Next();
    ASSERT_EQ(token.kind, TokenKind::Error) << c.text;
    EXPECT_EQ(token.line, c.line) << c.text;
    EXPECT_EQ(lexer.error(), c.error) << c.text;
    EXPECT_EQ(lexer.Next().kind, TokenKind::Error) << "an error stays";
  }
}

TEST(TextmapLexer, IdentifiersIgnoreCase) {
  EXPECT_TRUE(SameIdentifier("SideFront", "sidefront"));
  // Lengths must match as well: a name's prefix is not the name.
  EXPECT_FALSE(SameIdentifier("sidefront", "sidefron"));
  EXPECT_FALSE(SameIdentifier("v1", "v2"));
}

// Where a key belongs, any word that is no name is one odd key, up to the
// first blank, '=', ';', brace, quote or comment.
TEST(TextmapLexer, NextKeyTakesWordsThatAreNoNamesWhole) {
  // "0x1F" would be an Integer from Next but is an odd key here. Bytes above 127 neither count as
  // letters nor end a word, so a UTF-8 word stays whole.
  const struct {
    const char *text;
    TokenKind kind;
    const char *token;
  } cases[] = {
      {"  1 = true;", TokenKind::OddKey, "1"},
      {"user-x=1;", TokenKind::OddKey, "user-x"},
      {"-5// comment", TokenKind::OddKey, "-5"},
      {"0x1F;", TokenKind::OddKey, "0x1F"},
      {"\xC3\xA9t\xC3\xA9 = 1;", TokenKind::OddKey, "\xC3\xA9t\xC3\xA9"},
      {"user_x = 1;", TokenKind::Identifier, "user_x"},
      {"} x", TokenKind::CloseBrace, "}"},
      {"\"key\" = 1;", TokenKind::String, "key"},
      {"/* only */", TokenKind::End, ""},
  };
  for (const auto &c : cases) {
    TextmapLexer lexer(c.text);
    Token token = lexer.NextKey();
    EXPECT_EQ(token.kind, c.kind) << c.text;
    EXPECT_EQ(token.text, c.token) << c.text;
  }
  // NextKey stops right behind the word, so Next goes on with '='. The same kind of digit is an
  // odd key before '=' and an Integer after it.
  TextmapLexer lexer("1 = 2;");
  lexer.NextKey();
  EXPECT_EQ(lexer.Next().kind, TokenKind::Equals);
  EXPECT_EQ(lexer.Next().kind, TokenKind::Integer) << "a value is read as ever";
}

}  // namespace
