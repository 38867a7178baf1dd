#include "dump_data.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>

#include "resources/resource_block.hpp"

namespace record {
namespace {

bool writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
               std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const int savedErrno = errno;
  if (std::fclose(f) != 0 || !ok) {
    error = path.string() + ": " + std::strerror(ok ? errno : savedErrno);
    return false;
  }
  return true;
}

}  // namespace

bool dumpData(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  const std::filesystem::path base(dir);
  return writeFile(base / "resources.bin", resources::builtinResourceBlock(), error);
}

}  // namespace record
