// What the Inspect area shows of an inspection, in the current language: the list
// view's eight columns, one row of eight cells per item, the problems box and the
// summary line.
#pragma once

#include "builder/folder_report.h"

#include <array>
#include <string>
#include <vector>

namespace vk::developer {

struct InspectorColumn {
    const char* key;
    int width; // at 96 DPI
};

inline constexpr std::size_t kInspectorColumns = 8;
extern const InspectorColumn kInspectorColumnTable[kInspectorColumns];

using InspectorRow = std::array<std::wstring, kInspectorColumns>;

// Kind, id, name, state, origin, mod, detail, and the file (else the manifest).
std::vector<InspectorRow> inspector_rows(const vk::builder::InspectReport& report);

// One line per problem, each ended by CR LF.
std::wstring inspector_issues(const vk::builder::InspectReport& report);

std::wstring inspector_summary(const vk::builder::InspectReport& report);

} // namespace vk::developer
