#pragma once
// A VST3 module loaded the way a Windows DAW loads one, and an instrument instance made from it.
#include "HostObjects.h"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>

namespace windows_host
{
/** The module file inside a bundle folder: Contents\x86_64-win\<bundle name>. */
std::wstring moduleInBundle (const std::wstring& bundle);

/** LoadLibrary, InitDll and GetPluginFactory on construction; unload() or the destructor undoes them. */
class LoadedModule
{
public:
    explicit LoadedModule (const std::wstring& modulePath);
    ~LoadedModule();
    LoadedModule (const LoadedModule&) = delete;
    LoadedModule& operator= (const LoadedModule&) = delete;

    /** Empty once the module is loaded and initialised with a factory; otherwise what failed. */
    const std::string& error() const { return failure; }
    /** The module's factory (owned by this object). */
    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    /** The module's Windows handle. */
    HMODULE handle() const { return module; }
    /** Releases the factory, calls ExitDll and frees the library; true when every step succeeded. */
    bool unload();

private:
    HMODULE module = nullptr;
    bool (*exitDll)() = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    std::string failure;
};

/** Two channels of output. */
using Stereo = std::vector<std::vector<float>>;

/** One initialised, active instance of a module's audio component, set up as a DAW does it. */
class Instrument
{
public:
    /** Creates the class whose category is "Audio Module Class", restores state (when not empty),
        activates the output bus and the event input bus, and starts processing. Null on failure. */
    static std::unique_ptr<Instrument> create (Steinberg::IPluginFactory& factory, double rate, int block,
                                               const std::vector<char>& state = {});
    ~Instrument();
    Instrument (const Instrument&) = delete;
    Instrument& operator= (const Instrument&) = delete;

    /** Renders frames of output with one note-on (velocity 1) at frame 0. */
    Stereo playNote (int note, int frames);
    /** The component's state as the host would save it with the project. */
    std::vector<char> state();

private:
    Instrument() = default;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    int blockSize = 512;
    bool active = false;
};
} // namespace windows_host
