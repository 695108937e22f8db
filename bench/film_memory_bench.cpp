// Peak memory of the film step for a normal film and for the same film damaged: its
// sound header names 1 Hz for sound written at 22050 Hz, which FFmpeg would take as hours
// of sound and resample to 48 kHz, gigabytes from a film of a few hundred KB. Each film step runs
// in a child process of its own, so the figure is that step's alone. Goal: the damaged film fails
// with its reason, in about the time and memory of the normal one. Needs FFmpeg on the search path.
// Usage: film_memory_bench [scratch folder]
#include "disc/runtime_data.h"
#include "video/film_step.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A data folder whose manifest lists one film, made by mk4xm with `args`.
bool make_data(const fs::path& data, const std::string& args) {
    fs::remove_all(data);
    fs::create_directories(data / "disc/MOVIE");
    const fs::path film = data / "disc/MOVIE/FILME.4XM";
    const std::string make = std::string(VK_MK4XM) + " '" + film.string() + "' " + args;
    if (std::system(make.c_str()) != 0) {
        return false;
    }
    std::ofstream manifest(data / "disc.manifest", std::ios::binary);
    manifest << "file 0 " << fs::file_size(film) << " " << vk::disc::hash_file(film)
             << " MOVIE/FILME.4XM\n";
    return bool(manifest);
}

// Runs the film step in a child; prints its time, peak resident memory and outcome.
void measure(const char* what, const fs::path& data) {
    std::fflush(stdout); // the child must not print what is still buffered here
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        vk::builder::video::FilmOptions options;
        vk::builder::video::FilmResult result;
        std::string error;
        const bool ok = vk::builder::video::convert_films(data, options, result, &error);
        std::printf("  %s: %s\n", what, ok ? "convertido" : ("falhou: " + error).c_str());
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("  %s: %.2f s, pico de memoria %.1f MB (fonte %.0f KB)\n", what, seconds,
                usage.ru_maxrss / 1024.0, fs::file_size(data / "disc/MOVIE/FILME.4XM") / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir =
        (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) / "vk-film-memory-bench";
    // Small films: 160x128 pictures for 4 s at 15 fps, PCM sound.
    const std::string film = "--size 160x128 --frames 60 --fps 15 --audio pcm --channels 2";
    if (!make_data(dir / "normal", film + " --rate 22050") ||
        !make_data(dir / "damaged", film + " --rate 22050 --broken rate-1hz")) {
        std::fprintf(stderr, "mk4xm failed\n");
        return 1;
    }
    std::printf("etapa dos filmes\n");
    measure("filme normal", dir / "normal");
    measure("filme danificado (audio de 1 Hz)", dir / "damaged");
    fs::remove_all(dir);
    return 0;
}
