// libFuzzer target: any bytes given to the WAV reader end in a sound or a message,
// never in a crash or a read outside the input.
#include "audio/wav_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto sound = vk::native::audio::parse_wav(data, size, &error);
    if (sound ? (sound->channels == 0 || sound->samples.size() % sound->channels != 0)
              : error.empty()) {
        std::abort();
    }
    return 0;
}
