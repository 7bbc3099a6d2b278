// The application-wide state of one run, and the card catalogue. Nothing here
// is stored across runs: every start begins from the zero values, and the
// application's Open event gives the settings their start values.
#pragma once

#include <cstdint>
#include <string>

#include "Media.h"

namespace mGlobals {

// How a turn's pattern is presented: "VoicePattern" or "ColoredPattern".
extern std::string sGameMode;
// Sound effects on (speech does not depend on it).
extern bool bSoundOn;
// The opening animation of the game window has ended.
extern bool bRotateFinished;
// Font of the game window's and the About window's texts.
extern std::string sAppFont;
// Font and base size of the Help window's texts.
extern std::string sTheFont;
extern std::int32_t iTheFontSize;
// Cards are drawn only while this is "fourSquarePractice".
extern std::string sPracticeMode;
// Counters of the running game.
extern std::int32_t iRoundNumber;
extern std::int32_t iStringLength;
extern std::int32_t iScore;
extern std::int32_t iGoal;

// ---- The card catalogue: 117 picture cards, numbered 1..117.

// The English word of card n, or "ERR [430]" for any other number.
std::string mGetCardTitle(std::int32_t n);
// A random card number 1..117, or 0 outside practice mode.
std::int32_t mGetRandCard();
// The picture of card n from the card picture file, or nil when the file has
// none. Reports a missing or damaged file itself, and then quits. A picture
// the file lists but cannot read comes back with no bytes, like a picture
// whose bytes are not a PNG: shown as nothing, reported by the desktop.
fw::Picture mOpenCard(std::int32_t n);

}  // namespace mGlobals
