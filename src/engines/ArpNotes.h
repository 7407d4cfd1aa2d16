#pragma once
// The Arp's note material: chord shapes, chord progressions, play orders and sample tuning.
#include "model/ParameterKinds.h"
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

/** The shape of an arpNotes choice; pentatonic follows the mode. */
NoteShape noteShape (ArpNotes notes, bool minor);

/** Scale degree of the chord in each bar of an arpChords progression. */
std::vector<int> chordDegrees (ArpChords chords);

/** The shape over the octaves plus the top note, sorted ascending without duplicates. */
std::vector<int> arpNotes (const NoteShape& shape, int octaves);

/** Play order of sorted notes: Up and Random as they are, Down reversed, Up-down without repeats
    at the turns, Pedal (lowest, 2nd, lowest, 3rd, ...). */
std::vector<int> orderNotes (ArpPattern pattern, const std::vector<int>& sortedNotes);

/** Semitones (-6..+5) that move a sample's own note onto the nearest key tonic; 0 without a note. */
int tuneOffset (int keyTonic, int sampleNote);
} // namespace tessilo
