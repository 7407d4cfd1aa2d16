// The Sample settings page: top-dog marks, slider states and their parameters.
#include "UiEvents.h"
#include "processor/TessiloProcessor.h"
#include "support/TestHelpers.h"
#include "ui/SamplesPanel.h"
#include <gtest/gtest.h>

using namespace tessilo;

namespace
{
struct PanelFixture
{
    PanelFixture()
    {
        for (int slot : { 1, 4 })
        {
            const auto file = temp.file ("tone" + juce::String (slot) + ".wav");
            testing_support::writeWav (file, testing_support::sine (440.0, 44100.0, 44100), 44100.0);
            EXPECT_TRUE (processor.loadIntoSlot (slot, file));
        }
        panel.setBounds (356, 146, 720, 430);
        panel.updateSlotStates();
    }

    int topDog() { return juce::roundToInt (processor.parameters.getRawParameterValue (ids::topDog)->load()); }
    void clickMark (int slot) { ui_testing::clickAt (panel, SamplesPanel::markArea (slot).getCentre()); }

    testing_support::TempFolder temp;
    TessiloProcessor processor;
    SamplesPanel panel { processor };
};
} // namespace

TEST (SamplesPanel, TopDogMarkTogglesBetweenTheSlotAndNone)
{
    PanelFixture f;
    f.clickMark (1);
    EXPECT_EQ (f.topDog(), 2); // "Slot 2"
    EXPECT_EQ (f.panel.topDogSlot(), 1);

    f.clickMark (4);
    EXPECT_EQ (f.topDog(), 5);

    f.clickMark (4);
    EXPECT_EQ (f.topDog(), 0); // "None"
}

TEST (SamplesPanel, MarksOfEmptySlotsDoNothing)
{
    PanelFixture f;
    f.clickMark (1);
    f.clickMark (0);
    f.clickMark (7);
    EXPECT_EQ (f.topDog(), 2);

    // Just outside a filled slot's mark, between rows.
    ui_testing::clickAt (f.panel, { 244, 62 + 37 * 4 + 32 });
    EXPECT_EQ (f.topDog(), 2);
}

TEST (SamplesPanel, SlidersOfEmptySlotsAreGreyedAndFilledOnesWork)
{
    PanelFixture f;
    for (int slot = 0; slot < 8; ++slot)
    {
        const bool filled = slot == 1 || slot == 4;
        for (auto* slider : { &f.panel.volumeSlider (slot), &f.panel.weightSlider (slot), &f.panel.pitchSlider (slot) })
        {
            EXPECT_EQ (slider->isEnabled(), filled) << slot;
            EXPECT_NEAR (slider->getAlpha(), filled ? 1.0f : 0.35f, 0.005f) << slot;
        }
    }

    f.processor.clearSlot (4);
    f.panel.updateSlotStates();
    EXPECT_FALSE (f.panel.volumeSlider (4).isEnabled());
}

TEST (SamplesPanel, SlidersDriveTheirSlotsParametersAndResetOnDoubleClick)
{
    PanelFixture f;
    auto& pitch = f.panel.pitchSlider (4);
    pitch.setValue (7.4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.processor.parameters.getRawParameterValue (ids::slotPitch (5))->load(), 7.0f);

    f.panel.volumeSlider (1).setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.processor.parameters.getRawParameterValue (ids::slotVolume (2))->load(), -12.0f);

    for (auto [slider, reset] : { std::pair (&f.panel.volumeSlider (1), 0.0), std::pair (&f.panel.weightSlider (1), 1.0),
                                  std::pair (&f.panel.pitchSlider (4), 0.0) })
    {
        EXPECT_TRUE (slider->isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (slider->getDoubleClickReturnValue(), reset);
    }
}
