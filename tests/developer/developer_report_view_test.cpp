/*
 * Checks the texts shown in the inspector. inspector_rows turns each report item into a row of
 * eight cells, inspector_issues joins the problems into CRLF-ended lines, and inspector_summary
 * counts the items and problems for the root. The texts come from the localisation tables, so the
 * fixture sets en-US before and after each test.
 */
#include "developer/developer_report_view.h"

#include "gui/localisation.h"

#include <gtest/gtest.h>

namespace vk::developer {
namespace {

using namespace vk::builder;

// Three items cover a config with its file, a mod with neither file nor manifest, and an audio
// item with only a manifest. Two problems cover two problem kinds.
InspectReport sample_report() {
    InspectReport report;
    report.root = L"C:\\Jogos\\Varnok";
    InspectItem config;
    config.kind = ItemKind::Config;
    config.name = "instalacao.toml";
    config.state = ItemState::Ok;
    config.origin = ItemOrigin::Install;
    config.file = L"C:\\Jogos\\Varnok\\instalacao.toml";
    config.manifest = config.file;
    config.detail = "saves=portatil";
    report.items.push_back(config);
    InspectItem mods;
    mods.kind = ItemKind::Mod;
    mods.name = "mods";
    mods.state = ItemState::Absent;
    mods.origin = ItemOrigin::Mod;
    mods.mod = true;
    report.items.push_back(mods);
    InspectItem audio;
    audio.kind = ItemKind::Audio;
    audio.state = ItemState::Pending;
    audio.manifest = L"C:\\Jogos\\Varnok\\data\\audio\\manifest.toml";
    report.items.push_back(audio);
    report.problems.push_back({ProblemKind::NoExe, "Varnok.exe"});
    report.problems.push_back({ProblemKind::Manifest, "instalacao.toml: erro na linha 2"});
    return report;
}

class DeveloperInspector : public ::testing::Test {
  protected:
    void SetUp() override { vk::ui::set_language("en-US"); }
    // Resetting the language in TearDown keeps the pt-BR switch in one test from reaching the
    // next.
    void TearDown() override { vk::ui::set_language("en-US"); }
};

TEST_F(DeveloperInspector, RowsHoldTheTextsOfEachItemAndTheFileElseTheManifest) {
    const std::vector<InspectorRow> rows = inspector_rows(sample_report());
    ASSERT_EQ(rows.size(), 3u);
    const InspectorRow& config = rows[0];
    EXPECT_EQ(config[0], vk::ui::tr("dev.kind.config"));
    EXPECT_EQ(config[1], L"");
    EXPECT_EQ(config[2], L"instalacao.toml");
    EXPECT_EQ(config[3], vk::ui::tr("dev.state.ok"));
    EXPECT_EQ(config[4], vk::ui::tr("dev.origin.install"));
    EXPECT_EQ(config[5], vk::ui::tr("dev.mod.no"));
    EXPECT_EQ(config[6], L"saves=portatil");
    EXPECT_EQ(config[7], L"C:\\Jogos\\Varnok\\instalacao.toml");
    EXPECT_EQ(rows[1][5], vk::ui::tr("dev.mod.yes"));
    EXPECT_EQ(rows[1][7], L"");
    // Cell 7 shows the file, or else the manifest. The audio item has no file, so its manifest
    // shows; the mods item has neither, so the cell is empty.
    EXPECT_EQ(rows[2][7], L"C:\\Jogos\\Varnok\\data\\audio\\manifest.toml");
    // Every cell of a kind, state or origin is a text of the tables, not its key.
    for (const InspectorRow& row : rows) {
        // Cells 0, 3, 4 and 5 are looked up in the tables, so a key shown in place of its text
        // would fail here.
        for (int cell : {0, 3, 4, 5}) {
            EXPECT_EQ(row[cell].find(L"dev."), std::wstring::npos) << cell;
        }
    }
}

TEST_F(DeveloperInspector, IssuesAndSummary) {
    const InspectReport report = sample_report();
    EXPECT_EQ(inspector_issues(report),
              L"Incomplete installation: Varnok.exe is missing\r\n"
              L"Manifest with an error: instalacao.toml: erro na linha 2\r\n");
    // 3 is the item count and 2 the problem count.
    EXPECT_EQ(inspector_summary(report), L"C:\\Jogos\\Varnok: 3 resources, 2 problems. No CDI "
                                         L"needed: only what the installation has.");
    vk::ui::set_language("pt-BR");
    // rfind with position 0 matches only at the start, so this checks the first line in pt-BR.
    EXPECT_EQ(
        inspector_issues(report).rfind(L"Instala\u00E7\u00E3o incompleta: falta Varnok.exe\r\n", 0),
        0u);
    // After the switch, the cells follow the current language.
    EXPECT_EQ(inspector_rows(report)[0][3], vk::ui::tr("dev.state.ok"));
}

TEST_F(DeveloperInspector, EmptyReport) {
    const InspectReport report;
    // An empty report gives no rows and empty issue text.
    EXPECT_TRUE(inspector_rows(report).empty());
    EXPECT_EQ(inspector_issues(report), L"");
}

} // namespace
} // namespace vk::developer
