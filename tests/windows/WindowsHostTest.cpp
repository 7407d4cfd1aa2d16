// The cross-built Windows module seen from a Windows host: its factory and version block, its
// controller, a restored take played from MIDI, the state carried over, and a clean unload.
#include "LoadedModule.h"
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
using namespace windows_host;
using namespace Steinberg;

std::wstring environment (const wchar_t* name)
{
    const wchar_t* value = _wgetenv (name);
    return value != nullptr ? value : L"";
}

/** The module under test: VANTOREL_VST3_BUNDLE names the bundle folder as a Windows path. */
std::wstring modulePath()
{
    return moduleInBundle (environment (L"VANTOREL_VST3_BUNDLE"));
}

std::string utf8 (const std::wstring& text)
{
    const int n = WideCharToMultiByte (CP_UTF8, 0, text.c_str(), (int) text.size(), nullptr, 0, nullptr, nullptr);
    std::string out ((size_t) n, '\0');
    WideCharToMultiByte (CP_UTF8, 0, text.c_str(), (int) text.size(), out.data(), n, nullptr, nullptr);
    return out;
}

std::string utf8 (const char16* text)
{
    return utf8 (std::wstring (reinterpret_cast<const wchar_t*> (text)));
}

std::string xmlEscaped (const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

/** A folder of fixture files (VANTOREL_FIXTURE_DIR, else the Windows temp folder), removed after. */
struct FixtureFolder
{
    FixtureFolder()
    {
        path = environment (L"VANTOREL_FIXTURE_DIR");
        if (path.empty())
        {
            wchar_t temp[MAX_PATH + 1] {};
            GetTempPathW (MAX_PATH, temp);
            path = std::wstring (temp) + L"vantorel-windows-host";
        }
        CreateDirectoryW (path.c_str(), nullptr);
    }
    ~FixtureFolder()
    {
        for (const auto& f : written)
            DeleteFileW (f.c_str());
        RemoveDirectoryW (path.c_str());
    }

    /** Writes frames of 24-bit stereo PCM at 48 kHz; returns the file's path and the values a reader gets. */
    std::wstring writeWav (const std::wstring& name, const Stereo& audio, Stereo& quantised)
    {
        const auto file = path + L"\\" + name;
        const auto frames = (uint32_t) audio[0].size();
        quantised.assign (2, std::vector<float> (frames));
        std::vector<unsigned char> bytes;
        auto put = [&bytes] (uint32_t v, int n) { for (int i = 0; i < n; ++i) bytes.push_back ((unsigned char) (v >> (8 * i))); };
        auto tag = [&bytes] (const char* t) { bytes.insert (bytes.end(), t, t + 4); };
        const uint32_t dataBytes = frames * 6;
        tag ("RIFF"); put (36 + dataBytes, 4); tag ("WAVE");
        tag ("fmt "); put (16, 4); put (1, 2); put (2, 2); put (48000, 4); put (48000 * 6, 4); put (6, 2); put (24, 2);
        tag ("data"); put (dataBytes, 4);
        for (uint32_t i = 0; i < frames; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const auto v = (int32_t) std::lround (std::max (-1.0f, std::min (audio[(size_t) c][i], 0.999999f)) * 8388608.0);
                quantised[(size_t) c][i] = (float) v / 8388608.0f;
                put ((uint32_t) v, 3);
            }
        FILE* f = _wfopen (file.c_str(), L"wb");
        if (f != nullptr)
        {
            std::fwrite (bytes.data(), 1, bytes.size(), f);
            std::fclose (f);
        }
        written.push_back (file);
        return file;
    }

    std::wstring path;
    std::vector<std::wstring> written;
};

Stereo tone (int frames, double frequency, float level)
{
    Stereo b (2, std::vector<float> ((size_t) frames));
    uint32_t noise = 5;
    for (int i = 0; i < frames; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const float v = level * (float) std::sin (2.0 * 3.14159265358979323846 * frequency * i / 48000.0);
        b[0][(size_t) i] = v;
        b[1][(size_t) i] = v * 0.5f + 0.1f * ((float) (noise >> 8) / 16777216.0f - 0.5f);
    }
    return b;
}

/** The plug-in's own state blob: "VC2!", the text's length, the XML text and a zero byte. */
std::vector<char> pluginBlob (const std::string& xml)
{
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
    std::vector<char> blob { 'V', 'C', '2', '!' };
    for (int i = 0; i < 4; ++i)
        blob.push_back ((char) ((text.size() >> (8 * i)) & 0xff));
    blob.insert (blob.end(), text.begin(), text.end());
    blob.push_back ('\0');
    return blob;
}

/** The XML text of a state blob saved by the component (JUCE may append its own data after it). */
std::string xmlIn (const std::vector<char>& blob)
{
    if (blob.size() < 9 || std::memcmp (blob.data(), "VC2!", 4) != 0)
        return {};
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= (uint32_t) (unsigned char) blob[(size_t) (4 + i)] << (8 * i);
    return std::string (blob.data() + 8, std::min<size_t> (length, blob.size() - 8));
}

/** The value of an attribute of the first element with the tag, XML entities decoded. */
std::string attribute (const std::string& xml, const std::string& tag, const std::string& name)
{
    const auto element = xml.find ("<" + tag + " ");
    if (element == std::string::npos)
        return "(no " + tag + ")";
    const auto end = xml.find ('>', element);
    const auto at = xml.find (" " + name + "=\"", element);
    if (at == std::string::npos || at > end)
        return "(no " + name + ")";
    const auto start = at + name.size() + 3;
    std::string raw = xml.substr (start, xml.find ('"', start) - start), out;
    for (size_t i = 0; i < raw.size(); ++i)
    {
        static const std::pair<const char*, char> entities[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' },
                                                                  { "&quot;", '"' }, { "&apos;", '\'' } };
        bool decoded = false;
        for (const auto& [entity, c] : entities)
            if (raw.compare (i, std::strlen (entity), entity) == 0)
            {
                out += c;
                i += std::strlen (entity) - 1;
                decoded = true;
                break;
            }
        if (! decoded)
            out += raw[i];
    }
    return out;
}

TEST (WindowsModule, FactoryShowsTheIdentityAndComClassIds)
{
    LoadedModule module (modulePath());
    ASSERT_EQ (module.error(), "") << utf8 (modulePath());
    auto* factory = module.factory();

    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Vellmarch");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);

    // A Windows host sees the GUID layout: the first three fields little-endian.
    const unsigned char component[16] = { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA,
                                          'V', 'm', 'c', 'h', 'T', 's', 'l', 'o' };
    const unsigned char controller[16] = { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB,
                                           'V', 'm', 'c', 'h', 'T', 's', 'l', 'o' };
    void* second = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, &second), kResultOk);
    auto* factory2 = static_cast<IPluginFactory2*> (second);
    ASSERT_EQ (factory2->countClasses(), 2);
    bool sawComponent = false, sawController = false;
    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo2 ci {};
        ASSERT_EQ (factory2->getClassInfo2 (i, &ci), kResultOk);
        EXPECT_EQ (ci.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (ci.name, "Vantorel");
        EXPECT_STREQ (ci.vendor, "Vellmarch");
        EXPECT_STREQ (ci.version, "0.1.2");
        EXPECT_STREQ (ci.sdkVersion, "VST 3.8.0");
        EXPECT_STREQ (ci.subCategories, "Instrument|Sampler");
        EXPECT_EQ (ci.classFlags, 2u);
        if (std::strcmp (ci.category, "Audio Module Class") == 0)
        {
            sawComponent = true;
            EXPECT_EQ (std::memcmp (ci.cid, component, 16), 0);
        }
        else if (std::strcmp (ci.category, "Component Controller Class") == 0)
        {
            sawController = true;
            EXPECT_EQ (std::memcmp (ci.cid, controller, 16), 0);
        }
    }
    EXPECT_TRUE (sawComponent);
    EXPECT_TRUE (sawController);
    factory2->release();

    // Any other class ID makes nothing.
    TUID unknown = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    void* made = nullptr;
    EXPECT_NE (factory->createInstance (unknown, Vst::IComponent::iid, &made), kResultOk);
    EXPECT_EQ (made, nullptr);
}

TEST (WindowsModule, VersionBlockNamesTheProductAndVendor)
{
    const auto path = modulePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW (path.c_str(), &ignored);
    ASSERT_GT (size, 0u) << "the module has no version block";
    std::vector<char> block (size);
    ASSERT_TRUE (GetFileVersionInfoW (path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE (VerQueryValueW (block.data(), L"\\", reinterpret_cast<void**> (&fixed), &length));
    EXPECT_EQ (fixed->dwFileVersionMS, 0x00000001u);
    EXPECT_EQ (fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ (fixed->dwProductVersionMS, 0x00000001u);
    EXPECT_EQ (fixed->dwProductVersionLS, 0x00000000u);

    const std::pair<const wchar_t*, const char*> strings[] = {
        { L"CompanyName", "Vellmarch" }, { L"FileDescription", "Vantorel" }, { L"ProductName", "Vantorel" },
        { L"FileVersion", "0.1.0" }, { L"ProductVersion", "0.1.0" } };
    for (const auto& [key, expected] : strings)
    {
        wchar_t* value = nullptr;
        const auto query = std::wstring (L"\\StringFileInfo\\040904b0\\") + key;
        ASSERT_TRUE (VerQueryValueW (block.data(), query.c_str(), reinterpret_cast<void**> (&value), &length)) << utf8 (key);
        EXPECT_EQ (utf8 (value), expected) << utf8 (key);
    }
}

// The two classes meet as a DAW joins them: through each other's connection point.
TEST (WindowsModule, ConnectedControllerListsOurParametersThenBypass)
{
    LoadedModule module (modulePath());
    ASSERT_EQ (module.error(), "");
    const unsigned char ids[2][16] = { { 0x01, 0xEF, 0xCD, 0xAB, 0x82, 0x91, 0xEB, 0xFA, 'V', 'm', 'c', 'h', 'T', 's', 'l', 'o' },
                                       { 0x01, 0xEF, 0xCD, 0xAB, 0x34, 0x12, 0xCD, 0xAB, 'V', 'm', 'c', 'h', 'T', 's', 'l', 'o' } };
    TUID componentId {}, controllerId {};
    std::memcpy (componentId, ids[0], 16);
    std::memcpy (controllerId, ids[1], 16);
    void* made = nullptr;
    ASSERT_EQ (module.factory()->createInstance (componentId, Vst::IComponent::iid, &made), kResultOk);
    auto* component = static_cast<Vst::IComponent*> (made);
    ASSERT_EQ (module.factory()->createInstance (controllerId, Vst::IEditController::iid, &made), kResultOk);
    auto* controller = static_cast<Vst::IEditController*> (made);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    TUID toldController {};
    ASSERT_EQ (component->getControllerClassId (toldController), kResultOk);
    EXPECT_EQ (std::memcmp (toldController, controllerId, 16), 0);

    void* point = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IConnectionPoint::iid, &point), kResultOk);
    auto* componentPoint = static_cast<Vst::IConnectionPoint*> (point);
    ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint::iid, &point), kResultOk);
    auto* controllerPoint = static_cast<Vst::IConnectionPoint*> (point);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    ASSERT_EQ (controller->getParameterCount(), 109);
    Vst::ParameterInfo first {}, last {};
    controller->getParameterInfo (0, first);
    controller->getParameterInfo (108, last);
    EXPECT_EQ (utf8 (first.title), "Engine");
    EXPECT_EQ (utf8 (last.title), "Bypass");
    EXPECT_NE (last.flags & Vst::ParameterInfo::kIsBypass, 0);

    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    component->terminate();
    controller->release();
    component->release();
}

TEST (WindowsHost, RestoredTakePlaysFromMidiAndTheStateCarriesOver)
{
    FixtureFolder fx;
    Stereo sampleValues, expected;
    const auto sample = utf8 (fx.writeWav (L"fixture pad.wav", tone (48000, 220.0, 0.5f), sampleValues));
    const auto take = utf8 (fx.writeWav (L"fixture take.wav", tone (12000, 440.0, 0.8f), expected));
    ASSERT_EQ (sample.rfind ("Z:\\", 0) == 0 || sample.find (":\\") == 1, true) << sample;

    LoadedModule module (modulePath());
    ASSERT_EQ (module.error(), "");
    const auto restored = pluginBlob ("<Tessilo><Pool><Slot index=\"2\" path=\"" + xmlEscaped (sample) + "\"/></Pool>"
                                      "<Locks ids=\"texTone,arpEcho\"/>"
                                      "<History selected=\"0\"><Take path=\"" + xmlEscaped (take) + "\" label=\"Fixture take\"/>"
                                      "</History></Tessilo>");
    auto instrument = Instrument::create (*module.factory(), 48000.0, 512, restored);
    ASSERT_NE (instrument, nullptr);

    // Note 60 at full velocity gives the take back sample for sample, then silence.
    const int length = (int) expected[0].size();
    const auto out = instrument->playNote (60, length + 2048);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < length - 1; ++i)
            ASSERT_NEAR (out[(size_t) c][(size_t) i], expected[(size_t) c][(size_t) i], 1.0e-6f) << "channel " << c << " frame " << i;
        float tail = 0.0f;
        for (int i = length; i < length + 2048; ++i)
            tail = std::max (tail, std::abs (out[(size_t) c][(size_t) i]));
        EXPECT_EQ (tail, 0.0f) << "channel " << c;
    }

    // Saved as a host saves it: the paths, the locks and the selected take come back.
    const auto saved = instrument->state();
    const auto xml = xmlIn (saved);
    ASSERT_FALSE (xml.empty());
    EXPECT_EQ (attribute (xml, "Slot", "index"), "2");
    EXPECT_EQ (attribute (xml, "Slot", "path"), sample);
    EXPECT_EQ (attribute (xml, "Locks", "ids"), "texTone,arpEcho");
    EXPECT_EQ (attribute (xml, "History", "selected"), "0");
    EXPECT_EQ (attribute (xml, "Take", "path"), take);
    EXPECT_EQ (attribute (xml, "Take", "label"), "Fixture take");
    EXPECT_NE (xml.find ("<PARAM id=\"engine\""), std::string::npos);

    // Restored into a second instance and saved again: the same state, and the take plays.
    auto second = Instrument::create (*module.factory(), 48000.0, 512, saved);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (xmlIn (second->state()), xml);
    const auto replay = second->playNote (60, length);
    EXPECT_NEAR (replay[0][(size_t) length / 3], expected[0][(size_t) length / 3], 1.0e-6f);
    EXPECT_NEAR (replay[1][(size_t) length / 2], expected[1][(size_t) length / 2], 1.0e-6f);
}

TEST (WindowsModule, UnloadsCleanlyAndLoadsAgain)
{
    const auto path = modulePath();
    for (int round = 0; round < 2; ++round)
    {
        LoadedModule module (path);
        ASSERT_EQ (module.error(), "") << "round " << round;
        {
            auto instrument = Instrument::create (*module.factory(), 44100.0, 256);
            ASSERT_NE (instrument, nullptr);
            // No take yet: notes give silence, and finite silence at that.
            const auto out = instrument->playNote (60, 256 * 20);
            for (const auto& channel : out)
                for (float v : channel)
                    ASSERT_EQ (v, 0.0f);
        }
        EXPECT_TRUE (module.unload()) << "round " << round;
        EXPECT_EQ (GetModuleHandleW (path.c_str()), nullptr) << "the module stayed in memory, round " << round;
    }
}
} // namespace
