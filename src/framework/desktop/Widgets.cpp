#include "Widgets.h"

#include <QCloseEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace fw::desktop {

namespace {
QColor qcolor(Color c) { return QColor(c.red(), c.green(), c.blue()); }

void paintText(QPainter& p, const StaticText& text, const QRect& area) {
  p.setFont(designFont(text.TextFont, text.TextSize, text.Bold, text.Italic, text.Underline));
  p.setPen(qcolor(text.TextColor));
  int flags = Qt::AlignTop;
  switch (text.TextAlign.get()) {
    case AlignCenter: flags |= Qt::AlignHCenter; break;
    case AlignRight: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
  }
  const QString s = QString::fromStdString(text.Text);
  if (text.Multiline) {
    p.drawText(area, flags | Qt::TextWordWrap, s);
  } else {
    // One line: what does not fit is cut off at the box's edge, not wrapped.
    p.drawText(area, flags | Qt::TextSingleLine, s);
  }
}

void paintRectangle(QPainter& p, const Rectangle& r, const QRect& area) {
  p.fillRect(area, qcolor(r.FillColor));
  const int w = std::min({r.BorderWidth.get(), area.width(), area.height()});
  if (w <= 0) return;
  const int W = area.width(), H = area.height();
  // Top and left edges in one colour, bottom and right in the other: the
  // raised or sunken frame of a card slot.
  p.fillRect(0, 0, W, w, qcolor(r.TopLeftColor));
  p.fillRect(0, 0, w, H, qcolor(r.TopLeftColor));
  p.fillRect(0, H - w, W, w, qcolor(r.BottomRightColor));
  p.fillRect(W - w, 0, w, H, qcolor(r.BottomRightColor));
}
}  // namespace

QFont designFont(const std::string& family, int size, bool bold, bool italic, bool underline) {
  QFont font;
  if (family.empty() || family == "System" || family == "Geneva" || family == "SmallSystem")
    font.setFamily(QStringLiteral("DejaVu Sans"));
  else
    font.setFamily(QString::fromStdString(family));
  font.setPixelSize(std::max(1, size));
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  return font;
}

PaintedWidget::PaintedWidget(ViewHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  // Labels and pictures show what lies beneath wherever they draw nothing.
  setAttribute(Qt::WA_NoSystemBackground);
}

void PaintedWidget::paintEvent(QPaintEvent*) {
  Control* control = host_.controlOf(this);
  if (!control) return;
  QPainter p(this);
  switch (control->kind()) {
    case ControlKind::StaticText: paintText(p, static_cast<StaticText&>(*control), rect()); break;
    case ControlKind::Rectangle: paintRectangle(p, static_cast<Rectangle&>(*control), rect()); break;
    case ControlKind::Canvas:
      if (const QPixmap* pixmap = host_.backdropOf(static_cast<Canvas&>(*control))) p.drawPixmap(0, 0, *pixmap);
      break;
    default: break;
  }
}

void PaintedWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !host_.pressed(this, event->position().toPoint())) {
    // Not handled here: the press goes on to the control beneath.
    event->ignore();
    return;
  }
  event->accept();
}

void PaintedWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The release of a taken press is reported by the host wherever it lands.
  event->ignore();
}

void PaintedWidget::enterEvent(QEnterEvent*) { host_.entered(this); }
void PaintedWidget::leaveEvent(QEvent*) { host_.left(this); }

WindowFrame::WindowFrame(ViewHost& host) : QWidget(nullptr), host_(host), content_(new QWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content_);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void WindowFrame::closeEvent(QCloseEvent* event) {
  // The model decides whether a window closes; a window it closes is hidden
  // and deleted by the host.
  event->ignore();
  host_.closeAsked(this);
}

bool WindowFrame::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) host_.activated(this);
  return QWidget::event(event);
}

}  // namespace fw::desktop
