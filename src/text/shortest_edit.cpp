#include "text/shortest_edit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_set>

namespace tolve {
namespace {

using Index = std::ptrdiff_t;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The most edits a search takes from either end of a stretch before it stops
// looking for the best path: enough that everyday edits still get a shortest
// script, few enough that the time grows about linearly with the input.
Index cost_limit(std::size_t length) {
  return std::max<Index>(256, static_cast<Index>(std::sqrt(static_cast<double>(length))));
}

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

// A point of the grid and how far it lies from the search's start, x + y.
struct Reached {
  Index progress, x, y;
};

// Whether a search counts its element comparisons. Only the tests that bound
// its work ask; a count even of whole runs slows the costliest searches by
// a few percent, so the diff runs a search compiled without it.
enum class Counting { off, on };

// One search direction over a sub-grid of `n` by `m` elements, for paths of
// at most `reach` edits; `equal(x, y)` compares the elements that a step
// from (x, y) to (x + 1, y + 1) passes.
template <typename Equal, Counting counting>
class Search {
 public:
  Search(Index n, Index m, Index reach, Equal equal)
      : n_(n), m_(m), equal_(equal), front_(reach) {}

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
    if constexpr (counting == Counting::on) {
      // The run's equal pairs, and the pair that ended it unless the grid did.
      comparisons_ += static_cast<std::size_t>(x - start) + (x < n_ && y < m_ ? 1 : 0);
    }
    front_[k] = x;
    return {start, start - k};
  }

  Index at(Index k) { return front_[k]; }

  std::size_t comparisons() const { return comparisons_; }

  // The diagonals with d edits that lie inside the grid.
  std::pair<Index, Index> diagonals(Index d) const {
    Index low = d <= m_ ? -d : -d + (d - m_ + 1) / 2 * 2;
    Index high = d <= n_ ? d : d - (d - n_ + 1) / 2 * 2;
    return {low, high};
  }

  // The point furthest from the start that the paths of d edits reach.
  Reached furthest(Index d) {
    Reached best{-1, 0, 0};
    auto [low, high] = diagonals(d);
    for (Index k = low; k <= high; k += 2) {
      Index x = front_[k];
      if (x >= 0 && 2 * x - k > best.progress) best = {2 * x - k, x, x - k};
    }
    return best;
  }

  void start() { front_[1] = 0; }

 private:
  Index n_, m_;
  Equal equal_;
  Frontier front_;
  std::size_t comparisons_ = 0;
};

// What a search does when a stretch needs more edits than the cost limit.
enum class WhenCostly { give_up, cut };

// The stretch a[a_lo, a_hi) against b[b_lo, b_hi).
struct Stretch {
  Index a_lo, a_hi, b_lo, b_hi;
};

template <Counting counting>
class Matcher {
 public:
  Matcher(const std::vector<int>& a, const std::vector<int>& b, WhenCostly when_costly)
      : a_(a),
        b_(b),
        when_costly_(when_costly),
        max_cost_(cost_limit(a.size() + b.size())),
        partner_(a.size(), kUnpaired) {}

  // The element comparisons made so far: the measure of the search's work.
  std::size_t comparisons() const { return comparisons_; }

  // The kept pairs; nothing when a stretch is too costly and the search gives up.
  // Stretches wait on a stack of their own, so a long chain of cut stretches
  // costs memory, not call depth.
  std::optional<Pairs> run() {
    const Index n = static_cast<Index>(a_.size()), m = static_cast<Index>(b_.size());
    std::vector<Stretch> pending{{0, n, 0, m}};
    while (!pending.empty()) {
      Stretch s = pending.back();
      pending.pop_back();
      keep_common_ends(s);
      if (s.a_lo == s.a_hi || s.b_lo == s.b_hi) continue;
      std::optional<Snake> snake = middle_snake(s);
      if (!snake) return std::nullopt;
      for (Index x = snake->x, y = snake->y; x < snake->u; ++x, ++y) keep(s.a_lo + x, s.b_lo + y);
      pending.push_back({s.a_lo, s.a_lo + snake->x, s.b_lo, s.b_lo + snake->y});
      pending.push_back({s.a_lo + snake->u, s.a_hi, s.b_lo + snake->v, s.b_hi});
    }
    Pairs pairs;
    for (std::size_t i = 0; i < partner_.size(); ++i) {
      if (partner_[i] != kUnpaired) pairs.emplace_back(i, partner_[i]);
    }
    return pairs;
  }

 private:
  static constexpr std::size_t kUnpaired = static_cast<std::size_t>(-1);

  void keep(Index i, Index j) { partner_[i] = static_cast<std::size_t>(j); }

  bool same(Index i, Index j) {
    if constexpr (counting == Counting::on) ++comparisons_;
    return a_[i] == b_[j];
  }

  // Keeps the equal elements at the start and at the end of the stretch and
  // narrows it to what lies between them.
  void keep_common_ends(Stretch& s) {
    while (s.a_lo < s.a_hi && s.b_lo < s.b_hi && same(s.a_lo, s.b_lo)) keep(s.a_lo++, s.b_lo++);
    while (s.a_lo < s.a_hi && s.b_lo < s.b_hi && same(s.a_hi - 1, s.b_hi - 1)) {
      keep(--s.a_hi, --s.b_hi);
    }
  }

  // The middle snake of an optimal path through the stretch, in coordinates
  // relative to (a_lo, b_lo): searches forward from the start and backward
  // from the end until the two meet. Past the cost limit it gives up, or
  // cuts the stretch at the point furthest from either end that a search
  // reached (an empty snake there).
  std::optional<Snake> middle_snake(const Stretch& s) {
    const Index n = s.a_hi - s.a_lo, m = s.b_hi - s.b_lo;
    const Index reach = std::min((n + m + 1) / 2, max_cost_);
    auto forward_equal = [&](Index x, Index y) { return a_[s.a_lo + x] == b_[s.b_lo + y]; };
    auto backward_equal = [&](Index x, Index y) {
      return a_[s.a_hi - 1 - x] == b_[s.b_hi - 1 - y];
    };
    Search<decltype(forward_equal), counting> forward(n, m, reach, forward_equal);
    Search<decltype(backward_equal), counting> backward(n, m, reach, backward_equal);
    std::optional<Snake> snake = meet(forward, backward, n, m, reach);
    comparisons_ += forward.comparisons() + backward.comparisons();
    return snake;
  }

  // Takes the two searches over an n by m stretch one edit further in turn
  // until their paths meet or `reach` edits are spent.
  template <typename Forward, typename Backward>
  std::optional<Snake> meet(Forward& forward, Backward& backward, Index n, Index m, Index reach) {
    const Index delta = n - m;
    const bool odd = delta % 2 != 0;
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
          return Snake{x, y, forward.at(k), forward.at(k) - k};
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
          return Snake{n - end_x, m - (end_x - c), n - rx, m - ry};
        }
      }
      if (d == reach) {
        if (when_costly_ == WhenCostly::give_up) return std::nullopt;
        Reached ahead = forward.furthest(d), behind = backward.furthest(d);
        if (ahead.progress >= behind.progress) return Snake{ahead.x, ahead.y, ahead.x, ahead.y};
        return Snake{n - behind.x, m - behind.y, n - behind.x, m - behind.y};
      }
    }
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  WhenCostly when_costly_;
  Index max_cost_;
  std::vector<std::size_t> partner_;  // the element of b that each of a is kept with
  std::size_t comparisons_ = 0;
};

// The elements of `sequence` that `other` holds too, and where each stands.
std::pair<std::vector<int>, std::vector<std::size_t>> shared(const std::vector<int>& sequence,
                                                             const std::vector<int>& other) {
  std::unordered_set<int> in_other(other.begin(), other.end());
  std::vector<int> elements;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (!in_other.contains(sequence[i])) continue;
    elements.push_back(sequence[i]);
    positions.push_back(i);
  }
  return {std::move(elements), std::move(positions)};
}

// An element found on one side only is in no common subsequence: set aside,
// it costs the search nothing.
template <Counting counting>
Pairs pairs_of_shared_elements(const std::vector<int>& a, const std::vector<int>& b,
                               std::size_t& comparisons) {
  auto [shared_a, at_a] = shared(a, b);
  auto [shared_b, at_b] = shared(b, a);
  Matcher<counting> matcher(shared_a, shared_b, WhenCostly::cut);
  Pairs pairs = *matcher.run();
  comparisons += matcher.comparisons();
  for (auto& [i, j] : pairs) i = at_a[i], j = at_b[j];
  return pairs;
}

// A shortest script's pairs when the search can afford one; the pairs of
// the elements both sides hold otherwise.
template <Counting counting>
Pairs pairs_kept(const std::vector<int>& a, const std::vector<int>& b, std::size_t& comparisons) {
  Matcher<counting> matcher(a, b, WhenCostly::give_up);
  std::optional<Pairs> pairs = matcher.run();
  comparisons = matcher.comparisons();
  if (!pairs) pairs = pairs_of_shared_elements<counting>(a, b, comparisons);
  return *std::move(pairs);
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> kept_pairs(const std::vector<int>& a,
                                                            const std::vector<int>& b,
                                                            std::size_t* comparisons) {
  if (comparisons) return pairs_kept<Counting::on>(a, b, *comparisons);
  std::size_t uncounted = 0;
  return pairs_kept<Counting::off>(a, b, uncounted);
}

}  // namespace tolve
