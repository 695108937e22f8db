/*
 * Turns the text of a scenario file into a checked list of steps. parse_scenario walks the text
 * line by line and skips blank and comment lines. It splits each remaining line with split_line,
 * looks up the first word with find_command in the table from commands(), and checks the argument
 * count against that entry's bounds. Only after that does it expand ${NAME} in each argument
 * through the caller's lookup. Any problem throws ScenarioError with "file:line" in front, so a
 * caller gets either every step or none.
 */
#include "tests/ui/scenario.h"

#include <algorithm>

namespace vk::uitest {

const std::vector<CommandInfo>& commands() {
    // The table is a function-local static, built on the first call and handed out by reference,
    // so the pointers find_command returns into it stay valid. Each entry holds the name, the
    // minimum and maximum argument counts and the usage text shown on a count error; a maximum of
    // -1, as for start, leaves the count open.
    static const std::vector<CommandInfo> table = {
        {"env", 1, 1, "env NAME=value          environment of the next start"},
        {"cwd", 1, 1, "cwd DIR                 working folder of the next start"},
        {"start", 1, -1, "start PROGRAM ARGS...   start the program"},
        {"wait-window", 1, 2, "wait-window CLASS [S]   wait for the program's main window"},
        {"dump", 0, 0, "dump                    print every child of the main window"},
        {"expect-text", 2, 2, "expect-text CTRL TEXT   the control's text is exactly TEXT"},
        {"expect-text-contains", 2, 2, "expect-text-contains CTRL PART"},
        {"wait-text", 2, 3, "wait-text CTRL TEXT [S] wait until the control shows TEXT"},
        {"wait-text-contains", 2, 3, "wait-text-contains CTRL PART [S]"},
        {"set-text", 2, 2, "set-text CTRL TEXT      set the control's text"},
        {"click", 1, 1, "click CTRL              press a button and wait until it is handled"},
        {"post-click", 1, 1, "post-click CTRL         press a button that opens a box"},
        {"select-combo", 2, 2, "select-combo CTRL N     pick entry N as a user does"},
        {"expect-combo", 2, 2, "expect-combo CTRL N     entry N is selected"},
        {"expect-combo-items", 1, -1, "expect-combo-items CTRL TEXT..."},
        {"select-tab", 2, 2, "select-tab CTRL N       switch to tab N as a user does"},
        {"expect-tab", 2, 2, "expect-tab CTRL N       tab N is selected"},
        {"expect-tabs", 1, -1, "expect-tabs CTRL TEXT...  the tabs' texts"},
        {"expect-listview-rows", 2, 2, "expect-listview-rows CTRL N"},
        {"expect-listview", 4, -1, "expect-listview CTRL row N TEXT...  cells of row N"},
        {"expect-listview-header", 1, -1, "expect-listview-header CTRL TEXT..."},
        {"expect-tooltip", 2, 2, "expect-tooltip CTRL TEXT  the control's tooltip"},
        {"expect-visible", 2, 2, "expect-visible CTRL yes|no"},
        {"expect-enabled", 2, 2, "expect-enabled CTRL yes|no"},
        {"wait-enabled", 2, 3, "wait-enabled CTRL yes|no [S]"},
        {"expect-checked", 2, 2, "expect-checked CTRL yes|no"},
        {"focus", 1, 1, "focus CTRL              give the control the keyboard focus"},
        {"wait-focus", 1, 2, "wait-focus CTRL [S]     wait until the control has the focus"},
        {"key", 1, 1, "key enter|esc|tab|f1    press a key in the control that has the focus"},
        {"expect-tab-order", 1, -1, "expect-tab-order CTRL...  Tab moves the focus through them"},
        {"expect-title", 1, 1, "expect-title TEXT       the main window's title"},
        {"expect-box", 2, 3, "expect-box TITLE TEXT [S]  a message box is up"},
        {"expect-box-contains", 2, 3, "expect-box-contains TITLE PART [S]"},
        {"answer-box", 1, 1, "answer-box yes|no|ok|cancel"},
        {"expect-no-box", 0, 1, "expect-no-box [MS]      no message box within MS"},
        {"expect-dialog", 1, 2, "expect-dialog TITLE [S] a dialog (e.g. the file picker) is up"},
        {"cancel-dialog", 0, 0, "cancel-dialog           cancel that dialog"},
        {"expect-dialog-filters", 1, -1, "expect-dialog-filters TEXT...  that dialog's file types"},
        {"dpi-changed", 1, 1, "dpi-changed DPI         send WM_DPICHANGED as a monitor move does"},
        {"resize", 2, 2, "resize W H              size the main window"},
        {"expect-size", 2, 2, "expect-size W H         the main window's outer size"},
        {"screenshot", 1, 2, "screenshot FILE.png [main|box]"},
        {"close", 0, 0, "close                   close the main window as its X button does"},
        {"wait-exit", 1, 2, "wait-exit CODE [S]      wait for the exit and check its code"},
        {"sleep", 1, 1, "sleep MS"},
    };
    return table;
}

const CommandInfo* find_command(std::string_view name) {
    const auto& table = commands();
    // This is a linear search where the first match wins. Comparing the string_view with the const
    // char* compares whole texts, so "expect-text" never matches the entry "expect-text-contains".
    // An unknown name yields null.
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const CommandInfo& c) { return name == c.name; });
    return it == table.end() ? nullptr : &*it;
}

// Space, tab and CR all count as blanks, so a CRLF line splits the same way as an LF line and its
// trailing CR never ends up inside the last word.
std::vector<std::string> split_line(std::string_view line, const std::string& where) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        std::string word;
        // The quote characters themselves are dropped. An empty pair "" yields an empty word,
        // which unquoted scanning can never produce.
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i];
                if (q == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (q == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                word += q;
                ++i;
            }
            if (!closed)
                throw ScenarioError(where + ": unclosed quote");
            // Text glued to a closing quote, as in "a"b, is rejected rather than joined to the
            // quoted part.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                throw ScenarioError(where + ": a blank must follow a closing quote");
        } else {
            // An unquoted word runs to the next blank, and any quote inside it is an ordinary
            // character.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string expand_variables(std::string_view text, const VariableLookup& lookup,
                             const std::string& where) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // Only the pair "${" starts a variable. A lone $ or { is copied unchanged, so "$HOME {x}
        // $" comes out as it went in. Near the end of the text, compare sees a shorter tail and
        // does not match.
        if (text.compare(i, 2, "${") != 0) {
            out += text[i++];
            continue;
        }
        // The name is everything up to the first }, so a name can never contain }.
        size_t end = text.find('}', i + 2);
        if (end == std::string_view::npos)
            throw ScenarioError(where + ": unclosed ${");
        std::string name(text.substr(i + 2, end - i - 2));
        // An empty lookup function makes every variable unknown, so any ${...} then throws.
        std::optional<std::string> value = lookup ? lookup(name) : std::nullopt;
        if (!value)
            throw ScenarioError(where + ": unknown variable ${" + name + "}");
        out += *value;
        // The value is not scanned again, so a value that itself contains ${ is inserted
        // literally.
        i = end + 1;
    }
    return out;
}

Scenario parse_scenario(std::string_view text, const std::string& file,
                        const VariableLookup& lookup) {
    Scenario scenario;
    scenario.file = file;
    // The UTF-8 byte order mark is stripped once at the very start, so the first line's command is
    // still recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        // The last line may lack a newline. In that case npos makes substr take the rest and text
        // becomes empty, which ends the loop. A trailing "\n" adds no extra empty line.
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Every physical line is counted, including skipped comments and blanks, so Step::line and
        // the error messages match the line numbers an editor shows.
        ++number;
        std::string where = file + ":" + std::to_string(number);
        // A comment is prose: its quotes are not the quoting of a step's words.
        const size_t first = line.find_first_not_of(" \t\r");
        // Only a # as the first non-blank character makes a comment; a # later in a line is part
        // of a word.
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        std::vector<std::string> words = split_line(line, where);
        if (words.empty())
            continue;
        const CommandInfo* info = find_command(words[0]);
        if (!info)
            throw ScenarioError(where + ": unknown command \"" + words[0] + "\"");
        // The count leaves out the command itself. For example, "click" alone gives 0, which is
        // below its minimum of 1 and fails with "usage: click CTRL".
        int count = static_cast<int>(words.size()) - 1;
        if (count < info->minArgs || (info->maxArgs >= 0 && count > info->maxArgs))
            throw ScenarioError(where + ": wrong number of arguments; usage: " + info->usage);
        Step step;
        step.line = number;
        step.command = words[0];
        // Expansion runs per word after splitting, so a value with blanks stays a single argument.
        // The command word itself is never expanded.
        for (size_t k = 1; k < words.size(); ++k)
            step.args.push_back(expand_variables(words[k], lookup, where));
        scenario.steps.push_back(std::move(step));
    }
    return scenario;
}

} // namespace vk::uitest
