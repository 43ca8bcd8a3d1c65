#include "ui/help/help_viewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <filesystem>

#include "ui/help/help_window.h"

namespace zorvat {
namespace {

// The general topic, which also serves as the help's first page.
constexpr int kHomeContext = 1000;

QString FromPath(const std::string& path) { return QString::fromStdString(path); }

}  // namespace

HelpViewer::HelpViewer(std::string collectionFile) : collectionFile_(std::move(collectionFile)) {}

HelpViewer::~HelpViewer() { CloseAll(); }

std::string HelpViewer::Setup() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(collectionFile_).parent_path();
  if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error) {
    return "cannot make the folder " + folder.string() + ": " + error.message();
  }
  auto engine = std::make_unique<QHelpEngine>(FromPath(collectionFile_));
  // Writable: the help file is registered in it and the search index is kept beside it.
  engine->setReadOnly(false);
  if (!engine->setupData()) {
    return "cannot set up the help collection " + collectionFile_ + ": " + engine->error().toStdString();
  }
  engine_ = std::move(engine);
  return {};
}

bool HelpViewer::UseHelpFile(const std::string& helpFile) {
  const QString file = QFileInfo(FromPath(helpFile)).absoluteFilePath();
  const QString name = QHelpEngineCore::namespaceName(file);
  if (name.isEmpty()) return false;
  if (!namespace_.isEmpty() && namespace_ != name) engine_->unregisterDocumentation(namespace_);
  // A collection made by another copy of the program names another file: this one counts.
  const QString registered = engine_->documentationFileName(name);
  if (!registered.isEmpty() && registered != file) engine_->unregisterDocumentation(name);
  if (engine_->documentationFileName(name).isEmpty() && !engine_->registerDocumentation(file)) return false;
  namespace_ = name;
  return true;
}

QUrl HelpViewer::TopicOf(int context) const {
  QList<QHelpLink> links = engine_->documentsForIdentifier(QString::number(context));
  if (links.isEmpty()) links = engine_->documentsForIdentifier(QString::number(kHomeContext));
  return links.isEmpty() ? QUrl() : links.front().url;
}

void HelpViewer::DisplayHelpContext(int context, const std::string& helpFile) {
  std::error_code error;
  if (engine_ == nullptr || context == 0 || !std::filesystem::is_regular_file(helpFile, error)) return;
  if (!UseHelpFile(helpFile)) return;
  const QUrl topic = TopicOf(context);
  if (!topic.isValid()) return;
  if (window_ == nullptr) window_ = std::make_unique<HelpWindow>(*engine_);
  if (!indexed_) {
    // Once a run: the index then follows a help file that was replaced since the last.
    indexed_ = true;
    window_->IndexingBegins();
    engine_->searchEngine()->reindexDocumentation();
  }
  window_->SetHomeTopic(TopicOf(kHomeContext));
  window_->ShowTopic(topic);
  ShowWindow();
}

void HelpViewer::ShowWindow() {
  // Asked from a modal window (the about window), the help window must take input too: it
  // becomes modal over it until it is closed.
  QWidget* modal = QApplication::activeModalWidget();
  const bool overModal = modal != nullptr && modal != window_.get();
  if (overModal && window_->windowModality() != Qt::ApplicationModal) {
    window_->hide();
    window_->setWindowModality(Qt::ApplicationModal);
  } else if (!overModal && !window_->isVisible()) {
    window_->setWindowModality(Qt::NonModal);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void HelpViewer::CloseAll() {
  if (window_ != nullptr) window_->close();
}

}  // namespace zorvat
