// The US English texts of both windowed programs; every missing text of another language
// falls back to this table.
#include "gui/localisation.h"

#include <iterator>

namespace vk::ui {
namespace {

// Keys are found by a linear scan in which the first match wins, so a duplicated key hides the
// later one. Placeholders are tr_format argument indexes. "dev.msg.failed_moved" uses {3} after
// {2}, so it needs four arguments or {3} disappears. The doubled backslashes are C++ escapes that
// produce single path separators, and \n starts a new line in message boxes. A key absent here,
// and in the current language, is shown as the key itself.
const TextEntry kTexts[] = {
    {"app.title", L"Varnok Recompiler"},
    {"app.intro", L"Turns your two Varnok discs into a game for this computer."},
    {"lang.label", L"Language:"},
    {"disc.label", L"Disc 1 image (CDI):"},
    {"disc2.label", L"Disc 2 image (CDI):"},
    {"out.label", L"Installation folder:"},
    {"browse", L"Browse..."},
    {"portable.check", L"Keep saved games inside the installation folder (portable mode)"},
    {"portable.off", L"Saved games are kept in Documents\\Orvelle\\Varnok\\saves."},
    {"portable.on", L"Saved games are kept in the saves folder inside the installation and move "
                    L"with the game folder."},
    {"btn.build", L"Build and install"},
    {"btn.cancel", L"Cancel"},
    {"btn.open", L"Open folder"},
    {"btn.play", L"Play"},
    {"btn.help", L"Help"},
    {"status.idle", L"Choose the images of both discs and the installation folder."},
    {"status.progress", L"{0}% - {1}"},
    {"status.cancelling", L"Cancelling..."},
    {"status.done", L"Done: the game is installed in {0}."},
    {"status.failed", L"Could not complete the \"{0}\" step."},
    {"status.cancelled", L"Cancelled. The previous installation was kept."},
    {"step.validate", L"Checking your choices"},
    {"step.toolchain", L"Looking for the compiler"},
    {"step.extract", L"Preparing the game data"},
    {"step.recompile", L"Recompiling the game code"},
    {"step.configure", L"Configuring the build"},
    {"step.compile", L"Compiling"},
    {"step.package", L"Assembling the package"},
    {"step.verify", L"Testing the built game"},
    {"step.export", L"Exporting the project"},
    {"step.install", L"Installing"},
    {"step.done", L"Done"},
    {"dlg.disc_title", L"Choose the disc 1 image"},
    {"dlg.disc2_title", L"Choose the disc 2 image"},
    {"dlg.cdi_filter", L"CDI disc images (*.cdi)"},
    {"dlg.all_files", L"All files (*.*)"},
    {"dlg.out_title", L"Choose the installation folder"},
    {"msg.missing_input", L"Choose the images of both discs and the installation folder."},
    {"msg.success", L"Varnok was recompiled, tested and installed in:\n{0}\n\nUse \"Play\" or "
                    L"\"Open folder\". The game contains code derived from your copy: use it only "
                    L"on your computer and do not publish it."},
    {"msg.previous_not_archived",
     L"\n\nNote: the previous version could not be stored as Varnok.anterior. It remains in a "
     L"folder next to the installation; details in: {0}"},
    {"msg.close_running", L"The build is in progress. Cancel and exit?"},
    {"msg.kit_missing",
     L"Recompiler files are missing (kit folder). Extract the complete distribution again."},
    {"msg.existing",
     L"There is already an installation in:\n{0}\n\nIt will be updated. Saved games, mods and your "
     L"other files are kept, and the current version is stored in {1}.\n\nContinue?"},
    {"msg.foreign",
     L"The folder {0} already exists and was not installed by this recompiler.\n\nNothing is "
     L"deleted: its current contents are stored in {1}, and files that are not part of the game "
     L"stay in the new installation.\n\nContinue?"},
    {"msg.mode_change", L"The current installation keeps saved games in {0}. After this build they "
                        L"will be kept in {1}.\n\nExisting saved games are NOT transferred: they "
                        L"stay where they are and nothing is deleted. To continue a game, copy the "
                        L"save files from one folder to the other.\n\nContinue?"},
    {"loc.documents", L"Documents\\Orvelle\\Varnok\\saves"},
    {"loc.portable", L"saves, inside the installation"},
    {"err.footer", L"\n\nNo previous installation was changed.\n\nDiagnostic details: {0}"},
    {"err.invalid_disc",
     L"This image cannot be used. The Varnok CDI images for Dreamcast (QZ-8827316 V1.006) are "
     L"required: disc 1 in the disc 1 field and disc 2 in the disc 2 field."},
    {"err.disc_not_found", L"The game image was not found. Check the chosen file."},
    {"err.no_space", L"There is not enough free space on the installation folder's drive. Free "
                     L"some space or choose another folder."},
    {"err.no_permission", L"No permission to write to the chosen folder. Choose another folder, "
                          L"for example inside Documents."},
    {"err.path_too_long",
     L"The installation folder path is too long. Choose a folder with a shorter path."},
    {"err.busy", L"Another build is using this folder. Wait for it to finish and try again."},
    {"err.toolchain", L"The Visual Studio C++ compiler was not found. Install Visual Studio Build "
                      L"Tools with the \"Desktop development with C++\" workload and try again."},
    {"err.missing_input", L"Choose the images of both discs and the installation folder."},
    {"err.data", L"The game data prepared in this folder is incomplete or changed. Choose the game "
                 L"image to prepare it again."},
    {"err.build", L"Compiling the game failed."},
    {"err.verify", L"The built game did not pass the startup test."},
    {"err.install", L"The new version could not be installed. Is the game running? Close it and "
                    L"try again. The previous version was kept."},
    {"err.other", L"An unexpected error occurred."},
    {"help.title", L"Varnok Recompiler help"},
    {"help.body",
     L"Varnok Recompiler turns your two Varnok discs for Dreamcast into a game for this computer: "
     L"it checks the images, prepares the game data, recompiles the game code, tests the result "
     L"and installs it in the folder you choose.\n\nYou need:\n- the CDI images of both discs "
     L"(QZ-8827316 V1.006);\n- Visual Studio Build Tools with the \"Desktop development with C++\" "
     L"workload.\n\nSaved games are kept in Documents\\Orvelle\\Varnok\\saves. In portable mode "
     L"they are kept in the saves folder inside the installation.\n\nThe game it builds contains "
     L"code derived from your copy: use it only on your computer and do not publish it."},
    {"tip.lang", L"The language of this program's windows and messages."},
    {"tip.disc", L"The .cdi file of Varnok disc 1."},
    {"tip.disc2", L"The .cdi file of Varnok disc 2."},
    {"tip.out", L"Where the game is installed. An installation already here is updated, and its "
                L"current version is kept."},
    {"tip.portable", L"Keeps saved games with the game, for example to carry it on a USB drive."},
    {"tip.build",
     L"Checks the discs, recompiles the game, tests it and installs it. This takes a few minutes."},
    {"dev.title", L"Varnok Developer"},
    {"dev.disc.label", L"Disc 1 image (CDI):"},
    {"dev.disc2.label", L"Disc 2 image (CDI):"},
    {"dev.out.label", L"Output folder:"},
    {"dev.clean", L"Clean build (discard the previous build and compile everything again)"},
    {"dev.build", L"Build"},
    {"dev.status.idle", L"Choose the images of both discs and the output folder."},
    {"dev.status.progress", L"{0}% - {1}"},
    {"dev.status.done", L"Done: Varnok.exe built and verified."},
    {"dev.status.failed", L"Failed at \"{0}\"."},
    {"dev.status.exported", L"Done: project exported to {0}."},
    {"dev.msg.done", L"Varnok.exe was built, verified and installed in:\n{0}\n\nUse \"Play\" or "
                     L"\"Open folder\". The executable contains code derived from your copy of the "
                     L"game: use it only locally and do not publish it."},
    {"dev.msg.failed",
     L"{0}\n\n{1}\n\nNo previously installed version was changed.\nFull log: {2}"},
    {"dev.msg.close_running", L"The build is in progress. Cancel and exit?"},
    {"dev.msg.kit_missing", L"{0}\n\nThe Builder needs the \"kit\" folder next to the executable. "
                            L"Extract the full distribution again."},
    {"dev.msg.exported",
     L"Project exported to:\n{0}\n\nResources in: {1}\n\nBuild it in the \"Build project\" area "
     L"(no CDI) or open the folder in a CMake IDE (release and debug presets)."},
    {"dev.msg.missing_export", L"Choose both CDIs, the project folder and the resources folder."},
    {"dev.msg.missing_build", L"Choose the project (or the CDI) and the installation folder."},
    {"dev.tab.export", L"Export project"},
    {"dev.tab.build", L"Build project"},
    {"dev.tab.inspect", L"Inspect resources"},
    {"dev.exp.intro",
     L"Reads both CDIs and writes a CMake project with the recompiled code, plus a folder with the "
     L"game's resources. The project then builds without the discs."},
    {"dev.exp.project", L"Project folder:"},
    {"dev.exp.resources", L"Resources folder:"},
    {"dev.exp.run", L"Export project"},
    {"dev.exp.open", L"Open project"},
    {"dev.bld.intro", L"Builds an exported project (or straight from both CDIs), tests Varnok.exe "
                      L"and installs it. With a project, the CDIs are optional."},
    {"dev.bld.project", L"Project folder:"},
    {"dev.bld.out", L"Installation folder:"},
    {"dev.bld.disc", L"Disc 1 image (CDI, optional with a project):"},
    {"dev.bld.disc2", L"Disc 2 image (CDI, optional with a project):"},
    {"dev.bld.type", L"Type:"},
    {"dev.bld.release", L"Release (optimized)"},
    {"dev.bld.debug", L"Debug (for debugging)"},
    {"dev.bld.run", L"Build and install"},
    {"dev.insp.title", L"Inspect resources"},
    {"dev.insp.summary",
     L"{0}: {1} resources, {2} problems. No CDI needed: only what the installation has."},
    {"dev.insp.dir", L"Installation or project folder:"},
    {"dev.insp.run", L"Inspect"},
    {"dev.insp.col.kind", L"Kind"},
    {"dev.insp.col.id", L"ID"},
    {"dev.insp.col.name", L"Name"},
    {"dev.insp.col.state", L"State"},
    {"dev.insp.col.origin", L"Origin"},
    {"dev.insp.col.mod", L"Mod"},
    {"dev.insp.col.detail", L"Details"},
    {"dev.insp.col.file", L"File"},
    {"dev.kind.movie", L"Films"},
    {"dev.kind.audio", L"Audio"},
    {"dev.kind.config", L"Settings"},
    {"dev.kind.functions", L"Functions"},
    {"dev.kind.generated", L"C++ code"},
    {"dev.kind.mod", L"Mods"},
    {"dev.kind.project", L"Project"},
    {"dev.state.ok", L"OK"},
    {"dev.state.missing", L"Missing"},
    {"dev.state.absent", L"Absent (optional)"},
    {"dev.state.notinstalled", L"Not prepared"},
    {"dev.state.pending", L"Pending (later stage)"},
    {"dev.state.unverified", L"Prepared, checked when building"},
    {"dev.origin.builder", L"Builder"},
    {"dev.origin.mod", L"Mod"},
    {"dev.origin.install", L"Installation"},
    {"dev.origin.none", L"None"},
    {"dev.mod.yes", L"Yes"},
    {"dev.mod.no", L"No"},
    {"dev.issue.noinstall", L"Installation not found: {0}"},
    {"dev.issue.noexe", L"Incomplete installation: {0} is missing"},
    {"dev.issue.nodata", L"Incomplete installation: the {0} folder is missing"},
    {"dev.issue.manifest", L"Manifest with an error: {0}"},
    {"dev.dlg.project_title", L"Choose the project folder"},
    {"dev.dlg.resources_title", L"Choose the resources folder"},
    {"dev.dlg.inspect_title", L"Choose the folder to inspect"},
    // Said instead of "dev.msg.failed" and "err.footer" when the installation moved the
    // previous version aside and could not put it back: the usual promise would be false.
    {"dev.msg.failed_moved", L"{0}\n\n{1}\n\nThe previously installed version was moved to {3} and "
                             L"could not be put back.\nFull log: {2}"},
    {"err.footer_moved",
     L"\n\nThe previous installation was moved to {1} and could not be put back. If it does not "
     L"come back by itself with the next build into this folder, rename it back to the "
     L"installation folder's name.\n\nDiagnostic details: {0}"},
    // Open folder and Play when the shell cannot open the path (the installation was
    // moved or deleted): the path and the system's reason.
    {"msg.open_failed", L"Could not open:\n{0}\n\nReason: {1}"},
};

} // namespace

// std::size counts the records at compile time, so adding or removing one needs no other change
// here. find_language matches this code without regard to ASCII case, and choose_language returns
// it as written.
const Language kEnglishUs = {"en-US", L"English", kTexts, std::size(kTexts)};

} // namespace vk::ui
