#include "ui/FileDrag.h"

namespace tessilo
{
FileDragStarter platformFileDrag()
{
    return [] (const juce::File& file, std::function<void()> onFinished)
    {
        return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, nullptr,
                                                                           std::move (onFinished));
    };
}

bool isExistingFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}
} // namespace tessilo
