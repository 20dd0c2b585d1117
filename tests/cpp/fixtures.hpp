// Test data: the recorded payloads of the three services and text files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qx::testdata {

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read test file " << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The non-empty lines of a file (one stream event each).
inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read test file " << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

inline std::filesystem::path fixture_path(std::string_view name) {
  return std::filesystem::path(QX_FIXTURES_DIR) / std::string(name);
}
inline std::string fixture(std::string_view name) { return read_text(fixture_path(name)); }
inline std::vector<std::string> fixture_lines(std::string_view name) { return read_lines(fixture_path(name)); }

// The names of the recorded files ending in `suffix` and holding `part`,
// sorted, so that tests which deal their cases round to several runs see
// them in the same order everywhere.
inline std::vector<std::string> fixture_names(std::string_view suffix, std::string_view part = "") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(QX_FIXTURES_DIR)) {
    auto name = entry.path().filename().string();
    if (name.ends_with(suffix) && name.find(part) != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qx::testdata
