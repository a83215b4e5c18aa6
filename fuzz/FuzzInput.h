// The layout shared by the fuzz targets' inputs and the seed maker: a stream of single bytes,
// blocks (a 16-bit little-endian length, then that many bytes) and short texts (a length byte,
// then the bytes). Reading never fails: past the end a byte reads as 0 and a block or text
// as what is left, so every mutation of an input is an input too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return next_ >= size_; }

  std::uint8_t Byte() { return AtEnd() ? 0 : data_[next_++]; }

  // A number below `limit` (which is at least 1) from one byte.
  unsigned Choice(unsigned limit) { return Byte() % limit; }

  std::vector<std::uint8_t> Block() {
    std::size_t length = Byte();
    length |= std::size_t{Byte()} << 8;
    return Take(length);
  }

  std::string Text() {
    const std::vector<std::uint8_t> bytes = Take(Byte());
    return std::string(bytes.begin(), bytes.end());
  }

  // Everything not read yet.
  std::vector<std::uint8_t> Rest() { return Take(size_ - std::min(next_, size_)); }

 private:
  std::vector<std::uint8_t> Take(std::size_t length) {
    length = std::min(length, size_ - std::min(next_, size_));
    std::vector<std::uint8_t> bytes(data_ + next_, data_ + next_ + length);
    next_ += length;
    return bytes;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

// Writes inputs in the same layout (for seeds).
class InputWriter {
 public:
  InputWriter& Byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  // Throws nothing: a block longer than 65535 bytes is cut, as the reader would see it.
  InputWriter& Block(const std::vector<std::uint8_t>& block) {
    const std::size_t length = std::min<std::size_t>(block.size(), 0xFFFF);
    bytes_.push_back(static_cast<std::uint8_t>(length));
    bytes_.push_back(static_cast<std::uint8_t>(length >> 8));
    bytes_.insert(bytes_.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
    return *this;
  }
  InputWriter& Text(std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), 0xFF);
    bytes_.push_back(static_cast<std::uint8_t>(length));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    return *this;
  }
  InputWriter& Raw(const std::vector<std::uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace fuzz
