#pragma once

#include "platform/audio/Audio.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Sound through OpenAL Soft. Distance and blend are worked out by the audio world, so sources sit
// relative to the listener with OpenAL's own attenuation off: a source only carries a gain and a
// direction.
class OpenAlDevice final : public AudioDevice {
public:
    // The default output; nullptr when there is none (no sound card, no server).
    static std::unique_ptr<OpenAlDevice> Open();
    // A device that mixes into memory on request (tests measure what would be heard); nullptr when
    // the library lacks loopback devices.
    static std::unique_ptr<OpenAlDevice> OpenLoopback(int sampleRate);
    ~OpenAlDevice() override;
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    std::string Name() const override { return name; }
    Voice Play(const AudioClip& clip, const VoiceState& state) override;
    void Update(Voice voice, const VoiceState& state) override;
    void Stop(Voice voice) override;
    bool IsPlaying(Voice voice) const override;
    void SetMasterVolume(float volume) override;
    void SetPaused(bool paused) override;

    // Loopback devices only: mixes `frames` stereo frames of float samples into `out`.
    void Render(float* out, int frames);

private:
    OpenAlDevice() = default;
    bool Start(void* device, const int* attributes, std::string deviceName);
    unsigned BufferFor(const AudioClip& clip);
    unsigned SourceFor(Voice voice) const;

    struct Buffer {
        unsigned name = 0;
        const float* data = nullptr;
        std::size_t size = 0;
    };
    struct Slot {
        unsigned source = 0;
        Voice voice = 0;
        std::uint64_t started = 0;
    };

    void* device = nullptr;  // ALCdevice
    void* context = nullptr; // ALCcontext
    bool loopback = false;
    bool paused = false;
    std::string name;
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::vector<unsigned> retiredBuffers;
    std::vector<Slot> slots;
    Voice nextVoice = 1;
    std::uint64_t playCount = 0;
};
