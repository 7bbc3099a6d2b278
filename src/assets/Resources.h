// The application's own sounds, pictures and help texts. Each has an accessor
// of its name that reads it by ID from the application's resources on first
// use and serves it from its cache afterwards. A sound or picture that the
// resources lack is sought again at every call; a text is read at most once.
// The first accessor that reaches a resource file names, one line each, every
// resource here that the file lacks or cannot give.
#pragma once

#include <string>

#include "Media.h"

namespace assets {

// Sounds.
fw::Sound Block1();        // 168: tone of card slot 1
fw::Sound Block2();        // 169
fw::Sound Block3();        // 170
fw::Sound Block4();        // 171
fw::Sound sWrongAnswer();  // 173
fw::Sound sGameOver();     // 174
fw::Sound sNewGame();      // 175
fw::Sound sNewRound();     // 176
fw::Sound sPoints();       // 177
fw::Sound sShowMe();       // 178
fw::Sound sRepeat();       // 179

// Pictures.
fw::Picture QELMemorySplash();       // 168: the About window's picture
fw::Picture QELMemorySplashSmall();  // 169: the game window's logo
fw::Picture GameOver2();             // 170: the sliding banner
fw::Picture redBlock();              // 172
fw::Picture blueBlock();             // 173
fw::Picture greenBlock();            // 174
fw::Picture yellowBlock();           // 175
fw::Picture Watch3();                // 176
fw::Picture goodjob3();              // 177
fw::Picture GameOver3();             // 178
fw::Picture Repeat4();               // 179
fw::Picture Listen();                // 180
fw::Picture pLoading();              // 181

// Help texts.
std::string ReadMeFirst6();     // 169: "Support"
std::string ReadMeFirst7();     // 170: "Use and Distribution"
std::string ReadMeFirstMac0();  // 171: the Help window's start text
std::string ReadMeFirstMac1();  // 172: "General Information"
std::string ReadMeFirstMac2();  // 173: "System Requirements"
std::string ReadMeFirstMac3();  // 174: "What's new in this version?"
std::string ReadMeFirstMac4();  // 175: "Frequently Asked Questions"
std::string ReadMeFirstMac8();  // 176: "Other Titles"

// The caches, by accessor.
namespace cache {
struct SoundCache {
  const char* name;
  int id;
  fw::Sound _snd;
};
struct PictureCache {
  const char* name;
  int id;
  fw::Picture _permapic;
};
struct TextCache {
  const char* name;
  int id;
  std::string _permatext;
  bool loaded = false;
};
extern SoundCache sounds[11];
extern PictureCache pictures[13];
extern TextCache texts[8];
}  // namespace cache

// Empties every cache, sounds first, then pictures, then texts (the release
// at the end of the program). The texts' loaded flags stay as they are.
void ReleaseCaches();

}  // namespace assets
