/*
 * Turns the Arp's choices into plain lists of integers, with no state kept between calls. A chord
 * shape is spread over the octaves by arpNotes, and orderNotes then arranges that sorted list for
 * playing. Chord roots and sample tuning are worked out separately, and the caller adds everything
 * up into one pitch.
 */
#include "engines/ArpNotes.h"
#include <algorithm>

namespace tessilo
{
NoteShape noteShape (ArpNotes notes, bool minor)
{
    switch (notes)
    {
        case ArpNotes::seventh: return { { 0, 2, 4, 6 }, false };
        case ArpNotes::sus4: return { { 0, 3, 4 }, false };
        case ArpNotes::pentatonic:
            return { minor ? std::vector<int> { 0, 2, 3, 4, 6 } : std::vector<int> { 0, 1, 2, 4, 5 }, false };
        case ArpNotes::scale: return { { 0, 1, 2, 3, 4, 5, 6 }, false };
        case ArpNotes::minorTriad: return { { 0, 3, 7 }, true };
        case ArpNotes::octavesOnly: return { { 0 }, true };
        case ArpNotes::fifthsAndOctaves: return { { 0, 7 }, true };
        case ArpNotes::majorTriad: return { { 0, 4, 7 }, true };
        case ArpNotes::seventhAndNinth: return { { 0, 2, 4, 6, 8 }, false };
        // Breaks out to the triad below, which also serves a value that matches no case.
        case ArpNotes::triadInKey: break;
    }
    return { { 0, 2, 4 }, false };
}

std::vector<int> chordDegrees (ArpChords chords)
{
    // Indexed by the value of the ArpChords choice, so the rows must stay in the order of that
    // enum.
    static const std::vector<int> progressions[] = {
        { 0 }, { 0, 5, 2, 6 }, { 0, 6, 5, 6 }, { 0, 3, 5, 4 }, { 0, 5, 3, 4 },
    };
    // A copy, since the table is shared by all calls. The second row, 0 5 2 6, comes out as 0 -2 2
    // -1.
    auto degrees = progressions[(int) chords];
    // Degrees above 3 are taken from the octave below, so chords stay near the tonic.
    for (auto& d : degrees)
        if (d > 3)
            d -= 7;
    return degrees;
}

std::vector<int> arpNotes (const NoteShape& shape, int octaves)
{
    std::vector<int> notes;
    for (int o = 0; o < octaves; ++o)
        for (int v : shape.values)
            notes.push_back (o * shape.span() + v);
    notes.push_back (shape.span() * octaves);
    // Needed because a shape can reach past its octave: the ninth is degree 8, which is pushed
    // before the next octave's 7. It also puts equal notes side by side for unique.
    std::sort (notes.begin(), notes.end());
    notes.erase (std::unique (notes.begin(), notes.end()), notes.end());
    return notes;
}

std::vector<int> orderNotes (ArpPattern pattern, const std::vector<int>& sortedNotes)
{
    auto order = sortedNotes;
    const auto n = sortedNotes.size();
    if (pattern == ArpPattern::down)
    {
        std::reverse (order.begin(), order.end());
    }
    else if (pattern == ArpPattern::upDown && n > 2)
    {
        // Leaves out both ends, so 0 4 7 12 goes on with 7 4 before it starts again. The index is
        // unsigned; with n above 2 it starts at 1 or more and stops before wrapping.
        for (size_t i = n - 2; i >= 1; --i)
            order.push_back (sortedNotes[i]);
    }
    else if (pattern == ArpPattern::pedal && n > 1)
    {
        // With a single note this would leave nothing to play, hence the check for n above 1; 0 4
        // 7 becomes 0 4 0 7.
        order.clear();
        for (size_t i = 1; i < n; ++i)
        {
            order.push_back (sortedNotes[0]);
            order.push_back (sortedNotes[i]);
        }
    }
    return order;
}

// A tonic of 0 and a note of 9 give -9, then 9, then +3. A difference of 6 gives -6, so a tritone
// is tuned downwards.
int tuneOffset (int keyTonic, int sampleNote)
{
    if (sampleNote < 0)
        return 0;
    // C++ % truncates towards zero, so the difference lies in -11..11 before the shift.
    return ((keyTonic - sampleNote) % 12 + 18) % 12 - 6;
}
} // namespace tessilo
