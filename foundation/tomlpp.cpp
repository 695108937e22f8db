// The toml++ parser and printer, compiled once for the whole build: every other file
// that includes <toml++/toml.h> sees only their declarations (TOML_HEADER_ONLY=0 on
// vk_tomlpp), which spares each of them seconds of compile time.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
