#pragma once
// Command line of intro-record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless_display.hpp"

namespace record {

// Refresh numbers such as "1,65-70,300".
class RefreshSelection {
 public:
  bool contains(std::uint64_t refresh) const;
  bool empty() const { return ranges_.empty(); }
  void add(std::uint64_t first, std::uint64_t last) { ranges_.emplace_back(first, last); }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
};

// Empty error when the list parsed.
std::optional<RefreshSelection> parseSelection(std::string_view list, std::string& error);

struct Options {
  std::vector<platform::ScheduledKey> keys;
  std::optional<std::uint64_t> refreshes;
  std::optional<std::string> rawFile;
  std::optional<std::string> pngDir;
  std::optional<RefreshSelection> select;
  std::optional<std::string> dumpDataDir;
  bool help = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line parsed
};

ParseResult parseOptions(const std::vector<std::string_view>& args);

std::string usage();

}  // namespace record
