/*
 * Unit tests of the scenario parser cover word splitting with quotes and escapes, variable
 * expansion, skipped comments and blank lines, the byte order mark, line numbering, error messages
 * that start with "file:line", and the consistency of the command table. Variable lookups come
 * from a std::map through vars.
 */
#include "tests/ui/scenario.h"

#include <gtest/gtest.h>

#include <map>

namespace vk::uitest {
namespace {

// The lambda captures the map by value, so the returned lookup outlives its argument. An absent
// name gives nullopt, which expand_variables treats as an unknown variable.
VariableLookup vars(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

TEST(ScenarioSplit, QuotesEscapesAndBackslashes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"click 107", {"click", "107"}},
        {"  set-text\t102   C:\\x\\d1.cdi  ", {"set-text", "102", "C:\\x\\d1.cdi"}},
        {"expect-text 112 \"Escolha as imagens...\"",
         {"expect-text", "112", "Escolha as imagens..."}},
        {"expect-text 1 \"a \\\"b\\\" c\"", {"expect-text", "1", "a \"b\" c"}},
        {"expect-text 1 \"C:\\dir\\\\\"", {"expect-text", "1", "C:\\dir\\"}},
        {"expect-text 1 \"\"", {"expect-text", "1", ""}},
        {"expect-text 1 \"ação é\"\r", {"expect-text", "1", "ação é"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_line(c.line, "f:1"), c.words) << c.line;
}

TEST(ScenarioSplit, BadQuotesNameTheLine) {
    // The three lines are an unclosed quote, text glued to a closing quote, and x "\" where the
    // escaped quote leaves the quote still open.
    for (const char* line : {"expect-text 1 \"open", "expect-text 1 \"a\"b", "x \"\\\""}) {
        try {
            split_line(line, "s.scn:7");
            ADD_FAILURE() << "no error for " << line;
        } catch (const ScenarioError& e) {
            // rfind(prefix, 0) == 0 is a starts-with check.
            EXPECT_EQ(std::string(e.what()).rfind("s.scn:7: ", 0), 0u) << e.what();
        }
    }
}

TEST(ScenarioVariables, ExpandedAfterSplittingSoBlanksStayInOneArgument) {
    // ${OUT}\x shows that a backslash after a variable is kept, ${A}${B} joins into "12", and the
    // program path with a blank stays one argument.
    Scenario s = parse_scenario("start ${PROGRAM} --out ${OUT}\\x ${A}${B}\n", "s.scn",
                                vars({{"PROGRAM", "Z:\\bin\\Varnok Recompiler.exe"},
                                      {"OUT", "Z:\\o"},
                                      {"A", "1"},
                                      {"B", "2"}}));
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0].args, (std::vector<std::string>{"Z:\\bin\\Varnok Recompiler.exe", "--out",
                                                         "Z:\\o\\x", "12"}));
}

TEST(ScenarioVariables, UnknownOrUnclosedIsAnError) {
    EXPECT_THROW(expand_variables("${NOPE}", vars({}), "f:1"), ScenarioError);
    EXPECT_THROW(expand_variables("a${B", vars({{"B", "x"}}), "f:1"), ScenarioError);
    EXPECT_EQ(expand_variables("$HOME {x} $", vars({}), "f:1"), "$HOME {x} $");
}

TEST(ScenarioParse, CommentsBlankLinesBomAndLineNumbers) {
    Scenario s = parse_scenario("\xEF\xBB\xBF# first\n\nstart a.exe\r\n   # indented comment\n"
                                "wait-window Cls 5\n# never sticks at \"Cancelling...\".\nclose",
                                "s.scn", vars({}));
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].line, 3);
    EXPECT_EQ(s.steps[1].command, "wait-window");
    EXPECT_EQ(s.steps[1].args, (std::vector<std::string>{"Cls", "5"}));
    EXPECT_EQ(s.steps[1].line, 5);
    EXPECT_EQ(s.steps[2].line, 7);
    EXPECT_EQ(s.file, "s.scn");
}

TEST(ScenarioParse, WholeFileIsCheckedBeforeAnyStep) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"start a.exe\nclik 107\n", "s.scn:2: unknown command \"clik\""},
        {"click\n", "s.scn:1: wrong number of arguments; usage: click CTRL"},
        {"close now\n", "s.scn:1: wrong number of arguments; usage: close"},
        {"\n\nexpect-listview 132 row\n", "s.scn:3: wrong number of arguments"},
        {"set-text 1 ${MISSING}\n", "s.scn:1: unknown variable ${MISSING}"},
    };
    for (const Case& c : cases) {
        try {
            parse_scenario(c.text, "s.scn", vars({}));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

TEST(ScenarioCommands, EveryCommandHasAUsageThatStartsWithItsName) {
    for (const CommandInfo& c : commands()) {
        EXPECT_EQ(std::string(c.usage).rfind(c.name, 0), 0u) << c.name;
        // The pointer must equal this entry itself, which holds only if no earlier entry has the
        // same name.
        EXPECT_EQ(find_command(c.name), &c);
        EXPECT_TRUE(c.maxArgs < 0 || c.maxArgs >= c.minArgs) << c.name;
    }
    EXPECT_EQ(find_command("nope"), nullptr);
}

} // namespace
} // namespace vk::uitest
