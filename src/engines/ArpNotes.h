#pragma once
// The Arp's note material: chord shapes, chord progressions, play orders and sample tuning.
#include <vector>

namespace tessilo
{
/** A chord shape: scale degrees (octave = 7) or, when semitones is set, semitones (octave = 12). */
struct NoteShape
{
    std::vector<int> values;
    bool semitones = false;

    /** Steps per octave: 12 for a semitone shape, 7 for a degree shape. */
    int span() const { return semitones ? 12 : 7; }
};

/** The shape of an arpNotes index (unknown indices give the triad); pentatonic follows the mode. */
NoteShape noteShape (int index, bool minor);

/** Scale degree of the chord in each bar of an arpChords progression (index clamped to 0..4). */
std::vector<int> chordDegrees (int index);

/** The shape over the octaves plus the top note, sorted ascending without duplicates. */
std::vector<int> arpNotes (const NoteShape& shape, int octaves);

/** Play order of sorted notes: 0 Up and 3 Random as they are, 1 Down reversed,
    2 Up-down without repeats at the turns, 4 Pedal (lowest, 2nd, lowest, 3rd, ...). */
std::vector<int> orderNotes (int pattern, const std::vector<int>& sortedNotes);

/** Semitones (-6..+5) that move a sample's own note onto the nearest key tonic; 0 without a note. */
int tuneOffset (int keyTonic, int sampleNote);
} // namespace tessilo
