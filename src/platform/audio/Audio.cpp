/*
 * Plays clips from scene objects through an audio device and keeps their voices in step with the
 * sources and the listener. AudioSource::Play gets a voice from the device and lists the source
 * with AudioWorld. In AfterLateUpdate the world sends fresh gain and direction for the listed
 * sources and drops those whose voice has ended. The master volume and pause are file-level
 * variables, so they can be set before a world exists and are applied when one is made.
 */
#include "platform/audio/Audio.h"

#include "platform/render/Rendering.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Time.h"

#include <algorithm>

// The base back end offers no device, which makes AudioWorld fall back to the silent one.
std::unique_ptr<AudioDevice> Backend::CreateAudioDevice() {
    return nullptr;
}

namespace {

// The master controls outlive no engine: each run (and each test) starts at full volume, unpaused.
float masterVolume = 1.0f;
bool masterPaused = false;

// Looks the module up without making it. Stop and IsPlaying go through here, so tearing down a
// source does not create a new AudioWorld, as AudioWorld::Current could.
AudioWorld* ExistingWorld() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? engine->GetModule<AudioWorld>() : nullptr;
}

} // namespace

// --- silent device -------------------------------------------------------------------------------

AudioDevice::Voice SilentAudioDevice::Play(const AudioClip& clip, const VoiceState& state) {
    Playing playing;
    playing.voice = nextVoice++;
    playing.length = static_cast<double>(clip.Length());
    playing.state = state;
    voices.push_back(playing);
    return playing.voice;
}

// A voice that has already ended is not in the list, and the call then changes nothing.
void SilentAudioDevice::Update(Voice voice, const VoiceState& state) {
    for (Playing& playing : voices) {
        if (playing.voice == voice) {
            playing.state = state;
        }
    }
}

void SilentAudioDevice::Stop(Voice voice) {
    std::erase_if(voices, [voice](const Playing& playing) { return playing.voice == voice; });
}

const SilentAudioDevice::Playing* SilentAudioDevice::Find(Voice voice) const {
    for (const Playing& playing : voices) {
        if (playing.voice == voice) {
            return &playing;
        }
    }
    return nullptr;
}

bool SilentAudioDevice::IsPlaying(Voice voice) const {
    return Find(voice) != nullptr;
}

std::vector<AudioDevice::VoiceState> SilentAudioDevice::PlayingStates() const {
    std::vector<VoiceState> states;
    for (const Playing& playing : voices) {
        states.push_back(playing.state);
    }
    return states;
}

void SilentAudioDevice::Advance(double seconds) {
    // Positions stand still while paused, so the voices stay listed and go on from the same place.
    if (paused || seconds <= 0.0) {
        return;
    }
    for (Playing& playing : voices) {
        playing.position += seconds;
    }
    // A looping voice plays on; the others end with their clip.
    std::erase_if(voices, [](const Playing& playing) {
        // The small tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0 in
        // doubles, yet have to end a one-second clip.
        return !playing.state.loop && playing.position >= playing.length - 1e-9;
    });
}

// --- sources -------------------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& other)
    : Component(other), clip(other.clip), volume(other.volume), spatialBlend(other.spatialBlend),
      minDistance(other.minDistance), maxDistance(other.maxDistance), playOnCreate(other.playOnCreate),
      loop(other.loop) {}

void AudioSource::OnCreate() {
    if (playOnCreate && clip != nullptr) {
        Play();
    }
}

void AudioSource::OnDisable() {
    Stop();
}
void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::Play() {
    if (clip == nullptr || !IsActiveAndEnabled()) {
        return;
    }
    AudioWorld* world = AudioWorld::Current();
    if (world == nullptr) {
        return;
    }
    // The old voice has to be stopped before its number is overwritten, since this source could
    // not reach it afterwards.
    if (voice != 0) {
        world->device->Stop(voice);
    }
    // StateFor reads the stored listener placement, which may date from an earlier frame or never
    // have been set, so it is refreshed before the first gain is worked out.
    world->UpdateListener();
    voice = world->device->Play(*clip, world->StateFor(*this));
    // A source that is restarted may still be in the list; a second entry would send its state to
    // the device twice a frame.
    const bool listed = std::any_of(world->sources.begin(), world->sources.end(),
                                    [this](const Ref<AudioSource>& source) { return source.Get() == this; });
    if (!listed) {
        world->sources.emplace_back(this);
    }
}

void AudioSource::Stop() {
    if (voice == 0) {
        return;
    }
    if (AudioWorld* world = ExistingWorld()) {
        world->device->Stop(voice);
    }
    // Cleared even when no world exists. The world's list entry stays until AfterLateUpdate sees
    // the 0 and drops it.
    voice = 0;
}

bool AudioSource::IsPlaying() const {
    if (voice == 0) {
        return false;
    }
    AudioWorld* world = ExistingWorld();
    return world != nullptr && world->device->IsPlaying(voice);
}

float AudioSource::GainFor(const Vec3& listener) const {
    // The floor of 0.01 keeps the division below away from zero, and raising `farthest` to at
    // least `nearest` keeps the clamp's bounds in order.
    const float nearest = std::max(minDistance, 0.01f);
    const float farthest = std::max(maxDistance, nearest);
    const float distance = std::clamp(Maths::Distance(Object()->Position(), listener), nearest, farthest);
    const float positional = nearest / distance;
    const float blend = Maths::Clamp01(spatialBlend);
    // With minDistance 1, a distance of 4, blend 0.5 and volume 0.8, positional is 0.25 and the
    // gain is 0.8 * (0.5 + 0.125) = 0.5.
    return Maths::Clamp01(volume) * ((1.0f - blend) + blend * positional);
}

// --- master controls -----------------------------------------------------------------------------

void Audio::SetMasterVolume(float volume) {
    // Stored before the world is asked for: if Current makes the world here, its constructor
    // already reads the new value.
    masterVolume = Maths::Clamp01(volume);
    if (AudioWorld* world = AudioWorld::Current()) {
        world->device->SetMasterVolume(masterVolume);
    }
}

float Audio::MasterVolume() {
    return masterVolume;
}

void Audio::SetPaused(bool paused) {
    masterPaused = paused;
    if (AudioWorld* world = AudioWorld::Current()) {
        world->ApplyPause();
    }
}

bool Audio::IsPaused() {
    return masterPaused;
}

// --- the module ----------------------------------------------------------------------------------

AudioWorld::AudioWorld() : AudioWorld(nullptr) {}

AudioWorld::AudioWorld(std::unique_ptr<AudioDevice> given) : device(std::move(given)) {
    // A given device comes first, then the back end's, then the silent one, so `device` is set
    // once construction ends and the other methods use it without a null check.
    if (device == nullptr) {
        if (Engine* engine = Engine::Current()) {
            device = engine->GetBackend().CreateAudioDevice();
        }
    }
    if (device == nullptr) {
        device = std::make_unique<SilentAudioDevice>();
    }
    device->SetMasterVolume(masterVolume);
    device->SetPaused(masterPaused);
}

AudioWorld::~AudioWorld() {
    masterVolume = 1.0f;
    masterPaused = false;
}

AudioWorld* AudioWorld::Current() {
    Engine* engine = Engine::Current();
    return engine != nullptr ? &engine->RequireModule<AudioWorld>() : nullptr;
}

// Two separate reasons hold the sound. Unpausing while the window is suspended leaves it off, and
// coming back from suspension does not lift the master pause.
void AudioWorld::ApplyPause() {
    device->SetPaused(masterPaused || suspended);
}

void AudioWorld::BeginFrame() {
    Engine* engine = Engine::Current();
    const bool nowSuspended = engine != nullptr && engine->GetBackend().IsSuspended();
    if (nowSuspended != suspended) {
        suspended = nowSuspended;
        ApplyPause();
    }
    // Unscaled time is passed on, so a changed game time scale does not alter how long a clip
    // lasts.
    device->Advance(Time::UnscaledDeltaTime());
}

void AudioWorld::UpdateListener() {
    Engine* engine = Engine::Current();
    const SceneObject* hearer = nullptr;
    if (engine != nullptr) {
        if (const AudioListener* listener = engine->GetScene().FindComponent<AudioListener>()) {
            hearer = listener->Object();
        } else if (const Camera* camera = Camera::Main()) {
            hearer = camera->Object();
        }
    }
    // With nobody to hear, sound is judged from the world origin without rotation.
    listenerPosition = hearer != nullptr ? hearer->Position() : Vec3(0.0f);
    listenerRotation = hearer != nullptr ? hearer->Rotation() : Maths::Identity;
}

AudioDevice::VoiceState AudioWorld::StateFor(const AudioSource& source) const {
    AudioDevice::VoiceState state;
    state.loop = source.loop;
    state.gain = source.GainFor(listenerPosition);
    // Panning follows the blend too: a 2D sound sits in the middle, a 3D one where it is.
    const Vec3 local = glm::inverse(listenerRotation) * (source.Object()->Position() - listenerPosition);
    const Vec3 towards = Maths::Normalize(local);
    const float blend = Maths::Clamp01(source.spatialBlend);
    // For a source straight to the right, blend 0 gives Forward, blend 1 gives right, and 0.5
    // gives the direction halfway between, 45 degrees to the right.
    state.direction = Maths::Normalize(Maths::Lerp(Maths::Forward, towards, blend));
    // A source exactly at the listener has no direction of its own, so the result is set to zero,
    // which stands for the middle.
    if (Maths::Magnitude(towards) == 0.0f) {
        state.direction = Vec3(0.0f);
    }
    return state;
}

void AudioWorld::AfterLateUpdate() {
    UpdateListener();
    std::erase_if(sources, [this](const Ref<AudioSource>& source) {
        // The reference is tested before the voice is read, because the source may be gone by now.
        if (!source || source->voice == 0) {
            return true;
        }
        if (!device->IsPlaying(source->voice)) {
            // Forgetting the ended voice leaves the next Play with nothing to stop.
            source->voice = 0;
            return true;
        }
        device->Update(source->voice, StateFor(*source));
        return false;
    });
}
