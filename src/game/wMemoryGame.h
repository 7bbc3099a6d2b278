// The game window: four card slots (framed picture, "Listen" button, word),
// the read-outs, the status picture, the buttons, the caption line, the
// sliding game-over banner, and the eight timers that drive a game.
//
// Card slots are 1 top left, 2 top right, 3 bottom left, 4 bottom right; the
// controls of a slot carry its digit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Runtime.h"

namespace game {

class wMemoryGame : public fw::Window {
 public:
  std::string className() const override { return "wMemoryGame.wMemoryGame"; }

  // ---- state
  bool bReadyDisplayGameOver = false;  // the next banner tick puts the banner at its start
  std::string sCard1Title, sCard2Title, sCard3Title, sCard4Title;
  std::array<std::int32_t, 1001> iPattern{};  // card slots 1..4 of the game or round
  bool bReadyToAcceptAnswer = false;
  std::int32_t iStep = 0;            // steps in the current turn
  std::int32_t iPositionToStep = 0;  // next step to present
  std::array<std::int32_t, 1001> iAnswer{};  // slots clicked in the current turn
  std::int32_t iClicks = 0;
  std::int32_t iRect1Color = 0, iRect2Color = 0, iRect3Color = 0, iRect4Color = 0;  // click-flash countdowns
  std::int32_t iReadyToClear = 0;  // 1 while a presented step is lit
  std::int32_t iRndFlashCount = 0;
  std::int32_t iScoreFlashCode = 0;  // 1 gain, 2 loss, 0 none
  std::int32_t iPatternFlashCount = 0;
  std::string sPattern;  // spoken mode: the words presented so far
  std::int32_t iRotateBlocks = 0;
  bool bReclick1 = false, bReclick2 = false, bReclick3 = false, bReclick4 = false;

  // ---- controls
  fw::Rectangle Rectangle4;
  fw::Canvas Canvas4;
  fw::BevelButton BevelButton4;
  fw::StaticText stBlock4;
  fw::Rectangle Rectangle3;
  fw::Canvas Canvas3;
  fw::BevelButton BevelButton3;
  fw::StaticText stBlock3;
  fw::Rectangle Rectangle2;
  fw::Canvas Canvas2;
  fw::BevelButton BevelButton2;
  fw::StaticText stBlock2;
  fw::Rectangle Rectangle1;
  fw::Canvas Canvas1;
  fw::BevelButton BevelButton1;
  fw::StaticText stBlock1;
  fw::StaticText efStringLength;
  fw::StaticText efRoundNumber;
  fw::StaticText efScore;
  fw::Canvas Canvas5;
  fw::StaticText stGoal;
  fw::Canvas cvGameOver;
  fw::PushButton pbNewGame;
  fw::PushButton pbShowMe;
  fw::Canvas Canvas6;
  fw::StaticText stCaption;

  // ---- timers
  fw::Timer tmrGameOver;
  fw::Timer tmrPlayGame;
  fw::Timer tmrRespond;
  fw::Timer tmrCheckAnswer;
  fw::Timer tmrFlashRound;
  fw::Timer tmrFlashScore;
  fw::Timer tmrFlashPattern;
  fw::Timer tmrRotateBlocks;

  // ---- opening
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
  void AddMenuHandlers() override;
  void Event_Open() override;
  void Event_EnableMenuItems() override;
  bool _FileNewGame_Action();
  void tmrRotateBlocks_Action();

  // ---- new game and new round
  void QELnewGame();
  void QELGenNewLevel();
  void mGoalSetter();

  // ---- turn
  void pbShowMe_Action();
  void tmrPlayGame_Action();

  // ---- clicks
  bool Canvas1_MouseDown(int x, int y);
  bool Canvas2_MouseDown(int x, int y);
  bool Canvas3_MouseDown(int x, int y);
  bool Canvas4_MouseDown(int x, int y);
  void BevelButton1_Action();
  void BevelButton2_Action();
  void BevelButton3_Action();
  void BevelButton4_Action();
  void mAdjustScore();
  void tmrRespond_Action();

  // ---- judging
  void tmrCheckAnswer_Action();

  // ---- flashes
  void tmrFlashRound_Action();
  void tmrFlashScore_Action();
  void tmrFlashPattern_Action();

  // ---- banner
  void tmrGameOver_Action();
  void pbNewGame_Action();

  // The controls and properties of one card slot (1..4).
  struct Slot {
    fw::Rectangle& frame;
    fw::Canvas& picture;
    fw::StaticText& word;
    bool& reclick;
    std::int32_t& flashCount;
    std::string& title;
  };
  Slot slot(int n);

 private:
  bool cardClicked(int n);
  void listen(int n);
  void drawCards();
  void drawPattern(fw::Random& random);
  void writeReadouts();
  // Counted read-out flash: the round and pattern-length flashes.
  void countedFlash(fw::Timer& timer, fw::StaticText& readout, std::int32_t& count, std::int32_t limit,
                    fw::Sound (*sound)());
};

// The game window's one instance, made on the first call.
class wMemoryGame& wMemoryGame();

}  // namespace game
