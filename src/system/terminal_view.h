// Drawing on a terminal: one line drawn over in place and erased, a block of
// lines redrawn where it stood, and colours. Every terminal code the tool
// writes comes from here.
//
// The caller tells the view, when it makes one, whether its stream takes
// terminal codes; as a stream may be redirected at any time, a view is made
// afresh at each use with the answer of that moment. Off a terminal a view
// writes nothing at all.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tolve {

enum class Colour { red, green };

class TerminalView {
 public:
  using Write = std::function<void(std::string_view)>;

  // A view that writes through `write`; `terminal` says whether the stream
  // behind it takes terminal codes.
  TerminalView(Write write, bool terminal);

  bool is_terminal() const { return terminal_; }

  // Draws `line` over the one the cursor is on, from its start.
  void overprint(std::string_view line);

  // Blanks out `drawn`, a line drawn from the start of the cursor's line,
  // with one blank for each of its characters, and leaves the cursor at the
  // start of the line.
  void erase(std::string_view drawn);

  // Clears the whole line the cursor is on, whatever was drawn or echoed on
  // it (the terminal echoes "^C" where the cursor stands), and leaves the
  // cursor at its start.
  void clear_line();

  // Draws `count` lines, each from the start of its own line and ended by a
  // line end. Line `i` is asked of `line` only once the start of its line
  // has been written, so a line that throws cuts the block there.
  void draw_block(size_t count, const std::function<std::string(size_t)>& line);

  // Clears the line below a block of `count` lines and the block's last
  // `count - 1` lines, leaving the cursor at the start of the block's first
  // line, which the next drawing overwrites.
  void clear_block(size_t count);

  // What follows is written in `colour`, until reset_colour().
  void set_colour(Colour colour);
  void reset_colour();

 private:
  void put(std::string_view codes);

  Write write_;
  bool terminal_;
};

}  // namespace tolve
