// Opening the editor (construction to first paint) and one full repaint of the design canvas.
// Knob caps and the brushed texture are built once per process, so the first open pays for them.
#include "processor/TessiloProcessor.h"
#include "ui/GoldLook.h"
#include "ui/TessiloEditor.h"
#include <benchmark/benchmark.h>

namespace
{
using namespace tessilo;

/** JUCE's GUI for the whole run. Never torn down: at exit JUCE's own statics may already be gone. */
void gui()
{
    static auto* instance = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (instance);
}

void paintOnce (juce::Component& c, juce::Image& canvas)
{
    juce::Graphics g (canvas);
    c.paintEntireComponent (g, true);
}

void BM_OpenEditorToFirstPaint (benchmark::State& state)
{
    gui();
    TessiloProcessor processor;
    juce::Image canvas (juce::Image::ARGB, 1400, 820, true);
    for (auto _ : state)
    {
        TessiloEditor editor (processor);
        editor.setSize (1400, 820);
        paintOnce (editor, canvas);
        benchmark::DoNotOptimize (canvas.getPixelAt (700, 400));
    }
}
BENCHMARK (BM_OpenEditorToFirstPaint)->Unit (benchmark::kMillisecond);

void BM_FullRepaintAtDesignSize (benchmark::State& state)
{
    gui();
    TessiloProcessor processor;
    TessiloEditor editor (processor);
    editor.setSize (1400, 820);
    juce::Image canvas (juce::Image::ARGB, 1400, 820, true);
    paintOnce (editor, canvas);
    for (auto _ : state)
    {
        paintOnce (editor, canvas);
        benchmark::DoNotOptimize (canvas.getPixelAt (700, 400));
    }
}
BENCHMARK (BM_FullRepaintAtDesignSize)->Unit (benchmark::kMillisecond);

void BM_BusyTickRepaint (benchmark::State& state)
{
    // What the 33 ms poll repaints on each tick while rendering: the status box and its busy bar.
    gui();
    TessiloProcessor processor;
    TessiloEditor editor (processor);
    editor.setSize (1400, 820);
    juce::Image canvas (juce::Image::ARGB, 1400, 820, true);
    paintOnce (editor, canvas);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (14, 660, 330, 150);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (canvas.getPixelAt (100, 700));
    }
}
BENCHMARK (BM_BusyTickRepaint)->Unit (benchmark::kMillisecond);

void BM_KnobCapBuild (benchmark::State& state)
{
    // Fresh sizes near the 101 px cap of a 96 x 76 dial: what the cache saves per knob per paint.
    int size = 110;
    for (auto _ : state)
        benchmark::DoNotOptimize (Look::knobCap (++size).getWidth());
}
BENCHMARK (BM_KnobCapBuild)->Iterations (20)->Unit (benchmark::kMillisecond);
} // namespace
