// The host opens and closes the plug-in's window while audio runs: no crash, no leak. Needs a
// display (the ctest entry runs it under Xvfb).
#include "HostFixture.h"
#include <atomic>
#include <dlfcn.h>
#include <thread>

namespace
{
using namespace host_test;

// A bare X server has no window manager, so the window-manager atoms JUCE sets on a new window do
// not exist yet and X rejects them. Intern them, and hold the connection so they stay.
class WindowManagerAtoms
{
public:
    WindowManagerAtoms()
    {
        x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr)
            return;
        auto open = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
        auto intern = reinterpret_cast<unsigned long (*) (void*, const char*, int)> (dlsym (x11, "XInternAtom"));
        close = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XCloseDisplay"));
        display = open != nullptr ? open (nullptr) : nullptr;
        if (display == nullptr || intern == nullptr)
            return;
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                            "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE",
                            "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN",
                            "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_SKIP_TASKBAR",
                            "_NET_WM_STATE_ABOVE", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_ICON",
                            "_NET_WM_PID", "_NET_WM_NAME", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED" })
            intern (display, name, 0);
    }
    ~WindowManagerAtoms()
    {
        if (display != nullptr && close != nullptr)
            close (display);
    }

private:
    void* x11 = nullptr;
    void* display = nullptr;
    int (*close) (void*) = nullptr;
};

TEST (HostEditor, OpensAndClosesWhileProcessing)
{
    WindowManagerAtoms atoms;
    auto instance = createInstance (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int n = 0; running; ++n)
        {
            juce::MidiBuffer midi;
            if (n % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n % 12, 0.8f), 3);
            if (n % 40 == 20)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            if (! std::isfinite (peakOrInfinity (buffer)))
                finite = false;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    for (int round = 0; round < 6; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // The plug-in's own window opens at its default 0.85 scale of the design canvas.
        EXPECT_EQ (editor->getWidth(), 1190);
        EXPECT_EQ (editor->getHeight(), 697);
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        instance->editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 100);
    EXPECT_TRUE (finite.load());
    instance->releaseResources();
}
} // namespace
