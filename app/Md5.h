#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::app {

// MD5 (RFC 1321) over bytes that arrive in pieces, so that a file's digest can
// be computed while the file is written instead of reading it back.
class Md5 {
 public:
  Md5();

  void Update(std::string_view bytes);

  // The digest as 32 lower-case hexadecimal digits. Ends the computation:
  // call it once.
  std::string FinishHex();

 private:
  void Block(const unsigned char* block);

  std::array<std::uint32_t, 4> state_;
  std::uint64_t length_ = 0;  // bytes taken so far
  std::array<unsigned char, 64> pending_{};
  std::size_t pendingSize_ = 0;
};

}  // namespace kv::app
