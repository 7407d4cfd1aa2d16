// Paints the real editor offscreen, with fixture samples and a few renders, and writes PNGs:
//   vantorel-snapshot --out DIR
// It also prints how long opening the editor and one full repaint take.
#include "RowMenuPicture.h"
#include "SectionTwoPages.h"
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "ui/TessiloEditor.h"
#include "ui/ViewLayout.h"
#include <chrono>
#include <cmath>
#include <iostream>

using namespace tessilo;

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

juce::AudioBuffer<float> fixtureTone (double frequency, double seconds, double rate, float decay)
{
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const auto v = (float) (0.6 * std::exp (-decay * t) * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * t));
        audio.setSample (0, i, v);
        audio.setSample (1, i, v * 0.9f);
    }
    return audio;
}

juce::AudioBuffer<float> fixtureHits (double seconds, double rate)
{
    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, frames);
    juce::Random random (11);
    for (int i = 0; i < frames; ++i)
    {
        const double sinceHit = std::fmod (i / rate, 0.25);
        const auto v = (float) (0.8 * std::exp (-30.0 * sinceHit) * (2.0 * random.nextFloat() - 1.0));
        audio.setSample (0, i, v);
        audio.setSample (1, i, v);
    }
    return audio;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Sets a parameter to a plain value through the host-notifying path, as the editor would. */
void setPlain (TessiloProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool writePng (juce::Component& component, const juce::File& file)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File outFolder;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--out")
            outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
    if (outFolder == juce::File())
    {
        std::cerr << "usage: vantorel-snapshot --out DIR\n";
        return 2;
    }
    outFolder.createDirectory();

    TessiloProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    const auto fixtures = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vantorel-snapshot-fixtures");
    fixtures.createDirectory();
    // The fixture renders stay out of the user's Documents.
    setRendersFolderOverride (fixtures.getChildFile ("renders"));
    const double rate = 44100.0;
    const juce::File files[] = { fixtures.getChildFile ("Warm pad.wav"), fixtures.getChildFile ("Drum loop 128.wav"),
                                 fixtures.getChildFile ("Pluck A.wav") };
    writeWav (files[0], fixtureTone (220.0, 3.0, rate, 0.3f), rate);
    writeWav (files[1], fixtureHits (2.0, rate), rate);
    writeWav (files[2], fixtureTone (440.0, 1.2, rate, 4.0f), rate);
    juce::StringArray paths;
    for (const auto& f : files)
        paths.add (f.getFullPathName());
    const int loaded = processor.loadFiles (paths, -1);

    // Real takes from the real engines: a Slicer of the drums, an Arp of the pluck, a Texture pad.
    const std::vector<std::vector<std::pair<const char*, float>>> takes = {
        { { "engine", 3 }, { "slcSources", 2 } },
        { { "engine", 4 }, { "arpSources", 4 } },
        { { "engine", 0 }, { "texSources", 1 }, { "texMode", 2 } },
    };
    for (const auto& settings : takes)
    {
        for (const auto& [id, value] : settings)
            setPlain (processor, id, value);
        processor.startRender();
        processor.waitForRender (60000);
    }
    std::cout << "samples loaded: " << loaded << ", renders in history: " << processor.getHistory().size() << "\n";

    const auto opened = Clock::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (new TessiloEditor (processor));
    editor->setSize (ViewLayout::designWidth, ViewLayout::designHeight);
    const auto firstPaint = editor->createComponentSnapshot (editor->getLocalBounds());
    const double openMs = millisecondsSince (opened);

    juce::Image canvas (juce::Image::ARGB, ViewLayout::designWidth, ViewLayout::designHeight, true);
    constexpr int repaints = 20;
    const auto repaintStart = Clock::now();
    for (int i = 0; i < repaints; ++i)
    {
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
    }
    const double repaintMs = millisecondsSince (repaintStart) / repaints;

    // Let the view's 33 ms poll run a few times, as it would in a host, before the pictures.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);

    bool ok = true;
    const auto snap = [&] (const juce::String& name, int width, int height)
    {
        editor->setSize (width, height);
        ok = writePng (*editor, outFolder.getChildFile (name + "-" + juce::String (width) + "x" + juce::String (height) + ".png")) && ok;
    };
    snap ("editor-design", ViewLayout::designWidth, ViewLayout::designHeight);
    snap ("editor-default", 1190, 697);

    // A few colours of the design-size picture, for comparing against the palette by eye.
    editor->setSize (ViewLayout::designWidth, ViewLayout::designHeight);
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds());
    const std::pair<const char*, juce::Point<int>> probes[] = {
        { "window background (expect FF08080A)", { 700, 300 } },
        { "header band top (expect near FF1D1D21)", { 700, 1 } },
        { "section 1 card near its top", { 180, 80 } },
        { "section 1 card near its bottom", { 180, 804 } },
        { "status well", { 180, 770 } },
        { "history well", { 1200, 700 } },
        { "Render button fill", { 380, 790 } },
    };
    for (const auto& [what, at] : probes)
        std::cout << what << " at " << at.x << ", " << at.y << ": "
                  << picture.getPixelAt (at.x, at.y).toDisplayString (true) << "\n";

    editor->setSize (ViewLayout::designWidth, ViewLayout::designHeight);
    if (auto* tessiloEditor = dynamic_cast<TessiloEditor*> (editor.get()))
    {
        ok = writeSectionTwoPages (*tessiloEditor, processor, outFolder) && ok;
        ok = writeRowMenuPicture (*tessiloEditor, processor, outFolder) && ok;
    }

    std::cout << "open to first paint: " << openMs << " ms\n"
              << "full repaint at 1400 x 820: " << repaintMs << " ms\n"
              << (ok ? "wrote " : "FAILED writing ") << outFolder.getFullPathName() << "\n";
    editor.reset();
    setRendersFolderOverride ({});
    fixtures.deleteRecursively();
    return ok ? 0 : 1;
}
