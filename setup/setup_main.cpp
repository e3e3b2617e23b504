#include "setup/setup_main.h"

#include <QApplication>
#include <QTimer>

#include "platform/error.h"
#include "setup/elevation.h"
#include "setup/message_box.h"
#include "setup/setup_form.h"

namespace orv {
namespace {

// Errors that escape an event handler end in the standard error report; the window
// stays open.
class SetupApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      ReportError(error);
      return false;
    }
  }
};

}  // namespace

int RunSetupProgram(int argc, char** argv) {
  if (!IsProcessElevated()) RelaunchElevated();
  SetupApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
  TSetupForm form;
  form.show();
  // Discovery runs once, when the message loop first shows the window.
  QTimer::singleShot(0, &form, [&form] { RunGuarded([&form] { form.FormShow(); }); });
  app.exec();
  return 0;
}

}  // namespace orv
