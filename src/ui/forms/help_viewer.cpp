#include "ui/forms/help_viewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEngine>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <filesystem>

#include "ui/forms/help_form.h"

namespace zorvat {
namespace {

// The general topic, which also serves as the help's first page.
constexpr int kHomeContext = 1000;

QString FromPath(const std::string& path) { return QString::fromStdString(path); }

}  // namespace

TSPHelpViewer::TSPHelpViewer(std::string collectionFile) : FCollectionFile(std::move(collectionFile)) {}

TSPHelpViewer::~TSPHelpViewer() { CloseAll(); }

std::string TSPHelpViewer::Setup() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(FCollectionFile).parent_path();
  if (!folder.empty() && !std::filesystem::create_directories(folder, error) && error) {
    return "cannot make the folder " + folder.string() + ": " + error.message();
  }
  auto engine = std::make_unique<QHelpEngine>(FromPath(FCollectionFile));
  // Writable: the help file is registered in it and the search index is kept beside it.
  engine->setReadOnly(false);
  if (!engine->setupData()) {
    return "cannot set up the help collection " + FCollectionFile + ": " + engine->error().toStdString();
  }
  FEngine = std::move(engine);
  return {};
}

bool TSPHelpViewer::UseHelpFile(const std::string& helpFile) {
  const QString file = QFileInfo(FromPath(helpFile)).absoluteFilePath();
  const QString name = QHelpEngineCore::namespaceName(file);
  if (name.isEmpty()) return false;
  if (!FNamespace.isEmpty() && FNamespace != name) FEngine->unregisterDocumentation(FNamespace);
  // A collection made by another copy of the program names another file: this one counts.
  const QString registered = FEngine->documentationFileName(name);
  if (!registered.isEmpty() && registered != file) FEngine->unregisterDocumentation(name);
  if (FEngine->documentationFileName(name).isEmpty() && !FEngine->registerDocumentation(file)) return false;
  FNamespace = name;
  return true;
}

QUrl TSPHelpViewer::TopicOf(int context) const {
  QList<QHelpLink> links = FEngine->documentsForIdentifier(QString::number(context));
  if (links.isEmpty()) links = FEngine->documentsForIdentifier(QString::number(kHomeContext));
  return links.isEmpty() ? QUrl() : links.front().url;
}

void TSPHelpViewer::DisplayHelpContext(int context, const std::string& helpFile) {
  std::error_code error;
  if (FEngine == nullptr || context == 0 || !std::filesystem::is_regular_file(helpFile, error)) return;
  if (!UseHelpFile(helpFile)) return;
  const QUrl topic = TopicOf(context);
  if (!topic.isValid()) return;
  if (FWindow == nullptr) FWindow = std::make_unique<TfrmHelp>(*FEngine);
  if (!FIndexed) {
    // Once a run: the index then follows a help file that was replaced since the last.
    FIndexed = true;
    FWindow->IndexingBegins();
    FEngine->searchEngine()->reindexDocumentation();
  }
  FWindow->SetHomeTopic(TopicOf(kHomeContext));
  FWindow->ShowTopic(topic);
  ShowWindow();
}

void TSPHelpViewer::ShowWindow() {
  // Asked from a modal window (the about window), the help window must take input too: it
  // becomes modal over it until it is closed.
  QWidget* modal = QApplication::activeModalWidget();
  const bool overModal = modal != nullptr && modal != FWindow.get();
  if (overModal && FWindow->windowModality() != Qt::ApplicationModal) {
    FWindow->hide();
    FWindow->setWindowModality(Qt::ApplicationModal);
  } else if (!overModal && !FWindow->isVisible()) {
    FWindow->setWindowModality(Qt::NonModal);
  }
  FWindow->show();
  FWindow->raise();
  FWindow->activateWindow();
}

void TSPHelpViewer::CloseAll() {
  if (FWindow != nullptr) FWindow->close();
}

}  // namespace zorvat
