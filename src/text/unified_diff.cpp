#include "text/unified_diff.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>

#include "text/shortest_edit.h"

namespace tolve {
namespace {

constexpr std::size_t kContext = 3;

// A stretch of both lists: equal lines, or old lines [i1, i2) replaced by
// new lines [j1, j2), either side possibly empty.
struct Opcode {
  bool equal;
  std::size_t i1, i2, j1, j2;
};

using Group = std::vector<Opcode>;

// Numbers each distinct line, so the edit search compares integers.
std::pair<std::vector<int>, std::vector<int>> line_ids(const std::vector<std::string>& old_lines,
                                                       const std::vector<std::string>& new_lines) {
  std::unordered_map<std::string_view, int> ids;
  auto number = [&ids](const std::vector<std::string>& lines) {
    std::vector<int> numbered;
    numbered.reserve(lines.size());
    for (const auto& line : lines) {
      numbered.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
    }
    return numbered;
  };
  auto old_ids = number(old_lines);
  return {std::move(old_ids), number(new_lines)};
}

std::vector<Opcode> opcodes(const std::vector<std::string>& old_lines,
                            const std::vector<std::string>& new_lines) {
  std::vector<Opcode> codes;
  std::size_t i = 0, j = 0;
  auto step_to = [&](std::size_t next_i, std::size_t next_j) {
    if (next_i > i || next_j > j) codes.push_back({false, i, next_i, j, next_j});
  };
  auto [old_ids, new_ids] = line_ids(old_lines, new_lines);
  for (auto [ki, kj] : kept_pairs(old_ids, new_ids)) {
    step_to(ki, kj);
    if (!codes.empty() && codes.back().equal && codes.back().i2 == ki && codes.back().j2 == kj) {
      ++codes.back().i2;
      ++codes.back().j2;
    } else {
      codes.push_back({true, ki, ki + 1, kj, kj + 1});
    }
    i = ki + 1;
    j = kj + 1;
  }
  step_to(old_lines.size(), new_lines.size());
  return codes;
}

// Cuts the opcodes into hunks: the equal stretches at both ends shrink to
// the context, and an equal stretch longer than twice the context splits.
std::vector<Group> grouped(std::vector<Opcode> codes) {
  std::vector<Group> groups;
  if (codes.empty()) return groups;
  if (codes.front().equal) {
    Opcode& first = codes.front();
    first.i1 = std::max(first.i1, first.i2 - std::min(first.i2, kContext));
    first.j1 = std::max(first.j1, first.j2 - std::min(first.j2, kContext));
  }
  if (codes.back().equal) {
    Opcode& last = codes.back();
    last.i2 = std::min(last.i2, last.i1 + kContext);
    last.j2 = std::min(last.j2, last.j1 + kContext);
  }
  Group group;
  for (Opcode code : codes) {
    if (code.equal && code.i2 - code.i1 > 2 * kContext) {
      group.push_back({true, code.i1, code.i1 + kContext, code.j1, code.j1 + kContext});
      groups.push_back(std::move(group));
      group.clear();
      code.i1 = code.i2 - kContext;
      code.j1 = code.j2 - kContext;
    }
    group.push_back(code);
  }
  if (!(group.size() == 1 && group.front().equal)) groups.push_back(std::move(group));
  return groups;
}

// A hunk range: the first line numbered from 1 and the count, the count
// left out when it is 1; an empty range starts at the line before it.
std::string range(std::size_t start, std::size_t stop) {
  std::size_t length = stop - start;
  if (length == 1) return fmt::format("{}", start + 1);
  return fmt::format("{},{}", length == 0 ? start : start + 1, length);
}

void append_hunk(const Group& group, const std::vector<std::string>& old_lines,
                 const std::vector<std::string>& new_lines, std::vector<std::string>& out) {
  out.push_back(fmt::format("@@ -{} +{} @@\n", range(group.front().i1, group.back().i2),
                            range(group.front().j1, group.back().j2)));
  auto append = [&out](char mark, const std::vector<std::string>& lines, std::size_t from,
                       std::size_t to) {
    for (std::size_t k = from; k < to; ++k) out.push_back(mark + lines[k]);
  };
  for (const Opcode& code : group) {
    if (code.equal) {
      append(' ', old_lines, code.i1, code.i2);
    } else {
      append('-', old_lines, code.i1, code.i2);
      append('+', new_lines, code.j1, code.j2);
    }
  }
}

}  // namespace

std::vector<std::string> unified_diff(const std::vector<std::string>& old_lines,
                                      const std::vector<std::string>& new_lines,
                                      std::string_view old_label, std::string_view new_label) {
  std::vector<std::string> out;
  if (old_lines == new_lines) return out;
  out.push_back(fmt::format("--- {}\n", old_label));
  out.push_back(fmt::format("+++ {}\n", new_label));
  for (const Group& group : grouped(opcodes(old_lines, new_lines))) {
    append_hunk(group, old_lines, new_lines, out);
  }
  return out;
}

}  // namespace tolve
