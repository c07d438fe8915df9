/*
 * Parses a TEXTMAP in one pass over its tokens and appends the records to a TextLevel in text
 * order, so a record's position is the number other blocks use for it. Parse hands each top-level
 * name to Statement, which reads a global assignment or lets Block gather one block's keys and
 * CloseBlock store the result. Indices are checked only at the end of the text. The first failure
 * stores a message and returns false up through the callers to Parse, which hands the message out;
 * the level may then be partly filled.
 */
#include "level/textmap_reader.h"

#include <cstdint>
#include <limits>

#include "level/textmap_lexer.h"

namespace {

// The order matters: KindOf casts a table position to this type, KindName indexes its table with
// it, and counts_ has slots for the first five only. Unknown must stay last.
enum class BlockKind { Vertex, Linedef, Sidedef, Sector, Thing, Unknown };

BlockKind KindOf(std::string_view name) {
  static constexpr std::string_view kNames[] = {"vertex", "linedef", "sidedef", "sector", "thing"};
  for (int k = 0; k < 5; k++)
    if (SameIdentifier(name, kNames[k])) return static_cast<BlockKind>(k);
  // An unfamiliar block is no error: its syntax is still checked, but its keys are dropped.
  return BlockKind::Unknown;
}

// Names in messages are cut short: a text may hold a name of any length.
std::string Shown(std::string_view name) {
  // A name of 30 characters is shown as its first 24 and three dots.
  constexpr size_t kShown = 24;
  std::string out(name.substr(0, kShown));
  if (name.size() > kShown) out += "...";
  return out;
}

const char *KindName(BlockKind kind) {
  static const char *const kNames[] = {"vertex", "linedef", "sidedef", "sector", "thing", "block"};
  return kNames[static_cast<int>(kind)];
}

// Whole names are compared without regard to case, so "ZDoom" matches; a namespace not listed here
// gives false.
bool IsHexenStyle(std::string_view name_space) {
  return SameIdentifier(name_space, "hexen") || SameIdentifier(name_space, "zdoom") ||
         SameIdentifier(name_space, "zdoomtranslated");
}

// Keys a block must give: bit per key.
enum Required : unsigned { kX = 1, kY = 2, kV1 = 4, kV2 = 8, kSector = 16, kType = 32 };

// The bounds of signed 16.16 fixed point: -32768 is its lowest value, and the upper bound lies
// just under its highest, 32767 + 65535/65536, about 32767.999985.
constexpr double kLowestCoordinate = -32768.0;
constexpr double kHighestCoordinate = 32767.99998;

// The block being read: its record and which required keys it gave.
struct OpenBlock {
  BlockKind kind = BlockKind::Unknown;
  int line = 0;
  // The block's place among those of its kind, from 0. It stays 0 for an unknown block.
  size_t number = 0;
  // Required bits of the keys seen so far, tested when the block closes.
  unsigned given = 0;
  // Of these four records only the one that fits kind is filled. A sector needs none, as it is
  // merely counted.
  TextVertex vertex;
  TextLinedef linedef;
  TextSidedef sidedef;
  TextThing thing;
};

class TextmapParser {
 public:
  // The text, the level name and the level are not copied, so they must outlive the parser.
  TextmapParser(std::string_view text, std::string_view level_name, TextLevel *level)
      : lexer_(text), level_name_(level_name), level_(level) {}

  // Sets *error only when it returns false. Meant for one call per parser, since the lexer and the
  // counts are not rewound.
  bool Parse(std::string *error);

 private:
  bool Statement(const Token &name);
  bool Block(const Token &name);
  bool Assignment(const Token &key, Token *value);
  bool ApplyKey(OpenBlock &block, const Token &key, const Token &value);
  bool ApplyVertexKey(OpenBlock &block, const Token &key, const Token &value);
  bool ApplyLinedefKey(OpenBlock &block, const Token &key, const Token &value);
  bool ApplyThingKey(OpenBlock &block, const Token &key, const Token &value);
  bool CloseBlock(const OpenBlock &block);
  bool CheckMissing(const OpenBlock &block, unsigned required);
  bool CheckIndices();
  bool CheckIndex(BlockKind kind, size_t number, const char *key, int value, size_t count,
                  const char *target);

  bool Number(const OpenBlock &block, const Token &key, const Token &value, double *out);
  bool Coordinate(const OpenBlock &block, const Token &key, const Token &value, double *out);
  void NoteOddKey(const Token &key, std::string_view where);
  bool Integer(const OpenBlock &block, const Token &key, const Token &value, int *out);
  std::string Where(const OpenBlock &block, const Token &key) const;
  bool Fail(int line, const std::string &what);
  bool LexerFailed(const Token &token) { return Fail(token.line, lexer_.error()); }

  TextmapLexer lexer_;
  std::string_view level_name_;
  TextLevel *level_;
  std::string error_;
  bool saw_namespace_ = false;
  // Blocks closed so far, indexed by BlockKind, which is also the number the next block of that
  // kind gets. Unknown has no slot and must not be used as an index.
  size_t counts_[5] = {};
  // The opening line of each linedef and sidedef block, for messages about
  // their indices, which can only be checked once every block is known.
  std::vector<int> linedef_lines_, sidedef_lines_;
};

// Returns false in all cases, so a caller can report and stop with a single return statement.
bool TextmapParser::Fail(int line, const std::string &what) {
  error_ = "TEXTMAP of " + std::string(level_name_) + ", line " + std::to_string(line) + ": " +
           what;
  return false;
}

// Gives the start of a message, such as "v1 of linedef 3".
std::string TextmapParser::Where(const OpenBlock &block, const Token &key) const {
  return Shown(key.text) + " of " + KindName(block.kind) + " " +
         std::to_string(block.number);
}

bool TextmapParser::Parse(std::string *error) {
  bool any = false;
  for (;;) {
    Token token = lexer_.NextKey();
    if (token.kind == TokenKind::End) {
      // A text of nothing but blanks and comments also counts as empty. The missing namespace is
      // reported without a line, since no one place is at fault.
      if (!any) Fail(token.line, "the lump is empty");
      else if (!saw_namespace_)
        error_ = "TEXTMAP of " + std::string(level_name_) + ": no namespace statement";
      else if (CheckIndices()) return true;
      break;
    }
    if (token.kind == TokenKind::Error) {
      LexerFailed(token);
      break;
    }
    // Set before the statement is read, so it tells only that some token was found.
    any = true;
    if (!Statement(token)) break;
  }
  *error = error_;
  return false;
}

// A global assignment or a block.
bool TextmapParser::Statement(const Token &name) {
  // A word that is no name may stand as a global key but never as a block's name, so the check
  // below refuses it unless '=' follows.
  const bool odd = name.kind == TokenKind::OddKey;
  if (name.kind != TokenKind::Identifier && !odd)
    return Fail(name.line, "expected a key or a block name, found '" + Shown(name.text) + "'");
  Token next = lexer_.Next();
  if (next.kind == TokenKind::Error) return LexerFailed(next);
  if (odd && next.kind != TokenKind::Equals)
    return Fail(name.line, "expected a key or a block name, found '" + Shown(name.text) + "'");
  if (next.kind == TokenKind::OpenBrace) return Block(name);
  if (next.kind != TokenKind::Equals)
    return Fail(next.line, "expected '=' or '{' after " + Shown(name.text));
  Token value;
  if (!Assignment(name, &value)) return false;
  // Noted only once the whole assignment has been read, so a broken one gives its error and no
  // note.
  if (odd) NoteOddKey(name, "global");
  if (!odd && SameIdentifier(name.text, "namespace")) {
    // The flag is looked at only at the end of the text, so the statement need not come first. If
    // it is repeated, the last one counts.
    saw_namespace_ = true;
    if (value.kind != TokenKind::String) return Fail(value.line, "namespace must be a string");
    level_->name_space = UnescapeString(value.text);
    level_->hexen_style = IsHexenStyle(level_->name_space);
  }
  return true;
}

// The value and the ';' of an assignment whose '=' was read.
bool TextmapParser::Assignment(const Token &key, Token *value) {
  *value = lexer_.Next();
  switch (value->kind) {
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::String:
    // Any word passes here, not just true and false. Whether a value suits its key is decided
    // later, and only for keys that are used.
    case TokenKind::Identifier:
      break;
    case TokenKind::Error:
      return LexerFailed(*value);
    default:
      return Fail(value->line, "expected a value for " + Shown(key.text));
  }
  Token end = lexer_.Next();
  if (end.kind == TokenKind::Error) return LexerFailed(end);
  // A forgotten ';' shows only at the next token, which may be lines below, so the message names
  // the value's line.
  if (end.kind != TokenKind::Semicolon)
    return Fail(value->line, "expected ';' after the value of " + Shown(key.text));
  return true;
}

// Entered with the '{' already read; reads up to and including the matching '}'.
bool TextmapParser::Block(const Token &name) {
  OpenBlock block;
  block.kind = KindOf(name.text);
  block.line = name.line;
  // The count rises only when the block closes, so the first vertex is number 0 while it is being
  // read.
  if (block.kind != BlockKind::Unknown) block.number = counts_[static_cast<int>(block.kind)];
  for (;;) {
    Token key = lexer_.NextKey();
    switch (key.kind) {
      case TokenKind::CloseBrace:
        return CloseBlock(block);
      case TokenKind::Identifier:
        break;
      // The odd key's '=', value and ';' are still read below, so a syntax error there ends the
      // parse as for other keys.
      case TokenKind::OddKey:
        NoteOddKey(key, name.text);
        break;
      case TokenKind::Error:
        return LexerFailed(key);
      case TokenKind::End:
        // The opening line is named, because the end of the text would not tell which block was
        // left open.
        return Fail(block.line, "block " + Shown(name.text) + " is never closed");
      case TokenKind::OpenBrace:
        return Fail(key.line, "a block inside block " + Shown(name.text));
      default:
        return Fail(key.line, "expected a key or '}' in block " + Shown(name.text));
    }
    Token equals = lexer_.Next();
    if (equals.kind == TokenKind::Error) return LexerFailed(equals);
    // Catches a named inner block, as in "sector { a {"; the case above catches a bare second '{'.
    if (equals.kind == TokenKind::OpenBrace)
      return Fail(equals.line, "a block inside block " + Shown(name.text));
    if (equals.kind != TokenKind::Equals)
      return Fail(equals.line, "expected '=' after " + Shown(key.text));
    Token value;
    if (!Assignment(key, &value)) return false;
    if (key.kind != TokenKind::OddKey && !ApplyKey(block, key, value)) return false;
  }
}

void TextmapParser::NoteOddKey(const Token &key, std::string_view where) {
  // The count is tested before it rises, so only the first odd key is described while later ones
  // are just counted.
  if (level_->odd_keys++ == 0)
    level_->first_odd_key = "line " + std::to_string(key.line) + ": key '" + Shown(key.text) +
                            "' in " + Shown(where);
}

bool TextmapParser::Number(const OpenBlock &block, const Token &key, const Token &value,
                           double *out) {
  // The lexer fills number for integers too, so "x = 64" and "x = 64.0" give the same coordinate.
  if (value.kind != TokenKind::Integer && value.kind != TokenKind::Float)
    return Fail(value.line, Where(block, key) + " is not a number");
  *out = value.number;
  return true;
}

bool TextmapParser::Integer(const OpenBlock &block, const Token &key, const Token &value,
                            int *out) {
  if (value.kind != TokenKind::Integer)
    return Fail(value.line, Where(block, key) + " is not an integer");
  // The lexer lets through up to 4294967295 of either sign, more than int holds. So 4294967295
  // fails for a key read here but passes for one that is ignored.
  if (value.integer < std::numeric_limits<int>::min() ||
      value.integer > std::numeric_limits<int>::max())
    return Fail(value.line, Where(block, key) + " is out of range");
  *out = static_cast<int>(value.integer);
  return true;
}

// Keys that are not needed return true unread, whatever their value. A repeated key overwrites the
// earlier value.
bool TextmapParser::ApplyKey(OpenBlock &block, const Token &key, const Token &value) {
  switch (block.kind) {
    case BlockKind::Vertex:
      return ApplyVertexKey(block, key, value);
    case BlockKind::Linedef:
      return ApplyLinedefKey(block, key, value);
    case BlockKind::Sidedef:
      if (!SameIdentifier(key.text, "sector")) return true;
      // The bit may be set before the value is checked, because a bad value ends the whole parse.
      block.given |= kSector;
      return Integer(block, key, value, &block.sidedef.sector);
    case BlockKind::Thing:
      return ApplyThingKey(block, key, value);
    default:
      return true;
  }
}

bool TextmapParser::ApplyVertexKey(OpenBlock &block, const Token &key, const Token &value) {
  if (SameIdentifier(key.text, "x")) {
    block.given |= kX;
    return Coordinate(block, key, value, &block.vertex.x);
  }
  if (SameIdentifier(key.text, "y")) {
    block.given |= kY;
    return Coordinate(block, key, value, &block.vertex.y);
  }
  return true;
}

// Split vertices and node lines hold 16.16 fixed point: a vertex beyond it
// could only give nodes that point elsewhere.
bool TextmapParser::Coordinate(const OpenBlock &block, const Token &key, const Token &value,
                               double *out) {
  // *out is written before the range is tested; that does no harm, since a failure ends the parse.
  // -32768 passes and 32768 does not.
  if (!Number(block, key, value, out)) return false;
  if (*out >= kLowestCoordinate && *out <= kHighestCoordinate) return true;
  return Fail(value.line, "vertex " + std::to_string(block.number) + ": " + Shown(key.text) +
                              " = " + Shown(value.text) + " lies outside the range nodes can hold");
}

// The table ties each key to its member. A bit of 0 marks a key that may be left out, so its
// absence is never reported.
bool TextmapParser::ApplyLinedefKey(OpenBlock &block, const Token &key, const Token &value) {
  struct Field {
    std::string_view name;
    unsigned bit;
    int TextLinedef::*member;
  };
  static constexpr Field kFields[] = {
      {"v1", kV1, &TextLinedef::v1},           {"v2", kV2, &TextLinedef::v2},
      {"sidefront", 0, &TextLinedef::side_front},
      {"sideback", 0, &TextLinedef::side_back}, {"special", 0, &TextLinedef::special},
      {"arg0", 0, &TextLinedef::arg0},         {"id", 0, &TextLinedef::id}};
  for (const Field &field : kFields) {
    if (!SameIdentifier(key.text, field.name)) continue;
    block.given |= field.bit;
    return Integer(block, key, value, &(block.linedef.*field.member));
  }
  return true;
}

bool TextmapParser::ApplyThingKey(OpenBlock &block, const Token &key, const Token &value) {
  if (SameIdentifier(key.text, "x")) {
    block.given |= kX;
    // Things take any number: unlike vertices, they are not held to the fixed-point range.
    return Number(block, key, value, &block.thing.x);
  }
  if (SameIdentifier(key.text, "y")) {
    block.given |= kY;
    return Number(block, key, value, &block.thing.y);
  }
  if (SameIdentifier(key.text, "type")) {
    block.given |= kType;
    return Integer(block, key, value, &block.thing.type);
  }
  // No bit is set, as a thing may leave out its angle and then keeps the record's initial value.
  if (SameIdentifier(key.text, "angle")) return Integer(block, key, value, &block.thing.angle);
  return true;
}

// Names only the first missing key in table order: a linedef with neither vertex is told it has no
// v1.
bool TextmapParser::CheckMissing(const OpenBlock &block, unsigned required) {
  static constexpr std::pair<unsigned, const char *> kKeys[] = {
      {kX, "x"}, {kY, "y"}, {kV1, "v1"}, {kV2, "v2"},
      {kSector, "sector"}, {kType, "type"}};
  for (const auto &[bit, name] : kKeys)
    if ((required & bit) && !(block.given & bit))
      return Fail(block.line, std::string(KindName(block.kind)) + " " +
                                  std::to_string(block.number) + " has no " + name);
  return true;
}

// The one place where records enter the level. An incomplete block is refused before anything is
// stored.
bool TextmapParser::CloseBlock(const OpenBlock &block) {
  switch (block.kind) {
    case BlockKind::Vertex:
      if (!CheckMissing(block, kX | kY)) return false;
      level_->vertices.push_back(block.vertex);
      break;
    case BlockKind::Linedef:
      // A line without a front side is built as a binary one is: with a
      // warning about its missing right side.
      if (!CheckMissing(block, kV1 | kV2)) return false;
      level_->linedefs.push_back(block.linedef);
      // Pushed together with the record, so entry n is the line of linedef n. CheckIndex relies on
      // that.
      linedef_lines_.push_back(block.line);
      break;
    case BlockKind::Sidedef:
      if (!CheckMissing(block, kSector)) return false;
      level_->sidedefs.push_back(block.sidedef);
      sidedef_lines_.push_back(block.line);
      break;
    case BlockKind::Sector:
      // No key of a sector is read; the count alone decides which sector indices are valid.
      level_->sector_count++;
      break;
    case BlockKind::Thing:
      if (!CheckMissing(block, kX | kY | kType)) return false;
      level_->things.push_back(block.thing);
      break;
    case BlockKind::Unknown:
      // Returns before the count below, for which an unknown block has no slot.
      return true;
  }
  counts_[static_cast<int>(block.kind)]++;
  return true;
}

bool TextmapParser::CheckIndex(BlockKind kind, size_t number, const char *key, int value,
                               size_t count, const char *target) {
  // The sign is tested first, as the cast would turn a negative value into a huge one. With 4
  // vertices, 3 passes and 4 fails.
  if (value >= 0 && static_cast<size_t>(value) < count) return true;
  // Only linedefs and sidedefs have their lines kept, so kind must be one of these two.
  const int line = kind == BlockKind::Linedef ? linedef_lines_[number] : sidedef_lines_[number];
  std::string what = std::string(KindName(kind)) + " " + std::to_string(number) + ": " + key +
                     " = " + std::to_string(value) + " names no " + target;
  // A full message body reads "sidedef 2: sector = 5 names no sector (there are 3)".
  what += count ? " (there are " + std::to_string(count) + ")" : " (there are none)";
  return Fail(line, what);
}

// Indices may name blocks further down the text, so they are checked once
// every block is counted.
bool TextmapParser::CheckIndices() {
  const size_t vertices = level_->vertices.size(), sides = level_->sidedefs.size();
  for (size_t n = 0; n < level_->linedefs.size(); n++) {
    const TextLinedef &line = level_->linedefs[n];
    if (!CheckIndex(BlockKind::Linedef, n, "v1", line.v1, vertices, "vertex") ||
        !CheckIndex(BlockKind::Linedef, n, "v2", line.v2, vertices, "vertex"))
      return false;
    // -1 stands for no side and is let through. For v1 and v2 it has no such meaning and fails
    // above.
    if ((line.side_front != -1 &&
         !CheckIndex(BlockKind::Linedef, n, "sidefront", line.side_front, sides, "sidedef")) ||
        (line.side_back != -1 &&
         !CheckIndex(BlockKind::Linedef, n, "sideback", line.side_back, sides, "sidedef")))
      return false;
  }
  const size_t sectors = static_cast<size_t>(level_->sector_count);
  for (size_t n = 0; n < level_->sidedefs.size(); n++)
    if (!CheckIndex(BlockKind::Sidedef, n, "sector", level_->sidedefs[n].sector, sectors,
                    "sector"))
      return false;
  return true;
}

}  // namespace

bool ReadTextmap(std::string_view text, std::string_view level_name, TextLevel *level,
                 std::string *error) {
  *level = TextLevel();
  // The level is emptied first because the parser only appends; records left from before would
  // shift the numbering.
  TextmapParser parser(text, level_name, level);
  return parser.Parse(error);
}
