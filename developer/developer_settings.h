// builder.ini, the developer program's settings: the folders and discs of the form,
// the language, the build type and the tab shown, kept between runs.
//
// The file lives in <local application data>/VarnokRecomp/builder.ini: UTF-8 without a
// byte-order mark, the header "# Varnok Developer" and then the lines cdi=, cdi2=, out=,
// projeto=, recursos=, inspecionar=, idioma=, tipo=, area= in this order, each ended by
// LF. A CR before the LF is accepted on reading, a later line of a key wins, unknown
// lines are skipped. The file is rewritten whole at every save and never read again
// after start-up.
#pragma once

#include "developer/developer_form.h"

#include <filesystem>
#include <string>

namespace vk::developer {

struct DeveloperSettings {
    std::wstring cdi;
    std::wstring cdi2;
    std::wstring out;
    std::wstring projeto;
    std::wstring recursos;
    std::wstring inspecionar;
    std::string idioma;
    std::string tipo = "Release";
    int area = BuildArea;
};

// <localAppData>/VarnokRecomp/builder.ini; empty when the folder is unknown.
std::filesystem::path settingsPath(const std::filesystem::path& localAppData);

// The defaults when the path is empty or the file cannot be read.
DeveloperSettings loadSettings(const std::filesystem::path& file);

// "Debug" only for exactly that text.
std::string tipo_from(const std::string& value);
// The value's leading integer (0 when it starts with no digit), clamped to 0..2.
int area_from(const std::string& value);

// Writes what the form shows. Nothing is written while the language was forced on the
// command line (an unattended run never changes the file) or when the path is empty;
// a failed write is silent.
void saveSettings(const std::filesystem::path& file, const FormFields& form,
                  const std::string& language, int area, bool languageForced);

} // namespace vk::developer
