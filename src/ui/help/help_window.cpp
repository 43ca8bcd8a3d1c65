/*
 * Builds the help window, a right-to-left splitter with contents, index and search tabs beside a
 * browser that reads qthelp pages from the help engine. The engine's models feed the contents tree
 * and the index list. Its search engine's signals drive the window: indexingStarted goes to
 * IndexingBegins, indexingFinished to IndexingFinished, and searchingFinished fills the results
 * page. A search asked for while indexing is held in pendingSearch_ and sent once indexing ends.
 * Typed search words are widened into their Arabic and Persian spellings of yeh and kaf, joined
 * with OR.
 */
#include "ui/help/help_window.h"

#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

#include "ui/framework/common_texts.h"
#include "ui/framework/desktop_open.h"
#include "ui/framework/fonts.h"

namespace zorvat {
namespace {

constexpr int kWindowFontPoints = 10;
constexpr QSize kWindowSize(900, 640);
constexpr int kNavigationWidth = 260;
// Four words with two spellings each give sixteen alternatives; more would only slow the
// search without finding anything the typed words miss.
constexpr int kMaxAlternatives = 16;

// The other spelling of a word, or the word itself when it has none.
QString Respelled(const QString& word, bool toPersian) {
  // Arabic and Persian write these two letters with different code points, and a word may appear
  // in the help with either.
  static const QChar kArabicYeh(0x064A), kArabicKaf(0x0643), kPersianYeh(0x06CC), kPersianKaf(0x06A9);
  QString spelled = word;
  if (toPersian) {
    spelled.replace(kArabicYeh, kPersianYeh).replace(kArabicKaf, kPersianKaf);
  } else {
    spelled.replace(kPersianYeh, kArabicYeh).replace(kPersianKaf, kArabicKaf);
  }
  return spelled;
}

}  // namespace

QString SpellingVariants(const QString& input) {
  // simplified collapses runs of whitespace, so splitting on single spaces is enough; empty input
  // gives no words, one empty alternative, and an empty query.
  const QStringList words = input.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QList<QStringList> alternatives{{}};
  for (const QString& word : words) {
    QStringList spellings{word};
    // Both directions are tried, so a word mixing the two spellings gets up to three forms: as
    // typed, all Persian and all Arabic.
    for (const bool toPersian : {true, false}) {
      const QString other = Respelled(word, toPersian);
      if (!spellings.contains(other)) spellings.append(other);
    }
    // Example: four words with two spellings each reach 8 × 2 = 16, still allowed; a fifth such
    // word would make 32, so the plain simplified input is searched instead.
    if (alternatives.size() * spellings.size() > kMaxAlternatives) return input.simplified();
    QList<QStringList> grown;
    // Every earlier alternative is extended by every spelling of this word; for example {a} with
    // spellings {b, b'} gives "a b" and "a b'".
    for (const QStringList& before : alternatives) {
      for (const QString& spelling : spellings) grown.append(before + QStringList{spelling});
    }
    alternatives = grown;
  }
  QStringList joined;
  for (const QStringList& alternative : alternatives) joined.append(alternative.join(QLatin1Char(' ')));
  return joined.join(QStringLiteral(" OR "));
}

// ---- the browser ----

HelpBrowser::HelpBrowser(QHelpEngine& engine, QWidget* parent) : QTextBrowser(parent), engine_(engine) {
  // Every link goes through setSource and so through doSetSource below, which sends external links
  // out itself.
  setOpenLinks(true);
  setOpenExternalLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  // Pages, images and style sheets of the help file come from the engine's data, not from disk.
  if (name.scheme() == QLatin1String("qthelp")) return engine_.fileData(name);
  return QTextBrowser::loadResource(type, name);
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  // A link out of the help file opens in the desktop's browser or mail program, and the
  // topic shown stays.
  if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("qthelp")) {
    OpenWithDesktop(name.toString());
    return;
  }
  QTextBrowser::doSetSource(name, type);
}

// ---- the window ----

HelpWindow::HelpWindow(QHelpEngine& engine, QWidget* parent) : QWidget(parent, Qt::Window), engine_(engine) {
  setObjectName(QStringLiteral("frmHelp"));
  setLayoutDirection(Qt::RightToLeft);
  setFont(QFont(QString::fromLatin1(kPersianFamily), kWindowFontPoints));
  resize(kWindowSize);

  brwTopic = new HelpBrowser(engine, this);
  tabNav = new QTabWidget(this);
  treContents = new QTreeView(tabNav);
  // The contents model belongs to the engine and the tree only shows it, which is why HelpViewer
  // destroys the window before the engine.
  treContents->setModel(engine.contentModel());
  treContents->setHeaderHidden(true);
  tabNav->addTab(treContents, Text(texts::kHelpContents));
  tabNav->addTab(CreateIndexPage(), Text(texts::kHelpIndex));
  tabNav->addTab(CreateSearchPage(), Text(texts::kHelpSearch));

  // The right-to-left splitter puts its first widget on the right, where a Persian reader
  // starts.
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(tabNav);
  splitter->addWidget(brwTopic);
  // Only the browser grows on resize; the tabs start 260 pixels wide and the browser takes the
  // other 640 of the first 900.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({kNavigationWidth, kWindowSize.width() - kNavigationWidth});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->addWidget(CreateToolBar());
  column->addWidget(splitter, 1);
  // ConnectEngine needs brwTopic and treContents made above; TopicShown then gives the bare help
  // title before any topic is shown.
  ConnectEngine();
  TopicShown();
}

QWidget* HelpWindow::CreateToolBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  const auto button = [bar, row](const char* caption, QStyle::StandardPixmap icon) {
    auto* tool = new QToolButton(bar);
    tool->setText(Text(caption));
    tool->setIcon(bar->style()->standardIcon(icon));
    tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(tool);
    return tool;
  };
  // The arrows point the way a right-to-left reader turns pages: back is to the right.
  btnBack = button(texts::kHelpBack, QStyle::SP_ArrowRight);
  btnForward = button(texts::kHelpForward, QStyle::SP_ArrowLeft);
  btnHome = button(texts::kHelpHome, QStyle::SP_DirHomeIcon);
  row->addStretch(1);
  // The browser's backwardAvailable and forwardAvailable signals enable them as its history grows.
  btnBack->setEnabled(false);
  btnForward->setEnabled(false);
  connect(btnBack, &QToolButton::clicked, brwTopic, &QTextBrowser::backward);
  connect(btnForward, &QToolButton::clicked, brwTopic, &QTextBrowser::forward);
  // home_ starts as an empty, invalid URL, so Home does nothing until a home topic is set.
  connect(btnHome, &QToolButton::clicked, this, [this] { ShowTopic(home_); });
  connect(brwTopic, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
  connect(brwTopic, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
  return bar;
}

QWidget* HelpWindow::CreateIndexPage() {
  auto* page = new QWidget(tabNav);
  auto* column = new QVBoxLayout(page);
  edtIndex = new QLineEdit(page);
  lstIndex = new QListView(page);
  lstIndex->setModel(engine_.indexModel());
  lstIndex->setEditTriggers(QAbstractItemView::NoEditTriggers);
  column->addWidget(edtIndex);
  column->addWidget(lstIndex, 1);
  // Each keystroke filters the engine's index model by the text and selects the entry filter
  // returns, when it is valid.
  connect(edtIndex, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QModelIndex found = engine_.indexModel()->filter(text);
    if (found.isValid()) lstIndex->setCurrentIndex(found);
  });
  // Enter opens the selected entry, which is the one the filter last chose or the one the user
  // moved to.
  connect(edtIndex, &QLineEdit::returnPressed, this, [this] { IndexActivated(lstIndex->currentIndex()); });
  connect(lstIndex, &QListView::activated, this, &HelpWindow::IndexActivated);
  return page;
}

QWidget* HelpWindow::CreateSearchPage() {
  auto* page = new QWidget(tabNav);
  auto* column = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  edtSearch = new QLineEdit(page);
  btnSearch = new QPushButton(Text(texts::kHelpSearch), page);
  row->addWidget(edtSearch, 1);
  row->addWidget(btnSearch);
  brwResults = new QTextBrowser(page);
  // Result links are not followed here; anchorClicked sends them to the topic browser through
  // ShowTopic.
  brwResults->setOpenLinks(false);
  column->addLayout(row);
  column->addWidget(brwResults, 1);
  connect(btnSearch, &QPushButton::clicked, this, &HelpWindow::btnSearchClick);
  connect(edtSearch, &QLineEdit::returnPressed, this, &HelpWindow::btnSearchClick);
  connect(brwResults, &QTextBrowser::anchorClicked, this, &HelpWindow::ShowTopic);
  return page;
}

void HelpWindow::ConnectEngine() {
  connect(brwTopic, &QTextBrowser::sourceChanged, this, &HelpWindow::TopicShown);
  connect(treContents, &QTreeView::activated, this, [this](const QModelIndex& index) {
    if (const QHelpContentItem* item = engine_.contentModel()->contentItemAt(index)) ShowTopic(item->url());
  });
  // Qt hands the contents over in a new tree once it has read them.
  connect(engine_.contentModel(), &QHelpContentModel::contentsCreated, treContents, &QTreeView::expandAll);
  QHelpSearchEngine* search = engine_.searchEngine();
  connect(search, &QHelpSearchEngine::indexingStarted, this, &HelpWindow::IndexingBegins);
  connect(search, &QHelpSearchEngine::indexingFinished, this, &HelpWindow::IndexingFinished);
  connect(search, &QHelpSearchEngine::searchingFinished, this, &HelpWindow::ShowResults);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HelpWindow::ShowTopic(const QUrl& url) {
  // An invalid URL, such as an unset home topic, is ignored and the current topic stays.
  if (url.isValid()) brwTopic->setSource(url);
}

QString HelpWindow::TopicTitle() const { return brwTopic->documentTitle(); }

void HelpWindow::TopicShown() {
  const QString title = TopicTitle();
  const QString help = Text(texts::kHelpTitle);
  // Example: a page titled "Backup" gives "Backup - " followed by the help title; an untitled
  // page, or one titled like the help itself, gives the help title alone, so it is never doubled.
  setWindowTitle(title.isEmpty() || title == help ? help : title + QStringLiteral(" - ") + help);
}

void HelpWindow::IndexActivated(const QModelIndex& index) {
  if (!index.isValid()) return;
  // The entry's text serves as the keyword, and only the first document linked to it is shown.
  const QList<QHelpLink> links = engine_.documentsForKeyword(index.data().toString());
  if (!links.isEmpty()) ShowTopic(links.front().url);
}

void HelpWindow::btnSearchClick() {
  const QString query = SpellingVariants(edtSearch->text());
  if (query.isEmpty()) return;
  // Only the latest query is kept while the index is built, so no search runs against a partial
  // index.
  if (indexing_) {
    pendingSearch_ = query;
    return;
  }
  engine_.searchEngine()->search(query);
}

void HelpWindow::IndexingFinished() {
  indexing_ = false;
  if (pendingSearch_.isEmpty()) return;
  // exchange empties pendingSearch_ as it is sent, so the query runs once.
  engine_.searchEngine()->search(std::exchange(pendingSearch_, QString()));
}

void HelpWindow::ShowResults(int count) {
  results_ = engine_.searchEngine()->searchResults(0, count);
  QString page = QStringLiteral("<html><body dir=\"rtl\">");
  for (const QHelpSearchResult& result : results_) {
    // The snippet is the topic's own text with the words found in bold.
    page += QStringLiteral("<p><a href=\"%1\">%2</a><br>%3</p>")
                .arg(result.url().toString(QUrl::FullyEncoded).toHtmlEscaped(), result.title().toHtmlEscaped(),
                     result.snippet());
  }
  // With no hits, one message paragraph stands in place of the list.
  if (results_.isEmpty()) page += QStringLiteral("<p>%1</p>").arg(Text(texts::kHelpNoResults));
  brwResults->setHtml(page + QStringLiteral("</body></html>"));
  // Emitted after the results page is set, whether or not anything was found.
  emit SearchShown();
}

}  // namespace zorvat
