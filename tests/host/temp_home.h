// A throw-away home folder for one test: $HOME points at it while the object lives.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tallywise::testing {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallywise-home-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    if (const char* old = std::getenv("HOME")) saved_ = old;
    setenv("HOME", dir_.c_str(), 1);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  ~TempHome() {
    if (saved_) setenv("HOME", saved_->c_str(), 1);
    std::filesystem::remove_all(dir_);
  }

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path projects() const { return dir_ / ".claude" / "projects"; }

  // Writes `bytes` to `relative` (below the home), creating its folders.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const {
    const std::filesystem::path path = dir_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Writes a transcript: one line per element, each ended by "\n".
  std::filesystem::path transcript(const std::filesystem::path& relative,
                                   std::initializer_list<std::string_view> lines) const {
    std::string text;
    for (std::string_view line : lines) (text += line) += '\n';
    return write(relative, text);
  }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> saved_;
};

}  // namespace tallywise::testing
