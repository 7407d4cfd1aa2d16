#include "LoadedModule.h"
#include <algorithm>
#include <cstring>

namespace windows_host
{
using namespace Steinberg;

std::wstring moduleInBundle (const std::wstring& bundle)
{
    const auto slash = bundle.find_last_of (L"\\/");
    const auto name = slash == std::wstring::npos ? bundle : bundle.substr (slash + 1);
    return bundle + L"\\Contents\\x86_64-win\\" + name;
}

LoadedModule::LoadedModule (const std::wstring& modulePath)
{
    module = LoadLibraryW (modulePath.c_str());
    if (module == nullptr)
    {
        failure = "LoadLibrary failed with error " + std::to_string (GetLastError());
        return;
    }
    using InitFn = bool (*)();
    using FactoryFn = IPluginFactory* (PLUGIN_API*) ();
    auto initDll = reinterpret_cast<InitFn> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    exitDll = reinterpret_cast<InitFn> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    auto getFactory = reinterpret_cast<FactoryFn> (reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
        failure = "the module lacks InitDll, ExitDll or GetPluginFactory";
    else if (! initDll())
        failure = "InitDll answered false";
    else if ((pluginFactory = getFactory()) == nullptr)
        failure = "GetPluginFactory gave no factory";
}

LoadedModule::~LoadedModule()
{
    unload();
}

bool LoadedModule::unload()
{
    if (module == nullptr)
        return false;
    if (pluginFactory != nullptr)
        pluginFactory->release();
    pluginFactory = nullptr;
    const bool exited = exitDll == nullptr || exitDll();
    const bool freed = FreeLibrary (module) != 0;
    module = nullptr;
    return exited && freed;
}

std::unique_ptr<Instrument> Instrument::create (IPluginFactory& factory, double rate, int block,
                                                const std::vector<char>& state)
{
    std::unique_ptr<Instrument> instrument (new Instrument());
    instrument->blockSize = block;
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory.getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;
        void* made = nullptr;
        if (factory.createInstance (info.cid, Vst::IComponent::iid, &made) == kResultOk)
            instrument->component = static_cast<Vst::IComponent*> (made);
        break;
    }
    auto* component = instrument->component;
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        return {};
    void* processor = nullptr;
    if (component->queryInterface (Vst::IAudioProcessor::iid, &processor) != kResultOk)
        return {};
    instrument->processor = static_cast<Vst::IAudioProcessor*> (processor);

    if (! state.empty())
    {
        MemoryStream stream (state);
        if (component->setState (&stream) != kResultTrue)
            return {};
    }
    // JUCE treats every bus as inactive until the host switches it on.
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
    component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, block, rate };
    if (instrument->processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
        return {};
    instrument->active = true;
    instrument->processor->setProcessing (true);
    return instrument;
}

Instrument::~Instrument()
{
    if (active)
    {
        processor->setProcessing (false);
        component->setActive (false);
    }
    if (processor != nullptr)
        processor->release();
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

Stereo Instrument::playNote (int note, int frames)
{
    Stereo out (2, std::vector<float> ((size_t) frames, 0.0f));
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    float* channels[2] = { left.data(), right.data() };
    for (int done = 0; done < frames; done += blockSize)
    {
        EventList events;
        if (done == 0)
            events.noteOn (note, 1.0f, 0);
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);

        Vst::AudioBusBuffers output {};
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputEvents = &events;
        processor->process (data);

        const int n = std::min (blockSize, frames - done);
        std::copy (left.begin(), left.begin() + n, out[0].begin() + done);
        std::copy (right.begin(), right.begin() + n, out[1].begin() + done);
    }
    return out;
}

std::vector<char> Instrument::state()
{
    MemoryStream stream;
    if (component->getState (&stream) != kResultOk)
        return {};
    return stream.data();
}
} // namespace windows_host
