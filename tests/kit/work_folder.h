// A folder of a test's own as the current directory while it exists, for
// code that writes into the current folder; removed afterwards, and the
// current directory put back.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace klvd::test {

class WorkFolder {
 public:
  explicit WorkFolder(const std::string& stem)
      : path_(std::filesystem::temp_directory_path() /
              (stem + std::to_string(getpid()) + "-" + std::to_string(++made_))),
        old_(std::filesystem::current_path()) {
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~WorkFolder() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(path_);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  static inline int made_ = 0;
  std::filesystem::path path_, old_;
};

}  // namespace klvd::test
