// The TOML reader on any bytes: a document or a decode error, and every
// property of the project file model answers or fails with its own error.
#include "system/errors.h"
#include "fuzz_input.h"
#include "pep/errors.h"
#include "project/package_root.h"
#include "project/project_config.h"
#include "project/value_text.h"

namespace {

template <typename Read>
void answer(Read read) {
  try {
    read();
  } catch (const tolve::NotATable&) {
  } catch (const tolve::MissingKey&) {
  } catch (const tolve::AssertionFailed&) {
  } catch (const pep::InvalidSpecifier&) {
  } catch (const pep::InvalidVersion&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<tolve::ProjectConfig> config;
  try {
    config = tolve::ProjectConfig::from_bytes(
        std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const tolve::TomlDecodeError&) {
    return 0;
  }
  tolve::value_repr(config->data());
  answer([&] { tolve::value_text(config->name()); });
  answer([&] { config->authors(); });
  answer([&] { config->version(); });
  answer([&] { tolve::value_repr(config->tolve()); });
  answer([&] { tolve::extra_names(*config); });
  answer([&] { tolve::text_list(config->build_system_requires()); });
  answer([&] { config->pyright_exclude(); });
  answer([&] { config->ruff_exclude(); });
  answer([&] { config->minimum_python_version(); });
  answer([&] { tolve::package_root(*config); });
  return 0;
}
