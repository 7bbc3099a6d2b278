/*
 * Shows the runtime's windows, controls and menus as Qt widgets, and passes Qt input back to the
 * runtime. windowBuilt makes a WindowFrame with its menu bar, control widgets and shortcuts, and
 * the runtime's change calls (windowChanged, controlChanged, menuChanged) copy model properties
 * onto them again. widgets_ and controls_ map controls to widgets and back. actions_, menus_ and
 * shortcuts_ keep every Qt copy of a menu item, one per window that built it. Each handler looks
 * the runtime up again through runtime() and does nothing without one. Timers run from the
 * single-shot wake_ timer that scheduleWake sets, and sound and speech go to Audio and Speech,
 * opened shortly after the first window shows.
 */
#include "Desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>

#include "Audio.h"
#include "Speech.h"

namespace fw {

using desktop::designFont;
using desktop::PaintedWidget;
using desktop::WindowFrame;

namespace {

// Only red, green and blue are copied, so the QColor keeps Qt's default full opacity.
QColor qcolor(Color c) { return QColor(c.red(), c.green(), c.blue()); }

// The length of the mark that opens a list item, "- " or "12. ", with its
// blank; 0 for a line that is no list item.
qsizetype listMarkLength(const QString& line) {
  if (line.startsWith(QStringLiteral("- "))) return 2;
  // At most three leading digits are counted: "12. Eggs" gives 2 digits and then ". ", so 4;
  // "1234. x" stops at "123" and finds "4." after them, so 0.
  qsizetype digits = 0;
  while (digits < line.size() && digits < 3 && line[digits].isDigit()) ++digits;
  return digits > 0 && line.mid(digits, 2) == QStringLiteral(". ") ? digits + 2 : 0;
}

// Sees every release in the application, so that a press that asked for its
// release hears of it wherever the pointer was let go.
class EventWatch : public QObject {
 public:
  explicit EventWatch(std::function<bool(QObject*, QEvent*)> filter) : filter_(std::move(filter)) {}
  // The event is swallowed only when filter_ returns true; releaseFilter returns false on every
  // path, so releases still reach their widgets.
  bool eventFilter(QObject* watched, QEvent* event) override { return filter_(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> filter_;
};

// "Cmd+N" as Qt key sequences. Cmd is Ctrl here. A shifted symbol such as
// '?' is reached through Shift on common layouts, so its unshifted key is
// bound as well: the shortcut must work however the keyboard reports it.
QList<QKeySequence> keysFor(const std::string& shortcut) {
  QString text = QString::fromStdString(shortcut).trimmed();
  if (text.isEmpty()) return {};
  // Both names are swapped case-insensitively before parsing, so "cmd+n" and "Cmd+N" give the same
  // Ctrl+N.
  text.replace(QStringLiteral("Cmd+"), QStringLiteral("Ctrl+"), Qt::CaseInsensitive);
  text.replace(QStringLiteral("Option+"), QStringLiteral("Alt+"), Qt::CaseInsensitive);
  QList<QKeySequence> keys;
  const QKeySequence main = QKeySequence::fromString(text, QKeySequence::PortableText);
  // An empty parse is the only failure reported; the shortcut is then dropped entirely rather than
  // bound to something partial.
  if (main.isEmpty()) {
    std::fprintf(stderr, "memgame: menu shortcut \"%s\" is not understood\n", shortcut.c_str());
    return {};
  }
  keys << main;
  // The key is whatever follows the last '+': "Ctrl+Shift+?" gives "?". A shortcut on the '+' key
  // itself leaves an empty key here and so gets no extra bindings.
  const QString key = text.section(QLatin1Char('+'), -1);
  static const char* const kShifted = "?/!1@2#3$4%5^6&7*8(9)0_-+={[}]|\\:;\"'<,>.~`";
  if (key.size() == 1) {
    // The table is read in pairs: p[0] is the symbol as written and p[1] the key it shares. The
    // loop stops at the first pair whose p[0] matches.
    for (const char* p = kShifted; p[0] && p[1]; p += 2) {
      if (key.at(0) != QLatin1Char(p[0])) continue;
      const QString prefix = text.left(text.size() - 1);
      // For "Ctrl+?" the prefix is "Ctrl+" and the shifted prefix "Ctrl+Shift+". The three
      // additions are Ctrl+Shift+?, Ctrl+Shift+/ and Ctrl+/, alongside the Ctrl+? already listed.
      const QString shift = prefix.contains(QStringLiteral("Shift+")) ? prefix : prefix + QStringLiteral("Shift+");
      keys << QKeySequence::fromString(shift + QLatin1Char(p[0]), QKeySequence::PortableText)
           << QKeySequence::fromString(shift + QLatin1Char(p[1]), QKeySequence::PortableText)
           << QKeySequence::fromString(prefix + QLatin1Char(p[1]), QKeySequence::PortableText);
      break;
    }
  }
  // A sequence that failed to parse comes back empty and would bind nothing, so it is removed.
  keys.removeAll(QKeySequence());
  return keys;
}

QString menuText(const MenuItem& item) {
  QString text = QString::fromStdString(item.Text);
  const auto keys = keysFor(item.KeyboardShortcut);
  // Qt menus show the text after a tab as the shortcut column. Only the label is set here: the
  // keys themselves are bound by addShortcut, not by the action.
  if (!keys.isEmpty()) text += QLatin1Char('\t') + keys.first().toString(QKeySequence::NativeText);
  return text;
}

}  // namespace

// speech_ is built over *audio_, so audio_ must already exist when speech_ is made.
DesktopBackend::DesktopBackend(DesktopOptions options)
    : options_(std::move(options)),
      audio_(std::make_unique<desktop::Audio>(options_.audioDriver)),
      speech_(std::make_unique<desktop::Speech>(*audio_, options_.speechWorker)) {
  audio_->setTrace(options_.traceAudio);
  clock_.start();
  // The coarse default timer drifts by tens of milliseconds; the game's
  // flashes and spoken pauses need better.
  wake_.setSingleShot(true);
  wake_.setTimerType(Qt::PreciseTimer);
  // runDueTimers is expected to set the next wake through scheduleWake.
  QObject::connect(&wake_, &QTimer::timeout, [this] {
    if (Runtime* rt = runtime()) rt->runDueTimers();
  });
  // The model decides when the program ends, not the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  // The filter is installed on the application, so a release over any widget, or over none of
  // ours, still reaches releaseFilter.
  releaseWatch_ = std::make_unique<EventWatch>([this](QObject* o, QEvent* e) { return releaseFilter(o, e); });
  qApp->installEventFilter(releaseWatch_.get());
}

// The filter is removed first, so no event reaches releaseWatch_ once it is gone.
DesktopBackend::~DesktopBackend() {
  qApp->removeEventFilter(releaseWatch_.get());
  wake_.stop();
  for (auto& view : views_) delete view->frame;
  views_.clear();
  // closedFrames_ holds frames whose deleteLater may not have run, because the loop has stopped;
  // data() is null for those already deleted, and deleting null does nothing.
  for (auto& frame : closedFrames_) delete frame.data();
  // Speech was made over Audio, so it goes first.
  speech_.reset();
  audio_.reset();
}

// Null when no runtime exists, which every caller below checks before forwarding anything.
Runtime* DesktopBackend::runtime() const { return Runtime::exists() ? &Runtime::current() : nullptr; }

// ---------------------------------------------------------------- the loop

std::int64_t DesktopBackend::now() { return clock_.elapsed(); }

void DesktopBackend::runLoop(Runtime&) {
  // quitLoop reads this flag: outside exec() there is no loop for exit() to stop.
  loopRunning_ = true;
  QApplication::exec();
  loopRunning_ = false;
}

void DesktopBackend::scheduleWake(std::optional<std::int64_t> due) {
  // With no due time the timer is stopped, so a stale wake never fires.
  if (!due) {
    wake_.stop();
    return;
  }
  // The delay is clamped because QTimer takes an int. Due 1500 with now 1200 starts it at 300 ms;
  // a time already past gives 0 and fires on the next pass of the loop. Restarting replaces any
  // pending wake, so only the latest due time counts.
  const std::int64_t delay = std::clamp<std::int64_t>(*due - now(), 0, INT_MAX);
  wake_.start(int(delay));
}

void DesktopBackend::quitLoop() {
  wake_.stop();
  // exit() only marks the loop: the running handler finishes first.
  if (loopRunning_) QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- windows

DesktopBackend::WindowView* DesktopBackend::viewOf(const Window& window) {
  // A linear search of views_; null for a window never built or already closed, since windowClosed
  // erases its view.
  for (auto& view : views_)
    if (view->window == &window) return view.get();
  return nullptr;
}

QWidget* DesktopBackend::frameOf(const Window& window) const {
  for (auto& view : views_)
    if (view->window == &window) return view->frame;
  return nullptr;
}

QWidget* DesktopBackend::contentOf(const Window& window) const {
  for (auto& view : views_)
    if (view->window == &window) return view->frame->content();
  return nullptr;
}

QMenuBar* DesktopBackend::menuBarOf(const Window& window) const {
  for (auto& view : views_)
    if (view->window == &window) return view->menuBar;
  return nullptr;
}

QWidget* DesktopBackend::widgetOf(const Control& control) const {
  auto it = widgets_.find(&control);
  return it == widgets_.end() ? nullptr : it->second.data();
}

// Only widgets registered by makeControl are found; frames and others give null, and the input
// handlers then ignore them.
Control* DesktopBackend::controlOf(const QWidget* widget) const {
  auto it = controls_.find(widget);
  return it == controls_.end() ? nullptr : it->second;
}

Window* DesktopBackend::windowOf(const QWidget* frame) const {
  for (auto& view : views_)
    if (view->frame == frame) return view->window;
  return nullptr;
}

void DesktopBackend::windowBuilt(Window& window) {
  auto view = std::make_unique<WindowView>();
  view->window = &window;
  view->frame = new WindowFrame(*this);
  WindowView& v = *view;
  // The view is put in views_ before anything is built, so viewOf already finds it while the
  // window is set up.
  views_.push_back(std::move(view));

  // A window's own bar carries its shortcuts through addMenuItems; otherwise only the application
  // bar's keys are bound, with no visible menus.
  if (MenuBar* bar = window.MenuBar.get())
    buildMenuBar(v, *bar);
  else if (Runtime* rt = runtime(); rt && rt->application() && rt->application()->MenuBar)
    // A window without a menu bar of its own still answers the application's
    // command keys: the commands belong to the application, not to a window.
    addShortcuts(*v.frame, *rt->application()->MenuBar);
  // Controls are made in the window's order. A control whose parent comes later finds no parent
  // widget in widgetOf and goes straight on the content area.
  for (Control* control : window.controls()) makeControl(v, *control);
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    // The shortcut is a child of the frame, so it is deleted with it along with the lambda's
    // reference to the window.
    auto* shortcut = new QShortcut(QKeySequence(key), v.frame);
    QObject::connect(shortcut, &QShortcut::activated, [this, &window] { pressReturn(window); });
  }
  // Visible is not applied here; the window first shows through windowShown or a later Visible
  // change.
  for (Prop p : {Prop::Title, Prop::HasBackColor, Prop::MenuBarVisible}) applyWindow(v, p);
  applyFrameFlags(v);
  applySize(v);
}

void DesktopBackend::windowShown(Window& window) {
  if (WindowView* view = viewOf(window)) showFrame(*view);
}

void DesktopBackend::showFrame(WindowView& view) {
  WindowFrame* frame = view.frame;
  // Sizing and placement happen only the first time, so a window the user moved keeps its place
  // when hidden and shown again.
  if (!view.shownOnce) {
    view.shownOnce = true;
    frame->adjustSize();
    // When Placement is 2 the frame is centred in the primary screen's available area. With an
    // area of 1920×1080 at the origin the centre is (959,539), and a 400×300 frame moves to
    // (759,389).
    if (view.window->Placement == 2) {
      QScreen* screen = QGuiApplication::primaryScreen();
      if (screen) {
        const QRect area = screen->availableGeometry();
        frame->move(area.center() - QPoint(frame->width() / 2, frame->height() / 2));
      }
    }
  }
  frame->show();
  // The offscreen platform of the tests has no stacking to change.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) frame->raise();
  frame->activateWindow();
  // Every show asks, but audioWanted schedules the opening only once.
  audioWanted();
}

void DesktopBackend::windowClosed(Window& window) {
  auto it = std::find_if(views_.begin(), views_.end(), [&](auto& v) { return v->window == &window; });
  if (it == views_.end()) return;
  // Both maps lose the window's controls, so later change calls and lookups for them find nothing
  // and return early.
  for (Control* control : window.controls()) {
    auto w = widgets_.find(control);
    if (w == widgets_.end()) continue;
    controls_.erase(w->second.data());
    widgets_.erase(w);
  }
  WindowFrame* frame = (*it)->frame;
  views_.erase(it);
  // The close may come from a handler running inside one of this window's
  // own events, so the widgets go once that event is over.
  frame->hide();
  frame->deleteLater();
  // The frame is tracked until deleteLater has run, so the destructor can delete it if the loop
  // never gets there; entries already deleted are pruned on each close.
  closedFrames_.emplace_back(frame);
  std::erase_if(closedFrames_, [](auto& f) { return f.isNull(); });
}

void DesktopBackend::windowChanged(Window& window, Prop which) {
  if (WindowView* view = viewOf(window)) applyWindow(*view, which);
}

void DesktopBackend::applyWindow(WindowView& view, Prop which) {
  Window& w = *view.window;
  WindowFrame* frame = view.frame;
  switch (which) {
    case Prop::Title: frame->setWindowTitle(QString::fromStdString(w.Title)); break;
    case Prop::HasBackColor:
    // Both properties take this path, and HasBackColor false gives the content the frame's palette
    // unchanged and no fill, so the frame's background shows through.
    case Prop::BackColor: {
      QWidget* content = frame->content();
      QPalette palette = frame->palette();
      if (w.HasBackColor) palette.setColor(QPalette::Window, qcolor(w.BackColor));
      content->setPalette(palette);
      content->setAutoFillBackground(w.HasBackColor);
      break;
    }
    case Prop::Width:
    case Prop::Height:
    case Prop::MinWidth:
    case Prop::MinHeight:
    case Prop::MaxWidth:
    case Prop::MaxHeight:
    case Prop::Resizeable: applySize(view); break;
    case Prop::CloseButton:
    case Prop::MinimizeButton:
    case Prop::MaximizeButton: applyFrameFlags(view); break;
    case Prop::Visible:
      if (w.Visible)
        showFrame(view);
      else
        frame->hide();
      break;
    case Prop::MenuBarVisible:
      if (view.menuBar) view.menuBar->setVisible(w.MenuBarVisible);
      break;
    default: break;
  }
}

void DesktopBackend::applyFrameFlags(WindowView& view) {
  Window& w = *view.window;
  // CustomizeWindowHint makes only the buttons listed here appear. Maximize is offered only on a
  // resizeable window, because a fixed size could not grow.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (w.CloseButton) flags |= Qt::WindowCloseButtonHint;
  if (w.MinimizeButton) flags |= Qt::WindowMinimizeButtonHint;
  if (w.MaximizeButton && w.Resizeable) flags |= Qt::WindowMaximizeButtonHint;
  // Unchanged flags return early, because setting them hides the window even when nothing differs.
  if (view.frame->windowFlags() == flags) return;
  const bool visible = view.frame->isVisible();
  view.frame->setWindowFlags(flags);  // hides the window
  if (visible) view.frame->show();
}

void DesktopBackend::applySize(WindowView& view) {
  Window& w = *view.window;
  QWidget* content = view.frame->content();
  // A window counts as fixed when it is not resizeable, or when its minimum and maximum are equal
  // in both directions: Min 300×200 and Max 300×200 fix it even with Resizeable set.
  const bool fixed = !w.Resizeable || (w.MinWidth == w.MaxWidth && w.MinHeight == w.MaxHeight);
  if (fixed) {
    // The content keeps the designed size; a menu bar adds to the window.
    content->setFixedSize(w.Width, w.Height);
    view.frame->layout()->setSizeConstraint(QLayout::SetFixedSize);
  } else {
    view.frame->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    // The limits are widened to take in the designed size: Width 500 with MinWidth 600 gives a
    // minimum of 500, so the window never starts outside its own limits.
    content->setMinimumSize(std::min<int>(w.MinWidth, w.Width), std::min<int>(w.MinHeight, w.Height));
    content->setMaximumSize(std::max<int>(w.MaxWidth, w.Width), std::max<int>(w.MaxHeight, w.Height));
    // isVisibleTo checks the bar against the frame, so its height counts even before the frame
    // itself is shown.
    const int bar = view.menuBar && view.menuBar->isVisibleTo(view.frame) ? view.menuBar->sizeHint().height() : 0;
    view.frame->resize(w.Width, w.Height + bar);
  }
}

// ---------------------------------------------------------------- controls

void DesktopBackend::makeControl(WindowView& view, Control& control) {
  // Timers are model-only and get no widget, so widgetOf gives null for them and every apply call
  // skips them.
  if (control.kind() == ControlKind::Timer) return;
  QWidget* parent = view.frame->content();
  if (control.parent())
    if (QWidget* p = widgetOf(*control.parent())) parent = p;

  QWidget* widget = nullptr;
  switch (control.kind()) {
    case ControlKind::StaticText:
    case ControlKind::Rectangle:
    case ControlKind::Canvas: widget = new PaintedWidget(*this, parent); break;
    case ControlKind::PushButton: {
      auto* button = new QPushButton(parent);
      // Push buttons never take focus or act as auto-default; Return reaches the model's default
      // button only through the window's Return/Enter shortcuts.
      button->setAutoDefault(false);
      button->setFocusPolicy(Qt::NoFocus);
      QObject::connect(button, &QPushButton::clicked, [this, button] {
        // The control is looked up at click time, so a button whose window has closed and left the
        // maps does nothing.
        if (Control* c = controlOf(button); c && runtime()) runtime()->controlAction(*c);
      });
      widget = button;
      break;
    }
    case ControlKind::BevelButton: {
      auto* button = new QToolButton(parent);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      button->setFocusPolicy(Qt::NoFocus);
      QObject::connect(button, &QToolButton::clicked, [this, button] {
        if (Control* c = controlOf(button); c && runtime()) runtime()->controlAction(*c);
      });
      widget = button;
      break;
    }
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(parent);
      // The model keeps the group exclusive; Qt must not fight it.
      radio->setAutoExclusive(false);
      radio->setFocusPolicy(Qt::NoFocus);
      QObject::connect(radio, &QRadioButton::clicked, [this, radio] {
        if (Control* c = controlOf(radio); c && runtime()) runtime()->radioClicked(static_cast<RadioButton&>(*c));
        // A click on a selected radio button would clear it in Qt; show the
        // model's value instead.
        if (Control* c = controlOf(radio)) {
          QSignalBlocker block(radio);
          // With signals blocked, setting the state from the model raises no further signals from
          // the radio.
          radio->setChecked(static_cast<RadioButton&>(*c).Value);
        }
      });
      widget = radio;
      break;
    }
    case ControlKind::GroupBox: widget = new QGroupBox(parent); break;
    case ControlKind::EditField: widget = new QTextEdit(parent); break;
    case ControlKind::Timer: return;
  }
  // Both directions are stored, so either the model or Qt can find its counterpart.
  widgets_[&control] = widget;
  controls_[widget] = &control;
  placeControl(control);
  // Text takes the per-kind path in applyControl, which sets caption, font and the other
  // kind-specific properties at once.
  for (Prop p : {Prop::Visible, Prop::Enabled, Prop::MouseCursor, Prop::Text}) applyControl(control, p);
}

void DesktopBackend::placeControl(Control& control) {
  QWidget* widget = widgetOf(control);
  if (!widget) return;
  // Positions are window coordinates; a control drawn on another sits inside
  // that control's widget.
  QPoint origin;
  // The parent's corner is subtracted only when the widget really sits inside the parent's widget.
  // A parent at (100,50) and a child at (120,70) give (20,20); a child left on the content area
  // keeps its window coordinates.
  if (Control* parent = control.parent(); parent && widget->parentWidget() == widgetOf(*parent))
    origin = QPoint(parent->Left, parent->Top);
  // Negative widths and heights become 0 rather than being passed to setGeometry.
  widget->setGeometry(control.Left - origin.x(), control.Top - origin.y(), std::max(0, control.Width.get()),
                      std::max(0, control.Height.get()));
}

void DesktopBackend::controlChanged(Control& control, Prop which) { applyControl(control, which); }

void DesktopBackend::applyControl(Control& control, Prop which) {
  QWidget* widget = widgetOf(control);
  if (!widget) return;
  // The first switch handles geometry and state and returns; every other property falls through
  // and refreshes all of the kind's visible state.
  switch (which) {
    case Prop::Left:
    case Prop::Top:
      placeControl(control);
      // Children are placed relative to this control's corner, so moving it moves them; resizing
      // does not, so Width and Height place only this control.
      for (Control* other : control.window()->controls())
        if (other->parent() == &control) placeControl(*other);
      return;
    case Prop::Width:
    case Prop::Height: placeControl(control); return;
    case Prop::Visible: widget->setVisible(control.Visible); return;
    case Prop::Enabled: widget->setEnabled(control.Enabled); return;
    case Prop::MouseCursor:
      widget->setCursor(control.MouseCursor == MouseCursor::FingerPointer ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
      return;
    default: break;
  }
  switch (control.kind()) {
    case ControlKind::StaticText:
    case ControlKind::Rectangle:
    // Painted kinds keep no state of their own; they repaint from the model.
    case ControlKind::Canvas: widget->update(); break;
    case ControlKind::PushButton: {
      auto& model = static_cast<PushButton&>(control);
      auto* button = static_cast<QPushButton*>(widget);
      button->setText(QString::fromStdString(model.Caption));
      button->setFont(designFont(model.TextFont, model.TextSize));
      button->setDefault(model.Default);
      break;
    }
    case ControlKind::BevelButton: {
      auto& model = static_cast<BevelButton&>(control);
      auto* button = static_cast<QToolButton*>(widget);
      button->setText(QString::fromStdString(model.Caption));
      button->setFont(designFont(model.TextFont, model.TextSize));
      break;
    }
    case ControlKind::RadioButton: {
      auto& model = static_cast<RadioButton&>(control);
      auto* radio = static_cast<QRadioButton*>(widget);
      QSignalBlocker block(radio);
      radio->setText(QString::fromStdString(model.Caption));
      radio->setFont(designFont(model.TextFont, model.TextSize));
      radio->setChecked(model.Value);
      break;
    }
    case ControlKind::GroupBox: {
      auto& model = static_cast<GroupBox&>(control);
      auto* box = static_cast<QGroupBox*>(widget);
      box->setTitle(QString::fromStdString(model.Caption));
      box->setFont(designFont(model.TextFont, model.TextSize));
      break;
    }
    case ControlKind::EditField: {
      auto& model = static_cast<EditField&>(control);
      auto* edit = static_cast<QTextEdit*>(widget);
      edit->setReadOnly(model.ReadOnly);
      edit->setFont(designFont(model.TextFont, model.TextSize));
      QPalette palette = edit->palette();
      palette.setColor(QPalette::Text, qcolor(model.TextColor));
      palette.setColor(QPalette::Base, qcolor(model.BackColor));
      edit->setPalette(palette);
      edit->setFrameShape(model.Border ? QFrame::StyledPanel : QFrame::NoFrame);
      edit->setVerticalScrollBarPolicy(model.ScrollbarVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      edit->setLineWrapMode(model.Multiline ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
      const QString text = QString::fromStdString(model.Text);
      // setPlainText also moves the cursor to the start and clears undo history, so the text is
      // replaced only when Text itself changed or the widget no longer matches the model.
      if (which == Prop::Text || edit->toPlainText() != text) edit->setPlainText(text);
      // Any TextAlign other than centre or right gives left.
      const Qt::Alignment align = model.TextAlign == AlignCenter  ? Qt::AlignHCenter
                                  : model.TextAlign == AlignRight ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
      const QFontMetricsF metrics(edit->font());
      for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format;
        format.setAlignment(align);
        // A list item ("- ", "1. ") that wraps goes on under its text, not under its mark.
        const qsizetype mark = model.Multiline && align == Qt::AlignLeft ? listMarkLength(block.text()) : 0;
        format.setLeftMargin(mark ? metrics.horizontalAdvance(block.text().left(mark)) : 0);
        format.setTextIndent(mark ? -format.leftMargin() : 0);
        QTextCursor(block).setBlockFormat(format);
      }
      break;
    }
    case ControlKind::Timer: break;
  }
}

void DesktopBackend::controlRefresh(Control& control) {
  if (QWidget* widget = widgetOf(control)) widget->update();
}

const QPixmap* DesktopBackend::backdropOf(const Canvas& canvas) {
  const Picture& picture = canvas.Backdrop.get();
  // An empty Picture means no backdrop.
  if (!picture) return nullptr;
  auto it = pictures_.find(picture.get());
  // The cache is keyed by address, so an entry whose weak reference no longer matches belongs to
  // an earlier picture at that address and is dropped.
  if (it != pictures_.end() && it->second.data.lock() != picture) {
    pictures_.erase(it);
    it = pictures_.end();
  }
  if (it == pictures_.end()) {
    // Forget pictures nobody holds any more before adding one.
    std::erase_if(pictures_, [](auto& entry) { return entry.second.data.expired(); });
    CachedPicture cached{picture, QPixmap()};
    // A picture that fails to decode is still cached with a null pixmap, so its message prints
    // once and later calls return null straight away.
    if (!cached.pixmap.loadFromData(picture->bytes.data(), uint(picture->bytes.size()), "PNG"))
      std::fprintf(stderr, "memgame: picture %d cannot be shown\n", picture->id);
    it = pictures_.emplace(picture.get(), std::move(cached)).first;
  }
  return it->second.pixmap.isNull() ? nullptr : &it->second.pixmap;
}

// ---------------------------------------------------------------- input

bool DesktopBackend::pressed(QWidget* widget, QPoint local) {
  Control* control = controlOf(widget);
  Runtime* rt = runtime();
  // False means nothing was forwarded: no control, no runtime, or a control without MouseDown.
  if (!control || !rt || !control->MouseDown) return false;
  // Any earlier wait for a release ends here; the runtime's answer decides whether this press
  // waits for one.
  awaitingRelease_ = false;
  if (rt->mouseDown(*control, local.x(), local.y())) {
    pressedWidget_ = widget;
    awaitingRelease_ = true;
  }
  // True once the press went to the runtime, whatever it answered.
  return true;
}

bool DesktopBackend::releaseFilter(QObject*, QEvent* event) {
  // Only a left release ends the wait, and only while a press asked for it.
  if (event->type() != QEvent::MouseButtonRelease || !awaitingRelease_) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  awaitingRelease_ = false;
  QPoint local;
  // The release is reported in the pressed widget's coordinates, wherever the pointer is now; with
  // no pressed widget the position stays (0,0).
  if (pressedWidget_) local = pressedWidget_->mapFromGlobal(mouse->globalPosition()).toPoint();
  pressedWidget_ = nullptr;
  if (Runtime* rt = runtime()) rt->mouseUp(local.x(), local.y());
  return false;
}

void DesktopBackend::entered(QWidget* widget) {
  Control* control = controlOf(widget);
  Runtime* rt = runtime();
  if (!control || !rt) return;
  // hovered_ is set only for widgets that map to a control.
  hovered_ = widget;
  rt->mouseEnter(*control);
}

void DesktopBackend::left(QWidget* widget) {
  Control* control = controlOf(widget);
  Runtime* rt = runtime();
  // hovered_ is cleared even when the runtime or control is gone, so it never names a widget the
  // pointer has left.
  if (hovered_ == widget) hovered_ = nullptr;
  if (control && rt) rt->mouseExit(*control);
}

void DesktopBackend::closeAsked(QWidget* frame) {
  Window* window = windowOf(frame);
  // Only asks the runtime; the frame is not closed here.
  if (Runtime* rt = runtime(); rt && window) rt->closeRequested(*window);
}

void DesktopBackend::activated(QWidget* frame) {
  Window* window = windowOf(frame);
  if (Runtime* rt = runtime(); rt && window) rt->windowActivated(*window);
}

void DesktopBackend::pressReturn(Window& window) {
  Runtime* rt = runtime();
  if (!rt) return;
  // Nothing happens when the window has no default button.
  if (PushButton* button = window.defaultButton()) rt->controlAction(*button);
}

// ---------------------------------------------------------------- menus

void DesktopBackend::buildMenuBar(WindowView& view, MenuBar& bar) {
  view.menuBar = new QMenuBar(view.frame);
  // On Linux the bar belongs to the window, above the content area.
  view.menuBar->setNativeMenuBar(false);
  // Handed to the frame's layout, the bar sits above the content and adds to the window's height
  // instead of covering it.
  view.frame->layout()->setMenuBar(view.menuBar);
  for (const auto& top : bar.children()) {
    QMenu* menu = view.menuBar->addMenu(QString::fromStdString(top->Text));
    menu->setEnabled(top->Enabled);
    // Lists are kept per item because each window that builds the same bar adds its own QMenu.
    menus_[top.get()].emplace_back(menu);
    // Menus show what the program allows right now.
    QObject::connect(menu, &QMenu::aboutToShow, [this] {
      // The runtime brings enabled states up to date just before the menu opens.
      if (Runtime* rt = runtime()) rt->updateMenus();
    });
    addMenuItems(view, *menu, *top);
  }
}

void DesktopBackend::addMenuItems(WindowView& view, QMenu& menu, MenuItem& parent) {
  for (const auto& child : parent.children()) {
    MenuItem& item = *child;
    // An item with children becomes a submenu whatever its text; "-" turns into a separator only
    // for a leaf.
    if (!item.children().empty()) {
      QMenu* sub = menu.addMenu(QString::fromStdString(item.Text));
      sub->setEnabled(item.Enabled);
      menus_[&item].emplace_back(sub);
      addMenuItems(view, *sub, item);
      continue;
    }
    if (item.Text.get() == "-") {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(menuText(item));
    action->setEnabled(item.Enabled);
    actions_[&item].emplace_back(action);
    // The lambda keeps a copy of the name, not the item, and the runtime finds the item by name
    // when it is chosen.
    const std::string name = item.Name;
    auto choose = [this, name] {
      if (Runtime* rt = runtime()) rt->chooseMenuItem(name);
    };
    QObject::connect(action, &QAction::triggered, choose);
    addShortcut(*view.frame, item);
  }
}

void DesktopBackend::addShortcuts(QWidget& frame, MenuItem& parent) {
  for (const auto& child : parent.children()) {
    // Only leaves get keys; items with children are walked for theirs.
    if (child->children().empty())
      addShortcut(frame, *child);
    else
      addShortcuts(frame, *child);
  }
}

void DesktopBackend::addShortcut(QWidget& frame, MenuItem& item) {
  // The shortcut lives apart from any action: the runtime brings the items
  // up to date before it acts, so an item that only looks disabled right
  // now must still hear its keys. Each window holds its own copy, live only
  // while that window is active, so two windows never claim the same key at
  // once.
  const auto keys = keysFor(item.KeyboardShortcut);
  if (keys.isEmpty()) return;
  auto* shortcut = new QShortcut(&frame);
  // WindowShortcut limits the keys to the window this frame belongs to, so an inactive window's
  // copy stays quiet.
  shortcut->setContext(Qt::WindowShortcut);
  shortcut->setKeys(keys);
  auto choose = [this, name = item.Name] {
    if (Runtime* rt = runtime()) rt->chooseMenuItem(name);
  };
  QObject::connect(shortcut, &QShortcut::activated, choose);
  // When two shortcuts in one window share a key, Qt emits activatedAmbiguously instead of
  // activated, which can happen with the extra bindings keysFor adds. Connecting both makes the
  // item fire in either case.
  QObject::connect(shortcut, &QShortcut::activatedAmbiguously, choose);
  shortcuts_[&item].emplace_back(shortcut);
}

void DesktopBackend::menuChanged(MenuItem& item, Prop which) {
  // Other menu properties change nothing on screen.
  if (which == Prop::Enabled || which == Prop::Text || which == Prop::Shortcut) applyMenuItem(item);
}

void DesktopBackend::applyMenuItem(MenuItem& item) {
  if (auto it = actions_.find(&item); it != actions_.end()) {
    // Copies from closed windows are already destroyed; their null pointers are removed before the
    // live ones are updated.
    std::erase_if(it->second, [](auto& a) { return a.isNull(); });
    for (auto& action : it->second) {
      action->setEnabled(item.Enabled);
      action->setText(menuText(item));
    }
  }
  if (auto it = menus_.find(&item); it != menus_.end()) {
    std::erase_if(it->second, [](auto& m) { return m.isNull(); });
    for (auto& menu : it->second) {
      menu->setEnabled(item.Enabled);
      menu->setTitle(QString::fromStdString(item.Text));
    }
  }
  if (auto it = shortcuts_.find(&item); it != shortcuts_.end()) {
    std::erase_if(it->second, [](auto& s) { return s.isNull(); });
    // The keys are derived again, so a new shortcut text replaces all of this item's bindings in
    // every window.
    for (auto& shortcut : it->second) shortcut->setKeys(keysFor(item.KeyboardShortcut));
  }
}

// ---------------------------------------------------------------- services

void DesktopBackend::messageBox(const std::string& text) {
  Runtime* rt = runtime();
  Window* front = rt ? rt->frontWindow() : nullptr;
  // The box is parented to the front window's frame when there is one, so it opens over it.
  QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromStdString(text), QMessageBox::Ok,
                  front ? frameOf(*front) : nullptr);
  box.setWindowModality(Qt::ApplicationModal);
  // While it is open the runtime is inside a handler: the wake timer may fire
  // but runs nothing, and is set again once the handler returns.
  box.exec();
}

void DesktopBackend::playSound(const SoundData& sound) { audio_->play(sound); }

void DesktopBackend::stopSound(const SoundData& sound) { audio_->stop(sound); }

void DesktopBackend::speak(const std::string& text, bool interrupt) {
  // With tracing on, the spoken text is printed before it is handed to the speech worker.
  if (options_.traceAudio) std::fprintf(stderr, "memgame: audio speak %s\n", text.c_str());
  speech_->say(text, interrupt);
}

void DesktopBackend::audioWanted() {
  // Only the first call schedules anything; later shows and sounds return at once.
  if (audioScheduled_) return;
  audioScheduled_ = true;
  // The first window comes up before the sound device and the speech worker
  // are made ready, so start-up is not kept waiting for them.
  QTimer::singleShot(options_.audioDelayMs, &wake_, [this] {
    // Audio opens before the speech worker starts, since speech plays through it.
    audio_->open();
    speech_->start();
  });
}

void DesktopBackend::showURL(const std::string& url) {
  if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
    std::fprintf(stderr, "memgame: cannot open %s\n", url.c_str());
}

void DesktopBackend::unhandledException(const std::string& what) {
  // The error is always printed; the dialog is skipped while the runtime is quitting.
  std::fprintf(stderr, "memgame: unexpected error: %s\n", what.c_str());
  Runtime* rt = runtime();
  if (rt && rt->quitting()) return;
  // No parent is given, so the warning does not depend on any window still being open.
  QMessageBox box(QMessageBox::Warning, QString(),
                  QStringLiteral("An unexpected error occurred: ") + QString::fromStdString(what), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace fw
