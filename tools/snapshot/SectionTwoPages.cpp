#include "SectionTwoPages.h"
#include "processor/TessiloProcessor.h"
#include "ui/TessiloEditor.h"
#include <iostream>
#include <vector>

namespace tessilo
{
namespace
{
void setPlain (TessiloProcessor& processor, const juce::String& id, float value)
{
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

bool writeEditorPng (TessiloEditor& editor, const juce::File& file)
{
    // Pending change messages first, so the page shows what the processor holds.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    editor.getView().refresh();
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFileName() << "\n";
    return ok;
}

struct Page
{
    int engine;
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};
} // namespace

bool writeSectionTwoPages (TessiloEditor& editor, TessiloProcessor& processor, const juce::File& outFolder)
{
    // Several sources, so the pickers show a count and the slot choices show names.
    setPlain (processor, ids::texSources, 7.0f);
    setPlain (processor, ids::texCombine, 2.0f);
    setPlain (processor, ids::morSourceB, 1.0f);
    setPlain (processor, ids::slcSources, 3.0f);

    const std::vector<Page> pages {
        { 0, "texture-grains", { { "texMode", 0.0f } } },
        { 0, "texture-freeze", { { "texMode", 1.0f } } },
        { 0, "texture-stretch", { { "texMode", 2.0f } } },
        { 1, "morph-imprint", { { "morMode", 0.0f } } },
        { 1, "morph-blend", { { "morMode", 1.0f } } },
        { 1, "morph-gate", { { "morMode", 2.0f } } },
        { 1, "morph-smear", { { "morMode", 3.0f } } },
        { 2, "impact-downlifter", { { "impType", 0.0f } } },
        { 2, "impact-reverse-swell", { { "impType", 1.0f } } },
        { 2, "impact-boom", { { "impType", 2.0f } } },
        { 2, "impact-whoosh-up", { { "impType", 3.0f } } },
        { 2, "impact-whoosh-down", { { "impType", 4.0f } } },
        { 2, "impact-sub-drop", { { "impType", 5.0f } } },
        { 2, "impact-filter-up", { { "impType", 6.0f } } },
        { 2, "impact-filter-down", { { "impType", 7.0f } } },
        { 3, "slicer-transients", { { "slcSlice", 0.0f }, { "slcRepeat", 2.0f } } },
        { 3, "slicer-grid", { { "slcSlice", 2.0f }, { "slcRepeat", 2.0f } } },
        { 3, "slicer-repeat-never", { { "slcSlice", 2.0f }, { "slcRepeat", 0.0f } } },
        { 4, "arp", {} },
    };

    auto& view = editor.getView();
    bool ok = true;
    for (const auto& page : pages)
    {
        view.selectEngine (page.engine);
        for (const auto& [id, value] : page.settings)
            setPlain (processor, id, value);
        ok = writeEditorPng (editor, outFolder.getChildFile ("page-" + juce::String (page.name) + ".png")) && ok;
    }

    setPlain (processor, ids::topDog, 1.0f);
    setPlain (processor, ids::slotVolume (2), -6.0f);
    if (! view.isShowingSampleSettings())
        view.toggleSampleSettings();
    ok = writeEditorPng (editor, outFolder.getChildFile ("page-sample-settings.png")) && ok;
    view.toggleSampleSettings();
    return ok;
}
} // namespace tessilo
