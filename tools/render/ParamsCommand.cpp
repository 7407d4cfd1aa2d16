#include "ParamsCommand.h"
#include "RenderCli.h"
#include "model/ParameterLayout.h"
#include <cmath>
#include <ostream>

namespace tessilo::cli
{
namespace
{
// Plain values are floats; six places show them as they were written (0.3, not 0.30000001).
juce::var plainNumber (float v) { return std::round ((double) v * 1.0e6) / 1.0e6; }
} // namespace

int paramsCommand (std::ostream& out)
{
    for (const auto& row : parameterListing())
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", row.id);
        object->setProperty ("name", row.name);
        object->setProperty ("kind", row.kind);
        object->setProperty ("low", plainNumber (row.low));
        object->setProperty ("high", plainNumber (row.high));
        object->setProperty ("step", plainNumber (row.step));
        object->setProperty ("default", plainNumber (row.defaultValue));
        object->setProperty ("unit", row.unit);
        juce::Array<juce::var> choices;
        for (const auto& text : row.choices)
            choices.add (text);
        object->setProperty ("choices", choices);
        out << juce::JSON::toString (juce::var (object), true).toStdString() << "\n";
    }
    return success;
}
} // namespace tessilo::cli
