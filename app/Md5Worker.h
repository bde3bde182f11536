#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/Md5.h"

namespace kv::app {

// An MD5 computed on a thread of its own, so that hashing bytes overlaps with
// receiving and writing them. The bytes are copied into blocks of
// kBlockSize; at most kMaxBlocks wait at a time, so memory stays flat: a
// writer that is faster than the hashing waits for it.
class Md5Worker {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;
  static constexpr std::size_t kMaxBlocks = 8;

  Md5Worker();
  ~Md5Worker();
  Md5Worker(const Md5Worker&) = delete;
  Md5Worker& operator=(const Md5Worker&) = delete;

  void Update(std::string_view bytes);

  // Waits for every byte to be hashed; the digest as 32 lower-case hexadecimal
  // digits. Call it once.
  std::string FinishHex();

 private:
  void Hand(std::string block);
  void Run();

  std::string filling_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;
  bool finished_ = false;
  Md5 md5_;  // touched by the worker only, until it has ended
  std::thread worker_;
};

}  // namespace kv::app
