// The Standalone application: JUCE's window and plug-in holder, plus three things JUCE's own app
// lacks: JACK when its server runs, a word when nothing plays the output, and a state saved soon
// after each change rather than only on a clean close.
#include "processor/TessiloProcessor.h"
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#include <csignal>

namespace tessilo
{
namespace
{
constexpr int pollMilliseconds = 500;
constexpr double quietSecondsBeforeSaving = 2.0;

/** The JACK device type when its server runs (it then lists output devices), else nullptr. */
juce::AudioIODeviceType* runningJack (juce::AudioDeviceManager& devices)
{
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
        {
            type->scanForDevices();
            return type->getDeviceNames (false).isEmpty() ? nullptr : type;
        }
    return nullptr;
}

bool playsOutput (juce::AudioDeviceManager& devices)
{
    auto* device = devices.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
}

/** Watches the holder's processor (which Reset replaces) and its devices; saves the state once it
    has stopped changing for a moment, and tells the processor whether anything plays its output. */
class StateKeeper : private juce::Timer,
                    private juce::ChangeListener
{
public:
    StateKeeper (juce::StandalonePluginHolder& h, juce::ApplicationProperties& p) : holder (h), properties (p)
    {
        savedState = currentState();
        holder.deviceManager.addChangeListener (this);
        tellOutput();
        startTimer (pollMilliseconds);
    }

    ~StateKeeper() override
    {
        holder.deviceManager.removeChangeListener (this);
        saveNow();
    }

    /** Writes the state into the settings file at once. */
    void saveNow()
    {
        holder.savePluginState();
        properties.saveIfNeeded();
        savedState = seenState = currentState();
        pending = false;
    }

private:
    juce::MemoryBlock currentState()
    {
        juce::MemoryBlock state;
        if (holder.processor != nullptr)
            holder.processor->getStateInformation (state);
        return state;
    }

    // Polled rather than listened for: Reset replaces the processor, and a poll needs no listener on it.
    void timerCallback() override
    {
        tellOutput();
        const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
        auto state = currentState();
        if (state != seenState)
        {
            seenState = std::move (state);
            changedAt = now;
            pending = seenState != savedState;
        }
        else if (pending && now - changedAt >= quietSecondsBeforeSaving)
            saveNow();
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { tellOutput(); }

    void tellOutput()
    {
        if (auto* processor = dynamic_cast<TessiloProcessor*> (holder.processor.get()))
            processor->setAudioOutputAvailable (playsOutput (holder.deviceManager));
    }

    juce::StandalonePluginHolder& holder;
    juce::ApplicationProperties& properties;
    juce::MemoryBlock savedState, seenState;
    double changedAt = 0.0;
    bool pending = false;
};

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = properties.getUserSettings();
        const bool deviceWasChosen = settings->containsKey ("audioSetup");
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false);

        // JACK is the usual audio server on Linux: with its server running it is the first choice,
        // unless the user chose a device before and that one opened.
        auto& devices = window->pluginHolder->deviceManager;
        if (! (deviceWasChosen && playsOutput (devices)) && runningJack (devices) != nullptr)
            devices.setCurrentAudioDeviceType ("JACK", true);

        keeper = std::make_unique<StateKeeper> (*window->pluginHolder, properties);
        window->setVisible (true);

        // A terminating signal closes the application as its close button does, state saved.
        std::signal (SIGTERM, [] (int) { juce::JUCEApplicationBase::quit(); });
    }

    void shutdown() override
    {
        keeper = nullptr; // saves the state on the way out
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (keeper != nullptr)
            keeper->saveNow();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<StateKeeper> keeper;
};
} // namespace
} // namespace tessilo

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new tessilo::StandaloneApp();
}
