// The Qt widgets that show the framework's windows and controls. They hold no
// state of their own: they read the model through their host when they paint
// and report input to it.
#pragma once

#include <QWidget>

#include "Control.h"
#include "Window.h"

class QPixmap;
class QFont;
class QPushButton;

namespace fw::desktop {

// What the widgets report to (the desktop backend).
class ViewHost {
 public:
  // The control a widget shows; nullptr once its window has closed.
  virtual Control* controlOf(const QWidget* widget) const = 0;
  virtual Window* windowOf(const QWidget* frame) const = 0;
  // The decoded backdrop of a canvas, nullptr for none.
  virtual const QPixmap* backdropOf(const Canvas& canvas) = 0;
  // True when the press was taken (its release is then reported too).
  virtual bool pressed(QWidget* widget, QPoint local) = 0;
  virtual void entered(QWidget* widget) = 0;
  virtual void left(QWidget* widget) = 0;
  virtual void closeAsked(QWidget* frame) = 0;
  virtual void activated(QWidget* frame) = 0;

 protected:
  ~ViewHost() = default;
};

// A font as the design means it: sizes are pixels of a 72-dpi screen, and the
// classic system faces map to a clean sans that every Linux desktop has.
QFont designFont(const std::string& family, int size, bool bold = false, bool italic = false,
                 bool underline = false);

// StaticText, Rectangle and Canvas: drawn by hand from the model.
class PaintedWidget : public QWidget {
 public:
  PaintedWidget(ViewHost& host, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ViewHost& host_;
};

// A top-level window: optional menu bar on top, the content area below it at
// exactly the designed size.
class WindowFrame : public QWidget {
 public:
  WindowFrame(ViewHost& host);
  QWidget* content() const { return content_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  ViewHost& host_;
  QWidget* content_;
};

}  // namespace fw::desktop
