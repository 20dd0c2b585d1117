// A plain main for a fuzz target, in place of libFuzzer's driver: it feeds
// each file named on the command line, and each file under each directory
// named there (in name order, so that two runs go the same way), to
// LLVMFuzzerTestOneInput once. It builds with any compiler and runs where
// libFuzzer does not: the aarch64 build runs the seeds and a saved corpus
// through it under qemu-user, so that the fuzzers' inputs reach the branches
// that only other processors compile.
//
// Each input gets a buffer of exactly its size, as under libFuzzer, so that
// AddressSanitizer sees a read one byte past its end. The path of each input
// is written to stderr before it runs: the last one written before a crash
// is the input that caused it. The closing line counts the inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The files a command-line argument names: itself, or every regular file
// under it, sorted. An argument that names nothing is an error.
bool gather(const fs::path& arg, std::vector<fs::path>& files) {
  std::error_code ec;
  if (fs::is_regular_file(arg, ec)) {
    files.push_back(arg);
    return true;
  }
  if (!fs::is_directory(arg, ec)) return false;
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) found.push_back(it->path());
  if (ec) return false;
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return true;
}

bool replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  std::fprintf(stderr, "input: %s\n", file.c_str());
  // Exactly the input's size (at least one byte, so that an empty input
  // still gets a pointer of its own, as libFuzzer gives it).
  auto data = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), data.get());
  LLVMFuzzerTestOneInput(data.get(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE_OR_DIRECTORY...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (!gather(argv[i], files)) {
      std::fprintf(stderr, "%s: no such file or directory, or not readable\n", argv[i]);
      return 2;
    }
  }
  for (const auto& file : files) {
    if (!replay(file)) {
      std::fprintf(stderr, "%s: not readable\n", file.c_str());
      return 2;
    }
  }
  std::printf("replayed %zu inputs\n", files.size());
  return 0;
}
