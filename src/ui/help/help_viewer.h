#pragma once
// HelpViewer, the viewer every help request of the program ends in: it shows the topic the
// help file maps to a context number in the program's own help window (HelpWindow).
//
// The help file (a Qt help file beside the executable) is read through Qt's help engine, which
// keeps what it learns of the file and its full-text index in a collection file of its own.
// That file must be writable, so it lives in the user's cache folder, not beside the program.
// The help file is registered with the engine when help is first asked for, so one that is
// missing at start and installed later still opens.

#include <QUrl>
#include <memory>
#include <string>

class QHelpEngine;

namespace zorvat {

class HelpWindow;

class HelpViewer final {
 public:
  // `collectionFile`: the engine's collection, in a folder the user may write.
  explicit HelpViewer(std::string collectionFile);
  // Shutdown: the help windows close.
  ~HelpViewer();
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;

  // Sets the help engine up: empty when it is ready, else what failed. Until it is ready
  // every request opens nothing.
  std::string Setup();

  // Display help by context: the topic `helpFile` maps to `context` in the help window, or
  // its first page when the number is not mapped. Nothing opens when the file does not exist
  // or is no help file, or when the number is 0.
  void DisplayHelpContext(int context, const std::string& helpFile);

  // Soft shutdown: every help window closes; the next request opens one again.
  void CloseAll();

  // The help window; null until help is first shown.
  HelpWindow* Window() const { return window_.get(); }

 private:
  // Registers the help file with the engine unless it is registered already; false when it
  // is no help file.
  bool UseHelpFile(const std::string& helpFile);
  QUrl TopicOf(int context) const;
  void ShowWindow();

  std::string collectionFile_;
  std::unique_ptr<QHelpEngine> engine_;
  // After the engine: the window shows the engine's models, so it goes first.
  std::unique_ptr<HelpWindow> window_;
  QString namespace_;     // of the registered help file
  bool indexed_ = false;  // the search index was built in this run
};

}  // namespace zorvat
