// The desktop backend on Qt's offscreen platform: widgets follow the model,
// real input reaches the handlers, menus carry their shortcuts, message boxes
// hold the loop, and sound and speech never bring the game down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <SDL2/SDL_mixer.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "App.h"
#include "Audio.h"
#include "Desktop.h"
#include "Harness.h"
#include "MenuBar1.h"
#include "Mixing.h"
#include "ResourceFile.h"
#include "ResourceLayout.h"
#include "Runtime.h"
#include "Speech.h"
#include "mGlobals.h"
#include "wAbout.h"

namespace {

// One QApplication for the whole test binary, made only when a desktop test
// runs: the other tests in the binary have no use for Qt.
void ensureQt() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "memgame_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

using fw::RGB;

// A window with one control of each kind the game uses.
class Board : public fw::Window {
 public:
  std::string className() const override { return "Board.Board"; }

  fw::Rectangle frame;
  fw::Canvas picture;
  fw::StaticText caption;
  fw::Rectangle cover;
  fw::PushButton ok;
  fw::BevelButton listen;
  fw::GroupBox group;
  fw::RadioButton easy;
  fw::RadioButton hard;
  fw::EditField pane;
  fw::StaticText link;
  fw::Timer once;
  fw::Timer ticker;

  int okActions = 0;
  int listenActions = 0;
  int radioActions = 0;
  std::vector<std::pair<int, int>> downs, ups;
  bool pictureWantsUp = true;
  int enters = 0, exits = 0;

  void Layout() override {
    Width = 400;
    Height = 300;
    Resizeable = false;
    HasBackColor = true;
    BackColor = RGB(255, 255, 255);
  }
  void CreateControls() override {
    add(frame, "frame", nullptr, 10, 10, 120, 100);
    frame.FillColor = RGB(0, 0, 255);
    frame.BorderWidth = 4;
    frame.TopLeftColor = RGB(0, 0, 0);
    frame.BottomRightColor = RGB(128, 128, 128);
    add(picture, "picture", &frame, 20, 20, 60, 50);
    add(caption, "caption", &frame, 20, 80, 100, 26);
    caption.TextSize = 20;
    add(cover, "cover", nullptr, 100, 10, 60, 40);  // overlaps frame; made later, so above it
    cover.FillColor = RGB(0, 255, 0);
    cover.BorderWidth = 0;
    add(ok, "ok", nullptr, 200, 250, 80, 30);
    ok.Caption = "OK";
    ok.Default = true;
    add(listen, "listen", &picture, 22, 22, 40, 16);
    listen.Caption = "Listen";
    add(group, "group", nullptr, 200, 10, 180, 100);
    group.Caption = "Level";
    add(easy, "easy", &group, 210, 40, 150, 20);
    easy.Caption = "Easy";
    add(hard, "hard", &group, 210, 70, 150, 20);
    hard.Caption = "Hard";
    add(pane, "pane", nullptr, 10, 130, 180, 100);
    pane.ReadOnly = true;
    pane.Multiline = true;
    pane.ScrollbarVertical = true;
    add(link, "link", nullptr, 200, 130, 150, 20);
    link.Text = "Home page";
    link.Underline = true;
    add(once, "once");
    add(ticker, "ticker");

    ok.Action = [this] { ++okActions; };
    listen.Action = [this] { ++listenActions; };
    hard.Action = [this] { ++radioActions; };
    picture.MouseDown = [this](int x, int y) {
      downs.push_back({x, y});
      return pictureWantsUp;
    };
    picture.MouseUp = [this](int x, int y) { ups.push_back({x, y}); };
    link.MouseEnter = [this] { ++enters; };
    link.MouseExit = [this] { ++exits; };
  }
};

// A message box that is accepted by a Qt timer: what it said, and whether a
// handler ran while it was open.
struct BoxWatcher {
  std::vector<QString> texts;
  void armAfter(int ms) {
    QTimer::singleShot(ms, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      texts.push_back(box->text());
      box->accept();
    });
  }
};

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    ensureQt();
    fw::DesktopOptions options;
    options.audioDriver = "dummy";
    options.speechWorker = MEMGAME_SPEECH_WORKER;
    backend = std::make_unique<fw::DesktopBackend>(options);
    runtime = std::make_unique<fw::Runtime>(*backend);
    runtime->seed(7);
  }
  // Windows appear once they have opened, after the application's Open.
  void openApplication() { runtime->openApplication(); }
  ~DesktopTest() override {
    runtime.reset();
    backend.reset();
  }

  Board& board() {
    openApplication();
    Board& b = runtime->implicitInstance<Board>();
    QWidget* frame = backend->frameOf(b);
    if (frame && !exposed_) {
      QApplication::setActiveWindow(frame);
      exposed_ = QTest::qWaitForWindowExposed(frame);
    }
    return b;
  }
  QWidget* widget(const fw::Control& c) { return backend->widgetOf(c); }
  // The window's content as drawn now.
  QImage shot(Board& b) { return backend->contentOf(b)->grab().toImage(); }
  QColor pixel(Board& b, int x, int y) { return shot(b).pixelColor(x, y); }

  std::unique_ptr<fw::DesktopBackend> backend;
  std::unique_ptr<fw::Runtime> runtime;
  bool exposed_ = false;
};

int countPixels(const QImage& image, QRect area, const std::function<bool(QColor)>& match) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (match(image.pixelColor(x, y))) ++n;
  return n;
}

std::vector<std::uint8_t> pngOf(QColor colour, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

}  // namespace

// ---------------------------------------------------------------- widgets follow the model

TEST_F(DesktopTest, WindowContentHasTheDesignedSizeAndColour) {
  Board& b = board();
  EXPECT_EQ(backend->contentOf(b)->size(), QSize(400, 300));
  EXPECT_EQ(backend->menuBarOf(b), nullptr);
  EXPECT_EQ(pixel(b, 395, 295), QColor(255, 255, 255));
  b.BackColor = RGB(10, 20, 30);
  EXPECT_EQ(pixel(b, 395, 295), QColor(10, 20, 30));
  b.Title = "Board";
  EXPECT_EQ(backend->frameOf(b)->windowTitle(), QString("Board"));
}

TEST_F(DesktopTest, RectangleDrawsFillAndTwoBorderColours) {
  Board& b = board();
  EXPECT_EQ(pixel(b, 10 + 60, 10 + 50 + 20), QColor(0, 0, 255));  // fill, below the picture
  EXPECT_EQ(pixel(b, 12, 50), QColor(0, 0, 0));                   // left edge
  EXPECT_EQ(pixel(b, 50, 11), QColor(0, 0, 0));                   // top edge
  EXPECT_EQ(pixel(b, 10 + 118, 60 + 40), QColor(128, 128, 128));  // right edge
  EXPECT_EQ(pixel(b, 50, 10 + 98), QColor(128, 128, 128));        // bottom edge
  b.frame.FillColor = RGB(255, 255, 0);
  EXPECT_EQ(pixel(b, 70, 80), QColor(255, 255, 0));
}

TEST_F(DesktopTest, LaterControlsLieAbove) {
  Board& b = board();
  // cover (made after frame) overlaps frame's right part.
  EXPECT_EQ(pixel(b, 110, 40), QColor(0, 255, 0));
}

TEST_F(DesktopTest, TextFollowsTextAndColour) {
  Board& b = board();
  const QRect area(20, 80, 100, 26);
  auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
  auto black = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
  EXPECT_EQ(countPixels(shot(b), area.adjusted(2, 2, -12, -2), black), 0);  // empty text
  b.caption.Text = "MMMM";
  EXPECT_GT(countPixels(shot(b), area, black), 20);
  b.caption.TextColor = RGB(255, 0, 0);
  const QImage now = shot(b);
  EXPECT_GT(countPixels(now, area, red), 20);
  EXPECT_EQ(countPixels(now, area.adjusted(0, 0, -12, -2), black), 0);
}

TEST_F(DesktopTest, CanvasShowsItsBackdropAndNothingForNil) {
  Board& b = board();
  EXPECT_EQ(pixel(b, 70, 65), QColor(0, 0, 255));  // picture area, no backdrop: the frame shows through
  b.picture.Backdrop = fw::makePicture(pngOf(QColor(255, 0, 0), 60, 50), 200);
  EXPECT_EQ(pixel(b, 70, 65), QColor(255, 0, 0));
  b.picture.Backdrop = fw::makePicture(pngOf(QColor(0, 128, 0), 30, 20), 201);
  EXPECT_EQ(pixel(b, 45, 39), QColor(0, 128, 0));
  EXPECT_EQ(pixel(b, 70, 65), QColor(0, 0, 255));  // unscaled: the smaller picture leaves the rest
  b.picture.Backdrop = fw::Picture();
  EXPECT_EQ(pixel(b, 45, 39), QColor(0, 0, 255));
  // Bytes that are not a PNG show nothing rather than fail, and say so once.
  testing::internal::CaptureStderr();
  b.picture.Backdrop = fw::makePicture({1, 2, 3}, 202);
  EXPECT_EQ(pixel(b, 45, 39), QColor(0, 0, 255));
  b.picture.Refresh();
  EXPECT_EQ(pixel(b, 45, 39), QColor(0, 0, 255));
  // Other parts of the process (Qt, the sound device) may write lines of their own meanwhile.
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string line = "memgame: picture 202 cannot be shown\n";
  const auto first = err.find(line);
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(line, first + 1), std::string::npos) << "said once: " << err;
}

TEST_F(DesktopTest, VisibilityEnablingAndPositionFollowTheModelThroughParents) {
  Board& b = board();
  QWidget* listen = widget(b.listen);
  ASSERT_NE(listen, nullptr);
  EXPECT_TRUE(listen->isVisible());
  EXPECT_EQ(listen->mapTo(backend->contentOf(b), QPoint(0, 0)), QPoint(22, 22));

  b.picture.Visible = false;  // the button is drawn on the picture
  EXPECT_FALSE(listen->isVisible());
  b.picture.Visible = true;
  EXPECT_TRUE(listen->isVisible());
  b.listen.Visible = false;
  EXPECT_FALSE(listen->isVisible());
  b.listen.Visible = true;

  b.frame.Enabled = false;
  EXPECT_FALSE(listen->isEnabled());
  b.frame.Enabled = true;
  EXPECT_TRUE(listen->isEnabled());

  // Positions are window coordinates, also when the parent moves.
  b.listen.Left = 30;
  EXPECT_EQ(listen->mapTo(backend->contentOf(b), QPoint(0, 0)), QPoint(30, 22));
  b.picture.Left = 25;
  EXPECT_EQ(listen->mapTo(backend->contentOf(b), QPoint(0, 0)), QPoint(30, 22));
  b.listen.Width = 50;
  EXPECT_EQ(listen->width(), 50);
}

TEST_F(DesktopTest, CursorFollowsMouseCursor) {
  Board& b = board();
  EXPECT_EQ(widget(b.link)->cursor().shape(), Qt::ArrowCursor);
  b.link.MouseCursor = fw::Cursors::FingerPointer;
  EXPECT_EQ(widget(b.link)->cursor().shape(), Qt::PointingHandCursor);
  b.link.MouseCursor = fw::Cursors::StandardPointer;
  EXPECT_EQ(widget(b.link)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DesktopTest, EditFieldShowsTheModelsTextReadOnly) {
  Board& b = board();
  b.pane.Text = "line one\nline two";
  auto* edit = qobject_cast<QTextEdit*>(widget(b.pane));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toPlainText(), QString("line one\nline two"));
  EXPECT_TRUE(edit->isReadOnly());
  b.pane.TextColor = RGB(200, 0, 0);
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(200, 0, 0));
}

// ---------------------------------------------------------------- input

TEST_F(DesktopTest, ClickOnButtonsReachesTheirActions) {
  Board& b = board();
  QTest::mouseClick(widget(b.ok), Qt::LeftButton);
  QTest::mouseClick(widget(b.listen), Qt::LeftButton);
  EXPECT_EQ(b.okActions, 1);
  EXPECT_EQ(b.listenActions, 1);
  b.ok.Enabled = false;
  QTest::mouseClick(widget(b.ok), Qt::LeftButton);
  EXPECT_EQ(b.okActions, 1);
}

TEST_F(DesktopTest, PressThatAsksForItsReleaseGetsMouseUpAfterReleaseElsewhere) {
  Board& b = board();
  QWidget* picture = widget(b.picture);
  QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(5, 6));
  ASSERT_EQ(b.downs.size(), 1u);
  EXPECT_EQ(b.downs[0], std::make_pair(5, 6));
  // Let go over another control: the picture still hears of it, in its own
  // coordinates.
  QTest::mouseRelease(widget(b.link), Qt::LeftButton, {}, QPoint(3, 4));
  ASSERT_EQ(b.ups.size(), 1u);
  const QPoint expected = picture->mapFromGlobal(widget(b.link)->mapToGlobal(QPoint(3, 4)));
  EXPECT_EQ(b.ups[0], std::make_pair(expected.x(), expected.y()));

  // A press that did not ask for its release gets no MouseUp.
  b.pictureWantsUp = false;
  QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(7, 7));
  EXPECT_EQ(b.downs.size(), 2u);
  EXPECT_EQ(b.ups.size(), 1u);
}

TEST_F(DesktopTest, PressOnALabelWithoutHandlerGoesToTheControlBeneath) {
  Board& b = board();
  b.caption.Left = 25;  // the caption lies over the frame, not the picture
  int frameDowns = 0;
  b.frame.MouseDown = [&](int x, int y) {
    ++frameDowns;
    EXPECT_EQ(x, 25 - 10 + 2);
    EXPECT_EQ(y, 80 - 10 + 3);
    return false;
  };
  QTest::mouseClick(widget(b.caption), Qt::LeftButton, {}, QPoint(2, 3));
  EXPECT_EQ(frameDowns, 1);
}

TEST_F(DesktopTest, EnterAndLeaveReachTheControl) {
  Board& b = board();
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(widget(b.link), &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(widget(b.link), &leave);
  EXPECT_EQ(b.enters, 1);
  EXPECT_EQ(b.exits, 1);
}

TEST_F(DesktopTest, DefaultButtonAnswersReturnWhileShownAndEnabled) {
  Board& b = board();
  QWidget* frame = backend->frameOf(b);
  QTest::keyClick(frame, Qt::Key_Return);
  EXPECT_EQ(b.okActions, 1);
  QTest::keyClick(frame, Qt::Key_Enter);
  EXPECT_EQ(b.okActions, 2);
  b.ok.Enabled = false;
  QTest::keyClick(frame, Qt::Key_Return);
  b.ok.Enabled = true;
  b.ok.Visible = false;
  QTest::keyClick(frame, Qt::Key_Return);
  b.ok.Visible = true;
  b.ok.Default = false;
  QTest::keyClick(frame, Qt::Key_Return);
  EXPECT_EQ(b.okActions, 2);
}

TEST_F(DesktopTest, RadioSelectionIsTheModels) {
  Board& b = board();
  auto* easy = qobject_cast<QRadioButton*>(widget(b.easy));
  auto* hard = qobject_cast<QRadioButton*>(widget(b.hard));
  b.easy.Value = true;
  EXPECT_TRUE(easy->isChecked());
  EXPECT_FALSE(hard->isChecked());

  QTest::mouseClick(hard, Qt::LeftButton, {}, QPoint(5, hard->height() / 2));
  EXPECT_TRUE(b.hard.Value);
  EXPECT_FALSE(b.easy.Value);
  EXPECT_TRUE(hard->isChecked());
  EXPECT_FALSE(easy->isChecked());
  EXPECT_EQ(b.radioActions, 1);

  // Clicking the selected one keeps it selected.
  QTest::mouseClick(hard, Qt::LeftButton, {}, QPoint(5, hard->height() / 2));
  EXPECT_TRUE(b.hard.Value);
  EXPECT_TRUE(hard->isChecked());
  EXPECT_EQ(b.radioActions, 2);
}

// ---------------------------------------------------------------- menus and closing

namespace {

class TestApp : public fw::Application {
 public:
  std::map<std::string, int> chosen;
  bool allowPreferences = true;
  void Event_EnableMenuItems() override {
    if (allowPreferences) MenuBar->find("ApplePreferences")->Enabled = true;
  }
};

template <class Item>
std::unique_ptr<fw::MenuItem> item(const char* name, const char* text, const char* shortcut, bool autoEnable = true) {
  auto m = std::make_unique<Item>();
  m->Name = name;
  m->Text = text;
  m->KeyboardShortcut = shortcut;
  m->AutoEnable = autoEnable;
  return m;
}

std::unique_ptr<fw::MenuBar> makeBar() {
  auto bar = std::make_unique<fw::MenuBar>();
  bar->Append(item<fw::MenuItem>("FileMenu", "&File", ""));
  auto* file = bar->Child("FileMenu");
  file->Append(item<fw::MenuItem>("FileNewGame", "New Game", "Cmd+N"));
  file->Append(item<fw::QuitMenuItem>("FileQuit", "Quit", "Cmd+Q"));
  file->Append(item<fw::PrefsMenuItem>("ApplePreferences", "Preferences...", "Cmd+,", false));
  bar->Append(item<fw::MenuItem>("HelpMenu", "Help", ""));
  bar->Child("HelpMenu")->Append(item<fw::MenuItem>("HelpHelp", "Help with the game", "Cmd+?"));
  return bar;
}

fw::MenuBar* g_bar = nullptr;

// A fixed window with the menu bar and no close box, as the game window is.
class MenuWindow : public fw::Window {
 public:
  std::string className() const override { return "MenuWindow.MenuWindow"; }
  void Layout() override {
    MenuBar = g_bar;
    Width = 300;
    Height = 200;
    Resizeable = false;
    CloseButton = false;
  }
};

class ClosableWindow : public fw::Window {
 public:
  std::string className() const override { return "ClosableWindow.ClosableWindow"; }
};

}  // namespace

class DesktopMenuTest : public DesktopTest {
 protected:
  DesktopMenuTest() : bar(makeBar()) {
    g_bar = bar.get();
    app.MenuBar = bar.get();
    for (const char* name : {"FileNewGame", "FileQuit", "ApplePreferences", "HelpHelp"})
      app.AddMenuHandler(name, [this, name] {
        ++app.chosen[name];
        return true;
      });
    runtime->setApplication(&app);
    bar->find("ApplePreferences")->Enabled = false;
    openApplication();
    window = &runtime->implicitInstance<MenuWindow>();
    frame = backend->frameOf(*window);
    QApplication::setActiveWindow(frame);
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  ~DesktopMenuTest() override {
    runtime.reset();
    g_bar = nullptr;
  }

  std::unique_ptr<fw::MenuBar> bar;
  TestApp app;
  MenuWindow* window = nullptr;
  QWidget* frame = nullptr;
};

TEST_F(DesktopMenuTest, MenuBarSitsAboveTheDesignedContent) {
  QMenuBar* menuBar = backend->menuBarOf(*window);
  ASSERT_NE(menuBar, nullptr);
  EXPECT_EQ(backend->contentOf(*window)->size(), QSize(300, 200));
  EXPECT_GE(backend->contentOf(*window)->y(), menuBar->height());
  EXPECT_EQ(frame->height(), 200 + menuBar->height());
  const auto menus = menuBar->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), QString("&File"));
  const auto items = menus[0]->menu()->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[0]->text().startsWith("New Game\t"));
  EXPECT_TRUE(items[0]->text().endsWith(QKeySequence("Ctrl+N").toString(QKeySequence::NativeText)));
  EXPECT_FALSE(items[2]->isEnabled());  // mirrors the model
  bar->find("FileNewGame")->Enabled = false;
  EXPECT_FALSE(items[0]->isEnabled());
  bar->find("FileNewGame")->Text = "Start";
  EXPECT_TRUE(items[0]->text().startsWith("Start\t"));
}

TEST_F(DesktopMenuTest, OpeningAMenuBringsItemsUpToDate) {
  QMenu* file = backend->menuBarOf(*window)->actions()[0]->menu();
  emit file->aboutToShow();
  EXPECT_TRUE(file->actions()[2]->isEnabled());
}

struct ShortcutCase {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* item;
};

TEST_F(DesktopMenuTest, ShortcutsChooseTheirItems) {
  // Preferences looks disabled until the menus are brought up to date: its
  // shortcut must still reach it. '?' arrives as Shift+/ or as '?' itself.
  const ShortcutCase cases[] = {
      {Qt::Key_N, Qt::ControlModifier, "FileNewGame"},
      {Qt::Key_Comma, Qt::ControlModifier, "ApplePreferences"},
      {Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, "HelpHelp"},
      {Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier, "HelpHelp"},
      {Qt::Key_Question, Qt::ControlModifier, "HelpHelp"},
      {Qt::Key_Q, Qt::ControlModifier, "FileQuit"},
  };
  std::map<std::string, int> expected;
  for (const auto& c : cases) {
    bar->find("ApplePreferences")->Enabled = false;
    QTest::keyClick(frame, c.key, c.modifiers);
    ++expected[c.item];
    EXPECT_EQ(app.chosen, expected) << "after " << c.item << " key " << c.key;
  }
}

TEST_F(DesktopMenuTest, ShortcutOfAnItemTheProgramDisablesDoesNothing) {
  app.allowPreferences = false;
  QTest::keyClick(frame, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(app.chosen["ApplePreferences"], 0);
}

TEST_F(DesktopMenuTest, ClosingAWindowWithoutCloseBoxActsAsQuit) {
  frame->close();
  EXPECT_EQ(app.chosen["FileQuit"], 1);
  EXPECT_FALSE(window->closed());
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(DesktopMenuTest, ClosingAWindowWithCloseBoxClosesIt) {
  auto& other = runtime->implicitInstance<ClosableWindow>();
  QPointer<QWidget> otherFrame = backend->frameOf(other);
  ASSERT_TRUE(otherFrame);
  EXPECT_TRUE(otherFrame->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(frame->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  otherFrame->close();
  EXPECT_EQ(runtime->findWindow("ClosableWindow.ClosableWindow"), nullptr);
  EXPECT_EQ(app.chosen["FileQuit"], 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(otherFrame.isNull());
}

// ---------------------------------------------------------------- the program's commands

namespace {

// The program itself on the desktop backend, started on a fixture bundle as
// far as its event loop; the test drives the loop.
class Program {
 public:
  Program() : Program(std::nullopt) {}
  // On the bundle in that folder, or on a fixture bundle made for the run.
  explicit Program(std::optional<std::filesystem::path> bundleFolder) {
    ensureQt();
    testing_support::resetProgramState();
    fw::DesktopOptions options;
    options.audioDriver = "dummy";
    backend = std::make_unique<fw::DesktopBackend>(options);
    runtime = std::make_unique<fw::Runtime>(*backend);
    runtime->seed(7);
    if (bundleFolder) {
      runtime->setApplicationFolder(*bundleFolder);
      runtime->setApplicationResources(*bundleFolder / "TAVO QEL Memory Game.app" / "Contents" / "Resources" /
                                       "TAVO QEL Memory Game.rsrc");
    } else {
      fixture = testing_support::makeBundle(dir.path());
      runtime->setApplicationFolder(fixture.folder);
      runtime->setApplicationResources(fixture.appResources);
    }
    app::_InitFileTypes();
    app::_NewAppInstance();
    app::_ApplicationAddMenuHandlers();
    app::_MakeDefaultView();
    runtime->openApplication();
  }
  ~Program() {
    runtime->releaseWindows();
    app::DropAppInstance();
    app::ReleaseMenuBar1();
    testing_support::resetProgramState();
    runtime.reset();
    backend.reset();
  }

  // Brings the window of that class to the front as the player would: the
  // game window is there from the start, the others come from their menu
  // commands. Returns its frame, active.
  QWidget* bringToFront(const std::string& className) {
    static const std::map<std::string, std::string> command = {
        {"wAbout.wAbout", "AppleAbout"}, {"wHelp.wHelp", "HelpHelp"}, {"wPreferences.wPreferences", "ApplePreferences"}};
    if (auto it = command.find(className); it != command.end()) runtime->chooseMenuItem(it->second);
    fw::Window* window = runtime->findWindow(className);
    if (!window) return nullptr;
    QWidget* frame = backend->frameOf(*window);
    QApplication::setActiveWindow(frame);
    if (!QTest::qWaitForWindowActive(frame)) return nullptr;
    return frame;
  }
  std::string front() const {
    fw::Window* window = runtime->frontWindow();
    return window ? window->className() : "";
  }

  testing_support::TempDir dir;
  testing_support::Bundle fixture;
  std::unique_ptr<fw::DesktopBackend> backend;
  std::unique_ptr<fw::Runtime> runtime;
};

}  // namespace

TEST(DesktopProgram, ApplicationCommandKeysWorkWhicheverWindowIsInFront) {
  // Help and Preferences have no menu bar of their own, yet the
  // application's commands answer their keys as they do in the game and
  // About windows. Ctrl+? is Ctrl+Shift+/ on a US keyboard; X reports it as
  // either key.
  const char* const fronts[] = {"wMemoryGame.wMemoryGame", "wAbout.wAbout", "wHelp.wHelp",
                                "wPreferences.wPreferences"};
  struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* shows;  // the window the command brings to the front; nullptr: it quits
  };
  const Press presses[] = {
      {Qt::Key_Q, Qt::ControlModifier, nullptr},
      {Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, "wHelp.wHelp"},
      {Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier, "wHelp.wHelp"},
      {Qt::Key_Comma, Qt::ControlModifier, "wPreferences.wPreferences"},
  };
  for (const char* front : fronts) {
    for (const Press& press : presses) {
      // A window's own command while it is in front only keeps it there.
      if (press.shows && std::string(press.shows) == front) continue;
      SCOPED_TRACE(std::string(front) + ", key " + QKeySequence(press.key | press.modifiers).toString().toStdString());
      Program program;
      QWidget* frame = program.bringToFront(front);
      ASSERT_NE(frame, nullptr);
      ASSERT_EQ(program.front(), front);
      if (std::string(front) == "wHelp.wHelp" || std::string(front) == "wPreferences.wPreferences") {
        EXPECT_EQ(program.backend->menuBarOf(*program.runtime->frontWindow()), nullptr);
      }

      QTest::keyClick(frame, press.key, press.modifiers);
      if (press.shows) {
        EXPECT_EQ(program.front(), press.shows);
        fw::Window* shown = program.runtime->findWindow(press.shows);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(program.backend->frameOf(*shown)->isVisible());
        EXPECT_FALSE(program.runtime->quitting());
      } else {
        EXPECT_TRUE(program.runtime->quitting());
      }
    }
  }
}

TEST(DesktopProgram, NewGameKeyIsTheGameWindowsOwn) {
  // Ctrl+N starts a game while the game window is in front; in front of it,
  // Help and Preferences leave the game alone.
  const struct {
    const char* front;
    int round;
  } cases[] = {{"wMemoryGame.wMemoryGame", 1}, {"wHelp.wHelp", 0}, {"wPreferences.wPreferences", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.front);
    Program program;
    mGlobals::bRotateFinished = true;  // as once the opening has ended
    QWidget* frame = program.bringToFront(c.front);
    ASSERT_NE(frame, nullptr);
    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(mGlobals::iRoundNumber, c.round);
    EXPECT_EQ(program.front(), c.front);
  }
}

#ifdef MEMGAME_BUNDLE_DIR
TEST(DesktopProgram, AboutVersionSitsInsideItsSlotOfTheSplashPicture) {
  // The splash picture has a pale plate for the version that the window
  // writes over it: the text's ink must have plate on every side of it, with
  // margins that match left to right and top to bottom.
  const std::filesystem::path folder = MEMGAME_BUNDLE_DIR;
  if (!std::filesystem::exists(folder / "TAVO QEL Memory Game.app")) GTEST_SKIP() << "no built bundle";
  Program program(folder);
  QWidget* frame = program.bringToFront("wAbout.wAbout");
  ASSERT_NE(frame, nullptr);
  const auto& about = static_cast<const class windows::wAbout&>(*program.runtime->frontWindow());
  ASSERT_EQ(about.StaticText3.Text.get(), "version1.8.2");
  const QImage image = program.backend->contentOf(about)->grab().toImage();

  auto lightest = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return std::min({c.red(), c.green(), c.blue()});
  };
  auto isPlate = [&](int x, int y) { return lightest(x, y) >= 248; };
  // Ink: anything clearly darker than the pale sky, inside the label's box.
  const QRect box(about.StaticText3.Left, about.StaticText3.Top, about.StaticText3.Width, about.StaticText3.Height);
  QRect ink;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (lightest(x, y) < 200) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.width(), 40) << "the version is written";

  // Plate beyond each edge of the ink, counted from the ink's middle lines.
  const QPoint mid = ink.center();
  auto run = [&](QPoint from, QPoint step) {
    int n = 0;
    for (QPoint p = from; image.rect().contains(p) && isPlate(p.x(), p.y()); p += step) ++n;
    return n;
  };
  const int left = run({ink.left() - 1, mid.y()}, {-1, 0});
  const int right = run({ink.right() + 1, mid.y()}, {1, 0});
  const int top = run({mid.x(), ink.top() - 1}, {0, -1});
  const int bottom = run({mid.x(), ink.bottom() + 1}, {0, 1});
  SCOPED_TRACE("margins left " + std::to_string(left) + ", right " + std::to_string(right) + ", top " +
               std::to_string(top) + ", bottom " + std::to_string(bottom));
  for (int margin : {left, right, top, bottom}) EXPECT_GE(margin, 2);
  EXPECT_LE(std::abs(left - right), 3);
  EXPECT_LE(std::abs(top - bottom), 3);
}
#endif

// ---------------------------------------------------------------- timers and message boxes

TEST_F(DesktopTest, TimersTickOnTheRealClock) {
  Board& b = board();
  int ticks = 0;
  b.ticker.Action = [&] { ++ticks; };
  b.ticker.Period = 10;
  b.ticker.Mode = 2;
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 2000));
  b.ticker.Mode = 0;
  const int stopped = ticks;
  QTest::qWait(50);
  EXPECT_EQ(ticks, stopped);
}

TEST_F(DesktopTest, MessageBoxHoldsOtherHandlersUntilDismissed) {
  Board& b = board();
  BoxWatcher watcher;
  bool boxOpen = false;
  int ticksWhileOpen = 0, ticksAfter = 0;
  b.once.Action = [&] {
    boxOpen = true;
    watcher.armAfter(150);
    fw::MsgBox("Good job!");
    boxOpen = false;
  };
  b.ticker.Action = [&] {
    if (boxOpen)
      ++ticksWhileOpen;
    else
      ++ticksAfter;
  };
  b.once.Period = 5;
  b.ticker.Period = 10;
  b.once.Mode = 1;
  b.ticker.Mode = 2;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.texts.empty() && ticksAfter >= 3; }, 3000));
  ASSERT_EQ(watcher.texts.size(), 1u);
  EXPECT_EQ(watcher.texts[0], QString("Good job!"));
  EXPECT_EQ(ticksWhileOpen, 0);
  EXPECT_GE(ticksAfter, 3);
}

TEST_F(DesktopTest, EscapedExceptionIsShownInABox) {
  Board& b = board();
  BoxWatcher watcher;
  watcher.armAfter(50);
  b.ok.Action = [] { throw std::runtime_error("boom"); };
  testing::internal::CaptureStderr();
  QTest::mouseClick(widget(b.ok), Qt::LeftButton);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(watcher.texts.size(), 1u);
  EXPECT_EQ(watcher.texts[0], QString("An unexpected error occurred: boom"));
  EXPECT_NE(err.find("boom"), std::string::npos);
}

TEST_F(DesktopTest, QuitInsideAHandlerEndsTheLoopAfterIt) {
  Board& b = board();
  bool finished = false;
  int later = 0;
  b.ticker.Action = [&] { ++later; };
  b.once.Action = [&] {
    fw::Quit();
    finished = true;
    b.ticker.Period = 1;
    b.ticker.Mode = 2;
  };
  b.once.Period = 5;
  b.once.Mode = 1;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(3000);
  runtime->run();
  EXPECT_TRUE(guard.isActive());  // the loop ended because of Quit, not the guard
  EXPECT_TRUE(finished);
  EXPECT_EQ(later, 0);
}

// ---------------------------------------------------------------- sound and speech

namespace {

// A mono 16-bit WAV of a tone.
std::shared_ptr<fw::SoundData> tone(double hz, int ms, int id) {
  const int rate = 22050, n = rate * ms / 1000;
  auto sound = std::make_shared<fw::SoundData>();
  sound->id = id;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) samples[std::size_t(i)] = std::int16_t(8000 * std::sin(2 * M_PI * hz * i / rate));
  sound->bytes = fw::makeWav(samples, rate);
  return sound;
}

}  // namespace

TEST(DesktopAudio, PlayRestartStopAndOverlapOnTheDummyDevice) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  EXPECT_EQ(audio.driver(), "dummy");
  EXPECT_TRUE(audio.idle());  // nothing plays yet
  auto a = tone(440, 1000, 1), b = tone(660, 120, 2);
  audio.play(*a);
  EXPECT_TRUE(audio.playing(*a));
  EXPECT_FALSE(audio.idle());
  audio.play(*a);  // starts over
  EXPECT_TRUE(audio.playing(*a));
  audio.play(*b);  // a different sound overlaps
  EXPECT_TRUE(audio.playing(*a));
  EXPECT_TRUE(audio.playing(*b));
  audio.stop(*a);
  EXPECT_FALSE(audio.playing(*a));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !audio.playing(*b); }, 2000));
  // With nothing playing the device pauses.
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio.idle(); }, 1000));
}

// Speech in the device's own format plays from the caller's buffer, which is
// swapped for the one the clip before played from; any other format is
// converted as before. Either way the words are heard.
TEST(DesktopAudio, SpeechPlaysInTheDevicesFormatWithoutACopyAndInAnyOtherConverted) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  int rate = 0, channels = 0;
  ASSERT_TRUE(audio.outputFormat(rate, channels));
  auto clip = [](int rate, int channels, int ms) {
    std::vector<std::int16_t> samples(std::size_t(rate * ms / 1000 * channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = std::int16_t(8000 * std::sin(2 * M_PI * 220 * double(i / std::size_t(channels)) / rate));
    std::vector<std::uint8_t> wav = fw::wavHeader(std::uint32_t(samples.size() * 2), rate, channels);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    wav.insert(wav.end(), bytes, bytes + samples.size() * 2);
    return wav;
  };

  std::vector<std::uint8_t> first = clip(rate, channels, 300);
  const std::uint8_t* firstData = first.data();
  audio.playSpeech(first);
  EXPECT_TRUE(audio.speaking());
  EXPECT_TRUE(first.empty()) << "the device's format is played where it lies";

  std::vector<std::uint8_t> second = clip(rate, channels, 300);
  audio.playSpeech(second);
  EXPECT_TRUE(audio.speaking());
  EXPECT_EQ(second.data(), firstData) << "the first clip's buffer comes back once it no longer plays";

  std::vector<std::uint8_t> voice = clip(22050, 1, 300);  // the voice's own format
  const std::size_t size = voice.size();
  audio.playSpeech(voice);
  EXPECT_TRUE(audio.speaking());
  EXPECT_EQ(voice.size(), size) << "a clip that is converted is only read";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !audio.speaking(); }, 2000));
}

TEST(DesktopAudio, AQuietDeviceClosesAndTheNextSoundOpensItAgain) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  audio.setSuspendDelay(50);
  ASSERT_TRUE(audio.open());
  auto a = tone(440, 60, 1);
  audio.play(*a);
  EXPECT_FALSE(audio.suspend()) << "not while something plays";
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio.suspended(); }, 2000));
  audio.play(*a);
  EXPECT_FALSE(audio.suspended());
  EXPECT_TRUE(audio.available());
  EXPECT_TRUE(audio.playing(*a));
  EXPECT_EQ(audio.driver(), "dummy");
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio.suspended(); }, 2000));
}

TEST(DesktopAudio, DamagedSoundPlaysAsSilence) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  fw::SoundData junk;
  junk.bytes = {'R', 'I', 'F', 'F', 1, 2, 3};
  junk.id = 9;
  fw::SoundData empty;
  testing::internal::CaptureStderr();
  audio.play(junk);
  audio.play(empty);
  audio.stop(junk);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(audio.playing(junk));
}

TEST(DesktopAudio, UnknownDriverFallsBackSilentlyWithOneLine) {
  ensureQt();
  testing::internal::CaptureStderr();
  bool on = false;
  {
    fw::desktop::Audio audio("no-such-driver");
    on = audio.open();
    auto a = tone(440, 50, 1);
    audio.play(*a);
    audio.stop(*a);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(on);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("silently"), std::string::npos) << err;
}

// ---- Levels of the mix: the effects at their volume, speech leveled, the
// effects lowered while it plays.

namespace mixing = fw::desktop::mixing;

namespace {

// Speech-like test signal at 22050 Hz: words of a buzzy voiced tone (a pulse
// train of 20 harmonics, gliding pitch, like a glottal source) behind a
// quiet hiss onset, with pauses between the words; scaled so its voiced RMS
// is levelDb.
std::vector<std::int16_t> speechLike(double levelDb) {
  const int rate = 22050;
  std::vector<double> x;
  std::uint32_t noise = 12345;
  for (int word = 0; word < 4; ++word) {
    for (int i = 0; i < rate / 12; ++i) {  // hiss onset, 20 dB down
      noise = noise * 1664525u + 1013904223u;
      x.push_back(0.1 * (double(noise >> 8) / double(1u << 24) - 0.5) * 2);
    }
    const int n = rate * (250 + 60 * word) / 1000;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / n;
      phase += (110.0 + 60.0 * t + 20.0 * word) / rate;
      double v = 0;
      for (int k = 1; k <= 20; ++k) v += std::cos(2 * M_PI * k * phase) / k;
      x.push_back(v * std::min({1.0, t * 12, (1 - t) * 6}));
    }
    x.insert(x.end(), std::size_t(rate / 8), 0.0);  // pause
  }
  std::vector<std::int16_t> probe(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) probe[i] = std::int16_t(std::lround(x[i] * 1000));
  const double scale = 1000 * mixing::dbToGain(levelDb) / mixing::voicedRms(probe.data(), probe.size(), 1, rate);
  std::vector<std::int16_t> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::int16_t(std::clamp(x[i] * scale, -32768.0, 32767.0));
  return out;
}

// The samples SDL_mixer plays for these WAV bytes: converted to the open
// device's rate and channels.
std::vector<std::int16_t> asPlayed(const std::vector<std::uint8_t>& wav) {
  Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
  if (!chunk) return {};
  const auto* first = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  std::vector<std::int16_t> out(first, first + chunk->alen / 2);
  Mix_FreeChunk(chunk);
  return out;
}

int peakOf(const std::vector<std::int16_t>& s) {
  int peak = 0;
  for (std::int16_t v : s) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

}  // namespace

TEST(DesktopMix, SpeechIsLeveledToItsLoudnessUnderItsPeakLimit) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  int rate = 0, channels = 0;
  Uint16 format = 0;
  ASSERT_TRUE(Mix_QuerySpec(&rate, &format, &channels));
  const int limit = int(std::floor(mixing::dbToGain(mixing::kSpeechPeakDb) * 32767));
  const std::size_t lead = std::size_t(std::lround(mixing::kSpeechLeadSeconds * rate)) * std::size_t(channels);
  // Quiet, as the voice comes, and hot enough that its peaks must be limited.
  for (double inputDb : {-34.0, -21.0, -9.0}) {
    SCOPED_TRACE("input voiced RMS " + std::to_string(inputDb));
    const auto played = asPlayed(fw::makeWav(speechLike(inputDb), 22050));
    ASSERT_FALSE(played.empty());
    const auto out = mixing::levelSpeech(played, channels, rate);
    ASSERT_EQ(out.size(), lead + played.size());
    EXPECT_EQ(peakOf({out.begin(), out.begin() + std::ptrdiff_t(lead)}), 0) << "the lead is silent";
    EXPECT_LE(peakOf(out), limit);
    const double level = mixing::gainToDb(mixing::voicedRms(out.data() + lead, out.size() - lead, channels, rate));
    EXPECT_NEAR(level, mixing::kSpeechTargetDb, 1.0);
  }
  // Silence stays silence; a whisper of a clip is raised no more than the cap.
  const std::vector<std::int16_t> silence(4410, 0);
  EXPECT_EQ(peakOf(mixing::levelSpeech(silence, channels, rate)), 0);
  const auto faint = asPlayed(fw::makeWav(speechLike(-70), 22050));
  const auto raised = mixing::levelSpeech(faint, channels, rate);
  EXPECT_NEAR(mixing::gainToDb(mixing::voicedRms(raised.data() + lead, raised.size() - lead, channels, rate)),
              -70 + mixing::kSpeechMaxGainDb, 1.0);
}

TEST(DesktopMix, TheEffectsStepBackSmoothlyBeforeTheFirstWord) {
  const int rate = 44100;
  mixing::DuckRamp ramp(rate);
  const double step = (1 - mixing::kDuckGain) / (mixing::kDuckRampSeconds * rate);
  const long lead = std::lround(mixing::kSpeechLeadSeconds * rate);
  float last = ramp.gain();
  long frames = 0;
  while (ramp.gain() > float(mixing::kDuckGain) && frames <= lead) {
    const float g = ramp.next(true);
    EXPECT_LE(last - g, step * 1.001) << "no jump: a jump in gain clicks";
    last = g;
    ++frames;
  }
  EXPECT_FLOAT_EQ(ramp.gain(), float(mixing::kDuckGain));
  EXPECT_LT(frames, lead) << "lowered before the speech clip's lead ends";
  for (int i = 0; i < 100; ++i) ramp.next(true);
  EXPECT_FLOAT_EQ(ramp.gain(), float(mixing::kDuckGain)) << "holds while speech plays";
  frames = 0;
  while (ramp.gain() < 1.0f && frames <= lead) {
    const float g = ramp.next(false);
    EXPECT_LE(g - last, step * 1.001);
    last = g;
    ++frames;
  }
  EXPECT_FLOAT_EQ(ramp.gain(), 1.0f) << "back up once speech has ended";
}

#ifdef MEMGAME_BUNDLE_DIR
// Every effect of the built application, as the mixer plays it: the worst
// overlap the game can make stays below full scale, with and without speech,
// and every effect stays clearly audible below the speech.
TEST(DesktopMix, TheBuiltEffectsLeaveHeadroomForTheLoudestOverlap) {
  const std::filesystem::path app =
      std::filesystem::path(MEMGAME_BUNDLE_DIR) / "TAVO QEL Memory Game.app" / "Contents" / "Resources" /
      "TAVO QEL Memory Game.rsrc";
  auto file = fw::ResourceFile::open(app);
  if (!file) GTEST_SKIP() << "no built application at " << app;
  ensureQt();
  fw::desktop::Audio audio("dummy");
  ASSERT_TRUE(audio.open());
  // The volumes the mixer was given.
  EXPECT_EQ(Mix_Volume(0, -1), mixing::kFullVolume) << "speech";
  for (int channel = 1; channel < Mix_AllocateChannels(-1); ++channel)
    EXPECT_EQ(Mix_Volume(channel, -1), mixing::kEffectVolume) << "effect channel " << channel;

  struct Level {
    int id;
    int peak;         // at the effect volume, as the mixer scales: s * v / 128
    int duckedPeak;   // and lowered under speech
    double rmsDb;
  };
  std::vector<Level> levels;
  for (int id : {168, 169, 170, 171, 173, 174, 175, 176, 177, 178, 179}) {
    const auto bytes = file->read(fw::rsrc::kTypeSound, std::int16_t(id));
    ASSERT_TRUE(bytes) << "sound " << id;
    const auto played = asPlayed({bytes->begin(), bytes->end()});
    ASSERT_FALSE(played.empty()) << "sound " << id;
    Level level{id, 0, 0, 0};
    double sum = 0;
    for (std::int16_t s : played) {
      const int v = s * mixing::kEffectVolume / 128;
      const int d = int(std::lrint(float(s) * float(mixing::kDuckGain))) * mixing::kEffectVolume / 128;
      level.peak = std::max(level.peak, std::abs(v));
      level.duckedPeak = std::max(level.duckedPeak, std::abs(d));
      sum += double(v) * v;
    }
    level.rmsDb = mixing::gainToDb(std::sqrt(sum / double(played.size())) / 32768);
    std::printf("sound %d: peak %.1f dBFS, RMS %.1f dBFS\n", id, mixing::gainToDb(level.peak / 32768.0),
                level.rmsDb);
    // Quiet next to the words, yet a child hears it.
    EXPECT_GT(level.rmsDb, -32.0) << "sound " << id;
    levels.push_back(level);
  }
  // The overlaps the game makes: the prompt under four quick card tones, the
  // press sound under the first tones of a quick round, the two round-end
  // sounds with the last tone, the wrong answer under the game over, the new
  // game tune over whatever still sounds. None has more than
  // kMostEffectsAtOnce effects, so the loudest that many bound them all.
  auto loudest = [&](auto peakOf) {
    std::vector<int> peaks;
    for (const Level& l : levels) peaks.push_back(peakOf(l));
    std::sort(peaks.rbegin(), peaks.rend());
    int sum = 0;
    for (int i = 0; i < mixing::kMostEffectsAtOnce; ++i) sum += peaks[std::size_t(i)];
    return sum;
  };
  const int effectsOnly = loudest([](const Level& l) { return l.peak; });
  const int speechLimit = int(std::floor(mixing::dbToGain(mixing::kSpeechPeakDb) * 32767));
  const int withSpeech = speechLimit + loudest([](const Level& l) { return l.duckedPeak; });
  std::printf("worst overlap: effects %.2f dBFS, with speech %.2f dBFS\n", mixing::gainToDb(effectsOnly / 32768.0),
              mixing::gainToDb(withSpeech / 32768.0));
  EXPECT_LT(effectsOnly, 32767);
  EXPECT_LT(withSpeech, 32767);

  std::vector<double> rms;
  for (const Level& l : levels) rms.push_back(l.rmsDb);
  std::sort(rms.begin(), rms.end());
  EXPECT_LE(rms[rms.size() / 2], mixing::kSpeechTargetDb) << "speech is the loudest thing in the game";
}
#endif

namespace {

// The texts the speech channel played, in order, until it falls silent.
std::vector<std::string> heardUntilSilent(const fw::desktop::Speech& speech, const fw::desktop::Audio& audio) {
  std::vector<std::string> heard;
  (void)QTest::qWaitFor(
      [&] {
        const std::string& now = speech.sounding();
        if (!now.empty() && (heard.empty() || heard.back() != now)) heard.push_back(now);
        return !heard.empty() && !speech.busy() && !audio.speaking();
      },
      20000);
  return heard;
}

// True when the process is no child of ours, alive or a zombie.
bool reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

int linesWith(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const std::string kSpeechOff = "memgame: speech is off for the rest of this run: ";

}  // namespace

TEST_F(DesktopTest, SpeechWorkerStartsAfterTheFirstWindowShowsAndEndsWithTheBackend) {
  openApplication();
  EXPECT_EQ(backend->speech().workerPid(), 0);  // nothing of speech runs before a window shows
  board();
  ASSERT_TRUE(QTest::qWaitFor([&] { return backend->speech().workerPid() > 0; }, 5000));
  const pid_t pid = backend->speech().workerPid();
  runtime.reset();
  backend.reset();
  EXPECT_TRUE(reaped(pid));
}

TEST(DesktopSpeech, QueuedTextsFollowInTurn) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
  speech.say("one", false);
  speech.say("", false);  // gives nothing to say: passed over
  speech.say("two", false);
  EXPECT_EQ(speech.queued(), 2u);  // behind the one being synthesised
  EXPECT_EQ(heardUntilSilent(speech, audio), (std::vector<std::string>{"one", "two"}));
  EXPECT_GT(speech.workerPid(), 0);
  EXPECT_FALSE(speech.off());
}

TEST(DesktopSpeech, InterruptDropsTheQueueAndWhatIsBeingSaid) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
  // While the first text is still being synthesised.
  speech.say("basket doctor cup watch basket doctor cup watch", false);
  speech.say("doctor", false);
  speech.say("cup", true);
  EXPECT_EQ(speech.queued(), 0u);
  EXPECT_EQ(heardUntilSilent(speech, audio), std::vector<std::string>{"cup"});
  // While the first text sounds.
  speech.say("basket doctor cup watch", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return audio.speaking(); }, 10000));
  speech.say("one", false);
  EXPECT_EQ(speech.queued(), 1u);
  speech.say("watch", true);
  EXPECT_FALSE(audio.speaking());
  EXPECT_EQ(speech.queued(), 0u);
  EXPECT_EQ(heardUntilSilent(speech, audio), std::vector<std::string>{"watch"});
}

// Every way the worker can fail ends the same: speech off with one line,
// the worker reaped, later texts harmless, the sound device untouched.
TEST(DesktopSpeech, AFailingWorkerTurnsSpeechOffWithOneLine) {
  ensureQt();
  struct Case {
    const char* name;
    std::string worker;
    std::function<void(pid_t)> meanwhile;
    std::string why;
  };
  // A worker that answers the first request with a header in order but for
  // a length of four billion frames.
  testing_support::TempDir dir;
  const std::string boaster = (dir.path() / "boaster").string();
  std::ofstream(boaster) << R"sh(#!/bin/bash
request=$(head -c 16 | od -An -v -tx1 | tr -d ' \n')
printf 'MGSP'
printf "$(sed 's/../\\x&/g' <<< "${request:0:24}")"
printf '\xff\xff\xff\xff'
exec sleep 60
)sh";
  std::filesystem::permissions(boaster, std::filesystem::perms::owner_all);
  const std::vector<Case> cases = {
      {"cannot start", "/nonexistent/memgame-speech", nullptr, "cannot start /nonexistent/memgame-speech"},
      {"claims four billion frames", boaster, nullptr, "damaged reply"},
      {"ends at once", "/bin/false", nullptr, "the speech worker ended (status 1)"},
      {"answers nonsense", "/usr/bin/yes", nullptr, "damaged reply"},
      {"hangs", "/bin/sleep", nullptr, "no answer within"},
      {"crashes while synthesising", MEMGAME_SPEECH_WORKER, [](pid_t pid) { kill(pid, SIGSEGV); },
       "the speech worker crashed (Segmentation fault)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::desktop::Audio audio("dummy");
    auto sfx = tone(440, 100, 1);
    testing::internal::CaptureStderr();
    pid_t pid = 0;
    {
      fw::desktop::Speech speech(audio, c.worker);
      speech.setDeadline(200);
      speech.say("basket doctor cup watch basket doctor cup watch", false);
      pid = speech.workerPid();
      if (c.meanwhile) c.meanwhile(pid);
      EXPECT_TRUE(QTest::qWaitFor([&] { return speech.off(); }, 10000));
      EXPECT_EQ(speech.workerPid(), 0);
      if (pid > 0) {
        EXPECT_TRUE(reaped(pid));
      }
      speech.say("doctor", false);
      speech.say("cup", true);
      speech.start();
      EXPECT_EQ(speech.queued(), 0u);
      EXPECT_EQ(speech.workerPid(), 0);
      QTest::qWait(50);
      EXPECT_FALSE(audio.speaking());
      audio.play(*sfx);  // the effects play on
      EXPECT_TRUE(audio.playing(*sfx));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(linesWith(err, kSpeechOff), 1) << err;
    const auto line = err.find(kSpeechOff);
    EXPECT_NE(err.substr(line, err.find('\n', line) - line).find(c.why), std::string::npos) << err;
  }
}

TEST(DesktopSpeech, AWorkerKilledWhileIdleIsNoticedAndReaped) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
  ASSERT_TRUE(speech.start());
  const pid_t pid = speech.workerPid();
  ASSERT_GT(pid, 0);
  testing::internal::CaptureStderr();
  kill(pid, SIGKILL);
  EXPECT_TRUE(QTest::qWaitFor([&] { return speech.off(); }, 10000));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reaped(pid));
  EXPECT_EQ(linesWith(err, kSpeechOff + "the speech worker crashed (Killed)"), 1) << err;
}

TEST(DesktopSpeech, ADamagedDictionaryCrashesOnlyTheWorker) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator ignores MALLOC_PERTURB_, so the crash cannot be forced";
#endif
  ensureQt();
  // A copy of the speech data whose English dictionary is random bytes of
  // the same size; with the heap filled with a pattern the library crashes
  // on it every time.
  testing_support::TempDir dir;
  const std::filesystem::path data = dir.path() / "espeak-ng-data";
  std::filesystem::copy(MEMGAME_ESPEAK_DATA, data, std::filesystem::copy_options::recursive);
  const auto size = std::filesystem::file_size(data / "en_dict");
  std::mt19937 random(5);
  std::string junk(size, '\0');
  for (char& c : junk) c = char(random());
  std::filesystem::remove(data / "en_dict");
  std::ofstream(data / "en_dict", std::ios::binary) << junk;
  setenv("ESPEAK_DATA_PATH", dir.path().c_str(), 1);
  setenv("MALLOC_PERTURB_", "165", 1);

  fw::desktop::Audio audio("dummy");
  testing::internal::CaptureStderr();
  {
    fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
    speech.say("basket", false);
    unsetenv("ESPEAK_DATA_PATH");
    unsetenv("MALLOC_PERTURB_");
    EXPECT_TRUE(QTest::qWaitFor([&] { return speech.off(); }, 10000));
    speech.say("doctor", false);
    EXPECT_FALSE(audio.speaking());
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(linesWith(err, kSpeechOff), 1) << err;
  EXPECT_NE(err.find(kSpeechOff + "the speech worker crashed"), std::string::npos) << err;
}

TEST(DesktopSpeech, EndingSpeechEndsTheWorkerEvenInTheMiddleOfAText) {
  ensureQt();
  fw::desktop::Audio audio("dummy");
  for (const bool busy : {false, true}) {
    pid_t pid = 0;
    {
      fw::desktop::Speech speech(audio, MEMGAME_SPEECH_WORKER);
      ASSERT_TRUE(speech.start());
      pid = speech.workerPid();
      std::string text;
      for (int i = 0; busy && i < 200; ++i) text += "basket doctor cup watch ";
      if (busy) speech.say(text, false);
    }
    EXPECT_TRUE(reaped(pid)) << (busy ? "busy" : "idle");
  }
}
