/*
 * Collects printed text by installing a record whose data pointer leads the static callbacks back
 * to this object, so the object must stay at its address until the destructor installs the default
 * record.
 */
#include "support/capture_output.h"

namespace tolmir_test {

CaptureOutput::CaptureOutput() {
  record_.data = this;
  record_.print = &CaptureOutput::Print;
  record_.flush = &CaptureOutput::Flush;
  Output_SetInterface(&record_);
}

CaptureOutput::~CaptureOutput() { Output_Default(); }

const std::string &CaptureOutput::stream(int bit) const {
  static const std::string none;
  switch (bit) {
    case 1: return streams_[0];
    case 2: return streams_[1];
    case 4: return streams_[2];
    default: return none;
  }
}

void CaptureOutput::clear() {
  for (auto &s : streams_) s.clear();
  calls_.clear();
  flushes_ = 0;
  lastFlushMode_ = 0;
}

void CaptureOutput::Print(void *data, int mode, const char *text) {
  CaptureOutput *self = static_cast<CaptureOutput *>(data);
  std::string t = text != nullptr ? text : "";
  self->calls_.emplace_back(mode, t);
  // Bit i of mode selects stream i: mode 3 appends to streams 0 and 1, while mode 0 reaches only
  // calls_.
  for (int i = 0; i < 3; ++i) {
    if (mode & (1 << i)) self->streams_[i] += t;
  }
}

void CaptureOutput::Flush(void *data, int mode) {
  CaptureOutput *self = static_cast<CaptureOutput *>(data);
  ++self->flushes_;
  self->lastFlushMode_ = mode;
}

std::string ExactRegex(const std::string &text) {
  std::string pattern = "^";
  for (char c : text) {
    // A backslash goes before each metacharacter, so x=1. becomes ^x=1\.$ in the end.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  pattern += '$';
  return pattern;
}

}  // namespace tolmir_test
