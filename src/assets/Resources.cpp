#include "Resources.h"

#include <string>

#include "ResourceLayout.h"
#include "Runtime.h"

namespace assets {

namespace cache {
SoundCache sounds[11] = {
    {"Block1", 168, {}},       {"Block2", 169, {}},    {"Block3", 170, {}},   {"Block4", 171, {}},
    {"sWrongAnswer", 173, {}}, {"sGameOver", 174, {}}, {"sNewGame", 175, {}}, {"sNewRound", 176, {}},
    {"sPoints", 177, {}},      {"sShowMe", 178, {}},   {"sRepeat", 179, {}},
};
PictureCache pictures[13] = {
    {"QELMemorySplash", 168, {}}, {"QELMemorySplashSmall", 169, {}}, {"GameOver2", 170, {}},
    {"redBlock", 172, {}},        {"blueBlock", 173, {}},            {"greenBlock", 174, {}},
    {"yellowBlock", 175, {}},     {"Watch3", 176, {}},               {"goodjob3", 177, {}},
    {"GameOver3", 178, {}},       {"Repeat4", 179, {}},              {"Listen", 180, {}},
    {"pLoading", 181, {}},
};
TextCache texts[8] = {
    {"ReadMeFirst6", 169, {}, false},    {"ReadMeFirst7", 170, {}, false},    {"ReadMeFirstMac0", 171, {}, false},
    {"ReadMeFirstMac1", 172, {}, false}, {"ReadMeFirstMac2", 173, {}, false}, {"ReadMeFirstMac3", 174, {}, false},
    {"ReadMeFirstMac4", 175, {}, false}, {"ReadMeFirstMac8", 176, {}, false},
};
}  // namespace cache

namespace {
// Each resource of the tables that the file lacks or cannot give (its length
// runs past the data area) gets one line, so that the person who started the
// game learns why a sound, picture or help text never comes. The lengths are
// checked, the data not read: a sound heard only late in a game is named at
// the start.
void reportUnusable(const fw::ResourceFork& fork) {
  const auto check = [&fork](const char* kind, std::uint32_t type, int id) {
    if (!fork.readable(type, id))
      fw::Runtime::current().backend().report(std::string("the application's ") + kind + " " + std::to_string(id) +
                                              " is missing or damaged; playing without it");
  };
  for (const auto& c : cache::sounds) check("sound", fw::rsrc::kTypeSound, c.id);
  for (const auto& c : cache::pictures) check("picture", fw::rsrc::kTypePicture, c.id);
  for (const auto& c : cache::texts) check("help text", fw::rsrc::kTypeText, c.id);
}

// The application's resources. Without them a sound or picture is simply
// missing and a text empty: the game plays on without them. Each file is
// checked for unusable resources the first time it is seen.
std::shared_ptr<fw::ResourceFork> appResources() {
  static std::weak_ptr<fw::ResourceFork> checked;
  auto fork = fw::Runtime::current().applicationResourceFork();
  if (fork && checked.lock() != fork) {
    checked = fork;
    reportUnusable(*fork);
  }
  return fork;
}

fw::Sound sound(cache::SoundCache& c) {
  if (!c._snd) {
    if (auto fork = appResources()) c._snd = fork->GetSound(c.id);
  }
  return c._snd;
}

fw::Picture picture(cache::PictureCache& c) {
  if (!c._permapic) {
    if (auto fork = appResources()) c._permapic = fork->GetPicture(c.id);
  }
  return c._permapic;
}

const std::string& text(cache::TextCache& c) {
  if (!c.loaded) {
    if (auto fork = appResources()) c._permatext = fork->GetResource("TEXT", c.id);
    c.loaded = true;
  }
  return c._permatext;
}
}  // namespace

fw::Sound Block1() { return sound(cache::sounds[0]); }
fw::Sound Block2() { return sound(cache::sounds[1]); }
fw::Sound Block3() { return sound(cache::sounds[2]); }
fw::Sound Block4() { return sound(cache::sounds[3]); }
fw::Sound sWrongAnswer() { return sound(cache::sounds[4]); }
fw::Sound sGameOver() { return sound(cache::sounds[5]); }
fw::Sound sNewGame() { return sound(cache::sounds[6]); }
fw::Sound sNewRound() { return sound(cache::sounds[7]); }
fw::Sound sPoints() { return sound(cache::sounds[8]); }
fw::Sound sShowMe() { return sound(cache::sounds[9]); }
fw::Sound sRepeat() { return sound(cache::sounds[10]); }

fw::Picture QELMemorySplash() { return picture(cache::pictures[0]); }
fw::Picture QELMemorySplashSmall() { return picture(cache::pictures[1]); }
fw::Picture GameOver2() { return picture(cache::pictures[2]); }
fw::Picture redBlock() { return picture(cache::pictures[3]); }
fw::Picture blueBlock() { return picture(cache::pictures[4]); }
fw::Picture greenBlock() { return picture(cache::pictures[5]); }
fw::Picture yellowBlock() { return picture(cache::pictures[6]); }
fw::Picture Watch3() { return picture(cache::pictures[7]); }
fw::Picture goodjob3() { return picture(cache::pictures[8]); }
fw::Picture GameOver3() { return picture(cache::pictures[9]); }
fw::Picture Repeat4() { return picture(cache::pictures[10]); }
fw::Picture Listen() { return picture(cache::pictures[11]); }
fw::Picture pLoading() { return picture(cache::pictures[12]); }

std::string ReadMeFirst6() { return text(cache::texts[0]); }
std::string ReadMeFirst7() { return text(cache::texts[1]); }
std::string ReadMeFirstMac0() { return text(cache::texts[2]); }
std::string ReadMeFirstMac1() { return text(cache::texts[3]); }
std::string ReadMeFirstMac2() { return text(cache::texts[4]); }
std::string ReadMeFirstMac3() { return text(cache::texts[5]); }
std::string ReadMeFirstMac4() { return text(cache::texts[6]); }
std::string ReadMeFirstMac8() { return text(cache::texts[7]); }

void ReleaseCaches() {
  for (auto& c : cache::sounds) c._snd = fw::Sound();
  for (auto& c : cache::pictures) c._permapic = nullptr;
  for (auto& c : cache::texts) c._permatext.clear();
}

}  // namespace assets
