// Specifier containment in the C++ engine alone, without the Python binding.
// Reads lines "specifier set<TAB>version", checks every pair in each of
// ROUNDS rounds, and prints the seconds of the fastest round, then one 0 or 1
// per pair.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pep/specifier.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: specifiers_bench PAIRS_FILE ROUNDS\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::map<std::string, pep::SpecifierSet> sets;
  std::vector<std::pair<const pep::SpecifierSet*, std::string>> checks;
  for (std::string line; std::getline(in, line);) {
    auto tab = line.find('\t');
    std::string spec = line.substr(0, tab);
    auto it = sets.find(spec);
    if (it == sets.end()) it = sets.emplace(spec, pep::SpecifierSet::parse(spec)).first;
    checks.emplace_back(&it->second, line.substr(tab + 1));
  }

  std::string results(checks.size(), '0');
  double best = 1e300;
  for (int round = std::stoi(argv[2]); round > 0; --round) {
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < checks.size(); ++i) {
      results[i] = checks[i].first->contains(std::string_view(checks[i].second)) ? '1' : '0';
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    best = std::min(best, seconds.count());
  }
  std::cout << best << "\n" << results << "\n";
  return 0;
}
