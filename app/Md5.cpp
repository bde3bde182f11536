#include "app/Md5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kv::app {

namespace {

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::uint32_t RotateLeft(std::uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Block(const unsigned char* block) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = static_cast<std::uint32_t>(block[i * 4]) |
           static_cast<std::uint32_t>(block[i * 4 + 1]) << 8 |
           static_cast<std::uint32_t>(block[i * 4 + 2]) << 16 |
           static_cast<std::uint32_t>(block[i * 4 + 3]) << 24;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // The 64 steps written out, four rounds of sixteen: the compiler keeps the
  // four words in registers, several times faster than a loop that picks the
  // round's function at each step. Each step waits for the one before: x1 is
  // its result. So whatever does not need x1 (the message word, the sine,
  // and in the round functions the part of y and z alone) is added first.
  const auto step = [](auto f, std::uint32_t& w, std::uint32_t x1, std::uint32_t y, std::uint32_t z,
                       std::uint32_t word, std::uint32_t sine,
                       int shift) { w = x1 + RotateLeft((w + word + sine) + f(x1, y, z), shift); };
  const auto f = [](std::uint32_t x1, std::uint32_t y, std::uint32_t z) {
    return z ^ (x1 & (y ^ z));
  };
  // (x1 & z) | (y & ~z), as a sum: the two masks never share a bit.
  const auto g = [](std::uint32_t x1, std::uint32_t y, std::uint32_t z) {
    return (y & ~z) + (x1 & z);
  };
  const auto h = [](std::uint32_t x1, std::uint32_t y, std::uint32_t z) { return x1 ^ (y ^ z); };
  const auto k = [](std::uint32_t x1, std::uint32_t y, std::uint32_t z) { return y ^ (x1 | ~z); };
  for (int i = 0; i < 16; i += 4) {
    step(f, a, b, c, d, x[i], kSines[i], 7);
    step(f, d, a, b, c, x[i + 1], kSines[i + 1], 12);
    step(f, c, d, a, b, x[i + 2], kSines[i + 2], 17);
    step(f, b, c, d, a, x[i + 3], kSines[i + 3], 22);
  }
  for (int i = 16; i < 32; i += 4) {
    step(g, a, b, c, d, x[(5 * i + 1) % 16], kSines[i], 5);
    step(g, d, a, b, c, x[(5 * i + 6) % 16], kSines[i + 1], 9);
    step(g, c, d, a, b, x[(5 * i + 11) % 16], kSines[i + 2], 14);
    step(g, b, c, d, a, x[(5 * i + 16) % 16], kSines[i + 3], 20);
  }
  for (int i = 32; i < 48; i += 4) {
    step(h, a, b, c, d, x[(3 * i + 5) % 16], kSines[i], 4);
    step(h, d, a, b, c, x[(3 * i + 8) % 16], kSines[i + 1], 11);
    step(h, c, d, a, b, x[(3 * i + 11) % 16], kSines[i + 2], 16);
    step(h, b, c, d, a, x[(3 * i + 14) % 16], kSines[i + 3], 23);
  }
  for (int i = 48; i < 64; i += 4) {
    step(k, a, b, c, d, x[(7 * i) % 16], kSines[i], 6);
    step(k, d, a, b, c, x[(7 * i + 7) % 16], kSines[i + 1], 10);
    step(k, c, d, a, b, x[(7 * i + 14) % 16], kSines[i + 2], 15);
    step(k, b, c, d, a, x[(7 * i + 21) % 16], kSines[i + 3], 21);
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(std::string_view bytes) {
  length_ += bytes.size();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  if (pendingSize_ > 0) {
    const std::size_t take = std::min(left, pending_.size() - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, data, take);
    pendingSize_ += take;
    data += take;
    left -= take;
    if (pendingSize_ < pending_.size()) {
      return;
    }
    Block(pending_.data());
    pendingSize_ = 0;
  }
  for (; left >= 64; data += 64, left -= 64) {
    Block(data);
  }
  std::memcpy(pending_.data(), data, left);
  pendingSize_ = left;
}

std::string Md5::FinishHex() {
  const std::uint64_t bits = length_ * 8;
  // Padding: one 0x80 byte, zeros up to 56 bytes within the block, then the
  // length in bits, least significant byte first.
  unsigned char tail[72] = {0x80};
  const std::size_t zeros = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
  for (int i = 0; i < 8; ++i) {
    tail[zeros + static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
  }
  Update(std::string_view(reinterpret_cast<const char*>(tail), zeros + 8));
  std::string hex;
  for (std::uint32_t word : state_) {
    for (int i = 0; i < 4; ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xff));
      hex += digits;
    }
  }
  return hex;
}

}  // namespace kv::app
