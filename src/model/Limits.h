#pragma once
// The product's fixed sizes, each named once.

namespace tessilo
{
/** Sample slots in the pool, numbered 1 to slotCount in parameter ids and texts. */
constexpr int slotCount = 8;

/** Takes the history keeps, newest first. */
constexpr int historyCap = 30;

/** Longest part of a file that a slot loads, in seconds. */
constexpr double slotSecondsLimit = 60.0;

/** Longest take file that is read back for playback and the history, in seconds. */
constexpr double takeSecondsLimit = 600.0;
} // namespace tessilo
