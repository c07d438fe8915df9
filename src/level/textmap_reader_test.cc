/*
 * Checks ReadTextmap by giving it a small three-cornered room, kRoom, and altered copies of it,
 * then comparing the whole TextLevel or the exact error text. RoomLevel is the hand-written result
 * for kRoom. RoomWith alters one place and Replaced alters all of them, so a case shows little
 * more than what it changes. The search strings and the expected line numbers rest on kRoom's
 * wording and its one block a line: an edit to kRoom can move a replacement to another block or
 * shift the numbers in the error table.
 */
#include "level/textmap_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One block a line, so that a case can name the line of what it breaks.
const std::string kRoom =
    "namespace = \"doom\";\n"                                                   // 1
    "thing { x = 32.0; y = 64.0; type = 1; angle = 90; }\n"                      // 2
    "vertex { x = 0.0; y = 0.0; }\n"                                             // 3
    "vertex { x = 0.0; y = 128.0; }\n"                                           // 4
    "vertex { x = 128.5; y = 128.0; }\n"                                         // 5
    "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n"                               // 6
    "linedef { v1 = 1; v2 = 2; sidefront = 1; sideback = 2; }\n"                 // 7
    "linedef { v1 = 2; v2 = 0; sidefront = 3; special = 5; arg0 = 7; }\n"        // 8
    "sidedef { sector = 0; }\n"                                                  // 9
    "sidedef { sector = 0; }\n"                                                  // 10
    "sidedef { sector = 1; }\n"                                                  // 11
    "sidedef { sector = 1; }\n"                                                  // 12
    "sector { }\n"                                                               // 13
    "sector { }\n";                                                              // 14

// Written out by hand rather than read, so it does not depend on the reader. Fields left alone
// keep their defaults, which makes hexen_style false, the odd key count zero and the id of the
// linedefs 0.
TextLevel RoomLevel() {
  TextLevel level;
  level.name_space = "doom";
  level.vertices = {{0, 0}, {0, 128}, {128.5, 128}};
  // The order is v1, v2, side_front, side_back, special, arg0. The last linedef, {2, 0, 3, -1, 5,
  // 7}, thus runs from vertex 2 to vertex 0, has sidedef 3 in front and none behind, and carries
  // special 5 with arg0 7.
  level.linedefs = {{0, 1, 0, -1, 0, 0}, {1, 2, 1, 2, 0, 0}, {2, 0, 3, -1, 5, 7}};
  level.sidedefs = {{0}, {0}, {1}, {1}};
  level.sector_count = 2;
  level.things = {{32, 64, 1, 90}};
  return level;
}

// kRoom with the first `from` replaced by `to`.
std::string RoomWith(const std::string &from, const std::string &to) {
  std::string text = kRoom;
  size_t at = text.find(from);
  // An EXPECT, since gtest's ASSERT macros need a function returning void. The check on the next
  // line is still needed because replace throws when the position is npos.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  // The search goes on behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
  // same line feed again and never end. An empty `from` matches everywhere and would not end
  // either.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(TextmapReader, ReadsWhatNodeBuildingNeeds) {
  TextLevel level;
  std::string error;
  ASSERT_TRUE(ReadTextmap(kRoom, "MAP01", &level, &error)) << error;
  EXPECT_EQ(level, RoomLevel());
  EXPECT_FALSE(level.hexen_style);
}

TEST(TextmapReader, ReadsValidOddTextsAlike) {
  // Each kind keeps the order it has in kRoom, so the numbering is the same, but the first linedef
  // names vertex 1 while just vertex 0 has been read. Indices can therefore be checked only after
  // the whole text is read.
  const std::string interleaved =
      "sector{}sidedef{sector=0;}vertex{x=0.0;y=0.0;}linedef{v1=0;v2=1;sidefront=0;}"
      "thing{x=32.0;y=64.0;type=1;angle=90;}sidedef{sector=0;}vertex{x=0.0;y=128.0;}"
      "linedef{v1=1;v2=2;sidefront=1;sideback=2;}sector{}sidedef{sector=1;}"
      "linedef{v1=2;v2=0;sidefront=3;special=5;arg0=7;}vertex{x=128.5;y=128.0;}"
      "sidedef{sector=1;}namespace=\"doom\";";
  // These texts differ in spelling but must give the same values: +1.285E+2 is 128.5, and both
  // +0x80 and octal 0200 are 128. In the comments case the blanks are replaced before the line
  // ends, so that the blanks of the added line comments stay as they are.
  const struct {
    const char *what;
    std::string text;
  } cases[] = {
      {"CRLF line ends", Replaced(kRoom, "\n", "\r\n")},
      {"comments between all tokens",
       Replaced(Replaced(kRoom, " ", " /* = ; { } \" */ "), "\n", " // } { \" /*\n")},
      {"mixed case",
       Replaced(Replaced(Replaced(Replaced(Replaced(kRoom, "namespace", "NameSpace"), "vertex",
                                           "Vertex"),
                                  "sidefront", "SideFront"),
                         "linedef { v1", "LINEDEF { V1"),
                "type", "TYPE")},
      {"signs, exponents, hex and octal",
       RoomWith("x = 128.5; y = 128.0;", "x = +1.285E+2; y = +0x80;") + "\n"},
      {"octal and integral coordinates",
       RoomWith("vertex { x = 0.0; y = 128.0; }", "vertex { x = 00; y = 0200; }")},
      {"blocks interleaved, no blanks, namespace last", interleaved},
      {"unknown keys, blocks and globals, keys named like blocks",
       "comment = \"a } { ; string with \\\" escapes\";\n" + kRoom +
           "editor { vertex = 1; linedef = \"x\"; sector = -2.5e3; thing = true; v1 = 99; }\n"
           "vertex = 17; sidedef = \"none\";\n" +
           "Zoo_Keeper { sidefront = 7; } user_z = garbage_keyword;"},
      {"unknown keys inside known blocks",
       RoomWith("linedef { v1 = 0;",
                "linedef { twosided = true; user_note = \"v1 = 5\"; arg2 = -1; alpha = 0.5; "
                "blocking = 0xFFFFFFFF; v1 = 0;")},
  };
  for (const auto &c : cases) {
    TextLevel level;
    std::string error;
    EXPECT_TRUE(ReadTextmap(c.text, "MAP01", &level, &error)) << c.what << ": " << error;
    // The comparison takes in odd_keys and first_odd_key, so unknown keys that are proper names,
    // such as user_note, must not be counted as odd.
    EXPECT_EQ(level, RoomLevel()) << c.what;
  }
}

TEST(TextmapReader, HexenStyleNamespacesIgnoreCase) {
  const struct {
    const char *name_space;
    bool hexen_style;
  } cases[] = {{"hexen", true},   {"ZDoom", true},  {"zdoomtranslated", true},
               {"Doom", false},   {"heretic", false}, {"strife", false},
               {"zdoomx", false}, {"", false}};
  // The comparison with the known names ignores case, but the name is stored as written: "ZDoom"
  // sets hexen_style and stays "ZDoom". The name "zdoomx" shows that a matching beginning is not
  // enough.
  for (const auto &c : cases) {
    TextLevel level;
    std::string error;
    // The quotes belong to the search string, so just the value is swapped. The std::string around
    // the name is needed, as a char plus a const char pointer would be pointer arithmetic.
    ASSERT_TRUE(ReadTextmap(RoomWith("\"doom\"", '"' + std::string(c.name_space) + '"'), "MAP01",
                            &level, &error))
        << error;
    EXPECT_EQ(level.name_space, c.name_space);
    EXPECT_EQ(level.hexen_style, c.hexen_style) << c.name_space;
  }
}

TEST(TextmapReader, ReportsBrokenTextsWithTheLevelAndTheLine) {
  // Numbers can fail at two stages. 4294967296 is too large for the reader as a number, while
  // 3000000000 is read but does not fit the int of v1. 0xFFFFFFFF passes in an unknown key and is
  // out of range for angle. Likewise 1e309 exceeds a double, while 1.0e308 is a valid double that
  // lies outside the coordinate range. That range ends between 32767.99998, accepted in a later
  // test, and 32767.99999, and 0x8000 is 32768, just past it.
  const struct {
    std::string text;
    const char *error;
  } cases[] = {
      // the text itself
      {"", "line 1: the lump is empty"},
      {"  // only a comment\r\n\r\n", "line 3: the lump is empty"},
      {kRoom + "vertex { x = 1.0;\n y = 2.0;\n", "line 15: block vertex is never closed"},
      {kRoom + "Sector {", "line 15: block Sector is never closed"},
      {RoomWith("sector { }\nsector { }", "sector { }\n/* sector { }"),
       "line 14: unterminated comment"},
      {RoomWith("\"doom\"", "\"doom;"), "line 1: unterminated string"},
      {RoomWith("x = 0.0; y = 128.0;", "x 0.0; y = 128.0;"), "line 4: expected '=' after x"},
      {RoomWith("x = 0.0; y = 128.0;", "x = 0.0 y = 128.0;"),
       "line 4: expected ';' after the value of x"},
      {RoomWith("\"doom\";", "\"doom\""), "line 1: expected ';' after the value of namespace"},
      {RoomWith("sector = 1;", "sector = ;"), "line 11: expected a value for sector"},
      {RoomWith("thing {", "thing = {"), "line 2: expected a value for thing"},
      {RoomWith("thing {", "thing"), "line 2: expected '=' or '{' after thing"},
      {RoomWith("thing {", "thing { vertex {"), "line 2: a block inside block thing"},
      {kRoom + "}", "line 15: expected a key or a block name, found '}'"},
      {kRoom + "5 { }", "line 15: expected a key or a block name, found '5'"},
      {kRoom + "-x;", "line 15: expected a key or a block name, found '-x'"},
      {RoomWith("type = 1;", "type = 1; = 2;"), "line 2: expected a key or '}' in block thing"},
      {RoomWith("\"doom\"", "doom"), "line 1: namespace must be a string"},
      {std::string(100000, 'k') + " 5;", "line 1: expected '=' or '{' after kkkkkkkkkkkkkkkkkkkkkkkk..."},
      // indices
      {RoomWith("v1 = 0;", "v1 = 3;"), "line 6: linedef 0: v1 = 3 names no vertex (there are 3)"},
      {RoomWith("v2 = 0;", "v2 = -1;"),
       "line 8: linedef 2: v2 = -1 names no vertex (there are 3)"},
      {RoomWith("sidefront = 3;", "sidefront = 4;"),
       "line 8: linedef 2: sidefront = 4 names no sidedef (there are 4)"},
      {RoomWith("sidefront = 3;", "sidefront = -2;"),
       "line 8: linedef 2: sidefront = -2 names no sidedef (there are 4)"},
      {RoomWith("sideback = 2;", "sideback = 4;"),
       "line 7: linedef 1: sideback = 4 names no sidedef (there are 4)"},
      {RoomWith("sideback = 2;", "sideback = -7;"),
       "line 7: linedef 1: sideback = -7 names no sidedef (there are 4)"},
      {RoomWith("sector = 0;", "sector = 2;"),
       "line 9: sidedef 0: sector = 2 names no sector (there are 2)"},
      {RoomWith("sector = 0;", "sector = -1;"),
       "line 9: sidedef 0: sector = -1 names no sector (there are 2)"},
      {Replaced(kRoom, "sector { }\n", ""),
       "line 9: sidedef 0: sector = 0 names no sector (there are none)"},
      // required keys
      {RoomWith("v1 = 0;", ""), "line 6: linedef 0 has no v1"},
      {RoomWith("v2 = 0;", ""), "line 8: linedef 2 has no v2"},
      {RoomWith("x = 0.0;", ""), "line 3: vertex 0 has no x"},
      {RoomWith("y = 128.0;", ""), "line 4: vertex 1 has no y"},
      {RoomWith("sector = 1;", "Sector_ = 1;"), "line 11: sidedef 2 has no sector"},
      {RoomWith("x = 32.0;", ""), "line 2: thing 0 has no x"},
      {RoomWith("type = 1;", ""), "line 2: thing 0 has no type"},
      // values
      {RoomWith("v1 = 0;", "v1 = 4294967296;"), "line 6: number too large: '4294967296'"},
      {RoomWith("v1 = 0;", "v1 = 3000000000;"), "line 6: v1 of linedef 0 is out of range"},
      {RoomWith("angle = 90;", "angle = 0xFFFFFFFF;"), "line 2: angle of thing 0 is out of range"},
      {RoomWith("x = 128.5;", "x = 1e309;"), "line 5: number too large: '1e309'"},
      {RoomWith("x = 128.5;", "x = nan;"), "line 5: x of vertex 2 is not a number"},
      {RoomWith("y = 64.0;", "y = -inf;"), "line 2: invalid number '-inf'"},
      {RoomWith("x = 128.5;", "x = \"128.5\";"), "line 5: x of vertex 2 is not a number"},
      {RoomWith("v1 = 1;", "v1 = 1.0;"), "line 7: v1 of linedef 1 is not an integer"},
      {RoomWith("sector = 1;", "sector = true;"), "line 11: sector of sidedef 2 is not an integer"},
      {RoomWith("x = 0.0;", "x = 0.0.0;"), "line 3: invalid number '0.0.0'"},
      // coordinates that node lumps cannot hold
      {RoomWith("x = 128.5;", "x = 40000.0;"),
       "line 5: vertex 2: x = 40000.0 lies outside the range nodes can hold"},
      {RoomWith("x = 128.5;", "x = 1.0e308;"),
       "line 5: vertex 2: x = 1.0e308 lies outside the range nodes can hold"},
      {RoomWith("y = 128.0; }\nvertex", "\ny = -32768.01; }\nvertex"),
       "line 5: vertex 1: y = -32768.01 lies outside the range nodes can hold"},
      {RoomWith("x = 128.5;", "x = 32767.99999;"),
       "line 5: vertex 2: x = 32767.99999 lies outside the range nodes can hold"},
      {RoomWith("x = 128.5;", "x = 0x8000;"),
       "line 5: vertex 2: x = 0x8000 lies outside the range nodes can hold"},
      {RoomWith("x = 0.0;", "x = 0.0 # 1;"), "line 3: unexpected character '#'"},
  };
  for (const auto &c : cases) {
    TextLevel level;
    std::string error;
    EXPECT_FALSE(ReadTextmap(c.text, "MAP07", &level, &error)) << c.error;
    // The table leaves out the common beginning, which is added here. It ends in a comma because a
    // line number follows; the message for a missing namespace has none and gets its own test.
    EXPECT_EQ(error, std::string("TEXTMAP of MAP07, ") + c.error);
  }
}

TEST(TextmapReader, ATextWithoutANamespaceIsRefused) {
  TextLevel level;
  std::string error;
  // The statement becomes a comment and its line feed stays, so the rest of the room is still
  // valid and the missing statement is the sole reason to refuse the text.
  EXPECT_FALSE(ReadTextmap(RoomWith("namespace = \"doom\";", "// no namespace"), "SKYMAP",
                           &level, &error));
  EXPECT_EQ(error, "TEXTMAP of SKYMAP: no namespace statement");
}

// What real editors write and engines load: keys that are no names, lines
// without a front side, vertices at the very edge of the range.
TEST(TextmapReader, ReadsWhatEditorsReallyWrite) {
  // Linedef 1 loses its front side but keeps sidedef 2 behind. Linedef 0 never had a back side, so
  // without its front it has no side at all, and both are read without an error.
  TextLevel no_front = RoomLevel();
  no_front.linedefs[1].side_front = -1;
  TextLevel no_sides = RoomLevel();
  no_sides.linedefs[0].side_front = -1;
  TextLevel edges = RoomLevel();
  // Coordinates are compared with ==, so the reader must turn 32767.99998 into the very double the
  // compiler makes of it.
  edges.vertices[2] = {-32768.0, 32767.99998};
  const struct {
    const char *what;
    std::string text;
    TextLevel expected;
    // In these cases '=' follows the odd key. Without it, as in "-x;" or "5 { }" in the test
    // above, the same kind of token is an error. The count runs over blocks and globals together,
    // so -x, 0x10 and user.note make 3, and the place kept is that of -x, the first in the text.
    int odd_keys;
    const char *first_odd_key;
  } cases[] = {
      {"digit keys in a thing",
       RoomWith("angle = 90;", "angle = 90; 1 = true; 2 = true; 4 = true;"), RoomLevel(), 3,
       "line 2: key '1' in thing"},
      {"odd keys in other blocks and globally",
       RoomWith("sector { }\nsector { }", "sector { -x = 1; }\n0x10 = \"a\";\nsector { }") +
           "user.note = 2.5;\n",
       RoomLevel(), 3, "line 13: key '-x' in sector"},
      {"a key that is no name takes no value meant for a known key",
       RoomWith("x = 0.0; y = 0.0;", "x = 0.0; y = 0.0; x-1 = 99.0;"), RoomLevel(), 1,
       "line 3: key 'x-1' in vertex"},
      {"no sidefront", RoomWith("sidefront = 1; ", ""), no_front, 0, ""},
      {"no side at all", RoomWith("sidefront = 0;", ""), no_sides, 0, ""},
      {"vertices at the edges of the range",
       RoomWith("x = 128.5; y = 128.0;", "x = -32768.0; y = 32767.99998;"), edges, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TextLevel level;
    std::string error;
    ASSERT_TRUE(ReadTextmap(c.text, "MAP01", &level, &error)) << error;
    EXPECT_EQ(level.odd_keys, c.odd_keys);
    EXPECT_EQ(level.first_odd_key, c.first_odd_key);
    // The expected levels carry no odd keys, so both fields are cleared before the whole level is
    // compared. They have to be checked first.
    level.odd_keys = 0;
    level.first_odd_key.clear();
    EXPECT_EQ(level, c.expected);
  }
}

// The same level object is read into twice. A reader that added to what it found would leave 6
// vertices and a sector_count of 4 instead of 3 and 2.
TEST(TextmapReader, ReadingAgainStartsAfresh) {
  TextLevel level;
  std::string error;
  ASSERT_TRUE(ReadTextmap(kRoom, "MAP01", &level, &error));
  ASSERT_TRUE(ReadTextmap(kRoom, "MAP02", &level, &error));
  EXPECT_EQ(level, RoomLevel());
}

}  // namespace
