// The MP4 reader on Windows: the Media Foundation source reader with video processing on,
// asked for NV12 (converted here by nv12_to_bgra) or, when the decoder refuses that, for
// RGB32 from Media Foundation's own conversion; audio as 16-bit PCM.
#include "video/movie_reader.h"

#include "foundation/text.h"
#include "video/media_foundation_mf.h"
#include "video/media_math.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

namespace vk::native::video {

namespace {

// These are the source reader's pseudo-indices for the first video and first audio stream, as the
// DWORD its methods take.
constexpr DWORD kVideo = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
constexpr DWORD kAudio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);

// The text is stored only when `error` is non-null. The function always returns false, so callers
// can write `return fail(...)`.
bool fail(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
    return false;
}

bool fail(std::string* error, const std::string& text, HRESULT hr) {
    return fail(error, hresult_message(text.c_str(), hr));
}

// The fallback is returned when the attribute is missing or cannot be read as that type. For
// MF_MT_FRAME_SIZE and MF_MT_FRAME_RATE, the high 32 bits hold the width or numerator and the low
// 32 bits the height or denominator.
UINT64 attribute64(IMFMediaType* t, const GUID& key, UINT64 fallback) {
    UINT64 v = 0;
    return SUCCEEDED(t->GetUINT64(key, &v)) ? v : fallback;
}

UINT32 attribute32(IMFMediaType* t, const GUID& key, UINT32 fallback) {
    UINT32 v = 0;
    return SUCCEEDED(t->GetUINT32(key, &v)) ? v : fallback;
}

// A sample as one locked buffer, unlocked and released when it goes.
class LockedSample {
  public:
    // ConvertToContiguousBuffer merges a sample made of several buffers into one, and Lock gives
    // its pointer and current length. The object counts as locked only when both succeed, and
    // data() is valid only while it lives.
    explicit LockedSample(IMFSample* sample) {
        if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer_)) &&
            SUCCEEDED(buffer_->Lock(&data_, nullptr, &length_))) {
            locked_ = true;
        }
    }
    // The buffer is unlocked before it is released. It may exist even when Lock failed, so it is
    // released either way.
    ~LockedSample() {
        if (locked_) {
            buffer_->Unlock();
        }
        release_com(buffer_);
    }
    bool ok() const { return locked_; }
    const BYTE* data() const { return data_; }
    DWORD length() const { return length_; }

  private:
    IMFMediaBuffer* buffer_ = nullptr;
    BYTE* data_ = nullptr;
    DWORD length_ = 0;
    bool locked_ = false;
};

} // namespace

// The two flags record what open acquired, so the destructor undoes only those. `stride` is signed
// because RGB32 rows may be stored bottom up. `nv12Buffer` is reused across frames.
struct MovieReader::State {
    bool comInitialized = false;
    bool mediaFoundationHeld = false;
    IMFSourceReader* reader = nullptr;
    int32_t stride = 0;
    bool hasAudio = false;
    bool nv12 = false;
    std::vector<uint8_t> nv12Buffer;

    // The reader is released before Media Foundation is released and before COM is uninitialized
    // on this thread.
    ~State() {
        release_com(reader);
        if (mediaFoundationHeld) {
            release_media_foundation();
        }
        nv12Buffer.clear();
        if (comInitialized) {
            CoUninitialize();
        }
    }

    // The next sample of the stream: S_OK with a sample, S_FALSE at its end, or the error.
    HRESULT next(DWORD stream, IMFSample** sample, MovieInfo* info) {
        // A call that succeeds with neither a sample nor the end flag is simply repeated.
        for (;;) {
            DWORD flags = 0;
            LONGLONG ts = 0;
            const HRESULT hr = reader->ReadSample(stream, 0, nullptr, &flags, &ts, sample);
            if (FAILED(hr)) {
                return hr;
            }
            // Any sample delivered together with the end flag is released, so the caller receives
            // none.
            if (flags & MF_SOURCE_READERF_ENDOFSTREAM) {
                release_com(*sample);
                return S_FALSE;
            }
            // Only the RGB32 path passes `info`. There, a format change reloads the frame size and
            // stride, and a missing stride falls back to width x 4.
            if (info && (flags & MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED)) {
                IMFMediaType* t = nullptr;
                if (SUCCEEDED(reader->GetCurrentMediaType(kVideo, &t))) {
                    const UINT64 size = attribute64(t, MF_MT_FRAME_SIZE, 0);
                    info->width = UINT32(size >> 32);
                    info->height = UINT32(size);
                    stride = INT32(attribute32(t, MF_MT_DEFAULT_STRIDE, info->width * 4));
                    release_com(t);
                }
            }
            if (*sample) {
                return S_OK;
            }
        }
    }
};

MovieReader::~MovieReader() {
    close();
}

void MovieReader::close() {
    delete state_;
    state_ = nullptr;
    info_ = MovieInfo{};
}

bool MovieReader::open(const std::filesystem::path& file, std::string* error) {
    close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return fail(error, "filme nao encontrado: " + to_utf8(file));
    }
    auto s = std::make_unique<State>();
    // SUCCEEDED also covers S_FALSE, which means COM was already initialized on this thread. That
    // case still needs a matching CoUninitialize, so the flag records it too.
    s->comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    // `acquire_media_foundation` supplies its own message. Destroying `s` undoes the COM
    // initialization.
    if (!acquire_media_foundation(error)) {
        return false;
    }
    s->mediaFoundationHeld = true;

    IMFAttributes* attributes = nullptr;
    HRESULT hr = MFCreateAttributes(&attributes, 1);
    if (SUCCEEDED(hr)) {
        // Video processing lets the reader convert to RGB32 itself when the decoder cannot deliver
        // NV12.
        attributes->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, TRUE);
        hr = MFCreateSourceReaderFromURL(file.c_str(), attributes, &s->reader);
    }
    release_com(attributes);
    if (FAILED(hr)) {
        return fail(error,
                    "arquivo de filme invalido ou sem decodificador: " + to_utf8(file.filename()),
                    hr);
    }

    // Only the major type and subtype are given; the reader completes the rest. NV12 is tried
    // first, and the same type object is then reused to ask for RGB32.
    IMFMediaType* type = nullptr;
    hr = MFCreateMediaType(&type);
    if (SUCCEEDED(hr)) {
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_NV12);
        hr = s->reader->SetCurrentMediaType(kVideo, nullptr, type);
        s->nv12 = SUCCEEDED(hr);
        if (!s->nv12) {
            type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_RGB32);
            hr = s->reader->SetCurrentMediaType(kVideo, nullptr, type);
        }
    }
    release_com(type);
    if (FAILED(hr)) {
        return fail(error, "o filme nao tem video decodificavel", hr);
    }
    s->reader->SetStreamSelection(kVideo, TRUE);
    MovieInfo info;
    if (SUCCEEDED(s->reader->GetCurrentMediaType(kVideo, &type))) {
        const UINT64 size = attribute64(type, MF_MT_FRAME_SIZE, 0);
        info.width = UINT32(size >> 32);
        info.height = UINT32(size);
        // A missing rate falls back to 1, which is numerator 0 and denominator 1, so fps becomes
        // 0.
        const UINT64 rate = attribute64(type, MF_MT_FRAME_RATE, 1);
        const UINT32 num = UINT32(rate >> 32);
        const UINT32 den = UINT32(rate);
        info.fps = den ? double(num) / double(den) : 0;
        // The default stride falls back to one byte per pixel for the NV12 luma rows and four for
        // RGB32.
        s->stride =
            INT32(attribute32(type, MF_MT_DEFAULT_STRIDE, s->nv12 ? info.width : info.width * 4));
        release_com(type);
    }

    // If 16-bit PCM cannot be set, the file is opened without audio rather than failing.
    if (SUCCEEDED(MFCreateMediaType(&type))) {
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
        type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
        if (SUCCEEDED(s->reader->SetCurrentMediaType(kAudio, nullptr, type))) {
            s->reader->SetStreamSelection(kAudio, TRUE);
            s->hasAudio = info.hasAudio = true;
            IMFMediaType* current = nullptr;
            if (SUCCEEDED(s->reader->GetCurrentMediaType(kAudio, &current))) {
                info.sampleRate = attribute32(current, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0);
                // If the current audio type cannot be read, sampleRate and channels stay 0 even
                // though hasAudio is true.
                info.channels = attribute32(current, MF_MT_AUDIO_NUM_CHANNELS, 0);
                release_com(current);
            }
        }
        release_com(type);
    }

    PROPVARIANT duration;
    PropVariantInit(&duration);
    if (SUCCEEDED(s->reader->GetPresentationAttribute(
            static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION, &duration)) &&
        duration.vt == VT_UI8) {
        // MF_PD_DURATION is already in 100-ns units; it is used only when it comes as VT_UI8.
        info.duration100ns = static_cast<int64_t>(duration.uhVal.QuadPart);
    }
    PropVariantClear(&duration);

    state_ = s.release();
    info_ = info;
    return true;
}

bool MovieReader::readFrame(VideoFrame& frame, std::string* error) {
    if (!state_) {
        return fail(error, "filme fechado");
    }
    State& s = *state_;
    IMFSample* sample = nullptr;
    // The NV12 path passes no MovieInfo, so size changes in mid-stream are not picked up there.
    const HRESULT hr = s.next(kVideo, &sample, s.nv12 ? nullptr : &info_);
    if (FAILED(hr)) {
        return fail(error, "erro ao decodificar o video", hr);
    }
    if (hr == S_FALSE) {
        return false;
    }
    LONGLONG ts = 0;
    LONGLONG duration = 0;
    // If the sample has no time, `ts` stays 0.
    sample->GetSampleTime(&ts);
    const bool hasDuration = SUCCEEDED(sample->GetSampleDuration(&duration));
    const uint32_t w = info_.width;
    const uint32_t h = info_.height;
    bool ok = true;
    {
        LockedSample locked(sample);
        if (!locked.ok()) {
            ok = fail(error, "quadro de video sem dados");
        } else if (s.nv12) {
            Nv12Planes planes;
            // nv12_planes checks that the buffer and stride can hold both planes before any row is
            // copied.
            if (!nv12_planes(locked.length(), s.stride, w, h, planes)) {
                ok = fail(error, "quadro NV12 menor que o formato");
            } else {
                extract_nv12(locked.data(), planes, w, h, s.nv12Buffer);
                nv12_to_bgra(s.nv12Buffer.data(), w, h, frame.pixels);
            }
        } else if (!rgb32_fits(locked.length(), s.stride, w, h)) {
            ok = fail(error, "quadro de video menor que o formato declarado");
        } else {
            copy_rgb32(locked.data(), s.stride, w, h, frame.pixels);
        }
    }
    release_com(sample);
    if (!ok) {
        return false;
    }
    frame.width = w;
    frame.height = h;
    frame.pts100ns = ts;
    // NV12 frames take their duration from fps: at 30 fps, 10^7 / 30 + 0.5 = 333333.83, which
    // truncates to 333333. RGB32 frames use the sample's own duration, or 0 when it has none.
    if (s.nv12) {
        frame.duration100ns = info_.fps > 0 ? int64_t(10000000 / info_.fps + 0.5) : 0;
    } else {
        frame.duration100ns = hasDuration ? duration : 0;
    }
    return true;
}

bool MovieReader::readAudio(std::vector<int16_t>& samples, int64_t* pts100ns, std::string* error) {
    if (!state_ || !state_->hasAudio) {
        return false;
    }
    IMFSample* sample = nullptr;
    const HRESULT hr = state_->next(kAudio, &sample, nullptr);
    if (FAILED(hr)) {
        return fail(error, "erro ao decodificar o audio do filme", hr);
    }
    if (hr == S_FALSE) {
        return false;
    }
    LONGLONG ts = 0;
    sample->GetSampleTime(&ts);
    bool ok = true;
    {
        LockedSample locked(sample);
        if (!locked.ok()) {
            ok = fail(error, "bloco de audio sem dados");
        } else {
            // The sample count is the byte length / 2; an odd trailing byte is left out.
            samples.resize(locked.length() / 2);
            std::memcpy(samples.data(), locked.data(), samples.size() * 2);
        }
    }
    release_com(sample);
    *pts100ns = ts;
    return ok;
}

} // namespace vk::native::video
