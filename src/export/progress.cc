/*
 * Writes and erases the status line; shown_ links the two, so clear() prints nothing unless show()
 * has printed since the last clear.
 */
#include "export/progress.h"

namespace quelmaro::companion {

Progress::Progress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

// May still write to err_, so the stream must outlive this object.
Progress::~Progress() { clear(); }

void Progress::show(const std::string& what) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // A call that comes too soon is dropped, not queued.
  if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) return;
  last_ = now;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
  // \r goes back to the line's start, and \x1b[K erases what a longer earlier text left behind.
  err_ << "\rquelmaro-export: " << what << " (" << seconds << " s)\x1b[K" << std::flush;
  shown_ = true;
}

void Progress::clear() {
  if (!shown_) return;
  err_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

}  // namespace quelmaro::companion
