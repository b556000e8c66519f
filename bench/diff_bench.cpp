// The unified diff in the C++ engine alone, without the Python binding.
// Reads the old and the new lines from two files (one line a line, split at
// line feeds), diffs them with the labels "old" and "new" in each of ROUNDS
// rounds, and prints the seconds of the fastest round, then the number of
// removed and of added lines in the diff.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "text/unified_diff.h"

std::vector<std::string> read_lines(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: diff_bench OLD_FILE NEW_FILE ROUNDS\n";
    return 2;
  }
  auto old_lines = read_lines(argv[1]);
  auto new_lines = read_lines(argv[2]);
  std::vector<std::string> diff;
  double best = 1e300;
  for (int round = std::stoi(argv[3]); round > 0; --round) {
    auto start = std::chrono::steady_clock::now();
    diff = tolve::unified_diff(old_lines, new_lines, "old", "new");
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    best = std::min(best, seconds.count());
  }
  auto marked = [&diff](char mark) {
    return std::count_if(diff.begin() + std::min<std::size_t>(2, diff.size()), diff.end(),
                         [mark](const std::string& line) { return line.starts_with(mark); });
  };
  std::cout << best << "\n" << marked('-') << "\n" << marked('+') << "\n";
  return 0;
}
