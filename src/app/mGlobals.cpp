/*
 * Defines the run-wide settings and game counters; each starts empty, false or zero.
 */
#include "mGlobals.h"

namespace mGlobals {

std::string sGameMode;
bool bSoundOn = false;
bool bRotateFinished = false;
std::string sAppFont;
std::string sTheFont;
std::int32_t iTheFontSize = 0;
std::string sPracticeMode;
std::int32_t iRoundNumber = 0;
std::int32_t iStringLength = 0;
std::int32_t iScore = 0;
std::int32_t iGoal = 0;

}  // namespace mGlobals
