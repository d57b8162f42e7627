// A forward-only stream of bytes with a refillable window, read by the
// free-form reader. Implementations supply the bytes of a file, of the
// keyboard or of a memory block.
#pragma once

namespace quelmaro {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The next byte (0 to 255), or -1 at the end of the bytes.
  int get() {
    if (cur_ == end_ && !refill()) return -1;
    return *cur_++;
  }

 protected:
  // Makes [cur_, end_) the next window; false at the end of the bytes.
  virtual bool refill() = 0;

  const unsigned char* cur_ = nullptr;
  const unsigned char* end_ = nullptr;
};

// The bytes of a block of memory that outlives the source.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, unsigned long size) {
    cur_ = static_cast<const unsigned char*>(data);
    end_ = cur_ + size;
  }

 private:
  bool refill() override { return false; }
};

}  // namespace quelmaro
