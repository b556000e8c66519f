// Requirement parsing in the C++ engine alone, without the Python binding.
// Reads one requirement text per line, parses each, and prints the seconds
// the parses took, then the number of requirements with a marker.
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "pep/requirement.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: requirements_bench TEXTS_FILE\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) texts.push_back(line);

  std::size_t with_marker = 0;
  auto start = std::chrono::steady_clock::now();
  for (const auto& text : texts) {
    if (pep::Requirement::parse(text).marker) ++with_marker;
  }
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::cout << seconds.count() << "\n" << with_marker << "\n";
  return 0;
}
