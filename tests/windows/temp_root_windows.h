// A throw-away projects root for one Windows test, made and removed through the wide API.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tallywise::testing {

class TempRoot {
 public:
  TempRoot() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    dir_ = std::filesystem::path(base) / ("tallywise-" + std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(counter_++));
    std::filesystem::create_directories(projects());
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  ~TempRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path projects() const { return dir_ / ".claude" / "projects"; }
  // The root as the host spells it: UTF-8, backslashed.
  std::string root() const { return utf8(projects()); }

  // Writes `bytes` to `relative` (below the projects root), creating its folders.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path path = projects() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
};

}  // namespace tallywise::testing
