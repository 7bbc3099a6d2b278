// The desktop backend on Qt's offscreen platform: widgets follow the model,
// real input reaches the handlers, menus carry their shortcuts, message boxes
// hold the loop, and the speech worker lives as long as the backend.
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
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "Audio.h"
#include "Desktop.h"
#include "DesktopQt.h"
#include "Harness.h"
#include "MenuBar1.h"
#include "ResourceFile.h"
#include "ResourceLayout.h"
#include "ResourceWriter.h"
#include "Runtime.h"
#include "Speech.h"
#include "mGlobals.h"
#include "wAbout.h"

namespace {

using testing_support::ensureQt;
using testing_support::reaped;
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

TEST_F(DesktopTest, DamagedCardPictureIsReportedOnceAndTheGameGoesOn) {
  // Card 1's bytes are not a PNG; card 2 is a good PNG whose length word runs
  // past the data area, which only reading it finds out. Both show nothing
  // and are reported with the same one line; card 3 still shows.
  testing_support::TempDir dir;
  const testing_support::Bundle bundle = testing_support::makeBundle(dir.path());
  tools::writeResourceFileTo(bundle.cardFile, {{fw::rsrc::kTypePicture, 128, "", 0, {1, 2, 3}},
                                               {fw::rsrc::kTypePicture, 129, "", 0, pngOf(QColor(255, 0, 0), 60, 50)},
                                               {fw::rsrc::kTypePicture, 130, "", 0, pngOf(QColor(0, 128, 0), 60, 50)}});
  {
    auto file = fw::ResourceFile::open(bundle.cardFile);
    ASSERT_TRUE(file);
    std::uint64_t block = 0;
    for (const auto& e : file->entries())
      if (e.id == 129) block = e.block;
    std::fstream out(bundle.cardFile, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(block));
    out.write("\xFF\xFF\xFF\xF0", 4);
    ASSERT_TRUE(out.good());
  }
  runtime->setApplicationFolder(bundle.folder);
  Board& b = board();
  const struct {
    const char* what;
    std::int32_t card;
  } rows[] = {{"bytes that are not a PNG", 1}, {"a length past the data area", 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    testing::internal::CaptureStderr();
    b.picture.Backdrop = mGlobals::mOpenCard(row.card);
    EXPECT_EQ(pixel(b, 45, 39), QColor(0, 0, 255));  // nothing shown: the frame shows through
    b.picture.Refresh();
    EXPECT_EQ(pixel(b, 45, 39), QColor(0, 0, 255));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "memgame: picture " + std::to_string(row.card + 127) + " cannot be shown\n";
    const auto first = err.find(line);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(line, first + 1), std::string::npos) << "said once: " << err;
    EXPECT_FALSE(runtime->quitting());
    EXPECT_EQ(runtime->openResourceForks(), 0);
  }
  b.picture.Backdrop = mGlobals::mOpenCard(3);
  EXPECT_EQ(pixel(b, 45, 39), QColor(0, 128, 0));
  EXPECT_FALSE(runtime->quitting());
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

TEST_F(DesktopTest, WrappedListItemsHangUnderTheirTextInAMultilineField) {
  Board& b = board();
  b.pane.Text =
      "A paragraph long enough to wrap in the pane more than once.\n"
      "- an item long enough to wrap onto a second line in the pane\n"
      "12. a numbered item long enough to wrap onto a second line\n"
      "-a dash with no blank after it opens no item at all";
  auto* edit = qobject_cast<QTextEdit*>(widget(b.pane));
  ASSERT_NE(edit, nullptr);
  edit->document()->adjustSize();
  // Where the n-th character of a line's text, and the first one of its
  // second wrapped line, are drawn.
  const auto x = [&](const QTextBlock& block, int at) {
    QTextCursor c(block);
    c.setPosition(block.position() + at);
    return edit->cursorRect(c).left();
  };
  const auto secondLine = [&](const QTextBlock& block) {
    EXPECT_GE(block.layout()->lineCount(), 2) << block.text().toStdString();
    return block.layout()->lineCount() >= 2 ? block.layout()->lineAt(1).textStart() : 0;
  };
  struct Case {
    int block, textStart;  // where the words start after the mark
  };
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 4}, Case{3, 0}}) {
    const QTextBlock block = edit->document()->findBlockByNumber(c.block);
    EXPECT_EQ(x(block, secondLine(block)), x(block, c.textStart)) << block.text().toStdString();
  }
  // The mark itself stays at the pane's left edge, where a paragraph starts.
  EXPECT_EQ(x(edit->document()->findBlockByNumber(1), 0), x(edit->document()->findBlockByNumber(0), 0));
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

// ---------------------------------------------------------------- the speech worker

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
