#include "template.h"

#include "errors.h"

namespace tolve {

// Not built yet: every entry point fails loudly.
std::string read_template(const Package&, std::string_view) {
  throw RuntimeError("templates are not built yet");
}
std::string render_template(std::string_view, const TemplateValues&) {
  throw RuntimeError("templates are not built yet");
}

}  // namespace tolve
