#include "builder/records.h"

#include <array>

namespace vk::builder {

namespace {

constexpr std::array<const char*, 11> kStepLabels = {
    "conferindo as entradas",     // Validate
    "localizando o compilador",   // Toolchain
    "lendo o disco",              // Extract
    "analisando e gerando o C++", // Recompile
    "configurando a compilacao",  // Configure
    "compilando",                 // Compile
    "montando o pacote",          // Package
    "verificando o executavel",   // Verify
    "exportando o projeto C++",   // Export
    "instalando",                 // Install
    "concluido",                  // Done
};

// Win32 error numbers in the system category; errno values mean something else (5 is
// EIO there), so on other platforms system codes go through the generic conditions.
#ifdef _WIN32
constexpr bool kSystemCodesAreWin32 = true;
#else
constexpr bool kSystemCodesAreWin32 = false;
#endif

struct Win32Kind {
    int error;
    int kind;
};

constexpr std::array<Win32Kind, 4> kWin32Kinds = {{
    {5, ErrorKind::NoPermission},  // ERROR_ACCESS_DENIED
    {19, ErrorKind::NoPermission}, // ERROR_WRITE_PROTECT
    {39, ErrorKind::NoSpace},      // ERROR_HANDLE_DISK_FULL
    {112, ErrorKind::NoSpace},     // ERROR_DISK_FULL
}};

struct ConditionKind {
    std::errc condition;
    int kind;
};

constexpr std::array<ConditionKind, 3> kConditionKinds = {{
    {std::errc::no_space_on_device, ErrorKind::NoSpace},
    {std::errc::permission_denied, ErrorKind::NoPermission},
    {std::errc::read_only_file_system, ErrorKind::NoPermission},
}};

} // namespace

const char* step_label(Step step) {
    const int value = static_cast<int>(step);
    if (value < 0 || value >= static_cast<int>(kStepLabels.size())) {
        return "?";
    }
    return kStepLabels[static_cast<std::size_t>(value)];
}

int classify_error(const std::error_code& code, int defaultKind) {
    if (kSystemCodesAreWin32 && code.category() == std::system_category()) {
        for (const Win32Kind& row : kWin32Kinds) {
            if (code.value() == row.error) {
                return row.kind;
            }
        }
        return defaultKind;
    }
    for (const ConditionKind& row : kConditionKinds) {
        if (code == row.condition) {
            return row.kind;
        }
    }
    return defaultKind;
}

} // namespace vk::builder
