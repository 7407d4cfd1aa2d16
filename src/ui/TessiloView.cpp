#include "ui/TessiloView.h"
#include "model/ParameterLayout.h"
#include "processor/HostName.h"
#include "processor/TessiloProcessor.h"
#include "render/RenderFiles.h"
#include "render/TakeChunks.h"
#include "ui/DisplayText.h"
#include "ui/EngineControls.h"
#include "ui/FolderOpener.h"
#include "ui/GoldLook.h"
#include "ui/SampleChooser.h"
#include "ui/ViewLayout.h"
#include <cmath>

namespace tessilo
{
namespace
{
const juce::String audioFileExtensions = "wav;aif;aiff;flac;ogg;mp3";

bool isAudioFile (const juce::String& path)
{
    const juce::File file (path);
    if (! file.existsAsFile())
        return false;
    const auto extension = file.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    return extension.isNotEmpty() && juce::StringArray::fromTokens (audioFileExtensions, ";", "").contains (extension);
}

const juce::StringArray& choicesOf (ParamId id) { return describe (id).items(); }

juce::Rectangle<float> toFloat (juce::Rectangle<int> r) { return r.toFloat(); }
} // namespace

TessiloView::TessiloView (TessiloProcessor& p) : processor (p), samplesPanel (p)
{
    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 600);

    locks.isLocked = [this] (const juce::String& id) { return processor.getLockedParameters().contains (id); };
    locks.toggleLock = [this] (const juce::String& id) { processor.toggleLock (id); };

    const auto engineNames = choicesOf (ids::engine);
    const char* const subtitles[] = { "Pads and drones", "Two become one", "Risers and booms", "Chopped patterns",
                                      "Melodic patterns" };
    for (int i = 0; i < 5; ++i)
    {
        engineTiles[(size_t) i] = std::make_unique<EngineTile> (engineNames[i].toUpperCase(), subtitles[i]);
        engineTiles[(size_t) i]->onClick = [this, i] { selectEngine (i); };
        addAndMakeVisible (*engineTiles[(size_t) i]);
    }
    const auto slotName = [this] (int slot) { return sampleName (slot); };
    for (int i = 0; i < 5; ++i)
    {
        enginePanels[(size_t) i] = makeEnginePanel (i, processor.parameters, locks);
        addAndMakeVisible (*enginePanels[(size_t) i]);
        for (auto& picker : enginePanels[(size_t) i]->getPickers())
        {
            picker->slotName = slotName;
            picker->onChange = [this] { refresh(); };
        }
    }
    addChildComponent (samplesPanel);

    sampleSettingsButton.setComponentID ("sampleSettings");
    sampleSettingsButton.setTooltip ("Per-sample settings: how much each sample is used, its pitch, and which one is the Top dog");
    sampleSettingsButton.onClick = [this] { toggleSampleSettings(); };
    addAndMakeVisible (sampleSettingsButton);

    addAndMakeVisible (slotList);
    slotList.onClear = [this] (int slot)
    {
        if (slot >= 0 && slot < slotCount)
            processor.clearSlot (slot);
    };
    slotList.onClick = [this] (int slot) { chooseSamples (slot); };

    keyCombo.setComponentID (ids::key);
    keyCombo.addItemList (choicesOf (ids::key), 1);
    keyCombo.setTooltip (describe (ids::key).tooltip);
    addAndMakeVisible (keyCombo);
    keyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.parameters, ids::key, keyCombo);
    keyCombo.onChange = [this] { repaint(); };

    reverbTailCombo.setComponentID (ids::spaceTail);
    reverbTailCombo.addItemList (choicesOf (ids::spaceTail), 1);
    reverbTailCombo.setTooltip (describe (ids::spaceTail).tooltip);
    addAndMakeVisible (reverbTailCombo);
    reverbTailAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        processor.parameters, ids::spaceTail, reverbTailCombo);

    for (auto& panel : enginePanels)
        for (auto& choice : panel->getChoices())
            choice->getComboBox().onChange = [this] { refresh(); };

    waveView.setComponentID ("wave");
    waveView.onClick = [this] { togglePlayback(); };
    addAndMakeVisible (waveView);

    historyList.onSelect = [this] (int row) { processor.selectTake (row); };
    historyList.onSelectAndPlay = [this] (int row)
    {
        processor.selectTake (row);
        processor.setPreview (true);
    };
    historyList.onRemove = [this] (int row) { processor.removeTake (row); };
    historyList.revealFile = [this] (const juce::File& file) { reportFileManagerProblem (showInFileManager (file)); };
    historyList.onRestoreSettings = [this] (int row) { processor.restoreSettings (row); };
    historyList.onRenderAgain = [this] (int row) { processor.renderAgain (row); };
    historyList.onRenderVariations = [this] (int row) { processor.renderVariations (row, 4); };
    historyViewport.setComponentID ("history");
    historyViewport.setViewedComponent (&historyList, false);
    historyViewport.setScrollBarsShown (true, false);
    historyViewport.setScrollBarThickness (8);
    addAndMakeVisible (historyViewport);

    renderButton.setComponentID ("render");
    renderButton.getProperties().set ("primary", true);
    renderButton.setTooltip ("Render with the settings above. Each render is saved and added to the list on the right.");
    renderButton.onClick = [this] { processor.startRender(); };
    mutateButton.setComponentID ("mutate");
    mutateButton.setTooltip ("New random settings for everything that isn't locked, then render. Click a padlock to keep a setting.");
    mutateButton.onClick = [this] { processor.mutate(); };
    playButton.setComponentID ("play");
    playButton.setTooltip ("Play the selected render. MIDI notes play it too: note 60 is its own pitch.");
    playButton.onClick = [this] { togglePlayback(); };
    addButton.setComponentID ("add");
    addButton.setTooltip ("Load samples into the empty slots");
    addButton.onClick = [this] { chooseSamples (-1); };
    openRendersButton.setComponentID ("openRenders");
    openRendersButton.onClick = [this] { openRendersFolder(); };
    for (auto* button : { &renderButton, &mutateButton, &playButton, &addButton, &openRendersButton })
        addAndMakeVisible (button);

    processor.addChangeListener (this);
    refresh();
    startTimer (33);
}

TessiloView::~TessiloView()
{
    processor.removeChangeListener (this);
    stopTimer();
}

void TessiloView::selectEngine (int index)
{
    showingSampleSettings = false;
    if (auto* engine = processor.parameters.getParameter (ids::engine))
    {
        // A gesture, as for any control: the host sees a user's change, and it is one undo step.
        engine->beginChangeGesture();
        engine->setValueNotifyingHost (engine->convertTo0to1 ((float) index));
        engine->endChangeGesture();
    }
    refresh();
}

void TessiloView::toggleSampleSettings()
{
    showingSampleSettings = ! showingSampleSettings;
    refresh();
}

void TessiloView::refresh()
{
    const int engine = juce::roundToInt (processor.parameters.getRawParameterValue (ids::engine)->load());

    for (int i = 0; i < 5; ++i)
    {
        engineTiles[(size_t) i]->setSelected (i == engine);
        enginePanels[(size_t) i]->setVisible (i == engine && ! showingSampleSettings);
    }
    samplesPanel.setVisible (showingSampleSettings);
    samplesPanel.updateSlotStates();

    std::vector<SlotRow> rows;
    for (const auto& sample : processor.getSlots())
    {
        SlotRow row;
        if (sample != nullptr)
            row = { true, sample->name, sample->audio.getNumSamples() / sample->sampleRate, sample->tonal,
                    sample->overview };
        rows.push_back (std::move (row));
    }
    slotList.setRows (std::move (rows));

    const auto slotName = [this] (int slot) { return sampleName (slot); };
    for (auto& panel : enginePanels)
    {
        panel->updateSlotChoiceNames (slotName);
        panel->update();
    }

    const auto engines = choicesOf (ids::engine);
    sampleSettingsButton.setButtonText (showingSampleSettings ? "Back to " + engines[engine] : "Sample settings");
    sampleSettingsButton.setToggleState (showingSampleSettings, juce::dontSendNotification);

    const auto& history = processor.getHistory();
    const int selected = processor.getCurrentTake();
    historyList.setEntries (history, selected);
    historyList.setSize (historyList.getWidth(), std::max (1, HistoryList::rowPitch * (int) history.size()));

    if (selected < 0 || selected >= (int) history.size())
        waveView.clear();
    else
    {
        const auto& entry = history[(size_t) selected];
        waveView.setTake (entry.overview, entry.file, entry.label, entry.seconds);
    }

    repaint();
}

void TessiloView::timerCallback()
{
    const int engine = juce::roundToInt (processor.parameters.getRawParameterValue (ids::engine)->load());
    if (engine != cachedEngine)
    {
        cachedEngine = engine;
        refresh();
    }

    const float position = processor.getPlayPosition();
    waveView.setPlayPosition (position);

    playButton.setButtonText (position >= 0.0f ? "Stop" : "Play");
    playButton.setEnabled (processor.getCurrentTake() >= 0);

    const bool rendering = processor.isRendering();
    renderButton.setEnabled (! rendering);
    mutateButton.setEnabled (! rendering);
    renderButton.setButtonText (rendering ? "Rendering..." : "Render");

    if (rendering)
    {
        busyPhase += 0.08f;
        repaint (ViewLayout::statusRegion);
    }

    // The source flag is compared too, so "tempo from <host>" shows even when the host's tempo is 138.
    const double bpm = processor.getBpm();
    const bool fromHost = processor.isBpmFromHost();
    if (bpm != shownBpm || fromHost != shownBpmFromHost)
    {
        shownBpm = bpm;
        shownBpmFromHost = fromHost;
        repaint (ViewLayout::headerRegion);
    }
}

void TessiloView::togglePlayback()
{
    processor.setPreview (processor.getPlayPosition() < 0.0f);
}

void TessiloView::openRendersFolder()
{
    const auto folder = rendersFolder();
    if (folder.getFullPathName().isEmpty())
        return;
    folder.createDirectory();
    reportFileManagerProblem (openInFileManager (folder));
}

void TessiloView::reportFileManagerProblem (const juce::String& problem)
{
    if (problem.isNotEmpty())
        processor.setStatus (problem, true);
}

void TessiloView::chooseSamples (int slot)
{
    launchSampleChooser (fileChooser, *this, processor, slot);
}

juce::String TessiloView::sampleName (int slot) const
{
    if (slot < 0 || slot >= slotCount)
        return {};
    const auto& sample = processor.getSlots()[(size_t) slot];
    return sample != nullptr ? sample->name : juce::String();
}

int TessiloView::slotRowAt (juce::Point<int> point) const
{
    const auto p = point - ViewLayout::slotList.getPosition();
    if (p.x < 0 || p.y < 0 || p.x >= ViewLayout::slotList.getWidth() || p.y >= ViewLayout::slotList.getHeight())
        return -1;
    const int row = p.y / ViewLayout::slotRowPitch;
    return row < ViewLayout::slotRowCount ? row : -1;
}

void TessiloView::setDropHoverRow (int row)
{
    if (row == dropHoverRow)
        return;
    dropHoverRow = row;
    slotList.setDropHoverRow (row);
    repaint (ViewLayout::slotList);
}

bool TessiloView::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isAudioFile (path))
            return true;
    return false;
}

void TessiloView::fileDragMove (const juce::StringArray&, int x, int y)
{
    setDropHoverRow (slotRowAt ({ x, y }));
}

void TessiloView::fileDragExit (const juce::StringArray&)
{
    setDropHoverRow (-1);
}

void TessiloView::filesDropped (const juce::StringArray& files, int x, int y)
{
    setDropHoverRow (-1);
    // A take dropped on the engine panel brings back the settings it was made with.
    if (! showingSampleSettings && ViewLayout::sectionTwo.contains (x, y) && ! files.isEmpty()
        && juce::File::isAbsolutePath (files[0]))
        if (const auto recipe = readTakeRecipe (juce::File (files[0])))
        {
            processor.restoreRecipe (*recipe, juce::File (files[0]).getFileNameWithoutExtension());
            juce::StringArray rest (files);
            rest.remove (0);
            processor.loadFiles (rest, -1);
            return;
        }
    processor.loadFiles (files, slotRowAt ({ x, y }));
}

void TessiloView::resized()
{
    namespace L = ViewLayout;
    addButton.setBounds (L::addButton);
    slotList.setBounds (L::slotList);
    for (int i = 0; i < 5; ++i)
    {
        engineTiles[(size_t) i]->setBounds (L::engineTile (i));
        enginePanels[(size_t) i]->setBounds (L::sectionTwo);
    }
    samplesPanel.setBounds (L::sectionTwo);
    keyCombo.setBounds (L::keyCombo);
    reverbTailCombo.setBounds (L::reverbTailCombo);
    sampleSettingsButton.setBounds (L::sampleSettingsButton);
    waveView.setBounds (L::waveView);
    renderButton.setBounds (L::renderButton);
    mutateButton.setBounds (L::mutateButton);
    playButton.setBounds (L::playButton);
    historyViewport.setBounds (L::historyViewport);
    historyList.setSize (historyViewport.getWidth() - 10, historyList.getHeight());
    openRendersButton.setBounds (L::openRendersButton);
}

void TessiloView::paintHeader (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1D1D21), 0.0f, 0.0f, Look::Colours::background, 0.0f,
                                             64.0f, false));
    g.fillRect (0, 0, 1400, 64);

    juce::ColourGradient hairline (juce::Colour (0x1A7C5F22), 0.0f, 0.0f, juce::Colour (0x1A7C5F22), 1400.0f, 0.0f, false);
    hairline.addColour (0.18, juce::Colour (0xFFF6DE96));
    hairline.addColour (0.5, juce::Colour (0x80D8B154));
    g.setGradientFill (hairline);
    g.fillRect (0.0f, 63.0f, 1400.0f, 1.4f);

    juce::ColourGradient title (Look::Colours::paleGold, 20.0f, 8.0f, juce::Colour (0xFFB48A34), 20.0f, 42.0f, false);
    title.addColour (0.5, Look::Colours::gold);
    g.setGradientFill (title);
    g.setFont (Look::makeFont (31.0f, juce::Font::bold, 0.16f));
    g.drawText ("VANTOREL", 20, 8, 330, 34, juce::Justification::centredLeft, true);

    g.setFont (Look::makeFont (11.5f, juce::Font::plain, 0.22f));
    g.setColour (juce::Colour (0xCCB9BDC3));
    g.drawText ("VELLMARCH", 22, 41, 300, 14, juce::Justification::centredLeft, false);

    const auto key = processor.effectiveKey();
    g.setFont (Look::makeFont (20.0f, juce::Font::bold));
    g.setColour (Look::Colours::paleGold);
    g.drawText (tempoAndKeyText (processor.getBpm(), key.tonic, key.minor), 930, 14, 456, 36,
                juce::Justification::centredRight, true);

    g.setFont (Look::makeFont (11.5f));
    g.setColour (Look::Colours::muted);
    g.drawText (tempoSourceText (processor.isBpmFromHost(), hostName()), 930, 38, 456, 14, juce::Justification::centredRight, false);
}

void TessiloView::paintSectionOne (juce::Graphics& g)
{
    Look::drawCard (g, { 14, 76, 330, 732 }, 10.0f);
    Look::drawSectionTitle (g, "1   SAMPLES", { 30, 84, 200, 24 }, juce::Justification::centredLeft, 14.0f);
    Look::drawSectionTitle (g, describe (ids::key).label, { 28, 604, 100, 16 }, juce::Justification::centredLeft, 10.5f);

    const auto detected = processor.getDetectedKey();
    g.setFont (Look::makeFont (12.0f));
    g.setColour (juce::Colour (0xCC141518));
    g.drawFittedText (detectedKeyText (detected.tonic, detected.minor), 186, 622, 146, 32,
                      juce::Justification::centredLeft, 2);

    Look::drawWell (g, { 26, 666, 306, 130 }, 6.0f, false);
    g.setFont (Look::makeFont (13.5f));
    g.setColour (processor.getStatusIsError() ? Look::Colours::errorRed : juce::Colour (0xD9F2F0EA));
    g.drawFittedText (processor.getStatusMessage(), 38, 676, 282, 110, juce::Justification::topLeft, 6);

    if (processor.isRendering())
    {
        // The fraction done once the engine reports one, else a segment sweeping to and fro.
        g.setColour (Look::Colours::gold);
        if (const float done = processor.getRenderProgress(); done > 0.0f)
            g.fillRect (30.0f, 789.0f, 298.0f * done, 3.0f);
        else
            g.fillRect (30.0f + (std::sin (busyPhase) * 0.5f + 0.5f) * 223.5f, 789.0f, 74.5f, 3.0f);
    }
}

void TessiloView::paint (juce::Graphics& g)
{
    g.fillAll (Look::Colours::background);
    paintHeader (g);
    paintSectionOne (g);

    Look::drawCard (g, toFloat ({ 356, 588, 720, 220 }), 10.0f);
    Look::drawSectionTitle (g, "3   RENDER", { 372, 594, 300, 22 }, juce::Justification::centredLeft, 14.0f);
    g.setFont (Look::makeFont (11.5f));
    g.setColour (juce::Colour (0xB2141518));
    g.drawText (renderSectionHint (hostName()), 540, 594, 300, 22, juce::Justification::centredRight, true);

    Look::drawCard (g, toFloat ({ 1088, 76, 298, 732 }), 10.0f);
    Look::drawSectionTitle (g, "4   ALL RENDERS", { 1104, 84, 260, 24 }, juce::Justification::centredLeft, 14.0f);
    Look::drawWell (g, toFloat ({ 1100, 112, 274, 640 }), 6.0f, false);
}
} // namespace tessilo
