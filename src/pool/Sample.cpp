#include "pool/Sample.h"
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

/** The first reader that a registered format, claiming the file by its extension, gives for it. */
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    auto& manager = formatManager();
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
    {
        auto* format = manager.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (! stream->openedOk())
            continue;

        // With deleteStreamIfOpeningFails the format owns the stream from here on either way.
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}

/** Frames that an uncompressed file can really hold: its headers may claim more data than exists
    (an interrupted recording, a streaming writer's placeholder size), and the reader would pad
    the missing part with silence. */
juce::int64 framesPresent (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto formatName = reader.getFormatName();
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    if ((formatName != "WAV file" && formatName != "AIFF file") || bytesPerFrame <= 0)
        return reader.lengthInSamples;
    return std::min (reader.lengthInSamples, file.getSize() / bytesPerFrame);
}

/** The number of frames to read: the file's length, cut to maxSeconds at its own rate. */
int framesToRead (const juce::AudioFormatReader& reader, const juce::File& file, double maxSeconds)
{
    const double limit = std::trunc (maxSeconds * reader.sampleRate);
    double frames = (double) std::max<juce::int64> (0, framesPresent (reader, file));
    if (std::isfinite (limit))
        frames = std::min (frames, std::max (0.0, limit));
    else if (std::isnan (limit))
        frames = 0.0;
    return (int) std::min (frames, (double) INT_MAX);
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
SamplePtr decodeAndAnalyse (const juce::File& file, double maxSeconds, juce::String& errorText)
{
    const auto fileName = file.getFileName();

    auto reader = openReader (file);
    if (reader == nullptr)
    {
        errorText = "Couldn't read " + fileName;
        return nullptr;
    }

    const int frames = framesToRead (*reader, file, maxSeconds);
    if (frames < shortestFrames)
    {
        errorText = fileName + " is too short";
        return nullptr;
    }

    const int readChannels = juce::jlimit (1, 2, (int) reader->numChannels);
    juce::AudioBuffer<float> audio (readChannels, frames);
    audio.clear();
    // A reader that runs out of data early (a cut-off download) reports it but has already zero-filled
    // the rest, so what was intact is kept rather than the whole file refused.
    reader->read (&audio, 0, frames, 0, true, true);
    if (reader->usesFloatingPointData)
        replaceNonFinite (audio);

    if (readChannels == 1)
    {
        juce::AudioBuffer<float> stereo (2, frames);
        stereo.copyFrom (0, 0, audio, 0, 0, frames);
        stereo.copyFrom (1, 0, audio, 0, 0, frames);
        audio = std::move (stereo);
    }

    auto sample = std::make_shared<Sample>();
    sample->file = file;
    sample->name = file.getFileNameWithoutExtension();
    sample->sampleRate = reader->sampleRate;
    sample->audio = std::move (audio);
    reader.reset();

    sample->tonal = isTonal (sample->audio, sample->sampleRate);
    if (sample->tonal)
    {
        double profile[12];
        if (sample->chroma (profile))
            sample->note = (int) (std::max_element (profile, profile + 12) - profile);
    }
    sample->overview = makeOverview (sample->audio);

    if (peakLevel (sample->audio) < silenceThreshold)
    {
        errorText = fileName + " is silent";
        return nullptr;
    }
    return sample;
}
} // namespace

SamplePtr loadSample (const juce::File& file, double maxSeconds, juce::String& errorText)
{
    try
    {
        return decodeAndAnalyse (file, maxSeconds, errorText);
    }
    catch (const std::bad_alloc&)
    {
        // A damaged header can claim an absurd rate and length; refuse the file rather than let
        // the failure escape into the host.
        errorText = "Couldn't read " + file.getFileName();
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
