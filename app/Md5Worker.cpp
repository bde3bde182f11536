/*
 * Hashes bytes on a thread of its own. Update cuts the caller's bytes into kBlockSize strings, and
 * Hand queues them under the mutex, blocking while kMaxBlocks wait. Run pops and hashes each block
 * until finished_ is set and the queue is empty. One condition variable serves both sides, so
 * every change is followed by notify_all. FinishHex hands over the partial block, sets finished_,
 * joins the thread and only then reads md5_.
 */
#include "app/Md5Worker.h"

#include <algorithm>
#include <utility>

namespace kv::app {

Md5Worker::Md5Worker() : worker_([this] { Run(); }) {
  filling_.reserve(kBlockSize);
}

Md5Worker::~Md5Worker() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void Md5Worker::Update(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kBlockSize - filling_.size());
    filling_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (filling_.size() == kBlockSize) {
      std::string full;
      full.reserve(kBlockSize);
      // Swapping leaves filling_ with the fresh reserved buffer, so the next block is filled
      // without growing.
      std::swap(full, filling_);
      Hand(std::move(full));
    }
  }
}

void Md5Worker::Hand(std::string block) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kMaxBlocks; });
  waiting_.push_back(std::move(block));
  lock.unlock();
  changed_.notify_all();
}

void Md5Worker::Run() {
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !waiting_.empty() || finished_; });
    // Finishing alone does not end the loop while blocks remain, so a block handed just before
    // finished_ is still hashed.
    if (waiting_.empty()) {
      return;  // finished and nothing left
    }
    std::string block = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    // Wakes a writer blocked in Hand now that a place in the queue is free.
    changed_.notify_all();
    md5_.Update(block);
  }
}

std::string Md5Worker::FinishHex() {
  if (!filling_.empty()) {
    Hand(std::move(filling_));
    filling_.clear();
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
  worker_.join();
  return md5_.FinishHex();
}

}  // namespace kv::app
