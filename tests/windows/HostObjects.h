#pragma once
// The few host-side VST3 objects a DAW hands to a plug-in: a memory stream for states and a list
// of note events for one block.
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <atomic>
#include <vector>

namespace windows_host
{
/** Reference counting shared by the host objects (they live on the stack; counts are checked). */
class RefCounted
{
public:
    virtual ~RefCounted() = default;
    int references() const { return count.load(); }

protected:
    Steinberg::uint32 add() { return (Steinberg::uint32) ++count; }
    Steinberg::uint32 remove() { return (Steinberg::uint32) --count; }

private:
    std::atomic<int> count { 1 };
};

/** A growable in-memory IBStream that also reports its size, as most hosts' streams do. */
class MemoryStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream, public RefCounted
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<char> initial) : bytes (std::move (initial)) {}

    /** Everything written so far. */
    const std::vector<char>& data() const { return bytes; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return add(); }
    Steinberg::uint32 PLUGIN_API release() override { return remove(); }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

private:
    std::vector<char> bytes;
    size_t position = 0;
};

/** The note events of one processing block. */
class EventList final : public Steinberg::Vst::IEventList, public RefCounted
{
public:
    /** Adds a note-on at a frame of the block (velocity 0 .. 1). */
    void noteOn (int pitch, float velocity, int frame);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return add(); }
    Steinberg::uint32 PLUGIN_API release() override { return remove(); }

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;

private:
    std::vector<Steinberg::Vst::Event> events;
};
} // namespace windows_host
