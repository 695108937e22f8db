// Scenario files of the UI driver: one user step per line.
//
//   # a comment; blank lines are skipped
//   start ${PROGRAM} --idioma pt-BR
//   expect-text 112 "Escolha as imagens dos discos"
//
// A line is a command and its arguments, separated by blanks. An argument in double
// quotes may hold blanks; inside quotes \" is a quote and \\ a backslash, any other
// backslash stands for itself, so Windows paths need no doubling. ${NAME} is replaced
// by the variable's value after the line is split, so a value with blanks stays one
// argument. Files are UTF-8; the driver compares texts as UTF-16.
//
// The whole file is checked before the first step runs: an unknown command, a wrong
// number of arguments, an unknown variable or an unclosed quote is reported with the
// file and line, so a typo never leaves a program half driven.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vk::uitest {

struct Step {
    int line = 0;
    std::string command;
    std::vector<std::string> args;
};

struct Scenario {
    std::string file;
    std::vector<Step> steps;
};

struct CommandInfo {
    const char* name;
    int minArgs;
    int maxArgs; // -1: no upper bound
    const char* usage;
};

// Every command the driver knows, in the order the usage text lists them.
const std::vector<CommandInfo>& commands();
const CommandInfo* find_command(std::string_view name);

class ScenarioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using VariableLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Splits one line into its words (quotes and escapes as above); throws ScenarioError
// with `where` in front of the message for an unclosed quote.
std::vector<std::string> split_line(std::string_view line, const std::string& where);

// Replaces every ${NAME}; an unknown name or an unclosed ${ throws ScenarioError.
std::string expand_variables(std::string_view text, const VariableLookup& lookup,
                             const std::string& where);

Scenario parse_scenario(std::string_view text, const std::string& file,
                        const VariableLookup& lookup);

} // namespace vk::uitest
