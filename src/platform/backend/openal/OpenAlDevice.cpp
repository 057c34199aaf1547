/*
 * Plays clips through a pool of at most MaxSources OpenAL sources. Play picks a slot, attaches the
 * clip's buffer from BufferFor and gives the slot a new voice number; Update, Stop and IsPlaying
 * find the slot by that number. Once a slot is reused its old number matches nothing, so calls
 * with an outdated voice do nothing. Open and OpenLoopback hand out a device only after Start has
 * made its context current.
 */
#include "platform/backend/openal/OpenAlDevice.h"

#include "platform/scene/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>

namespace {

// Enough for every animal crying at once; past it the oldest sound gives way.
constexpr std::size_t MaxSources = 48;

// The header keeps both handles as void*, so it needs no OpenAL include; these two cast them back.
ALCdevice* Device(void* device) {
    return static_cast<ALCdevice*>(device);
}
ALCcontext* Context(void* context) {
    return static_cast<ALCcontext*>(context);
}

} // namespace

std::unique_ptr<OpenAlDevice> OpenAlDevice::Open() {
    ALCdevice* opened = alcOpenDevice(nullptr);
    if (opened == nullptr) {
        return nullptr;
    }
    std::unique_ptr<OpenAlDevice> made(new OpenAlDevice());
    const ALCchar* deviceName = alcGetString(opened, ALC_DEVICE_SPECIFIER);
    // When Start fails it has already closed the device and left `context` null, so the destructor
    // of `made` has nothing to free.
    if (!made->Start(opened, nullptr, deviceName != nullptr ? deviceName : "OpenAL")) {
        return nullptr;
    }
    return made;
}

std::unique_ptr<OpenAlDevice> OpenAlDevice::OpenLoopback(int sampleRate) {
#ifdef __EMSCRIPTEN__
    // The browser's OpenAL mixes in the page's audio context only.
    (void)sampleRate;
    return nullptr;
#else
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE) {
        return nullptr;
    }
    // The loopback calls belong to an extension, so they are looked up at run time.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (openLoopback == nullptr) {
        return nullptr;
    }
    ALCdevice* opened = openLoopback(nullptr);
    if (opened == nullptr) {
        return nullptr;
    }
    // Pairs of key and value, ended by 0. Stereo and float match what Render writes to `out`.
    const int attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                              ALC_STEREO_SOFT,
                              ALC_FORMAT_TYPE_SOFT,
                              ALC_FLOAT_SOFT,
                              ALC_FREQUENCY,
                              sampleRate,
                              ALC_HRTF_SOFT,
                              ALC_FALSE,
                              0};
    std::unique_ptr<OpenAlDevice> made(new OpenAlDevice());
    made->loopback = true;
    if (!made->Start(opened, attributes, "loopback")) {
        return nullptr;
    }
    return made;
#endif
}

// Takes over `opened`: it is kept on success and closed on failure, so callers must not close it
// themselves.
bool OpenAlDevice::Start(void* opened, const int* attributes, std::string deviceName) {
    device = opened;
    context = alcCreateContext(Device(device), attributes);
    if (context == nullptr || alcMakeContextCurrent(Context(context)) == ALC_FALSE) {
        Log::Warning("the sound device " + deviceName + " gives no context: the game runs silently");
        // A context may exist although it could not be made current; it has to go before its
        // device is closed.
        if (context != nullptr) {
            alcDestroyContext(Context(context));
            context = nullptr;
        }
        alcCloseDevice(Device(device));
        device = nullptr;
        return false;
    }
    name = "OpenAL (" + deviceName + ")";
    alListenerf(AL_GAIN, 1.0f);
    return true;
}

OpenAlDevice::~OpenAlDevice() {
    if (context == nullptr) {
        return;
    }
    // The deletes below act on the current context. Sources go first, because OpenAL refuses to
    // delete a buffer that is still attached to one.
    alcMakeContextCurrent(Context(context));
    for (const Slot& slot : slots) {
        alSourceStop(slot.source);
        alDeleteSources(1, &slot.source);
    }
    for (auto& [clip, buffer] : buffers) {
        alDeleteBuffers(1, &buffer.name);
    }
    for (unsigned buffer : retiredBuffers) {
        alDeleteBuffers(1, &buffer);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context));
    alcCloseDevice(Device(device));
}

unsigned OpenAlDevice::BufferFor(const AudioClip& clip) {
    const std::vector<float>& samples = clip.Samples();
    // A clip seen for the first time gets an empty entry with name 0. Comparing the samples'
    // address and size as well notices when a clip's samples have been replaced by others, or when
    // another clip now lives at the same address.
    Buffer& buffer = buffers[&clip];
    if (buffer.name != 0 && buffer.data == samples.data() && buffer.size == samples.size()) {
        return buffer.name;
    }
    if (buffer.name != 0) {
        // Sources may still play the old sound: free it with the device.
        retiredBuffers.push_back(buffer.name);
    }
    const int channels = clip.channels == 2 ? 2 : 1;
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Samples beyond -1..1 are clamped, since they would overflow 16 bits: 1.5 becomes 32767,
        // and 0.5 becomes 16384.
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    }
    ALuint made = 0;
    alGenBuffers(1, &made);
    alBufferData(made, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), std::max(clip.sampleRate, 1));
    buffer.name = made;
    buffer.data = samples.data();
    buffer.size = samples.size();
    return made;
}

unsigned OpenAlDevice::SourceFor(Voice voice) const {
    for (const Slot& slot : slots) {
        // 0 marks a free slot, so asking for voice 0 must not match one.
        if (slot.voice == voice && voice != 0) {
            return slot.source;
        }
    }
    return 0;
}

AudioDevice::Voice OpenAlDevice::Play(const AudioClip& clip, const VoiceState& state) {
    if (clip.Samples().empty()) {
        return 0;
    }
    alcMakeContextCurrent(Context(context));
    // A free source, a new one, or the one playing longest.
    Slot* chosen = nullptr;
    for (Slot& slot : slots) {
        ALint sourceState = AL_STOPPED;
        alGetSourcei(slot.source, AL_SOURCE_STATE, &sourceState);
        // A sound that ended by itself still has its voice number in the slot, so the source's
        // state is checked too.
        if (slot.voice == 0 || sourceState == AL_STOPPED || sourceState == AL_INITIAL) {
            chosen = &slot;
            break;
        }
    }
    if (chosen == nullptr && slots.size() < MaxSources) {
        Slot slot;
        alGenSources(1, &slot.source);
        // OpenAL may run out of sources before MaxSources is reached; then no slot is added and a
        // playing one is taken over below.
        if (alGetError() == AL_NO_ERROR) {
            alSourcef(slot.source, AL_ROLLOFF_FACTOR, 0.0f);
            alSourcei(slot.source, AL_SOURCE_RELATIVE, AL_TRUE);
            slots.push_back(slot);
            chosen = &slots.back();
        }
    }
    if (chosen == nullptr) {
        chosen = &*std::min_element(slots.begin(), slots.end(),
                                    [](const Slot& a, const Slot& b) { return a.started < b.started; });
    }
    if (chosen == nullptr) {
        return 0;
    }
    // OpenAL does not let the buffer of a playing or paused source be changed, so the source is
    // stopped first.
    alSourceStop(chosen->source);
    alSourcei(chosen->source, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
    // Overwriting the number cuts off whoever held the slot's former voice. Numbers start at 1, as
    // 0 means that nothing was played.
    chosen->voice = nextVoice++;
    chosen->started = ++playCount;
    // Update finds the source by voice, so the number must be set before it; playing comes after,
    // so the sound starts with the right gain and direction.
    Update(chosen->voice, state);
    alSourcePlay(chosen->source);
    if (paused) {
        // Played while everything is paused: it waits at its start with the rest.
        alSourcePause(chosen->source);
    }
    return chosen->voice;
}

void OpenAlDevice::Update(Voice voice, const VoiceState& state) {
    const unsigned source = SourceFor(voice);
    if (source == 0) {
        return;
    }
    alSourcef(source, AL_GAIN, std::max(state.gain, 0.0f));
    alSourcei(source, AL_LOOPING, state.loop ? AL_TRUE : AL_FALSE);
    // OpenAL's listener looks down -z, ours down +z.
    alSource3f(source, AL_POSITION, state.direction.x, state.direction.y, -state.direction.z);
}

void OpenAlDevice::Stop(Voice voice) {
    for (Slot& slot : slots) {
        if (slot.voice == voice && voice != 0) {
            alSourceStop(slot.source);
            // Frees the slot but keeps its source, which a later Play can use again.
            slot.voice = 0;
        }
    }
}

bool OpenAlDevice::IsPlaying(Voice voice) const {
    const unsigned source = SourceFor(voice);
    if (source == 0) {
        return false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A paused sound counts as playing, so SetPaused does not make voices look finished.
    return state == AL_PLAYING || state == AL_PAUSED;
}

void OpenAlDevice::SetMasterVolume(float volume) {
    // The listener's gain scales the whole mix and leaves the gains of the sources as they are.
    alListenerf(AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

void OpenAlDevice::SetPaused(bool value) {
    if (paused == value) {
        return;
    }
    paused = value;
    for (const Slot& slot : slots) {
        if (slot.voice == 0) {
            continue;
        }
        ALint state = AL_STOPPED;
        alGetSourcei(slot.source, AL_SOURCE_STATE, &state);
        // The state is checked both ways, so that a sound that has ended is not started again when
        // the pause is lifted.
        if (paused && state == AL_PLAYING) {
            alSourcePause(slot.source);
        } else if (!paused && state == AL_PAUSED) {
            alSourcePlay(slot.source);
        }
    }
}

// `out` needs room for 2 * `frames` floats. It is left as it was on a device that is not loopback
// or when `frames` is not positive.
void OpenAlDevice::Render(float* out, int frames) {
    if (!loopback || frames <= 0) {
        return;
    }
#ifndef __EMSCRIPTEN__
    static auto render =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (render != nullptr) {
        render(Device(device), out, frames);
    }
#else
    (void)out;
#endif
}
