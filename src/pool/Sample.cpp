#include "pool/Sample.h"
#include "pool/AudioFileCheck.h"
#include "dsp/DspToolkit.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace tessilo
{
namespace
{
constexpr int shortestFrames = 64;
constexpr float silenceThreshold = 1.0e-5f;

constexpr int tonalityOrder = 12;
constexpr double tonalityLowHz = 200.0;
constexpr double tonalityHighHz = 6000.0;
constexpr float magnitudeFloor = 1.0e-9f;
constexpr double frameGate = 1.0e-6;
constexpr double tonalFlatness = 0.3;

constexpr int chromaOrder = 13;
constexpr double chromaLowHz = 55.0;
constexpr double chromaHighHz = 2000.0;

constexpr int overviewSize = 256;

/** First and last FFT bin (from 1 .. N/2) whose frequency lies in [lowHz, highHz]; first > last when none. */
std::pair<int, int> bandBins (int fftSize, double sampleRate, double lowHz, double highHz)
{
    int first = fftSize / 2 + 1, last = 0;
    for (int k = 1; k <= fftSize / 2; ++k)
    {
        const double f = k * sampleRate / fftSize;
        if (f >= lowHz && f <= highHz)
        {
            first = std::min (first, k);
            last = k;
        }
    }
    return { first, last };
}

/** Damaged float files can decode to NaN or infinity, which would poison every render made from them. */
void replaceNonFinite (juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        auto* data = audio.getWritePointer (c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}
} // namespace

juce::AudioFormatManager& formatManager()
{
    // A function-local static: created once, thread-safely, on first use.
    struct BasicFormats : juce::AudioFormatManager
    {
        BasicFormats() { registerBasicFormats(); }
    };
    static BasicFormats manager;
    return manager;
}

namespace
{
/** The first one or two channels of the file, at most maxSeconds, mono made stereo; false with the
    error text (and the reason, when the front door refused it) on failure. */
bool decodeStereo (const juce::File& file, double maxSeconds, juce::AudioBuffer<float>& audio, double& sampleRate,
                   juce::String& errorText, juce::String& reason)
{
    const auto fileName = file.getFileName();

    auto checked = openCheckedReader (file, reason);
    if (checked.reader == nullptr)
    {
        errorText = "Couldn't read " + fileName;
        return false;
    }
    auto& reader = checked.reader;

    const int frames = framesToRead (checked, maxSeconds);
    if (frames < shortestFrames)
    {
        errorText = fileName + " is too short";
        return false;
    }

    const int readChannels = juce::jlimit (1, 2, (int) reader->numChannels);
    audio.setSize (readChannels, frames);
    audio.clear();
    // A reader that runs out of data early (a cut-off download) reports it but has already zero-filled
    // the rest, so what was intact is kept rather than the whole file refused.
    readInBlocks (*reader, audio);
    if (reader->usesFloatingPointData)
        replaceNonFinite (audio);

    if (readChannels == 1)
    {
        juce::AudioBuffer<float> stereo (2, frames);
        stereo.copyFrom (0, 0, audio, 0, 0, frames);
        stereo.copyFrom (1, 0, audio, 0, 0, frames);
        audio = std::move (stereo);
    }
    sampleRate = reader->sampleRate;
    return true;
}

SamplePtr decodeAndAnalyse (const juce::File& file, double maxSeconds, juce::String& errorText, juce::String& reason)
{
    const auto fileName = file.getFileName();
    auto sample = std::make_shared<Sample>();
    if (! decodeStereo (file, maxSeconds, sample->audio, sample->sampleRate, errorText, reason))
        return nullptr;
    sample->file = file;
    sample->name = file.getFileNameWithoutExtension();

    // Refused before the analysis, which a long silent file (a damaged one decodes to zeros) would
    // only make slow: the outcome is the same.
    if (peakLevel (sample->audio) < silenceThreshold)
    {
        errorText = fileName + " is silent";
        return nullptr;
    }

    sample->tonal = isTonal (sample->audio, sample->sampleRate);
    if (sample->tonal)
    {
        double profile[12];
        if (sample->chroma (profile))
            sample->note = (int) (std::max_element (profile, profile + 12) - profile);
    }
    sample->overview = makeOverview (sample->audio);
    return sample;
}
} // namespace

std::shared_ptr<const juce::AudioBuffer<float>> loadTakeAudio (const juce::File& file, double maxSeconds,
                                                               double& sampleRate, juce::String& errorText)
{
    try
    {
        juce::String reason;
        auto audio = std::make_shared<juce::AudioBuffer<float>>();
        if (! decodeStereo (file, maxSeconds, *audio, sampleRate, errorText, reason))
            return nullptr;
        if (peakLevel (*audio) < silenceThreshold)
        {
            errorText = file.getFileName() + " is silent";
            return nullptr;
        }
        return audio;
    }
    catch (const std::bad_alloc&)
    {
        errorText = "Couldn't read " + file.getFileName();
        return nullptr;
    }
}

SamplePtr loadSample (const juce::File& file, double maxSeconds, juce::String& errorText)
{
    juce::String reason;
    return loadSample (file, maxSeconds, errorText, reason);
}

SamplePtr loadSample (const juce::File& file, double maxSeconds, juce::String& errorText, juce::String& reason)
{
    try
    {
        return decodeAndAnalyse (file, maxSeconds, errorText, reason);
    }
    catch (const std::bad_alloc&)
    {
        // Too long for the memory left: refuse the file rather than let the failure escape into the host.
        errorText = "Couldn't read " + file.getFileName();
        reason = "there is not enough memory to load it";
        return nullptr;
    }
}

bool isTonal (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumChannels() == 0)
        return true;
    const auto mono = mixToMono (audio);
    const int length = mono.getNumSamples();
    const float* data = mono.getReadPointer (0);

    SpectralFrame frame (tonalityOrder);
    const int hop = frame.size / 2;
    const auto [first, last] = bandBins (frame.size, sampleRate, tonalityLowHz, tonalityHighHz);

    double weightedSum = 0.0, total = 0.0;
    for (int offset = 0; offset == 0 || offset + frame.size <= length; offset += hop)
    {
        frame.forward (data, length, offset);

        int count = 0;
        double sum = 0.0, sumLog = 0.0, sumSquares = 0.0;
        for (int k = first; k <= last; ++k)
        {
            const double m = (double) (frame.magnitude (k) + magnitudeFloor);
            ++count;
            sum += m;
            sumLog += std::log (m);
            sumSquares += m * m;
        }

        if (count > 0 && sum > frameGate)
        {
            // Geometric over arithmetic mean: near 0 for peaks, near 1 for a flat spectrum.
            const double flatness = std::exp (sumLog / count) / (sum / count);
            weightedSum += flatness * sumSquares;
            total += sumSquares;
        }
    }

    return ! (total > 0.0) || weightedSum / total < tonalFlatness;
}

bool Sample::chroma (double out[12]) const
{
    std::fill (out, out + 12, 0.0);
    if (audio.getNumChannels() == 0)
        return false;
    const auto mono = mixToMono (audio);
    const int length = mono.getNumSamples();
    const float* data = mono.getReadPointer (0);

    SpectralFrame frame (chromaOrder);
    const int hop = frame.size / 2;
    const auto [first, last] = bandBins (frame.size, sampleRate, chromaLowHz, chromaHighHz);

    std::vector<int> pitchClass ((size_t) (frame.size / 2 + 1), 0);
    for (int k = first; k <= last; ++k)
    {
        const double f = k * sampleRate / frame.size;
        const int midi = (int) std::round (12.0 * std::log2 (f / 440.0)) + 69;
        pitchClass[(size_t) k] = ((midi % 12) + 12) % 12;
    }

    for (int offset = 0; offset < length; offset += hop)
    {
        frame.forward (data, length, offset);
        for (int k = first; k <= last; ++k)
            out[pitchClass[(size_t) k]] += (double) frame.magnitude (k);
    }

    double sum = 0.0;
    for (int c = 0; c < 12; ++c)
        sum += out[c];
    if (! (sum > 0.0))
    {
        std::fill (out, out + 12, 0.0);
        return false;
    }
    for (int c = 0; c < 12; ++c)
        out[c] /= sum;
    return true;
}

Overview makeOverview (const juce::AudioBuffer<float>& audio)
{
    Overview overview ((size_t) overviewSize, { 0.0f, 0.0f });
    const juce::int64 length = audio.getNumSamples();
    if (length <= 0)
        return overview;

    for (int i = 0; i < overviewSize; ++i)
    {
        const auto start = length * i / overviewSize;
        const auto end = std::min (length, std::max (length * (i + 1) / overviewSize, start + 1));
        auto& [lowest, highest] = overview[(size_t) i];
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (c, (int) start),
                                                                          (int) (end - start));
            lowest = std::min (lowest, range.getStart());
            highest = std::max (highest, range.getEnd());
        }
    }
    return overview;
}
} // namespace tessilo
