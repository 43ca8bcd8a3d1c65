#pragma once
// HelpWindow, the program's help window: a topic of the help file in a browser with back,
// forward and the first page, beside three ways to find one: the contents, the index and a
// full-text search. Right to left like every window of the program; its caption is the
// topic's title followed by the help's. Esc closes it, as it closes the program's dialogs.

#include <QHelpSearchEngine>
#include <QList>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

class QHelpEngine;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace zorvat {

// Topics and their pictures come from the help file (qthelp: addresses); any other address a
// topic links to goes to the desktop.
class HelpBrowser final : public QTextBrowser {
  Q_OBJECT

 public:
  HelpBrowser(QHelpEngine& engine, QWidget* parent);

  QVariant loadResource(int type, const QUrl& name) override;

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

 private:
  QHelpEngine& engine_;
};

// The search as the help engine's full-text search takes it, finding a word whichever way
// its yeh and kaf are written: Persian text mixes the Arabic letters (U+064A, U+0643) with the
// Persian ones (U+06CC, U+06A9), and the engine tells them apart. Each spelling of the words
// becomes one alternative, joined by OR; a search with too many spellings is left as typed.
QString SpellingVariants(const QString& input);

class HelpWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QHelpEngine& engine, QWidget* parent = nullptr);

  void ShowTopic(const QUrl& url);
  // The title of the topic shown.
  QString TopicTitle() const;
  // The first page, opened by btnHome.
  void SetHomeTopic(const QUrl& url) { home_ = url; }
  // The engine is (re)building its search index; a search waits for it.
  void IndexingBegins() { indexing_ = true; }

  // Searches the topics for the words in edtSearch (Enter there does the same).
  void btnSearchClick();
  const QList<QHelpSearchResult>& SearchResults() const { return results_; }

  QToolButton* btnBack;
  QToolButton* btnForward;
  QToolButton* btnHome;
  QTabWidget* tabNav;
  QTreeView* treContents;
  QLineEdit* edtIndex;
  QListView* lstIndex;
  QLineEdit* edtSearch;
  QPushButton* btnSearch;
  QTextBrowser* brwResults;
  HelpBrowser* brwTopic;

 signals:
  // A search has finished and its results are listed.
  void SearchShown();

 private:
  QWidget* CreateToolBar();
  QWidget* CreateIndexPage();
  QWidget* CreateSearchPage();
  void ConnectEngine();
  void TopicShown();
  void IndexActivated(const QModelIndex& index);
  void ShowResults(int count);
  void IndexingFinished();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

  QHelpEngine& engine_;
  QUrl home_;
  bool indexing_ = false;
  QString pendingSearch_;
  QList<QHelpSearchResult> results_;
};

}  // namespace zorvat
