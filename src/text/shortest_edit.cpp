#include "text/shortest_edit.h"

#include <algorithm>
#include <tuple>

namespace tolve {
namespace {

using Index = std::ptrdiff_t;

// The furthest-reaching x on each diagonal k = x - y; -1 where no path with
// the current number of edits reaches the diagonal inside the grid.
class Frontier {
 public:
  explicit Frontier(Index reach) : offset_(reach + 1), x_(2 * reach + 3, -1) {}
  Index& operator[](Index k) { return x_[k + offset_]; }

 private:
  Index offset_;
  std::vector<Index> x_;
};

// A run of equal elements from (x, y) to (u, v) on an optimal path.
struct Snake {
  Index x, y, u, v;
};

// One search direction over a sub-grid of `n` by `m` elements; `equal(x, y)`
// compares the elements that a step from (x, y) to (x + 1, y + 1) passes.
template <typename Equal>
class Search {
 public:
  Search(Index n, Index m, Equal equal) : n_(n), m_(m), equal_(equal), front_((n + m + 1) / 2) {}

  // Advances diagonal k by one edit and then along its run of equal
  // elements; returns where the run started, or x = -1 when k is out of reach.
  std::pair<Index, Index> extend(Index k) {
    Index down = front_[k + 1];  // an insertion from diagonal k + 1
    if (down >= 0 && down - (k + 1) >= m_) down = -1;
    Index right = front_[k - 1];  // a deletion from diagonal k - 1
    right = right >= 0 && right < n_ ? right + 1 : -1;
    Index x = std::max(down, right);
    if (x < 0) return {front_[k] = -1, 0};
    Index y = x - k;
    Index start = x;
    while (x < n_ && y < m_ && equal_(x, y)) ++x, ++y;
    front_[k] = x;
    return {start, start - k};
  }

  Index at(Index k) { return front_[k]; }

  // The diagonals with d edits that lie inside the grid.
  std::pair<Index, Index> diagonals(Index d) const {
    Index low = d <= m_ ? -d : -d + (d - m_ + 1) / 2 * 2;
    Index high = d <= n_ ? d : d - (d - n_ + 1) / 2 * 2;
    return {low, high};
  }

  void start() { front_[1] = 0; }

 private:
  Index n_, m_;
  Equal equal_;
  Frontier front_;
};

class Matcher {
 public:
  Matcher(const std::vector<int>& a, const std::vector<int>& b) : a_(a), b_(b) {}

  std::vector<std::pair<std::size_t, std::size_t>> run() {
    compare(0, static_cast<Index>(a_.size()), 0, static_cast<Index>(b_.size()));
    return std::move(pairs_);
  }

 private:
  void keep(Index i, Index j) { pairs_.emplace_back(i, j); }

  // Appends the kept pairs of a[a_lo, a_hi) and b[b_lo, b_hi) in order.
  void compare(Index a_lo, Index a_hi, Index b_lo, Index b_hi) {
    Index prefix = 0;
    while (a_lo + prefix < a_hi && b_lo + prefix < b_hi && a_[a_lo + prefix] == b_[b_lo + prefix]) {
      keep(a_lo + prefix, b_lo + prefix);
      ++prefix;
    }
    a_lo += prefix;
    b_lo += prefix;
    Index suffix = 0;
    while (a_lo < a_hi - suffix && b_lo < b_hi - suffix &&
           a_[a_hi - suffix - 1] == b_[b_hi - suffix - 1]) {
      ++suffix;
    }
    if (a_lo < a_hi - suffix && b_lo < b_hi - suffix) {
      Snake snake = middle_snake(a_lo, a_hi - suffix, b_lo, b_hi - suffix);
      compare(a_lo, a_lo + snake.x, b_lo, b_lo + snake.y);
      for (Index x = snake.x, y = snake.y; x < snake.u; ++x, ++y) keep(a_lo + x, b_lo + y);
      compare(a_lo + snake.u, a_hi - suffix, b_lo + snake.v, b_hi - suffix);
    }
    for (Index s = suffix; s > 0; --s) keep(a_hi - s, b_hi - s);
  }

  // The middle snake of an optimal path through a[a_lo, a_hi) and
  // b[b_lo, b_hi), in coordinates relative to (a_lo, b_lo): searches forward
  // from the start and backward from the end until the two meet.
  Snake middle_snake(Index a_lo, Index a_hi, Index b_lo, Index b_hi) {
    const Index n = a_hi - a_lo, m = b_hi - b_lo, delta = n - m;
    const bool odd = delta % 2 != 0;
    auto forward_equal = [&](Index x, Index y) { return a_[a_lo + x] == b_[b_lo + y]; };
    auto backward_equal = [&](Index x, Index y) { return a_[a_hi - 1 - x] == b_[b_hi - 1 - y]; };
    Search forward(n, m, forward_equal);
    Search backward(n, m, backward_equal);
    forward.start();
    backward.start();
    for (Index d = 0;; ++d) {
      auto [low, high] = forward.diagonals(d);
      for (Index k = low; k <= high; k += 2) {
        auto [x, y] = forward.extend(k);
        Index c = delta - k;  // the same diagonal, seen from the end
        if (x < 0 || !odd || c < -(d - 1) || c > d - 1) continue;
        Index back = backward.at(c);
        if (back >= 0 && forward.at(k) + back >= n) {
          return {x, y, forward.at(k), forward.at(k) - k};
        }
      }
      std::tie(low, high) = backward.diagonals(d);
      for (Index c = low; c <= high; c += 2) {
        auto [rx, ry] = backward.extend(c);
        Index k = delta - c;
        if (rx < 0 || odd || k < -d || k > d) continue;
        Index ahead = forward.at(k);
        if (ahead >= 0 && ahead + backward.at(c) >= n) {
          Index end_x = backward.at(c);
          return {n - end_x, m - (end_x - c), n - rx, m - ry};
        }
      }
    }
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  std::vector<std::pair<std::size_t, std::size_t>> pairs_;
};

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> kept_pairs(const std::vector<int>& a,
                                                            const std::vector<int>& b) {
  return Matcher(a, b).run();
}

}  // namespace tolve
