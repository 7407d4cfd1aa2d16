#pragma once
// One render job: the engine, the common finishing and the WAV file. The plug-in's render thread and
// the command-line renderer both run exactly this.
#include "engines/RenderRequest.h"
#include "render/Recipe.h"
#include "render/RenderFiles.h"
#include <functional>

namespace tessilo
{
using EngineFunction = std::function<RenderResult (const RenderRequest&)>;

/** Names the file a finished take is written to. */
using TakeFileNamer = std::function<juce::File (const RenderResult& finished, const RenderRequest& request)>;

/** Runs the engine the request names (any value other than 1..4 is Texture). */
RenderResult dispatchEngine (const RenderRequest& request);

/** Common finishing: non-finite to 0, DC out (zero-phase 10 Hz high-pass), silence test, peak to
    0.891 (the true peak to 0 dBTP where that would go over), 2 ms edge fades unless loopable. */
void finishRender (RenderResult& result, const RenderRequest& request);

/** What to render and where the take goes. */
struct RenderJob
{
    RenderRequest request;
    EngineFunction engine; // empty: the engine the request names (tests supply their own)
    bool writeFile = true; // false: render and finish only, for measuring
    TakeFileNamer fileFor; // empty: a new file named from the label and tempo in today's renders folder
    juce::StringArray recipeLocks; // the locks the take's recipe keeps
    ExistingFile existing = ExistingFile::keep; // what a file that fileFor names, already there, meets
};

/** Everything one job produced, handed over whole: the finished take and its file, or why there is none. */
struct RenderOutcome
{
    RenderResult result;             // error set when the engine, the finishing or the file failed
    juce::File file;                 // the written WAV; none when nothing was written
    double sampleRate = 48000.0;     // the take's rate, the request's
    double renderMilliseconds = 0.0; // engine and finishing, without the file
    bool abandoned = false;          // stopped on request: not to be kept, and no file was written
    Recipe recipe;                   // what the take was made from, also written into its file
};

/** Runs one job; shouldStop (may be empty) is asked after the engine and again before the file. Never
    throws: a job beyond the memory budget, or one that runs out of memory, ends with an error. */
RenderOutcome runRenderJob (const RenderJob& job, const std::function<bool()>& shouldStop = {});
} // namespace tessilo
