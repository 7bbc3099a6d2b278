// The desktop backend: mirrors the framework's model into Qt 6 Widgets
// windows, runs the framework's timers on a precise Qt timer, plays sounds
// through SDL2_mixer and speaks through a speech worker process of its own.
//
// A QApplication must exist before the backend is made. Every call comes from
// the GUI thread.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime.h"
#include "Widgets.h"

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;

namespace fw {

namespace desktop {
class Audio;
class Speech;
}  // namespace desktop

struct DesktopOptions {
  // SDL audio driver ("" lets SDL choose, honouring SDL_AUDIODRIVER).
  std::string audioDriver;
  // Milliseconds after the first window is shown before the sound device and
  // the speech worker are made ready; a sound played earlier opens them at once.
  int audioDelayMs = 150;
  // Each sound, speech clip and spoken text is reported on stderr with where
  // it starts in the output (for tests that measure what was heard).
  bool traceAudio = false;
  // The speech worker program; empty: memgame-speech beside this executable.
  std::string speechWorker;
};

class DesktopBackend : public Backend, private desktop::ViewHost {
 public:
  explicit DesktopBackend(DesktopOptions options = {});
  ~DesktopBackend() override;

  // ---- Backend
  std::int64_t now() override;
  void runLoop(Runtime& runtime) override;
  void scheduleWake(std::optional<std::int64_t> due) override;
  void quitLoop() override;
  void windowBuilt(Window& window) override;
  void windowShown(Window& window) override;
  void windowClosed(Window& window) override;
  void windowChanged(Window& window, Prop which) override;
  void controlChanged(Control& control, Prop which) override;
  void controlRefresh(Control& control) override;
  void menuChanged(MenuItem& item, Prop which) override;
  void messageBox(const std::string& text) override;
  void playSound(const SoundData& sound) override;
  void stopSound(const SoundData& sound) override;
  void speak(const std::string& text, bool interrupt) override;
  void showURL(const std::string& url) override;
  void unhandledException(const std::string& what) override;

  // ---- what the program and its tests look at
  // The top-level widget of a window, its content area, its menu bar (nullptr
  // when it has none), the widget of a control (nullptr for timers).
  QWidget* frameOf(const Window& window) const;
  QWidget* contentOf(const Window& window) const;
  QMenuBar* menuBarOf(const Window& window) const;
  QWidget* widgetOf(const Control& control) const;
  desktop::Audio& audio() { return *audio_; }
  desktop::Speech& speech() { return *speech_; }

 private:
  struct WindowView {
    Window* window = nullptr;
    desktop::WindowFrame* frame = nullptr;
    QMenuBar* menuBar = nullptr;
    bool shownOnce = false;
  };

  // ViewHost
  Control* controlOf(const QWidget* widget) const override;
  Window* windowOf(const QWidget* frame) const override;
  const QPixmap* backdropOf(const Canvas& canvas) override;
  bool pressed(QWidget* widget, QPoint local) override;
  void entered(QWidget* widget) override;
  void left(QWidget* widget) override;
  void closeAsked(QWidget* frame) override;
  void activated(QWidget* frame) override;

  Runtime* runtime() const;
  WindowView* viewOf(const Window& window);
  void makeControl(WindowView& view, Control& control);
  void applyControl(Control& control, Prop which);
  void placeControl(Control& control);
  void applyWindow(WindowView& view, Prop which);
  void applyFrameFlags(WindowView& view);
  void applySize(WindowView& view);
  void showFrame(WindowView& view);
  void buildMenuBar(WindowView& view, MenuBar& bar);
  void addMenuItems(WindowView& view, QMenu& menu, MenuItem& parent);
  // The keys of every item below parent, answered while frame is active.
  void addShortcuts(QWidget& frame, MenuItem& parent);
  void addShortcut(QWidget& frame, MenuItem& item);
  void applyMenuItem(MenuItem& item);
  void pressReturn(Window& window);
  bool releaseFilter(QObject* watched, QEvent* event);
  void audioWanted();

  DesktopOptions options_;
  QElapsedTimer clock_;
  QTimer wake_;
  bool loopRunning_ = false;

  std::vector<std::unique_ptr<WindowView>> views_;
  std::unordered_map<const Control*, QPointer<QWidget>> widgets_;
  std::unordered_map<const QWidget*, Control*> controls_;
  std::unordered_map<const MenuItem*, std::vector<QPointer<QAction>>> actions_;
  std::unordered_map<const MenuItem*, std::vector<QPointer<QMenu>>> menus_;
  std::unordered_map<const MenuItem*, std::vector<QPointer<QShortcut>>> shortcuts_;
  std::vector<QPointer<QWidget>> closedFrames_;

  struct CachedPicture {
    std::weak_ptr<const PictureData> data;
    QPixmap pixmap;
  };
  std::unordered_map<const PictureData*, CachedPicture> pictures_;

  // The widget whose press asked for its release.
  QPointer<QWidget> pressedWidget_;
  bool awaitingRelease_ = false;
  QPointer<QWidget> hovered_;
  std::unique_ptr<QObject> releaseWatch_;

  std::unique_ptr<desktop::Audio> audio_;
  std::unique_ptr<desktop::Speech> speech_;
  bool audioScheduled_ = false;
};

}  // namespace fw
