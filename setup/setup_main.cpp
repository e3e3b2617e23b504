#include "setup/setup_main.h"

#include <QApplication>
#include <QTimer>

#include "platform/env.h"
#include "platform/error.h"
#include "setup/elevation.h"
#include "setup/message_box.h"
#include "setup/setup_form.h"

namespace orv {
namespace {

// How often the window looks for a request to end: quick enough to feel immediate.
constexpr int kTerminationPollMs = 100;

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
  // Caught before the application starts threads and before the client library is
  // loaded, whose own handlers would otherwise swallow them.
  Env::Current()->CatchStopSignals();
  SetupApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
  TSetupForm form;
  form.show();
  // A request to end (SIGTERM, SIGINT or SIGHUP: from a terminal or the session's
  // shutdown) closes every window, open boxes among them, as the close box does: nothing
  // is saved.
  QTimer termination;
  QObject::connect(&termination, &QTimer::timeout, [] {
    if (Env::Current()->CaughtStopSignal().empty()) return;
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
  });
  termination.start(kTerminationPollMs);
  // Discovery runs once, when the message loop first shows the window.
  QTimer::singleShot(0, &form, [&form] { RunGuarded([&form] { form.FormShow(); }); });
  app.exec();
  return 0;
}

}  // namespace orv
