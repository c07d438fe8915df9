// The byte layout of each map lump's record, in one place: the readers and
// the writers both take every field's offset and form from here, so the
// two cannot disagree. Plain fields (numbers and names) go through one
// table per record; fields that name other records (vertex, sidedef and
// sector numbers) are resolved by the reader and numbered by the writer,
// at the offsets given beside the table.
#ifndef TARVIK_LEVEL_MAP_LAYOUTS_H
#define TARVIK_LEVEL_MAP_LAYOUTS_H

#include <cstdint>
#include <cstring>
#include <span>

#include "level/lump_bytes.h"
#include "level/map_records.h"

enum class FieldForm {
  S16,    // signed 16 bits
  U16,    // unsigned 16 bits
  U8,     // one byte
  Name8,  // eight bytes, copied whole (bytes after a terminating zero too)
};

// A number field (number set) or a name field (name set) of record R.
template <typename R>
struct PlainField {
  int offset;
  FieldForm form;
  int R::*number = nullptr;
  uint8_t (R::*name)[8] = nullptr;
};

struct SectorLayout {
  static constexpr int kSize = 26;
  static constexpr PlainField<Sector> kFields[] = {
      {0, FieldForm::S16, &Sector::floor_height},
      {2, FieldForm::S16, &Sector::ceiling_height},
      {4, FieldForm::Name8, nullptr, &Sector::floor_texture},
      {12, FieldForm::Name8, nullptr, &Sector::ceiling_texture},
      {20, FieldForm::U16, &Sector::light_level},
      {22, FieldForm::U16, &Sector::sector_type},
      {24, FieldForm::S16, &Sector::tag},
  };
};

struct SidedefLayout {
  static constexpr int kSize = 30;
  static constexpr PlainField<Sidedef> kFields[] = {
      {0, FieldForm::S16, &Sidedef::offset_x},
      {2, FieldForm::S16, &Sidedef::offset_y},
      {4, FieldForm::Name8, nullptr, &Sidedef::upper_texture},
      {12, FieldForm::Name8, nullptr, &Sidedef::lower_texture},
      {20, FieldForm::Name8, nullptr, &Sidedef::middle_texture},
  };
  static constexpr int kSector = 28;  // 0xFFFF: none
};

// What both linedef layouts share: the vertices first, the flags, the
// sides last (0xFFFF: none).
struct LineEnds {
  int start, end, right, left;
};

struct LinedefLayout {
  static constexpr int kSize = 14;
  static constexpr PlainField<Linedef> kFields[] = {
      {4, FieldForm::U16, &Linedef::flags},
      {6, FieldForm::U16, &Linedef::line_type},
      {8, FieldForm::S16, &Linedef::tag},
  };
  static constexpr LineEnds kEnds = {0, 2, 10, 12};
};

struct HexenLinedefLayout {
  static constexpr int kSize = 16;
  static constexpr PlainField<Linedef> kFields[] = {
      {4, FieldForm::U16, &Linedef::flags},
      {6, FieldForm::U8, &Linedef::line_type},
  };
  static constexpr int kArgs = 7;  // five bytes
  static constexpr LineEnds kEnds = {0, 2, 12, 14};
};

struct VertexLayout {
  static constexpr int kSize = 4;
  static constexpr int kX = 0;  // signed 16 bits
  static constexpr int kY = 2;  // signed 16 bits
};

template <typename R>
void ReadPlainFields(const uint8_t *p, std::span<const PlainField<R>> fields, R &record) {
  for (const PlainField<R> &field : fields) {
    const uint8_t *at = p + field.offset;
    switch (field.form) {
      case FieldForm::S16: record.*field.number = ReadS16(at); break;
      case FieldForm::U16: record.*field.number = ReadU16(at); break;
      case FieldForm::U8: record.*field.number = at[0]; break;
      case FieldForm::Name8: std::memcpy(record.*field.name, at, 8); break;
    }
  }
}

// Numbers keep their low 16 bits (or 8): larger ones wrap, as the format
// demands.
template <typename R>
void WritePlainFields(const R &record, std::span<const PlainField<R>> fields, uint8_t *p) {
  for (const PlainField<R> &field : fields) {
    uint8_t *at = p + field.offset;
    switch (field.form) {
      case FieldForm::S16:
      case FieldForm::U16: PutU16(at, record.*field.number); break;
      case FieldForm::U8: at[0] = static_cast<uint8_t>(record.*field.number & 0xFF); break;
      case FieldForm::Name8: std::memcpy(at, record.*field.name, 8); break;
    }
  }
}

#endif
