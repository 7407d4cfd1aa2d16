#include "ui/FolderOpener.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdlib>
 #include <cstring>
 #include <fcntl.h>
 #include <string>
 #include <sys/wait.h>
 #include <unistd.h>
extern char** environ;
#endif

namespace tessilo
{
namespace
{
juce::String couldNotOpen (const juce::File& folder, const juce::String& why)
{
    return "Couldn't open " + folder.getFullPathName() + ": " + why;
}

#if JUCE_LINUX || JUCE_BSD
juce::File findOnPath (const juce::String& program, const juce::String& searchPath)
{
    for (const auto& folder : juce::StringArray::fromTokens (searchPath, ":", ""))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto candidate = juce::File (folder).getChildFile (program);
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Starts the program on the argument in a grandchild that init adopts, so nothing is left to reap;
// the child is reaped at once. A close-on-exec pipe carries errno back if exec fails. 0 or an errno.
int startDetached (const std::string& program, const std::string& argument)
{
    int pipeEnds[2];
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return errno;

    std::string programCopy = program, argumentCopy = argument;
    char* const argv[] = { programCopy.data(), argumentCopy.data(), nullptr };

    const pid_t child = fork();
    if (child == 0)
    {
        // Only async-signal-safe calls from here on: the parent may have other threads.
        close (pipeEnds[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
           #ifdef CLOSE_RANGE_CLOEXEC
            close_range (3, ~0U, CLOSE_RANGE_CLOEXEC); // the host's own descriptors stay with the host
           #endif
            execve (argv[0], argv, environ);
        }
        if (grandchild > 0)
            _exit (0);
        const int error = errno;
        [[maybe_unused]] const auto written = write (pipeEnds[1], &error, sizeof (error));
        _exit (127);
    }

    const int forkError = child < 0 ? errno : 0;
    close (pipeEnds[1]);
    if (child > 0)
        while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
        {
        }

    int execError = 0;
    ssize_t got = 0;
    while ((got = read (pipeEnds[0], &execError, sizeof (execError))) < 0 && errno == EINTR)
    {
    }
    close (pipeEnds[0]);
    if (forkError != 0)
        return forkError;
    return got == (ssize_t) sizeof (execError) ? execError : 0;
}
#endif
} // namespace

juce::String openInFileManager (const juce::File& folder, [[maybe_unused]] const juce::String& searchPath)
{
    if (! folder.isDirectory())
        return couldNotOpen (folder, "it is not a folder");
#if JUCE_LINUX || JUCE_BSD
    const auto opener = findOnPath ("xdg-open", searchPath);
    if (opener == juce::File())
        return couldNotOpen (folder, "no xdg-open to open it with (install xdg-utils)");
    if (const int error = startDetached (opener.getFullPathName().toStdString(), folder.getFullPathName().toStdString()))
        return couldNotOpen (folder, "xdg-open did not start (" + juce::String (std::strerror (error)) + ")");
    return {};
#else
    return folder.startAsProcess() ? juce::String() : couldNotOpen (folder, "the file manager did not start");
#endif
}

juce::String openInFileManager (const juce::File& folder)
{
#if JUCE_LINUX || JUCE_BSD
    const char* path = std::getenv ("PATH");
    return openInFileManager (folder, path != nullptr ? juce::String (path) : juce::String ("/usr/local/bin:/usr/bin:/bin"));
#else
    return openInFileManager (folder, {});
#endif
}

juce::String showInFileManager (const juce::File& file)
{
#if JUCE_WINDOWS
    file.revealToUser();
    return {};
#else
    return openInFileManager (file.getParentDirectory());
#endif
}
} // namespace tessilo
