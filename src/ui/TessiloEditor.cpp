#include "ui/TessiloEditor.h"
#include "processor/TessiloProcessor.h"
#include "ui/ViewLayout.h"

namespace tessilo
{
namespace
{
/** Key presses belong to the host: nothing in the window takes focus. */
void refuseKeyboardFocus (juce::Component& component)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);
    for (auto* child : component.getChildren())
        refuseKeyboardFocus (*child);
}
} // namespace

ScaledHolder::ScaledHolder (juce::Component& v, int width, int height)
    : view (&v), designWidth (width), designHeight (height)
{
    addAndMakeVisible (v);
    v.setSize (designWidth, designHeight);
}

float ScaledHolder::scaleFor (int width, int height, int dw, int dh)
{
    return std::min ((float) width / (float) dw, (float) height / (float) dh);
}

void ScaledHolder::resized()
{
    const float scale = scaleFor (getWidth(), getHeight(), designWidth, designHeight);
    view->setTransform (juce::AffineTransform::scale (scale).translated (
        ((float) getWidth() - (float) designWidth * scale) / 2.0f,
        ((float) getHeight() - (float) designHeight * scale) / 2.0f));
}

void ScaledHolder::paint (juce::Graphics& g)
{
    g.fillAll (Look::Colours::background);
}

TessiloEditor::TessiloEditor (TessiloProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      view (owner),
      holder (view, ViewLayout::designWidth, ViewLayout::designHeight),
      undoKeys ([&owner] { owner.undoEdit(); }, [&owner] { owner.redoEdit(); })
{
    setLookAndFeel (&look);
    addAndMakeVisible (holder);

    setResizable (true, true);
    setResizeLimits (840, 492, 2800, 1640);
    getConstrainer()->setFixedAspectRatio ((double) ViewLayout::designWidth / (double) ViewLayout::designHeight);
    setSize (1190, 697);

    refuseKeyboardFocus (*this);
    undoKeys.listenTo (*this);
}

void TessiloEditor::parentHierarchyChanged()
{
    undoKeys.listenTo (*this); // the host's window, or the Standalone's, is known only once we are in it
}

TessiloEditor::~TessiloEditor()
{
    setLookAndFeel (nullptr);
}

void TessiloEditor::resized()
{
    holder.setBounds (getLocalBounds());
}

void TessiloEditor::paint (juce::Graphics& g)
{
    g.fillAll (Look::Colours::background);
}
} // namespace tessilo
