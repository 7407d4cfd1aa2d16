// Proves that the audio callback takes no lock but the synthesiser's and makes no blocking system
// call (files, sleeps, waits, yields, mappings) while takes play, fade, are previewed and swapped.
//
// This test program's copies of those libc functions are thin wrappers that forward to glibc's own
// (found with dlsym) and, on a thread that has armed the watch, count the call: for mutexes they
// also record which mutex, so the synthesiser's lock can be told from any other. Calls made by our
// code and JUCE's (both linked into this program) are seen; calls inside libc itself are not.
#include "processor/TessiloProcessor.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VANTOREL_WATCH_CALLS 0 // the sanitizers intercept these functions themselves
#elif defined(__GLIBC__)
 #define VANTOREL_WATCH_CALLS 1
#else
 #define VANTOREL_WATCH_CALLS 0
#endif

#if VANTOREL_WATCH_CALLS
 #include <dlfcn.h>
 #include <fcntl.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sched.h>
 #include <semaphore.h>
 #include <stdarg.h>
 #include <sys/mman.h>
 #include <time.h>
 #include <unistd.h>

namespace
{
thread_local bool watchingThisThread = false; // constant-initialised: reading it calls nothing

constexpr int maxCalls = 64;
std::atomic<int> callCount { 0 };
const char* callNames[maxCalls];          // the first calls seen, for the failure message
std::atomic<const void*> mutexesSeen[8];  // distinct mutexes locked while watching

void note (const char* name)
{
    const int i = callCount.fetch_add (1);
    if (i < maxCalls)
        callNames[i] = name;
}

void noteMutex (const void* mutex)
{
    for (auto& seen : mutexesSeen)
    {
        const void* expected = nullptr;
        if (seen.load() == mutex || seen.compare_exchange_strong (expected, mutex))
            return;
    }
    note ("pthread_mutex_lock (more than 8 mutexes)");
}

/** glibc's own function of that name, found once. */
template <typename Function>
Function real (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

 #define VANTOREL_FORWARD(result, name, params, args)              \
    extern "C" result name params                                  \
    {                                                              \
        static auto* const original = real<result (*) params> (#name); \
        if (watchingThisThread)                                    \
            note (#name);                                          \
        return original args;                                      \
    }

VANTOREL_FORWARD (ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
VANTOREL_FORWARD (ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
VANTOREL_FORWARD (int, close, (int fd), (fd))
VANTOREL_FORWARD (FILE*, fopen, (const char* path, const char* mode), (path, mode))
VANTOREL_FORWARD (int, nanosleep, (const struct timespec* t, struct timespec* left), (t, left))
VANTOREL_FORWARD (int, clock_nanosleep, (clockid_t c, int f, const struct timespec* t, struct timespec* left), (c, f, t, left))
VANTOREL_FORWARD (int, usleep, (useconds_t us), (us))
VANTOREL_FORWARD (int, sched_yield, (), ())
VANTOREL_FORWARD (int, poll, (struct pollfd* f, nfds_t n, int t), (f, n, t))
VANTOREL_FORWARD (int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
VANTOREL_FORWARD (int, pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
VANTOREL_FORWARD (int, sem_wait, (sem_t* s), (s))
VANTOREL_FORWARD (int, sem_timedwait, (sem_t* s, const struct timespec* t), (s, t))
VANTOREL_FORWARD (int, pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
VANTOREL_FORWARD (int, pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
VANTOREL_FORWARD (int, pthread_spin_lock, (pthread_spinlock_t* l), (l))
VANTOREL_FORWARD (void*, mmap, (void* a, size_t n, int p, int f, int fd, off_t o), (a, n, p, f, fd, o))
VANTOREL_FORWARD (int, munmap, (void* a, size_t n), (a, n))
 #undef VANTOREL_FORWARD

extern "C" int open (const char* path, int flags, ...)
{
    static auto* const original = real<int (*) (const char*, int, ...)> ("open");
    va_list args;
    va_start (args, flags);
    const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : 0;
    va_end (args);
    if (watchingThisThread)
        note ("open");
    return original (path, flags, mode);
}

extern "C" int openat (int dir, const char* path, int flags, ...)
{
    static auto* const original = real<int (*) (int, const char*, int, ...)> ("openat");
    va_list args;
    va_start (args, flags);
    const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : 0;
    va_end (args);
    if (watchingThisThread)
        note ("openat");
    return original (dir, path, flags, mode);
}

// Mutexes are allowed, but only one of them: the synthesiser's, which every block takes.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    static auto* const original = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (watchingThisThread)
        noteMutex (m);
    return original (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static auto* const original = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (watchingThisThread)
        noteMutex (m);
    return original (m);
}

using Buffer = juce::AudioBuffer<float>;

std::shared_ptr<const Buffer> makeTake (int frames, float frequency)
{
    auto b = std::make_shared<Buffer> (2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, 0.4f * std::sin (frequency * (float) i / 48000.0f * juce::MathConstants<float>::twoPi));
    return b;
}

struct FixedTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (97.0);
        return info;
    }
};
} // namespace
#endif

namespace
{
TEST (AudioThreadCalls, OnlyTheSynthesisersLockAndNoBlockingCallsWhilePlayingPreviewingAndSwapping)
{
#if ! VANTOREL_WATCH_CALLS
    GTEST_SKIP() << "watching libc calls needs glibc and no sanitizer";
#else
    constexpr int blockSize = 64;
    constexpr int blocks = 800;
    tessilo::TessiloProcessor p;
    FixedTempo head;
    p.setPlayHead (&head);
    p.prepareToPlay (44100.0, blockSize);
    p.setTakeAudio (makeTake (48000, 200.0f), 48000.0);

    std::vector<juce::MidiBuffer> midi ((size_t) blocks);
    for (int b = 0; b < blocks; b += 25)
    {
        midi[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 48 + (b / 25) % 30, (juce::uint8) 90), 1);
        midi[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 48 + (b / 25 + 29) % 30), 40); // a fade each time
    }
    midi[400].addEvent (juce::MidiMessage::allNotesOff (1), 0);
    midi[401].addEvent (juce::MidiMessage::pitchWheel (1, 9000), 0);
    midi[402].addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0); // sustain pedal down and up
    midi[430].addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);

    std::atomic<int> blocksDone { 0 };
    std::atomic<int> loudBlocks { 0 };
    std::thread audioThread ([&]
    {
        Buffer audio (2, blockSize);
        watchingThisThread = true;
        for (int b = 0; b < blocks; ++b)
        {
            p.processBlock (audio, midi[(size_t) b]);
            if (audio.getMagnitude (0, 0, blockSize) > 0.01f)
                loudBlocks.fetch_add (1, std::memory_order_relaxed);
            blocksDone.store (b + 1);
            watchingThisThread = false; // pacing is the test's, not the callback's
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            watchingThisThread = true;
        }
        watchingThisThread = false;
    });

    auto waitFor = [&blocksDone] (int block) { while (blocksDone.load() < block) std::this_thread::yield(); };
    for (int step = 1; step < 16; ++step)
    {
        waitFor (step * 50);
        switch (step % 4)
        {
            case 0: p.setTakeAudio (makeTake (9000 + step * 500, 150.0f + 40.0f * (float) step), 44100.0 + step); break;
            case 1: p.setPreview (true); break;
            case 2: p.setPreview (false); break;
            default: p.setPreview (true); p.setPreview (true); break;
        }
    }
    audioThread.join();
    p.setPlayHead (nullptr);

    juce::StringArray calls;
    for (int i = 0; i < std::min (maxCalls, callCount.load()); ++i)
        calls.add (callNames[i]);
    EXPECT_EQ (callCount.load(), 0) << calls.joinIntoString (", ");

    int mutexes = 0;
    for (auto& seen : mutexesSeen)
        mutexes += seen.load() != nullptr ? 1 : 0;
    EXPECT_EQ (mutexes, 1) << "the synthesiser's lock, and no other";
    EXPECT_GT (loudBlocks.load(), 100) << "the takes really played";
#endif
}
} // namespace
