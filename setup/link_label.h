// LinkLabel: a label styled as a link (blue, underlined, a pointing hand) that runs an
// action when clicked. Like any label it takes no keyboard focus.
#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <functional>

namespace orv {

class LinkLabel : public QLabel {
 public:
  explicit LinkLabel(QWidget* parent = nullptr) : QLabel(parent) {
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
  }
  std::function<void()> on_click;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        on_click) {
      on_click();
    }
    QLabel::mouseReleaseEvent(event);
  }
};

}  // namespace orv
