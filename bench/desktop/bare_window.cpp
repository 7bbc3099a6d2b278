// The yardstick for the game's start-up: a bare Qt 6 window of the game
// window's size (content 969 x 700 under a menu bar with two menus), built the
// way the desktop backend builds its windows. With MEMGAME_TRACE_STARTUP set
// it reports its first paint in the game's own words, so bench/desktop/
// measure.sh times both programs alike.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>

#include "FirstPaint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  fw::desktop::FirstPaintReporter firstPaint;
  if (std::getenv("MEMGAME_TRACE_STARTUP")) app.installEventFilter(&firstPaint);

  QWidget frame;
  auto* layout = new QVBoxLayout(&frame);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(&frame);
  bar->setNativeMenuBar(false);
  bar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Quit"));
  bar->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("Help"));
  layout->setMenuBar(bar);
  auto* content = new QWidget(&frame);
  content->setFixedSize(969, 700);
  content->setAutoFillBackground(true);
  layout->addWidget(content);
  frame.show();
  return QApplication::exec();
}
