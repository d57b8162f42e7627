// A fixed buffer that collects output bytes and hands them on in large
// blocks, so that a page reaches its file in one write.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace quelmaro {

template <std::size_t N>
class BlockBuffer {
 public:
  // Appends bytes; when the buffer is full, flush() is called to empty it.
  template <typename Flush>
  void append(std::string_view bytes, Flush flush) {
    if (bytes.empty()) return;
    if (bytes.size() <= N - used_) {  // the usual case: the bytes fit
      std::memcpy(buf_.data() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    while (!bytes.empty()) {
      if (used_ == N) flush();
      const std::size_t n = std::min(bytes.size(), N - used_);
      std::memcpy(buf_.data() + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
    }
  }

  // The collected bytes; the buffer is empty afterwards.
  std::string_view take() {
    const std::string_view bytes(buf_.data(), used_);
    used_ = 0;
    return bytes;
  }

 private:
  std::size_t used_ = 0;
  std::array<char, N> buf_;
};

}  // namespace quelmaro
