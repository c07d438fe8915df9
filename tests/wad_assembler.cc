/*
 * Builds the WAD in memory by walking the lumps once to size the data, once to copy it and once to
 * list it; the disk writer saves that same image, always as a PWAD.
 */
#include "wad_assembler.h"

#include <fstream>

namespace {

void Put32(std::vector<uint8_t> &out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutName(std::vector<uint8_t> &out, const std::string &name) {
  // A longer name is cut at 8 bytes, and one of exactly 8 gets no NUL.
  for (size_t i = 0; i < 8; i++) out.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

}  // namespace

std::vector<uint8_t> AssembleWad(const std::vector<WadLump> &lumps, bool iwad) {
  uint32_t data_size = 0;
  for (const WadLump &lump : lumps) data_size += static_cast<uint32_t>(lump.data.size());
  std::vector<uint8_t> out{static_cast<uint8_t>(iwad ? 'I' : 'P'), 'W', 'A', 'D'};
  Put32(out, static_cast<uint32_t>(lumps.size()));
  // The directory follows the 12-byte header and the data: lumps of 3 and 5 bytes put it at 20.
  Put32(out, 12 + data_size);
  for (const WadLump &lump : lumps) out.insert(out.end(), lump.data.begin(), lump.data.end());
  // Recomputes each offset in copy order, here 12 then 15; an empty lump shares its successor's
  // start.
  uint32_t start = 12;
  for (const WadLump &lump : lumps) {
    Put32(out, start);
    Put32(out, static_cast<uint32_t>(lump.data.size()));
    PutName(out, lump.name);
    start += static_cast<uint32_t>(lump.data.size());
  }
  return out;
}

bool WriteWad(const std::string &path, const std::vector<WadLump> &lumps) {
  const std::vector<uint8_t> bytes = AssembleWad(lumps);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still reaches the check below; a failed open
  // stays recorded too.
  file.close();
  return file.good();
}
