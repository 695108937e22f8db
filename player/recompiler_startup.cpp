/*
 * Builds the window's starting form: command-line values override saved ones field by field. Disc
 * fields that no option set and whose saved image is missing are then filled by detection beside
 * the program. Last, an empty output folder defaults to a folder inside Documents.
 */
#include "player/recompiler_startup.h"

#include "foundation/text.h"
#include "player/disc_detection.h"

namespace vk::player {

namespace fs = std::filesystem;

StartupForm startupForm(const RecompilerSettings& saved, const RecompilerOptions& options,
                        const fs::path& defaultKit, const fs::path& programFolder,
                        const fs::path& documents) {
    StartupForm form;
    form.cdi = options.disc.value_or(saved.cdi);
    form.cdi2 = options.disc2.value_or(saved.cdi2);
    form.out = options.out.value_or(saved.out);
    form.kit = options.kit ? vk::path_from_wide(*options.kit) : defaultKit;
    if (options.sdl3) {
        form.sdl3 = vk::path_from_wide(*options.sdl3);
    }
    form.portable = options.portable;
    form.autoMode = options.autoMode;
    form.languageForced = !options.idioma.empty();
    // A forced language wins; otherwise the saved language code is requested.
    form.requestedLanguage = form.languageForced ? options.idioma : saved.idioma;

    // Example: with no --disc and a saved cdi that no longer exists, disc 1 is detected. A null
    // pointer tells detectDiscImages to leave that field alone.
    const bool detect1 = !options.disc && !discImageExists(saved.cdi);
    const bool detect2 = !options.disc2 && !discImageExists(saved.cdi2);
    detectDiscImages(programFolder, detect1 ? &form.cdi : nullptr, detect2 ? &form.cdi2 : nullptr);

    if (form.out.empty() && !documents.empty()) {
        form.out = vk::wide_from_path(documents / "Varnok Recompilado");
    }
    return form;
}

} // namespace vk::player
