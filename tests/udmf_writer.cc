/*
 * Turns a binary level into UDMF text in two steps: each record becomes a Block of typed fields,
 * then a style renders the blocks. Plain uses one fixed form, while EditorLike varies letter case,
 * number form and layout and mixes in keys and blocks of its own. The variation comes from running
 * counters, not from chance, so the same level gives the same text each time. Both styles keep the
 * order within a kind, because linedefs and sidedefs refer to other records by index.
 */
#include "udmf_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One key of a block, with its value kept typed until the style renders it.
struct Field {
  // Integer and Coordinate keep their value in `number`, Text in `text`. A Flag is added only when
  // it is on, so its presence is its value.
  enum Kind { Integer, Coordinate, Text, Flag } kind;
  std::string key;
  int number = 0;
  std::string text;
};

struct Block {
  std::string kind;
  std::vector<Field> fields;

  void Int(const std::string &key, int value) { fields.push_back({Field::Integer, key, value, ""}); }
  // A zero writes no key at all, so the reader meets a missing key, not a 0.
  void IntIf(const std::string &key, int value) {
    if (value != 0) Int(key, value);
  }
  void Coord(const std::string &key, int value) {
    fields.push_back({Field::Coordinate, key, value, ""});
  }
  void Text(const std::string &key, const std::string &value) {
    fields.push_back({Field::Text, key, 0, value});
  }
  void FlagIf(const std::string &key, bool on) {
    if (on) fields.push_back({Field::Flag, key, 1, ""});
  }
};

// ---------------------------------------------------------------- blocks

Block VertexBlock(const BinaryVertex &v) {
  Block block{"vertex", {}};
  block.Coord("x", v.x);
  block.Coord("y", v.y);
  return block;
}

void LineFlags(Block &block, int flags, bool hexen) {
  static const char *const kBits[] = {"blocking",  "blockmonsters", "twosided",
                                      "dontpegtop", "dontpegbottom", "secret",
                                      "blocksound", "dontdraw",      "mapped"};
  // The place in kBits is the bit number. Flags 0x1601 have bits 0, 9, 10 and 12 set, so this loop
  // writes only "blocking"; the higher bits are for the Hexen part below.
  for (int bit = 0; bit < 9; bit++) block.FlagIf(kBits[bit], flags >> bit & 1);
  if (!hexen) return;
  static const char *const kActivations[] = {"playercross", "playeruse",  "monstercross",
                                             "impact",      "playerpush", "missilecross"};
  block.FlagIf("repeatspecial", flags & 0x200);
  // Bits 10 to 12 hold one number, not three flags: 0x1601 >> 10 & 7 is 5, "missilecross". The
  // values 6 and 7 have no entry in the table and write nothing.
  const int activation = flags >> 10 & 7;
  if (activation < 6) block.FlagIf(kActivations[activation], true);
  block.FlagIf("monsteractivate", flags & 0x2000);
}

Block LinedefBlock(const BinaryLinedef &line, bool hexen) {
  Block block{"linedef", {}};
  block.Int("v1", line.v1);
  block.Int("v2", line.v2);
  LineFlags(block, line.flags, hexen);
  block.IntIf("special", line.special);
  if (hexen) {
    for (int i = 0; i < 5; i++) block.IntIf("arg" + std::to_string(i), line.args[i]);
  } else {
    block.IntIf("id", line.tag);
  }
  // Written even when it is -1, unlike the back side, which gets a key only if there is one.
  block.Int("sidefront", line.front);
  if (line.back != -1) block.Int("sideback", line.back);
  return block;
}

Block SidedefBlock(const BinarySidedef &side) {
  Block block{"sidedef", {}};
  block.IntIf("offsetx", side.x_offset);
  block.IntIf("offsety", side.y_offset);
  // "-" is how the binary format says no texture; here the key is left out for it.
  if (side.upper != "-") block.Text("texturetop", side.upper);
  if (side.lower != "-") block.Text("texturebottom", side.lower);
  if (side.middle != "-") block.Text("texturemiddle", side.middle);
  block.Int("sector", side.sector);
  return block;
}

Block SectorBlock(const BinarySector &sector) {
  Block block{"sector", {}};
  block.Int("heightfloor", sector.floor);
  block.Int("heightceiling", sector.ceiling);
  block.Text("texturefloor", sector.floor_texture);
  block.Text("textureceiling", sector.ceiling_texture);
  block.Int("lightlevel", sector.light);
  block.IntIf("special", sector.special);
  block.IntIf("id", sector.tag);
  return block;
}

void ThingFlags(Block &block, int flags, bool hexen) {
  // The binary flags have three skill bits for five skills: bit 0 covers skills 1 and 2, bit 2
  // covers 4 and 5.
  block.FlagIf("skill1", flags & 1);
  block.FlagIf("skill2", flags & 1);
  block.FlagIf("skill3", flags & 2);
  block.FlagIf("skill4", flags & 4);
  block.FlagIf("skill5", flags & 4);
  block.FlagIf("ambush", flags & 8);
  // The value 16 has two meanings. In the Doom format it keeps a thing out of single player, so
  // "single" is its opposite; in the Hexen format it marks a dormant thing, and the game modes
  // have bits of their own.
  if (!hexen) {
    block.FlagIf("single", !(flags & 16));
    block.FlagIf("coop", true);
    block.FlagIf("dm", true);
    return;
  }
  block.FlagIf("dormant", flags & 16);
  block.FlagIf("class1", flags & 32);
  block.FlagIf("class2", flags & 64);
  block.FlagIf("class3", flags & 128);
  block.FlagIf("single", flags & 256);
  block.FlagIf("coop", flags & 512);
  block.FlagIf("dm", flags & 1024);
}

Block ThingBlock(const BinaryThing &thing, bool hexen) {
  Block block{"thing", {}};
  if (hexen) block.IntIf("id", thing.tid);
  block.Coord("x", thing.x);
  block.Coord("y", thing.y);
  if (hexen && thing.z) block.Coord("height", thing.z);
  block.Int("angle", thing.angle);
  block.Int("type", thing.type);
  ThingFlags(block, thing.flags, hexen);
  if (hexen) {
    block.IntIf("special", thing.special);
    for (int i = 0; i < 5; i++) block.IntIf("arg" + std::to_string(i), thing.args[i]);
  }
  return block;
}

// Per kind, in the level's order: things, vertices, linedefs, sidedefs,
// sectors.
std::vector<std::vector<Block>> BlocksOf(const BinaryLevel &level) {
  // Other code relies on these places: EditorLike counts down from 4 to 0 to put sectors first and
  // things last.
  std::vector<std::vector<Block>> kinds(5);
  for (const BinaryThing &t : level.things) kinds[0].push_back(ThingBlock(t, level.hexen));
  for (const BinaryVertex &v : level.vertices) kinds[1].push_back(VertexBlock(v));
  for (const BinaryLinedef &l : level.linedefs) kinds[2].push_back(LinedefBlock(l, level.hexen));
  for (const BinarySidedef &s : level.sidedefs) kinds[3].push_back(SidedefBlock(s));
  for (const BinarySector &s : level.sectors) kinds[4].push_back(SectorBlock(s));
  return kinds;
}

// ---------------------------------------------------------------- values

std::string Format(const char *format, long value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Quoted(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    // Without the backslash a quote within the text would end the string early, and a backslash
    // would be read as an escape.
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string PlainValue(const Field &field) {
  switch (field.kind) {
    case Field::Integer: return std::to_string(field.number);
    case Field::Coordinate: return std::to_string(field.number) + ".000";
    case Field::Text: return Quoted(field.text);
    case Field::Flag: return "true";
  }
  return "";
}

// The same value in one of the several forms the format allows, chosen by
// `pick`. Every form reads back exactly: integers are exact in binary
// floating point, and the exponent forms are read correctly rounded.
std::string OddValue(const Field &field, unsigned pick) {
  const long v = field.number;
  switch (field.kind) {
    case Field::Integer:
      // Negative numbers stay decimal, since %lX and %lo would print their bit pattern. 10 becomes
      // +10, 0xA or 012, where the leading 0 marks octal; zero is kept out of the octal form.
      if (v >= 0 && pick % 4 == 1) return Format("+%ld", v);
      if (v >= 0 && pick % 4 == 2) return Format("0x%lX", v);
      if (v > 0 && pick % 4 == 3) return Format("0%lo", v);
      return std::to_string(v);
    case Field::Coordinate:
      switch (pick % 5) {
        case 0: return std::to_string(v);
        case 1: return Format("%+ld.", v);
        case 2: return Format("%lde-1", v * 10);
        // Ten times the value with exponent -1 is the value again: 64 is written 640e-1.
        case 3: {
          char text[48];
          // Seven significant digits keep whole numbers of up to seven digits exact: 300 gives
          // +3.000000E+02.
          std::snprintf(text, sizeof text, "%+.6E", static_cast<double>(v));
          return text;
        }
        default: return std::to_string(v) + ".0";
      }
    case Field::Text: return Quoted(field.text);
    case Field::Flag: return pick % 2 ? "TRUE" : "true";
  }
  return "";
}

// A name in one of four letter cases.
std::string OddCase(const std::string &name, unsigned pick) {
  std::string out = name;
  for (size_t i = 0; i < out.size(); i++) {
    // For "vertex", 0 leaves it as it is, 1 gives VERTEX, 2 Vertex and 3 vErTeX.
    const bool upper = pick % 4 == 1 || (pick % 4 == 2 && i == 0) || (pick % 4 == 3 && i % 2);
    if (upper && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  return out;
}

// ---------------------------------------------------------------- styles

std::string Plain(const BinaryLevel &level) {
  std::string out = std::string("namespace = \"") + (level.hexen ? "hexen" : "doom") + "\";\n\n";
  for (const std::vector<Block> &kind : BlocksOf(level)) {
    for (const Block &block : kind) {
      out += block.kind + "\n{\n";
      for (const Field &field : block.fields) out += field.key + " = " + PlainValue(field) + ";\n";
      out += "}\n\n";
    }
  }
  return out;
}

// Keys and blocks the reader must read past; some keys are named like
// block kinds, and strings hold the format's own punctuation.
std::string UnknownBlock(size_t n) {
  return "EditorInfo_" + std::to_string(n) +
         " /* not a vertex */ {\r\n  vertex = " + std::to_string(n) +
         ";\r\n  LineDef = \"v1 = 0; } {\";\r\n  sector = +2.5e1; thing = true; sidedef = -1;\r\n}\r\n";
}

// `n`, the block's index within its kind, picks the layout and the extra keys; `pick` runs on
// through the whole text and picks spellings. A block moves `pick` on by one and by two more for
// each field, always an odd number, so keys and values swap between odd and even picks from block
// to block.
std::string OddBlock(const Block &block, size_t n, unsigned &pick) {
  const unsigned layout = static_cast<unsigned>(n % 4);
  std::string out = OddCase(block.kind, pick++);
  const char *open[] = {" // block\r\n{\r\n", "{", " /* { */ {\r\n", "\t{\t"};
  out += open[layout];
  std::vector<Field> fields = block.fields;
  // Every third block gets a string in the middle of its fields, with quotes that need escaping
  // and a brace that must not end the block, and an unknown number at the end.
  if (n % 3 == 0) {
    fields.insert(fields.begin() + static_cast<long>(fields.size() / 2),
                  {Field::Text, "comment", 0, "block \"" + std::to_string(n) + "\"; { }"});
    fields.push_back({Field::Integer, "user_index", static_cast<int>(n), ""});
  }
  // A sideback of -1 means the same as no such key. The search keeps a two-sided line from getting
  // the key twice.
  if (block.kind == "linedef" && n % 5 == 0 &&
      std::none_of(fields.begin(), fields.end(), [](const Field &f) { return f.key == "sideback"; }))
    fields.push_back({Field::Integer, "sideback", -1, ""});
  for (const Field &field : fields) {
    const std::string key = OddCase(field.key, pick++), value = OddValue(field, pick++);
    switch (layout) {
      case 0: out += "  " + key + " = " + value + ";\r\n"; break;
      case 1: out += key + "=" + value + ";"; break;
      // The comment after the equals sign runs to the end of the line, so the line break before
      // the value is needed, or the value would be commented out.
      case 2: out += "  " + key + " /* = */ = // ;\r\n  " + value + " ; // }\r\n"; break;
      default: out += key + "\t=\t" + value + "\t;\t"; break;
    }
  }
  return out + "}\r\n";
}

// The kinds in turn, sectors first and things last, so that most indices
// name blocks further down the text.
std::string EditorLike(const BinaryLevel &level) {
  std::string out = "/* A level as an editor saves it.\r\n   vertex { x = 1; } */\r\n";
  // The namespace in the comment must be skipped; a reader that took it would report "wrong".
  out += std::string("// namespace = \"wrong\";\r\nNameSpace = \"") +
         (level.hexen ? "hexen" : "doom") + "\";\r\nuser_global = 0x10;\r\n";
  const std::vector<std::vector<Block>> kinds = BlocksOf(level);
  size_t longest = 0;
  for (const auto &kind : kinds) longest = std::max(longest, kind.size());
  unsigned pick = 0;
  size_t written = 0;
  for (size_t i = 0; i < longest; i++) {
    for (int k = 4; k >= 0; k--) {
      // Kinds differ in size; a shorter one drops out while the rest go on. Within a kind the
      // blocks still come in index order, so references stay right.
      if (i >= kinds[k].size()) continue;
      out += OddBlock(kinds[k][i], i, pick);
      // Counts blocks of all kinds together: an unknown block follows the 7th, the 14th and so on,
      // and carries that number in its name.
      if (++written % 7 == 0) out += UnknownBlock(written);
    }
  }
  return out + "// the end\r\n";
}

}  // namespace

std::string WriteUdmf(const BinaryLevel &level, UdmfStyle style) {
  return style == UdmfStyle::Plain ? Plain(level) : EditorLike(level);
}
