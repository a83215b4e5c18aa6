#include "tapcat/ListFile.h"

namespace tapcat {

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

ListFile::~ListFile() { Close(); }

bool ListFile::Create(const std::string& name) {
  Close();
  failed_ = false;
  file_ = name.empty() ? nullptr : std::fopen(name.c_str(), "wb");
  if (file_ == nullptr) {
    failed_ = true;
    return false;
  }
  buffer_.reserve(kBufferSize);
  return true;
}

void ListFile::Write(std::string_view text) {
  if (failed_ || file_ == nullptr) return;
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) Flush();
}

void ListFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ListFile::Flush() {
  if (!failed_ && file_ != nullptr && !buffer_.empty()) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) failed_ = true;
  }
  buffer_.clear();
}

bool ListFile::WriteOut() {
  Flush();
  if (!failed_ && file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

bool ListFile::Close() {
  if (file_ == nullptr) return !failed_;
  Flush();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace tapcat
