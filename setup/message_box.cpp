#include "setup/message_box.h"

#include <QApplication>
#include <QString>

#include "platform/error.h"

namespace orv {
namespace {

std::function<void(const MessageBoxCall&)>& Hook() {
  static std::function<void(const MessageBoxCall&)> hook;
  return hook;
}

QString ForDisplay(const std::string& text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

}  // namespace

void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const std::string& caption,
                    const std::string& text) {
  if (Hook()) {
    Hook()(MessageBoxCall{icon, caption, text});
    return;
  }
  QMessageBox box(icon, ForDisplay(caption), ForDisplay(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void SetMessageBoxHook(std::function<void(const MessageBoxCall&)> hook) {
  Hook() = std::move(hook);
}

void ReportError(const std::exception& error) {
  ShowMessageBox(QApplication::activeWindow(), QMessageBox::Critical, kApplicationTitle,
                 WithFinalFullStop(error.what()));
}

void RunGuarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    ReportError(error);
  }
}

}  // namespace orv
