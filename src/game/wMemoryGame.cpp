/*
 * Runs a pattern-memory game on four card slots, each a framed rectangle, a picture canvas, a
 * Listen button and a word label, reached by number through slot(). After the opening block
 * rotation, timers drive everything. Show Me starts tmrPlayGame, which lights frames or gathers
 * words for the first iStep pattern entries and then opens the cards to clicks. Each click is
 * scored at once, and after iStep clicks tmrCheckAnswer judges the whole answer. A match lengthens
 * the pattern or starts the next round; a miss runs the falling game-over banner, after which New
 * Game starts over from round 1.
 */
#include "wMemoryGame.h"

#include <stdexcept>

#include "MenuBar1.h"
#include "Resources.h"
#include "mGlobals.h"

namespace game {

using fw::RGB;
using fw::Str;
using namespace assets;

namespace {
// Any fill other than kWhite counts as a lit frame to the timers below, so every frame must go
// back to exactly this colour.
constexpr fw::Color kWhite = RGB(255, 255, 255);
constexpr fw::Color kBlack = RGB(0, 0, 0);
constexpr fw::Color kGreen = RGB(0, 255, 0);
constexpr fw::Color kRed = RGB(255, 0, 0);
constexpr fw::Color kRightClick = RGB(100, 255, 100);
constexpr fw::Color kWrongClick = RGB(255, 100, 100);

// Frames light in the colour of the round: green, light red, blue, in turn.
fw::Color stepColour(std::int32_t round) {
  // Round 1 gives (1 + 2) % 3 = 0, green; round 2 gives light red; round 3 gives blue; round 4
  // gives green again.
  switch ((round + 2) % 3) {
    case 0: return RGB(0, 255, 0);
    case 1: return RGB(255, 100, 100);
    default: return RGB(0, 100, 255);
  }
}

// The pace of a coloured presentation quickens by 50 ms a round down to 100 ms.
int paceOfRound(std::int32_t round) {
  // Rounds 0 and 1 get 400 ms; from round 7 on the pace stays at 100 ms.
  if (round < 2) return 400;
  if (round == 2) return 350;
  if (round == 3) return 300;
  if (round == 4) return 250;
  if (round == 5) return 200;
  if (round == 6) return 150;
  return 100;
}

// The accessor is called only while sound is on.
void play(fw::Sound (*sound)()) {
  if (mGlobals::bSoundOn) sound().Play();
}

fw::Sound (*const kSlotTone[4])() = {Block1, Block2, Block3, Block4};
}  // namespace

class wMemoryGame& wMemoryGame() { return fw::Runtime::current().implicitInstance<class wMemoryGame>(); }

// Any n outside 1..4 throws, so every pattern and answer value must stay within that range.
wMemoryGame::Slot wMemoryGame::slot(int n) {
  switch (n) {
    case 1: return {Rectangle1, Canvas1, stBlock1, bReclick1, iRect1Color, sCard1Title};
    case 2: return {Rectangle2, Canvas2, stBlock2, bReclick2, iRect2Color, sCard2Title};
    case 3: return {Rectangle3, Canvas3, stBlock3, bReclick3, iRect3Color, sCard3Title};
    case 4: return {Rectangle4, Canvas4, stBlock4, bReclick4, iRect4Color, sCard4Title};
  }
  throw std::out_of_range("no card slot " + std::to_string(n));
}

// ================================================================ opening

void wMemoryGame::Layout() {
  MenuBar = &app::MenuBar1();
  // An untitled window of fixed size that can be minimised but not closed:
  // the game ends through Quit.
  applyFrame({.width = 969, .height = 700, .minWidth = 969, .minHeight = 700, .maxWidth = 969, .maxHeight = 700, .title = "",
              .hasBackColor = true, .backColor = kWhite, .closeButton = false, .placement = 2});
}

void wMemoryGame::CreateControls() { _CreateControls0(); }

// Each canvas is added inside its frame and each Listen button on its canvas, all at window
// coordinates. Every timer starts with Mode 0, the value that the handlers set to stop one.
void wMemoryGame::_CreateControls0() {
  auto frame = [this](fw::Rectangle& r, const char* name, int left, int top) {
    add(r, name, nullptr, left, top, 282, 287);
    r.FillColor = kWhite;
    r.BorderWidth = 5;
    r.TopLeftColor = kBlack;
    r.BottomRightColor = RGB(128, 128, 128);
  };
  auto picture = [this](fw::Canvas& c, const char* name, fw::Control& parent, int left, int top, fw::Picture p) {
    add(c, name, &parent, left, top, 250, 220);
    c.Backdrop = p;
  };
  auto listenButton = [this](fw::BevelButton& b, const char* name, fw::Control& parent, int left, int top) {
    add(b, name, &parent, left, top, 60, 22);
    b.Caption = "Listen";
    b.TextFont = "Geneva";
    b.TextSize = 12;
  };
  auto label = [this](fw::StaticText& t, const char* name, fw::Control* parent, int left, int top, int width,
                      int height, const char* text, const fw::TextStyle& style, bool visible) {
    add(t, name, parent, left, top, width, height);
    t.Text = text;
    t.applyStyle(style);
    t.Visible = visible;
  };
  const fw::TextStyle cardWord{.font = "Geneva", .size = 24, .align = fw::AlignCenter};
  const fw::TextStyle readout{.font = "Geneva", .size = 24};
  const fw::TextStyle goal{.font = "Geneva", .size = 14, .multiline = true};
  const fw::TextStyle caption{.font = "Geneva", .size = 10, .align = fw::AlignCenter};
  auto timer = [this](fw::Timer& t, const char* name, int period) {
    add(t, name);
    t.Mode = 0;
    t.Period = period;
  };

  frame(Rectangle4, "Rectangle4", 651, 386);
  picture(Canvas4, "Canvas4", Rectangle4, 667, 396, greenBlock());
  listenButton(BevelButton4, "BevelButton4", Canvas4, 673, 402);
  label(stBlock4, "stBlock4", &Rectangle4, 659, 632, 266, 28, "", cardWord, true);
  frame(Rectangle3, "Rectangle3", 291, 386);
  picture(Canvas3, "Canvas3", Rectangle3, 303, 396, yellowBlock());
  listenButton(BevelButton3, "BevelButton3", Canvas3, 309, 402);
  label(stBlock3, "stBlock3", &Rectangle3, 299, 632, 266, 28, "", cardWord, true);
  frame(Rectangle2, "Rectangle2", 651, 17);
  picture(Canvas2, "Canvas2", Rectangle2, 667, 27, blueBlock());
  listenButton(BevelButton2, "BevelButton2", Canvas2, 673, 33);
  label(stBlock2, "stBlock2", &Rectangle2, 659, 260, 266, 28, "", cardWord, true);
  frame(Rectangle1, "Rectangle1", 291, 17);
  picture(Canvas1, "Canvas1", Rectangle1, 303, 27, redBlock());
  listenButton(BevelButton1, "BevelButton1", Canvas1, 309, 33);
  label(stBlock1, "stBlock1", &Rectangle1, 299, 260, 266, 28, "", cardWord, true);
  label(efStringLength, "efStringLength", nullptr, 31, 211, 230, 28, "Pattern Length:", readout, false);
  label(efRoundNumber, "efRoundNumber", nullptr, 31, 131, 230, 28, "Round Number:", readout, false);
  label(efScore, "efScore", nullptr, 31, 171, 230, 28, "Score:", readout, false);
  add(Canvas5, "Canvas5", nullptr, 33, 37, 196, 70);
  Canvas5.Backdrop = QELMemorySplashSmall();
  label(stGoal, "stGoal", nullptr, 66, 256, 155, 46, "Repeat _ in a row to move to next round.", goal, false);
  // Top 705 lies below the 700-pixel window, so the banner waits out of sight until tmrGameOver
  // moves it.
  add(cvGameOver, "cvGameOver", nullptr, 379, 705, 470, 96);
  cvGameOver.Backdrop = GameOver2();
  cvGameOver.Visible = false;
  timer(tmrGameOver, "tmrGameOver", 15);
  add(pbNewGame, "pbNewGame", nullptr, 29, 433, 200, 40);
  pbNewGame.Caption = "New Game";
  pbNewGame.TextFont = "Geneva";
  pbNewGame.TextSize = 18;
  pbNewGame.Default = false;
  pbNewGame.Cancel = false;
  pbNewGame.Visible = false;
  pbNewGame.Enabled = false;
  add(pbShowMe, "pbShowMe", nullptr, 515, 325, 200, 40);
  pbShowMe.Caption = "Show Me The Pattern";
  pbShowMe.TextFont = "Geneva";
  pbShowMe.TextSize = 14;
  pbShowMe.Default = true;
  pbShowMe.Cancel = false;
  pbShowMe.Visible = false;
  pbShowMe.Enabled = false;
  // Canvas6 and pbShowMe share nearly the same place; the game swaps them by moving one to Left
  // 1000 and bringing the other back.
  add(Canvas6, "Canvas6", nullptr, 500, 310, 227, 66);
  Canvas6.Backdrop = GameOver3();
  timer(tmrPlayGame, "tmrPlayGame", 400);
  timer(tmrRespond, "tmrRespond", 25);
  timer(tmrCheckAnswer, "tmrCheckAnswer", 10);
  timer(tmrFlashRound, "tmrFlashRound", 100);
  timer(tmrFlashScore, "tmrFlashScore", 100);
  timer(tmrFlashPattern, "tmrFlashPattern", 100);
  timer(tmrRotateBlocks, "tmrRotateBlocks", 450);
  label(stCaption, "stCaption", nullptr, 11, 360, 240, 20, " -", caption, false);

  // cardClicked always returns false, so a card click never asks for MouseUp.
  Canvas1.MouseDown = [this](int x, int y) { return Canvas1_MouseDown(x, y); };
  Canvas2.MouseDown = [this](int x, int y) { return Canvas2_MouseDown(x, y); };
  Canvas3.MouseDown = [this](int x, int y) { return Canvas3_MouseDown(x, y); };
  Canvas4.MouseDown = [this](int x, int y) { return Canvas4_MouseDown(x, y); };
  BevelButton1.Action = [this] { BevelButton1_Action(); };
  BevelButton2.Action = [this] { BevelButton2_Action(); };
  BevelButton3.Action = [this] { BevelButton3_Action(); };
  BevelButton4.Action = [this] { BevelButton4_Action(); };
  pbNewGame.Action = [this] { pbNewGame_Action(); };
  pbShowMe.Action = [this] { pbShowMe_Action(); };
  tmrGameOver.Action = [this] { tmrGameOver_Action(); };
  tmrPlayGame.Action = [this] { tmrPlayGame_Action(); };
  tmrRespond.Action = [this] { tmrRespond_Action(); };
  tmrCheckAnswer.Action = [this] { tmrCheckAnswer_Action(); };
  tmrFlashRound.Action = [this] { tmrFlashRound_Action(); };
  tmrFlashScore.Action = [this] { tmrFlashScore_Action(); };
  tmrFlashPattern.Action = [this] { tmrFlashPattern_Action(); };
  tmrRotateBlocks.Action = [this] { tmrRotateBlocks_Action(); };
}

void wMemoryGame::AddMenuHandlers() {
  AddMenuHandler("FileNewGame", [this] { return _FileNewGame_Action(); });
}

// Shows the readouts at round 0 and starts the block rotation; New Game is shown but stays
// disabled until the rotation ends.
void wMemoryGame::Event_Open() {
  for (fw::StaticText* t : {&efRoundNumber, &efScore, &efStringLength, &stGoal}) t->TextFont = mGlobals::sAppFont;
  pbNewGame.TextFont = mGlobals::sAppFont;
  for (fw::StaticText* t : {&stBlock1, &stBlock2, &stBlock3, &stBlock4}) t->TextFont = mGlobals::sAppFont;

  // In any other mode the caption keeps the text it was given at creation.
  if (mGlobals::sGameMode == "VoicePattern") pbShowMe.Caption = "Tell Me The Pattern";
  if (mGlobals::sGameMode == "ColoredPattern") pbShowMe.Caption = "Show Me The Pattern";

  mGlobals::iRoundNumber = 0;
  mGlobals::iStringLength = 0;
  mGlobals::iScore = 0;
  mGoalSetter();
  mGlobals::sPracticeMode = "fourSquarePractice";
  bReadyToAcceptAnswer = false;
  iStep = 0;
  writeReadouts();
  Canvas6.Backdrop = pLoading();
  for (fw::BevelButton* b : {&BevelButton1, &BevelButton2, &BevelButton3, &BevelButton4}) b->Enabled = false;
  pbNewGame.Visible = true;
  pbNewGame.Enabled = false;
  iRotateBlocks = 0;
  tmrRotateBlocks.Period = 450;
  tmrRotateBlocks.Mode = 2;
}

void wMemoryGame::Event_EnableMenuItems() {
  // The item is enabled every time; its action refuses to start a game until the rotation has
  // finished.
  if (MenuBar.get()) {
    if (fw::MenuItem* item = MenuBar.get()->find("FileNewGame")) item->Enabled = true;
  }
}

bool wMemoryGame::_FileNewGame_Action() {
  if (mGlobals::bRotateFinished) QELnewGame();
  return false;
}

void wMemoryGame::tmrRotateBlocks_Action() {
  using PictureAccessor = fw::Picture (*)();
  // The block on slots 1..4 at each step; the first and last show the design.
  static const PictureAccessor arrangement[5][4] = {
      {redBlock, blueBlock, yellowBlock, greenBlock},
      {yellowBlock, redBlock, blueBlock, greenBlock},
      {greenBlock, yellowBlock, redBlock, blueBlock},
      {blueBlock, greenBlock, redBlock, yellowBlock},
      {redBlock, blueBlock, yellowBlock, greenBlock},
  };
  // The previous sPoints is cut off before the next one plays, even with sound off.
  sPoints().Stop();
  // At 450 ms a tick, ticks 0 to 4 show the five rows, and the sixth tick enables New Game and
  // stops the timer, about 2.7 s in all.
  if (iRotateBlocks >= 0 && iRotateBlocks <= 4) {
    play(sPoints);
    const auto& row = arrangement[iRotateBlocks];
    Canvas1.Backdrop = row[0]();
    Canvas2.Backdrop = row[1]();
    Canvas3.Backdrop = row[2]();
    Canvas4.Backdrop = row[3]();
    iRotateBlocks = iRotateBlocks + 1;
  } else if (iRotateBlocks >= 5) {
    play(sPoints);
    pbNewGame.Visible = true;
    pbNewGame.Default = true;
    pbNewGame.Enabled = true;
    tmrRotateBlocks.Mode = 0;
    iRotateBlocks = 0;
    mGlobals::bRotateFinished = true;
  }
}

// ================================================================ new game and new round

void wMemoryGame::writeReadouts() {
  // Round, score and pattern length are rewritten from mGlobals; the goal sentence takes iGoal, so
  // mGoalSetter must run first when the round changes.
  efRoundNumber.Text = "Round Number: " + Str(mGlobals::iRoundNumber);
  efScore.Text = "Score: " + Str(mGlobals::iScore);
  efStringLength.Text = "Pattern Length: " + Str(mGlobals::iStringLength);
  stGoal.Text = "Repeat " + Str(mGlobals::iGoal) + " in a row to move to next round.";
}

void wMemoryGame::drawCards() {
  // Cards are drawn by rejection: a card already dealt to an earlier slot is drawn again, so
  // mGetRandCard must be able to return at least four different cards or this loop never ends.
  std::int32_t dealt[4] = {0, 0, 0, 0};
  for (int n = 1; n <= 4; ++n) {
    std::int32_t card;
    bool taken;
    do {
      card = mGlobals::mGetRandCard();
      taken = false;
      for (int before = 0; before < n - 1; ++before) taken = taken || card == dealt[before];
    } while (taken);
    dealt[n - 1] = card;
    fw::Picture picture = mGlobals::mOpenCard(card);
    Slot s = slot(n);
    s.title = mGlobals::mGetCardTitle(card);
    s.word.Text = s.title;
    s.picture.Backdrop = picture;
  }
}

void wMemoryGame::drawPattern(fw::Random& random) {
  // The whole array is filled at once, and each turn shows only its first iStep entries. No entry
  // equals the one before it: after a 2, the draw repeats until 1, 3 or 4 comes.
  for (std::size_t i = 0; i < iPattern.size(); ++i) {
    std::int32_t n = random.InRange(1, 4);
    if (i > 0) {
      while (n == iPattern[i - 1]) n = random.InRange(1, 4);
    }
    iPattern[i] = n;
  }
}

void wMemoryGame::QELnewGame() {
  fw::Random random;
  play(sNewGame);
  // Stops the presentation, response and check timers, so nothing from an earlier turn runs into
  // the new game.
  tmrPlayGame.Mode = 0;
  tmrRespond.Mode = 0;
  tmrCheckAnswer.Mode = 0;
  // Clicks made before this game's first presentation must not be scored
  // against its pattern.
  bReadyToAcceptAnswer = false;
  mGlobals::iRoundNumber = 1;
  mGlobals::iStringLength = 1;
  mGlobals::iScore = 0;
  // 2 is round 1's goal as mGoalSetter computes it.
  mGlobals::iGoal = 2;
  mGlobals::sPracticeMode = "fourSquarePractice";
  iStep = 0;
  iClicks = 0;
  writeReadouts();
  Canvas6.Backdrop = pLoading();
  stCaption.Left = 14;
  stCaption.Top = 405;
  stCaption.Visible = true;
  stCaption.Text = "";
  for (fw::StaticText* t : {&efRoundNumber, &efScore, &efStringLength, &stGoal}) t->Visible = true;
  for (fw::BevelButton* b : {&BevelButton1, &BevelButton2, &BevelButton3, &BevelButton4}) b->Enabled = true;
  pbNewGame.Enabled = false;
  pbNewGame.Default = false;
  pbNewGame.Visible = false;
  drawCards();
  drawPattern(random);
  iAnswer.fill(0);
  iClicks = 0;
  iRect1Color = iRect2Color = iRect3Color = iRect4Color = 0;
  // Moves the loading picture out and the Show Me button in.
  Canvas6.Visible = false;
  Canvas6.Enabled = false;
  Canvas6.Left = 1000;
  pbShowMe.Enabled = true;
  pbShowMe.Visible = true;
  pbShowMe.Left = 515;
}

// Pattern length starts over at 1 and a fresh pattern is drawn; cards are redealt only in
// VoicePattern. Canvas6 and pbShowMe are left for tmrCheckAnswer, the caller, to swap.
void wMemoryGame::QELGenNewLevel() {
  fw::Random random;
  tmrPlayGame.Mode = 0;
  tmrCheckAnswer.Mode = 0;
  mGlobals::iStringLength = 1;
  iClicks = 0;
  iStep = 0;
  mGlobals::iRoundNumber = mGlobals::iRoundNumber + 1;
  // Round 501 wraps to 1.
  if (mGlobals::iRoundNumber > 500) mGlobals::iRoundNumber = 1;
  mGoalSetter();
  writeReadouts();
  Canvas6.Backdrop = pLoading();
  stCaption.Left = 14;
  stCaption.Top = 405;
  stCaption.Visible = true;
  stCaption.Text = "";
  for (fw::StaticText* t : {&efRoundNumber, &efScore, &efStringLength, &stGoal}) t->Visible = true;
  for (fw::BevelButton* b : {&BevelButton1, &BevelButton2, &BevelButton3, &BevelButton4}) b->Enabled = true;
  pbNewGame.Enabled = false;
  pbNewGame.Default = false;
  pbNewGame.Visible = false;
  if (mGlobals::sGameMode == "VoicePattern") drawCards();
  drawPattern(random);
  iAnswer.fill(0);
  iClicks = 0;
  iRect1Color = iRect2Color = iRect3Color = iRect4Color = 0;
}

// The goal is round × 2, e.g. 6 in round 3; tmrCheckAnswer starts the next round once the pattern
// length passes it, so a round takes that many matches in a row.
void wMemoryGame::mGoalSetter() { mGlobals::iGoal = mGlobals::iRoundNumber * 2; }

// ================================================================ turn

void wMemoryGame::pbShowMe_Action() {
  sPattern = "";
  tmrPlayGame.Mode = 0;
  play(sShowMe);
  // VoicePattern's 1 ms period gathers the words almost at once; ColoredPattern slows or quickens
  // with the round.
  if (mGlobals::sGameMode == "ColoredPattern") tmrPlayGame.Period = paceOfRound(mGlobals::iRoundNumber);
  if (mGlobals::sGameMode == "VoicePattern") tmrPlayGame.Period = 1;
  if (mGlobals::sGameMode == "ColoredPattern") Canvas6.Backdrop = Watch3();
  if (mGlobals::sGameMode == "VoicePattern") Canvas6.Backdrop = Listen();
  stCaption.Left = 14;
  stCaption.Top = 405;
  stCaption.Visible = false;
  stCaption.Text = "";
  // Each press shows one entry more than the last; iStep is both the count of entries presented
  // and the count of clicks expected. After a new level iStep is 0, so the first press shows one
  // entry.
  iStep = iStep + 1;
  iPositionToStep = 0;
  iClicks = 0;
  tmrPlayGame.Mode = 2;
  pbShowMe.Enabled = false;
  pbShowMe.Visible = false;
  pbShowMe.Left = 1000;
  Canvas6.Visible = true;
  Canvas6.Enabled = true;
  Canvas6.Left = 500;
}

// Worked trace, ColoredPattern with iStep 2: tick 1 lights entry 0; tick 2 whitens it and lights
// entry 1; tick 3 whitens that one, prompts for clicks, stops itself and starts tmrRespond. In
// VoicePattern the ticks collect words instead, one tick speaks the sentence and waits iStep
// seconds, and the next tick prompts.
void wMemoryGame::tmrPlayGame_Action() {
  // Whiten the frame that the last tick lit: the first one not at rest.
  if (iReadyToClear == 1) {
    for (int n = 1; n <= 4; ++n) {
      fw::Rectangle& frame = slot(n).frame;
      if (frame.FillColor != kWhite) {
        frame.FillColor = kWhite;
        break;
      }
    }
    iReadyToClear = 0;
  }

  // Speaking raises iPositionToStep past iStep, so the tick after it takes the prompt branch.
  if (iPositionToStep >= iStep) {
    if (mGlobals::sGameMode == "VoicePattern" && iPositionToStep == iStep) {
      // The whole pattern is spoken at once; the prompt waits a second a word.
      fw::Speak(sPattern, false);
      tmrPlayGame.Period = iStep * 1000;
      iPositionToStep = iPositionToStep + 1;
    } else {
      play(sRepeat);
      Canvas6.Left = 39;
      Canvas6.Backdrop = Repeat4();
      // Every card is open to the first click.
      bReclick1 = bReclick2 = bReclick3 = bReclick4 = true;
      bReadyToAcceptAnswer = true;
      stCaption.Left = 14;
      stCaption.Top = 405;
      stCaption.Visible = true;
      if (mGlobals::sGameMode == "ColoredPattern") stCaption.Text = "Click the pictures in the order you were shown.";
      if (mGlobals::sGameMode == "VoicePattern") stCaption.Text = "Click the pictures in the order you were told.";
      tmrPlayGame.Mode = 0;
      tmrRespond.Period = 25;
      tmrRespond.Mode = 2;
    }
  }

  if (iPositionToStep < iStep) {
    // Because the branch above can raise iPositionToStep, this block runs only while entries
    // remain to be shown.
    const std::int32_t n = iPattern.at(std::size_t(iPositionToStep));
    Slot s = slot(n);
    if (mGlobals::sGameMode == "VoicePattern") sPattern = sPattern + s.word.Text + ", ";
    if (mGlobals::sGameMode == "ColoredPattern") {
      play(kSlotTone[n - 1]);
      s.frame.FillColor = stepColour(mGlobals::iRoundNumber);
    }
    iPositionToStep = iPositionToStep + 1;
    iReadyToClear = 1;
  }
}

// ================================================================ clicks

bool wMemoryGame::cardClicked(int n) {
  Slot s = slot(n);
  // Clicks are refused before the prompt, after the last expected click, and on the card just
  // clicked. Each click blocks only its own card, so the same card cannot be taken twice in a row
  // unless a wrong click reopened it.
  if (!bReadyToAcceptAnswer || !s.reclick) return false;
  bReclick1 = n != 1;
  bReclick2 = n != 2;
  bReclick3 = n != 3;
  bReclick4 = n != 4;
  iAnswer.at(std::size_t(iClicks)) = n;
  // mAdjustScore reads the answer at iClicks, so iClicks is raised only after it.
  mAdjustScore();
  iClicks = iClicks + 1;
  // The frame stays lit for 10 tmrRespond ticks and whitens on the 11th, about 275 ms at 25 ms a
  // tick.
  s.flashCount = 10;
  if (iClicks >= iStep) {
    tmrCheckAnswer.Period = 10;
    tmrCheckAnswer.Mode = 2;
    bReadyToAcceptAnswer = false;
  }
  return false;
}

bool wMemoryGame::Canvas1_MouseDown(int, int) { return cardClicked(1); }
bool wMemoryGame::Canvas2_MouseDown(int, int) { return cardClicked(2); }
bool wMemoryGame::Canvas3_MouseDown(int, int) { return cardClicked(3); }
bool wMemoryGame::Canvas4_MouseDown(int, int) { return cardClicked(4); }

// Speaks the card's title; drawCards gives the word label the same text.
void wMemoryGame::listen(int n) { fw::Speak(slot(n).title, false); }

void wMemoryGame::BevelButton1_Action() { listen(1); }
void wMemoryGame::BevelButton2_Action() { listen(2); }
void wMemoryGame::BevelButton3_Action() { listen(3); }
void wMemoryGame::BevelButton4_Action() { listen(4); }

// A right click adds 10 and starts a green score flash. A wrong click takes off 10, with a red
// flash, only when the score is at least 10, so it never goes negative: a score of 5 stays 5.
void wMemoryGame::mAdjustScore() {
  const std::size_t i = std::size_t(iClicks);
  const std::int32_t a = iAnswer.at(i);
  Slot s = slot(a);
  if (a == iPattern.at(i)) {
    s.frame.FillColor = kRightClick;
    play(kSlotTone[a - 1]);
    mGlobals::iScore = mGlobals::iScore + 10;
    iScoreFlashCode = 1;
    efScore.TextColor = kBlack;
    tmrFlashScore.Period = 100;
    tmrFlashScore.Mode = 2;
  } else {
    // A wrong click reopens every card, the clicked one included.
    bReclick1 = bReclick2 = bReclick3 = bReclick4 = true;
    s.frame.FillColor = kWrongClick;
    play(sWrongAnswer);
    if (mGlobals::iScore > 9) {
      iScoreFlashCode = 2;
      efScore.TextColor = kBlack;
      tmrFlashScore.Period = 100;
      tmrFlashScore.Mode = 2;
      mGlobals::iScore = mGlobals::iScore - 10;
    }
  }
  efScore.Text = "Score: " + Str(mGlobals::iScore);
}

// For example, with slots 1 and 3 both lit, slot 3's counter stays untouched until slot 1's frame
// is white.
void wMemoryGame::tmrRespond_Action() {
  // Only the lowest-numbered lit frame counts down; the others wait their turn.
  for (int n = 1; n <= 4; ++n) {
    Slot s = slot(n);
    if (s.frame.FillColor == kWhite) continue;
    if (s.flashCount > 0)
      s.flashCount = s.flashCount - 1;
    else
      s.frame.FillColor = kWhite;
    return;
  }
}

// ================================================================ judging

void wMemoryGame::tmrCheckAnswer_Action() {
  bool match = true;
  for (int n = 1; n <= 4; ++n)
    if (slot(n).frame.FillColor != kWhite) return;  // wait for the click flashes to end
  // Only the first iStep answers are compared, and any one difference fails the turn.
  for (std::int32_t i = 0; i < iStep; ++i)
    if (iAnswer.at(std::size_t(i)) != iPattern.at(std::size_t(i))) match = false;

  if (match) {
    stCaption.Left = 19;
    stCaption.Top = 405;
    stCaption.Visible = true;
    stCaption.Text = "";
    mGlobals::iStringLength = mGlobals::iStringLength + 1;
    // Example, round 1 with goal 2: matches at lengths 1 and 2 raise the length to 3, which passes
    // the goal and starts round 2.
    if (mGlobals::iGoal < mGlobals::iStringLength) {
      QELGenNewLevel();
      iRndFlashCount = 0;
      tmrFlashRound.Period = 100;
      tmrFlashRound.Mode = 2;
    }
    // After a new level this shows the length of 1 that QELGenNewLevel reset it to.
    efStringLength.Text = "Pattern Length: " + Str(mGlobals::iStringLength);
    iPatternFlashCount = 0;
    tmrFlashPattern.Mode = 2;
    tmrRespond.Mode = 0;
    tmrCheckAnswer.Mode = 0;
    // Brings Show Me back for the next turn.
    Canvas6.Visible = false;
    Canvas6.Enabled = false;
    Canvas6.Left = 1000;
    pbShowMe.Enabled = true;
    pbShowMe.Visible = true;
    pbShowMe.Left = 515;
  } else {
    Canvas6.Left = 19;
    Canvas6.Backdrop = GameOver3();
    tmrRespond.Mode = 0;
    play(sGameOver);
    bReadyDisplayGameOver = true;
    // pbShowMe is still disabled from pbShowMe_Action, which is how tmrGameOver knows to offer New
    // Game when the banner has passed.
    tmrGameOver.Mode = 2;
    stCaption.Left = 16;
    stCaption.Top = 390;
    stCaption.Text = "You didn't match the pattern!";
    tmrCheckAnswer.Mode = 0;
  }
}

// ================================================================ flashes

void wMemoryGame::countedFlash(fw::Timer& timer, fw::StaticText& readout, std::int32_t& count, std::int32_t limit,
                               fw::Sound (*sound)()) {
  // The caller must zero count before starting the timer. With limit 6, ticks 1, 3 and 5 turn the
  // readout green and play the sound, ticks 2 and 4 turn it black, and tick 6 leaves it black and
  // stops the timer; limit 3 gives one flash.
  count = count + 1;
  if (count < limit && readout.TextColor != kGreen) {
    readout.TextColor = kGreen;
    play(sound);
  } else if (count < limit) {
    readout.TextColor = kBlack;
  } else {
    readout.TextColor = kBlack;
    timer.Mode = 0;
  }
}

void wMemoryGame::tmrFlashRound_Action() { countedFlash(tmrFlashRound, efRoundNumber, iRndFlashCount, 6, sNewRound); }

void wMemoryGame::tmrFlashPattern_Action() {
  countedFlash(tmrFlashPattern, efStringLength, iPatternFlashCount, 3, sPoints);
}

void wMemoryGame::tmrFlashScore_Action() {
  // mAdjustScore sets the score black before starting the timer, so the first tick colours it by
  // the code and the second tick restores black and stops: two ticks a flash.
  if (iScoreFlashCode == 1 && efScore.TextColor == kBlack) {
    efScore.TextColor = kGreen;
    iScoreFlashCode = 0;
  } else if (iScoreFlashCode == 2 && efScore.TextColor == kBlack) {
    efScore.TextColor = kRed;
    iScoreFlashCode = 0;
  } else if (efScore.TextColor == kRed || efScore.TextColor == kGreen) {
    efScore.TextColor = kBlack;
    tmrFlashScore.Mode = 0;
  }
}

// ================================================================ banner

void wMemoryGame::tmrGameOver_Action() {
  if (bReadyDisplayGameOver) {
    cvGameOver.Top = -100;
    cvGameOver.Left = 312;
    cvGameOver.Visible = true;
    bReadyDisplayGameOver = false;
  }
  // Starting from -100 and moving 8 px per 15 ms tick, the banner passes 708 on tick 102, about
  // 1.5 s.
  cvGameOver.Top = cvGameOver.Top + 8;
  if (cvGameOver.Top > 708) {
    cvGameOver.Visible = false;
    cvGameOver.Top = 650;
    cvGameOver.Left = 312;
    for (fw::BevelButton* b : {&BevelButton1, &BevelButton2, &BevelButton3, &BevelButton4}) b->Enabled = true;
    // New Game is offered only when Show Me is not waiting, that is after a lost game.
    if (!pbShowMe.Enabled) {
      pbNewGame.Visible = true;
      pbNewGame.Default = true;
      pbNewGame.Enabled = true;
    }
    tmrGameOver.Mode = 0;
  }
}

void wMemoryGame::pbNewGame_Action() { QELnewGame(); }

}  // namespace game
