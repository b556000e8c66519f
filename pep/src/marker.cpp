#include "pep/marker.h"

#include <algorithm>
#include <optional>

#include "pep/errors.h"
#include "pep/requirement.h"
#include "pep/specifier.h"
#include "pep508_scanner.h"
#include "python_string.h"
#include "text_rules.h"

namespace pep {
namespace {

struct Operand {
  std::string text;  // a variable's name or a literal's value
  bool is_variable = false;

  std::string str() const { return is_variable ? text : detail::encode_python_string(text); }
};

struct Comparison {
  Operand lhs;
  std::string op;
  Operand rhs;
};

enum class Join : bool { kAnd, kOr };

}  // namespace

// A single comparison when `terms` is empty; otherwise a list of terms joined
// by "and" and "or", as written between one pair of parentheses.
struct Marker::Node {
  Comparison comparison;
  std::vector<Node> terms;
  std::vector<Join> joins;  // joins[i] stands between terms[i] and terms[i + 1]
};

namespace {

using Node = Marker::Node;

// The variables whose values are versions: comparing them goes through a
// version clause whenever the operator and the other side form one.
bool holds_version(std::string_view key) {
  return key == "python_version" || key == "python_full_version" ||
         key == "implementation_version" || key == "platform_release";
}

// The variables whose values are lists of names.
bool holds_names(std::string_view key) { return key == "extras" || key == "dependency_groups"; }

std::string variable_name(std::string_view spelling) {
  std::string name(spelling);
  std::replace(name.begin(), name.end(), '.', '_');
  if (name == "python_implementation") return "platform_python_implementation";
  return name;
}

// Extra names compare in their normalised form, and so do the names looked
// for in a list of names; a variable on the other side stays as it is.
void normalise_names(Comparison& c) {
  if (c.lhs.is_variable && c.lhs.text == "extra" && !c.rhs.is_variable) {
    c.rhs.text = canonicalize_name(c.rhs.text);
  } else if (c.rhs.is_variable && !c.lhs.is_variable &&
             (c.rhs.text == "extra" || holds_names(c.rhs.text))) {
    c.lhs.text = canonicalize_name(c.lhs.text);
  }
}

// Parentheses nest by recursion; Python's own parser stops at this depth too.
constexpr int kMaxNesting = 200;

class Parser {
 public:
  explicit Parser(detail::Scanner& scanner) : s_(scanner) {}

  // marker = atom (("and" | "or") atom)*
  Node expression(int depth = 0) {
    Node node;
    node.terms.push_back(atom(depth));
    while (auto op = s_.boolean_op()) {
      node.joins.push_back(*op == "or" ? Join::kOr : Join::kAnd);
      node.terms.push_back(atom(depth));
    }
    return node;
  }

 private:
  // atom = "(" marker ")" | comparison, blanks allowed around either
  Node atom(int depth) {
    s_.skip_blanks();
    Node node;
    if (s_.peek('(')) {
      if (depth >= kMaxNesting) {
        s_.fail("Marker expression is nested more than " + std::to_string(kMaxNesting) +
                " levels deep");
      }
      std::size_t open = s_.position();
      s_.skip('(');
      s_.skip_blanks();
      node = expression(depth + 1);
      s_.skip_blanks();
      if (!s_.skip(')')) {
        s_.fail("Expected matching RIGHT_PARENTHESIS for LEFT_PARENTHESIS, after marker expression",
                open, s_.position());
      }
    } else {
      node.comparison = comparison();
    }
    s_.skip_blanks();
    return node;
  }

  Comparison comparison() {
    Comparison c;
    c.lhs = operand();
    s_.skip_blanks();
    c.op = op();
    s_.skip_blanks();
    c.rhs = operand();
    s_.skip_blanks();
    normalise_names(c);
    return c;
  }

  Operand operand() {
    if (auto name = s_.variable()) return {variable_name(*name), true};
    std::size_t start = s_.position();
    if (auto literal = s_.quoted_string()) {
      auto value = detail::decode_python_string(*literal);
      if (!value) s_.fail("Invalid quoted string", start, s_.position());
      return {std::move(*value), false};
    }
    s_.fail("Expected a marker variable or quoted string");
  }

  std::string op() {
    if (s_.keyword("in")) return "in";
    if (s_.keyword("not")) {
      if (!s_.skip_blanks()) s_.fail("Expected whitespace after 'not'");
      if (!s_.keyword("in")) s_.fail("Expected 'in' after 'not'");
      return "not in";
    }
    if (auto op = s_.comparison_op()) return std::string(*op);
    s_.fail("Expected marker operator, one of <=, <, !=, ==, >=, >, ~=, ===, in, not in");
  }

  detail::Scanner& s_;
};

// A list of one term reads as that term; inner lists of several terms keep
// their parentheses, however many pairs were written around them.
void format(const Node& node, bool outermost, std::string& out) {
  if (node.terms.empty()) {
    const Comparison& c = node.comparison;
    out += c.lhs.str();
    out += ' ';
    out += c.op;
    out += ' ';
    out += c.rhs.str();
    return;
  }
  if (node.terms.size() == 1) return format(node.terms[0], outermost, out);
  if (!outermost) out += '(';
  for (std::size_t i = 0; i < node.terms.size(); ++i) {
    if (i > 0) out += node.joins[i - 1] == Join::kOr ? " or " : " and ";
    format(node.terms[i], false, out);
  }
  if (!outermost) out += ')';
}

class Evaluator {
 public:
  explicit Evaluator(const Environment& environment) : environment_(environment) {}

  // Every comparison is evaluated, so an undefined one fails the marker even
  // where the others already decide it.
  bool evaluate(const Node& node) const {
    if (node.terms.empty()) return compare(node.comparison);
    bool any = false;
    bool all = true;
    for (std::size_t i = 0; i < node.terms.size(); ++i) {
      if (i > 0 && node.joins[i - 1] == Join::kOr) {
        any = any || all;
        all = true;
      }
      bool result = evaluate(node.terms[i]);
      all = all && result;
    }
    return any || all;
  }

 private:
  std::string lookup(const std::string& key) const {
    auto it = std::find_if(environment_.begin(), environment_.end(),
                           [&](const auto& entry) { return entry.first == key; });
    if (key == "extra") {
      return it == environment_.end() || it->second.empty() ? "" : canonicalize_name(it->second);
    }
    if (it == environment_.end()) throw UndefinedEnvironmentName(key);
    // An interpreter built from an untagged checkout reports e.g. "3.11.0+".
    if (key == "python_full_version" && !it->second.empty() && it->second.back() == '+') {
      return it->second + "local";
    }
    return it->second;
  }

  // The variable's value stands on its side; the other side's text is the
  // key when neither side is a variable. A version clause decides when the
  // two sides form one, unless the value on its left side is not a version:
  // then, as for every other variable, the texts compare.
  bool compare(const Comparison& c) const {
    std::string key = c.lhs.is_variable ? c.lhs.text : c.rhs.text;
    std::string lhs = c.lhs.is_variable ? lookup(key) : c.lhs.text;
    std::string rhs = c.lhs.is_variable ? c.rhs.text : lookup(key);
    // A list of names is a set, which the texts of an environment cannot hold.
    if (holds_names(key)) {
      throw UndefinedComparison("Marker " + quoted(key) + " must be a set, not " + quoted(rhs) +
                                ".");
    }
    if (holds_version(key)) {
      if (auto clause = version_clause(c.op, rhs)) {
        if (!c.lhs.is_variable || clause->op() == "===") return clause->contains(lhs, true);
        if (auto version = Version::try_parse(lhs)) return clause->contains(*version, true);
      }
    }
    return compare_texts(c.op, lhs, rhs);
  }

  static std::optional<Specifier> version_clause(const std::string& op, const std::string& rhs) {
    try {
      return Specifier::parse(op + rhs);
    } catch (const InvalidSpecifier&) {
      return std::nullopt;
    }
  }

  // Ordering has no meaning on texts: "<" and ">" never hold, and "<=" and
  // ">=" hold only for equal texts.
  static bool compare_texts(const std::string& op, const std::string& lhs, const std::string& rhs) {
    if (op == "in") return rhs.find(lhs) != std::string::npos;
    if (op == "not in") return rhs.find(lhs) == std::string::npos;
    if (op == "==" || op == "<=" || op == ">=") return lhs == rhs;
    if (op == "!=") return lhs != rhs;
    if (op == "<" || op == ">") return false;
    throw UndefinedComparison("Undefined <Op(" + quoted(op) + ")> on " + quoted(lhs) + " and " +
                              quoted(rhs) + ".");
  }

  const Environment& environment_;
};

}  // namespace

namespace detail {

Marker parse_marker(Scanner& scanner) {
  return Marker(std::make_shared<const Node>(Parser(scanner).expression()));
}

}  // namespace detail

Marker Marker::parse(std::string_view text) {
  detail::Scanner scanner(text);
  try {
    Marker marker = detail::parse_marker(scanner);
    if (!scanner.at_end()) scanner.fail("Expected end of marker expression");
    return marker;
  } catch (const detail::SyntaxError& e) {
    throw InvalidMarker(e.what());
  }
}

bool Marker::evaluate(const Environment& environment) const {
  return !root_ || Evaluator(environment).evaluate(*root_);
}

std::string Marker::str() const {
  std::string out;
  if (root_) format(*root_, true, out);
  return out;
}

bool operator==(const Marker& a, const Marker& b) { return a.str() == b.str(); }

}  // namespace pep
