// The MP4 writer on Windows: the Media Foundation sink writer with the software H.264 and
// AAC encoders of Windows. No container type is given: the sink writer takes it from the
// ".mp4" extension.
#include "video/mp4_writer.h"

#include "video/media_foundation_mf.h"

#include <cstring>
#include <memory>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <strmif.h>
// The encoder property GUIDs are defined here, in this one file that uses them.
#include <codecapi.h>
#include <initguid.h>

namespace vk::native::video {

namespace {

// ICodecAPI; the headers declare its IID without a definition to link against.
const IID kCodecApi = {
    0x901db4c7, 0x31ce, 0x41a2, {0x85, 0xdc, 0x8f, 0xa0, 0xbf, 0x41, 0xb8, 0xda}};

// The system's error inside a failure of Media Foundation, when it is one (a full disk,
// an access refused).
std::error_code system_error_of(HRESULT hr) {
    // Win32 errors wrapped as HRESULTs keep their code in the low 16 bits. For example, a full
    // disk arrives as 0x80070070 with facility FACILITY_WIN32 and becomes system error 112.
    if (FAILED(hr) && HRESULT_FACILITY(hr) == FACILITY_WIN32) {
        return std::error_code(HRESULT_CODE(hr), std::system_category());
    }
    // Any other failure, and any success, gives an empty error_code, so a caller can test
    // fileError_ without also checking the HRESULT.
    return {};
}

// Always returns false, so that callers can write `return fail(...)`. A null error pointer drops
// the text.
bool fail(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
    return false;
}

bool fail(std::string* error, const char* text, HRESULT hr) {
    return fail(error, hresult_message(text, hr));
}

UINT64 pack(UINT32 high, UINT32 low) {
    // Media Foundation stores size and ratio pairs as one 64-bit value with the first half in the
    // high word. For example, pack(1920, 1080) gives 0x0000078000000438.
    return (UINT64(high) << 32) | low;
}

// 3 = quality (quality 1-100), 2 = unconstrained variable bit rate (quality 0).
UINT32 rate_control_mode(const Mp4WriterSettings& s) {
    // For example, quality 70 selects mode 3 and sends 70 as the quality, while quality 0 selects
    // mode 2 and sends settings.bitrate instead.
    return s.quality != 0 ? 3 : 2;
}

// Builds the attributes shared by the encoder's output type and its input type, so both sides
// agree on size, frame rate and square pixels. On success the caller owns *out.
HRESULT video_type(const Mp4WriterSettings& s, const GUID& subtype, IMFMediaType** out) {
    IMFMediaType* t = nullptr;
    HRESULT hr = MFCreateMediaType(&t);
    if (SUCCEEDED(hr)) {
        t->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        t->SetGUID(MF_MT_SUBTYPE, subtype);
        t->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive);
        t->SetUINT64(MF_MT_FRAME_SIZE, pack(s.width, s.height));
        t->SetUINT64(MF_MT_FRAME_RATE, pack(s.fpsNum, s.fpsDen));
        t->SetUINT64(MF_MT_PIXEL_ASPECT_RATIO, pack(1, 1));
        *out = t;
    }
    return hr;
}

// The sink writer for the file, with the software encoders only.
HRESULT create_sink_writer(const std::filesystem::path& file, IMFSinkWriter** writer) {
    IMFAttributes* attributes = nullptr;
    HRESULT hr = MFCreateAttributes(&attributes, 1);
    if (SUCCEEDED(hr)) {
        // With hardware transforms switched off, the sink writer can pick only software encoders.
        attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, FALSE);
        // The container format is inferred from the path's extension, because no container type
        // attribute is set.
        hr = MFCreateSinkWriterFromURL(file.c_str(), nullptr, attributes, writer);
    }
    // The sink writer keeps its own reference to the attributes if it needs them, so the local
    // reference is released on every path.
    release_com(attributes);
    return hr;
}

HRESULT add_h264_stream(IMFSinkWriter* writer, const Mp4WriterSettings& settings, DWORD& stream) {
    IMFMediaType* out = nullptr;
    HRESULT hr = video_type(settings, MFVideoFormat_H264, &out);
    if (SUCCEEDED(hr)) {
        // The bitrate is set on the H.264 output type in both rate control modes. In quality mode
        // the encoder attributes then override how it is used.
        out->SetUINT32(MF_MT_AVG_BITRATE, settings.bitrate);
        hr = writer->AddStream(out, &stream);
    }
    release_com(out);
    return hr;
}

// BGRA pictures as the stream's input, and the rate control asked of its encoder.
HRESULT set_bgra_input(IMFSinkWriter* writer, const Mp4WriterSettings& settings, DWORD stream) {
    IMFMediaType* in = nullptr;
    IMFAttributes* encoder = nullptr;
    HRESULT hr = video_type(settings, MFVideoFormat_RGB32, &in);
    if (SUCCEEDED(hr)) {
        // Four bytes per BGRA pixel with a positive stride means rows run from the top down. For
        // example, a width of 1920 gives 7680 bytes per row.
        in->SetUINT32(MF_MT_DEFAULT_STRIDE, settings.width * 4);
        hr = MFCreateAttributes(&encoder, 2);
    }
    if (SUCCEEDED(hr)) {
        encoder->SetUINT32(CODECAPI_AVEncCommonRateControlMode, rate_control_mode(settings));
        if (settings.quality != 0) {
            encoder->SetUINT32(CODECAPI_AVEncCommonQuality, settings.quality);
        } else {
            encoder->SetUINT32(CODECAPI_AVEncCommonMeanBitRate, settings.bitrate);
        }
        // The encoder attributes travel with the input type and reach the encoder when the sink
        // writer inserts it between the BGRA input and the H.264 output.
        hr = writer->SetInputMediaType(stream, in, encoder);
    }
    release_com(in);
    release_com(encoder);
    return hr;
}

// The H.264 stream and its input.
bool set_up_video(IMFSinkWriter* writer, const Mp4WriterSettings& settings, DWORD& stream,
                  std::string* error) {
    HRESULT hr = add_h264_stream(writer, settings, stream);
    if (FAILED(hr)) {
        // The add and the input steps report different messages, so a failure shows whether the
        // encoder is missing or the BGRA input was refused.
        return fail(error, "codificador H.264 indisponivel", hr);
    }
    hr = set_bgra_input(writer, settings, stream);
    return FAILED(hr) ? fail(error, "entrada de video recusada pelo H.264", hr) : true;
}

HRESULT add_aac_stream(IMFSinkWriter* writer, const Mp4WriterSettings& settings, DWORD& stream) {
    IMFMediaType* aac = nullptr;
    HRESULT hr = MFCreateMediaType(&aac);
    if (SUCCEEDED(hr)) {
        aac->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        aac->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
        aac->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
        aac->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, settings.sampleRate);
        aac->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, settings.channels);
        // The AAC encoder accepts only a small set of byte rates, so this value comes from the
        // settings unchanged rather than being computed here.
        aac->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, settings.aacBytesPerSecond);
        hr = writer->AddStream(aac, &stream);
    }
    release_com(aac);
    return hr;
}

// Interleaved 16-bit PCM as the stream's input.
HRESULT set_pcm_input(IMFSinkWriter* writer, const Mp4WriterSettings& settings, DWORD stream) {
    IMFMediaType* pcm = nullptr;
    HRESULT hr = MFCreateMediaType(&pcm);
    if (SUCCEEDED(hr)) {
        pcm->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        pcm->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
        pcm->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
        pcm->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, settings.sampleRate);
        pcm->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, settings.channels);
        // One block holds one 16-bit sample per channel. For example, stereo at 48000 Hz gives a
        // block alignment of 4 and 192000 bytes per second.
        pcm->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, settings.channels * 2);
        pcm->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND,
                       settings.channels * settings.sampleRate * 2);
        hr = writer->SetInputMediaType(stream, pcm, nullptr);
    }
    release_com(pcm);
    return hr;
}

// The AAC stream and its input.
bool set_up_audio(IMFSinkWriter* writer, const Mp4WriterSettings& settings, DWORD& stream,
                  std::string* error) {
    HRESULT hr = add_aac_stream(writer, settings, stream);
    if (FAILED(hr)) {
        return fail(error, "codificador AAC indisponivel", hr);
    }
    hr = set_pcm_input(writer, settings, stream);
    return FAILED(hr) ? fail(error, "entrada PCM recusada pelo AAC", hr) : true;
}

} // namespace

// State owns every COM and Media Foundation resource for one open file. The writer is set only
// after open has fully succeeded.
struct Mp4Writer::State {
    bool comInitialized = false;
    bool mediaFoundationHeld = false;
    IMFSinkWriter* writer = nullptr;

    ~State() {
        // Teardown runs in reverse order of acquisition. The sink writer is released while Media
        // Foundation is still started, and Media Foundation is shut down before COM.
        release_com(writer);
        if (mediaFoundationHeld) {
            release_media_foundation();
        }
        if (comInitialized) {
            // CoUninitialize runs only when CoInitializeEx succeeded, which includes S_FALSE. A
            // thread already in another apartment mode is left alone.
            CoUninitialize();
        }
    }

    // Rate control through the encoder itself; the sink writer's stream attributes are
    // not always passed on. Refusals leave the encoder's own setting: none is an error.
    void tuneEncoder(DWORD videoStream, const Mp4WriterSettings& settings) {
        ICodecAPI* codec = nullptr;
        // The encoder can be reached only after its stream is added and its input type is set,
        // which is why open calls this after both steps and before BeginWriting.
        if (FAILED(writer->GetServiceForStream(videoStream, GUID_NULL, kCodecApi,
                                               reinterpret_cast<void**>(&codec))) ||
            !codec) {
            return;
        }
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_UI4;
        v.ulVal = rate_control_mode(settings);
        codec->SetValue(&CODECAPI_AVEncCommonRateControlMode, &v);
        if (settings.quality != 0) {
            v.ulVal = settings.quality;
            codec->SetValue(&CODECAPI_AVEncCommonQuality, &v);
        } else {
            v.ulVal = settings.bitrate;
            codec->SetValue(&CODECAPI_AVEncCommonMeanBitRate, &v);
        }
        // The three SetValue results are ignored on purpose, following the rule in the comment
        // above.
        release_com(codec);
    }
};

Mp4Writer::~Mp4Writer() {
    release();
}

void Mp4Writer::release() {
    // Deleting a null state does nothing, so release can be called again.
    delete state_;
    state_ = nullptr;
}

bool Mp4Writer::open(const std::filesystem::path& file, const Mp4WriterSettings& settings,
                     std::string* error) {
    // Calling open on a writer that is already open drops the earlier State without calling
    // Finalize.
    release();
    // Odd, zero or unrepresentable formats are rejected before any COM or Media Foundation work.
    // For example, 1921×1080 fails here.
    if (settings.width % 2 || settings.height % 2 || settings.width == 0 || settings.height == 0 ||
        settings.fpsNum == 0 || settings.fpsDen == 0) {
        return fail(error, "formato de video invalido para H.264");
    }
    // Until state_ is set, the unique_ptr owns the partial State, so each early return below
    // releases whatever has been acquired so far.
    auto s = std::make_unique<State>();
    streams_ = Streams{settings};
    s->comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    if (!acquire_media_foundation(error)) {
        return false;
    }
    s->mediaFoundationHeld = true;
    HRESULT hr = create_sink_writer(file, &s->writer);
    // The file error is recorded before the check, so that a refused path or a full disk is
    // visible to the caller as a system error.
    fileError_ = system_error_of(hr);
    if (FAILED(hr)) {
        return fail(error, "nao foi possivel criar o MP4", hr);
    }
    DWORD video = 0;
    if (!set_up_video(s->writer, settings, video, error)) {
        return false;
    }
    streams_.video = video;
    if (settings.audio) {
        DWORD audio = 0;
        if (!set_up_audio(s->writer, settings, audio, error)) {
            return false;
        }
        streams_.audio = audio;
    }
    // Tuning must come before BeginWriting, because the encoder is configured when writing starts.
    s->tuneEncoder(video, settings);
    hr = s->writer->BeginWriting();
    if (FAILED(hr)) {
        return fail(error, "nao foi possivel iniciar a gravacao do MP4", hr);
    }
    // State ownership passes to the writer only after BeginWriting succeeds.
    state_ = s.release();
    return true;
}

bool Mp4Writer::writeSample(uint32_t stream, const void* bytes, size_t count, uint64_t time,
                            uint64_t duration, std::string* error) {
    IMFMediaBuffer* buffer = nullptr;
    BYTE* data = nullptr;
    if (FAILED(MFCreateMemoryBuffer(static_cast<DWORD>(count), &buffer)) ||
        FAILED(buffer->Lock(&data, nullptr, nullptr))) {
        release_com(buffer);
        return fail(error, "sem memoria para o quadro");
    }
    std::memcpy(data, bytes, count);
    buffer->Unlock();
    buffer->SetCurrentLength(static_cast<DWORD>(count));
    IMFSample* sample = nullptr;
    HRESULT hr = MFCreateSample(&sample);
    if (SUCCEEDED(hr)) {
        sample->AddBuffer(buffer);
        // Media Foundation reads the sample time and duration in 100-nanosecond units.
        sample->SetSampleTime(static_cast<LONGLONG>(time));
        sample->SetSampleDuration(static_cast<LONGLONG>(duration));
        hr = state_->writer->WriteSample(stream, sample);
    }
    release_com(sample);
    // The sample took its own reference to the buffer in AddBuffer, so both local references can
    // be dropped here.
    release_com(buffer);
    // fileError_ is overwritten on every sample, so after a success it is empty again.
    fileError_ = system_error_of(hr);
    return FAILED(hr) ? fail(error, "erro ao codificar", hr) : true;
}

bool Mp4Writer::finish(std::string* error) {
    if (!state_) {
        return fail(error, "gravador fechado");
    }
    // Finalize flushes both encoders and completes the MP4 file. Samples written after this point
    // have no writer to go to.
    const HRESULT hr = state_->writer->Finalize();
    fileError_ = system_error_of(hr);
    // The state is released whatever Finalize returned, so a second call to finish reports that
    // the writer is closed.
    release();
    return FAILED(hr) ? fail(error, "erro ao finalizar o MP4", hr) : true;
}

} // namespace vk::native::video
