// Little-endian fields of the packed map lump records.
#ifndef TARVIK_LEVEL_LUMP_BYTES_H
#define TARVIK_LEVEL_LUMP_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

inline int ReadU16(const uint8_t *p) { return p[0] | (p[1] << 8); }
inline int ReadS16(const uint8_t *p) { return static_cast<int16_t>(ReadU16(p)); }

// Stores the low 16 bits of value: larger numbers wrap, as the format demands.
inline void PutU16(uint8_t *p, int value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Builds the bytes of one lump, record by record.
class LumpBuffer {
 public:
  LumpBuffer(size_t record_size, size_t count) : record_size_(record_size) {
    bytes_.reserve(record_size * count);
  }
  // Appends a zeroed record and returns its first byte.
  uint8_t *NextRecord() {
    bytes_.resize(bytes_.size() + record_size_);
    return bytes_.data() + bytes_.size() - record_size_;
  }
  const std::vector<uint8_t> &bytes() const { return bytes_; }
  // The bytes, leaving the buffer empty.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  size_t record_size_;
  std::vector<uint8_t> bytes_;
};

#endif
