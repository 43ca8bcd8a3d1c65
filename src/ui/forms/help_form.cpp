/*
 * A help window over a Qt help engine: contents, keyword index and full-text search on tabs, next
 * to a topic browser with back, forward and home buttons. THelpBrowser reads qthelp: pages from
 * the engine and hands links with any other scheme to the desktop. Search text goes through
 * SpellingVariants, which ORs together every mix of the two spellings of each word. A search asked
 * for while FIndexing is set waits in FPendingSearch until IndexingFinished runs it. ShowResults
 * renders the hits as links that lead to ShowTopic, and the window title follows each topic shown
 * through sourceChanged.
 */
#include "ui/forms/help_form.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

#include "ui/forms/desktop_open.h"
#include "ui/forms/fonts.h"
#include "ui/forms/form_texts.h"

namespace zorvat {
namespace {

constexpr int kWindowFontPoints = 10;
constexpr QSize kWindowSize(900, 640);
// The starting width of the navigation tabs; the topic browser gets the rest of the window width.
constexpr int kNavigationWidth = 260;
// Four words with two spellings each give sixteen alternatives; more would only slow the
// search without finding anything the typed words miss.
constexpr int kMaxAlternatives = 16;

// The other spelling of a word, or the word itself when it has none.
QString Respelled(const QString& word, bool toPersian) {
  // Each direction swaps both named letters; a word containing neither comes back unchanged.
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

// Example: two words, each with a second spelling, give "a b OR a b' OR a' b OR a' b'", each
// earlier word varying slowest. A word that mixes both spellings can yield three forms. Blank
// input yields one empty alternative, and so an empty string.
QString SpellingVariants(const QString& input) {
  const QStringList words = input.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Begins with one empty alternative, so the first word's spellings become the first
  // alternatives.
  QList<QStringList> alternatives{{}};
  for (const QString& word : words) {
    QStringList spellings{word};
    for (const bool toPersian : {true, false}) {
      const QString other = Respelled(word, toPersian);
      if (!spellings.contains(other)) spellings.append(other);
    }
    // Checked before the list grows. Five words with two spellings each reach 16 after four words;
    // the fifth would make 32, so the plain simplified text is searched with no variants at all.
    if (alternatives.size() * spellings.size() > kMaxAlternatives) return input.simplified();
    QList<QStringList> grown;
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

THelpBrowser::THelpBrowser(QHelpEngine& engine, QWidget* parent) : QTextBrowser(parent), FEngine(engine) {
  // Links stay inside the browser, so that doSetSource sees every one of them.
  setOpenLinks(true);
  setOpenExternalLinks(false);
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  // Pages inside the help collection are read from the engine's registered files.
  if (name.scheme() == QLatin1String("qthelp")) return FEngine.fileData(name);
  return QTextBrowser::loadResource(type, name);
}

void THelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  // A link out of the help file opens in the desktop's browser or mail program, and the
  // topic shown stays.
  if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("qthelp")) {
    OpenWithDesktop(name.toString());
    return;
  }
  QTextBrowser::doSetSource(name, type);
}

// ---- the window ----

TfrmHelp::TfrmHelp(QHelpEngine& engine, QWidget* parent) : QWidget(parent, Qt::Window), FEngine(engine) {
  setObjectName(QStringLiteral("frmHelp"));
  setLayoutDirection(Qt::RightToLeft);
  // The Persian font family at a fixed 10 points.
  setFont(QFont(QString::fromLatin1(kPersianFamily), kWindowFontPoints));
  resize(kWindowSize);

  brwTopic = new THelpBrowser(engine, this);
  tabNav = new QTabWidget(this);
  treContents = new QTreeView(tabNav);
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
  splitter->setStretchFactor(1, 1);
  // Initial widths: 260 for the tabs and 640 for the topic.
  splitter->setSizes({kNavigationWidth, kWindowSize.width() - kNavigationWidth});

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->addWidget(CreateToolBar());
  column->addWidget(splitter, 1);
  ConnectEngine();
  // With no topic loaded yet, this sets the plain help title.
  TopicShown();
}

QWidget* TfrmHelp::CreateToolBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  // Buttons are added in order; the right-to-left layout shows the first one rightmost.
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
  // They stay disabled until the browser reports history through backwardAvailable and
  // forwardAvailable.
  btnBack->setEnabled(false);
  btnForward->setEnabled(false);
  connect(btnBack, &QToolButton::clicked, brwTopic, &QTextBrowser::backward);
  connect(btnForward, &QToolButton::clicked, brwTopic, &QTextBrowser::forward);
  // Before SetHomeTopic gives FHome a value, the URL is invalid and ShowTopic ignores it.
  connect(btnHome, &QToolButton::clicked, this, [this] { ShowTopic(FHome); });
  connect(brwTopic, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
  connect(brwTopic, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
  return bar;
}

QWidget* TfrmHelp::CreateIndexPage() {
  auto* page = new QWidget(tabNav);
  auto* column = new QVBoxLayout(page);
  edtIndex = new QLineEdit(page);
  lstIndex = new QListView(page);
  lstIndex->setModel(FEngine.indexModel());
  lstIndex->setEditTriggers(QAbstractItemView::NoEditTriggers);
  column->addWidget(edtIndex);
  column->addWidget(lstIndex, 1);
  // The selection jumps to the index entry the engine's filter finds for the typed text. Nothing
  // moves when it finds none.
  connect(edtIndex, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QModelIndex found = FEngine.indexModel()->filter(text);
    if (found.isValid()) lstIndex->setCurrentIndex(found);
  });
  // Enter opens whatever entry is currently selected.
  connect(edtIndex, &QLineEdit::returnPressed, this, [this] { IndexActivated(lstIndex->currentIndex()); });
  connect(lstIndex, &QListView::activated, this, &TfrmHelp::IndexActivated);
  return page;
}

QWidget* TfrmHelp::CreateSearchPage() {
  auto* page = new QWidget(tabNav);
  auto* column = new QVBoxLayout(page);
  auto* row = new QHBoxLayout;
  edtSearch = new QLineEdit(page);
  btnSearch = new QPushButton(Text(texts::kHelpSearch), page);
  row->addWidget(edtSearch, 1);
  row->addWidget(btnSearch);
  brwResults = new QTextBrowser(page);
  // A click on a result only emits anchorClicked, which ShowTopic handles, so the results page
  // stays in place.
  brwResults->setOpenLinks(false);
  column->addLayout(row);
  column->addWidget(brwResults, 1);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmHelp::btnSearchClick);
  connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmHelp::btnSearchClick);
  connect(brwResults, &QTextBrowser::anchorClicked, this, &TfrmHelp::ShowTopic);
  return page;
}

void TfrmHelp::ConnectEngine() {
  connect(brwTopic, &QTextBrowser::sourceChanged, this, &TfrmHelp::TopicShown);
  connect(treContents, &QTreeView::activated, this, [this](const QModelIndex& index) {
    // Clicks on entries for which the model returns no item are ignored.
    if (const QHelpContentItem* item = FEngine.contentModel()->contentItemAt(index)) ShowTopic(item->url());
  });
  // Qt hands the contents over in a new tree once it has read them.
  connect(FEngine.contentModel(), &QHelpContentModel::contentsCreated, treContents, &QTreeView::expandAll);
  QHelpSearchEngine* search = FEngine.searchEngine();
  connect(search, &QHelpSearchEngine::indexingStarted, this, &TfrmHelp::IndexingBegins);
  connect(search, &QHelpSearchEngine::indexingFinished, this, &TfrmHelp::IndexingFinished);
  // The engine reports the number of hits, and ShowResults fetches them.
  connect(search, &QHelpSearchEngine::searchingFinished, this, &TfrmHelp::ShowResults);
}

void TfrmHelp::keyPressEvent(QKeyEvent* event) {
  // Esc closes the help window. Other keys get the plain widget handling.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmHelp::ShowTopic(const QUrl& url) {
  // An invalid URL is ignored, which covers a home topic that was never set.
  if (url.isValid()) brwTopic->setSource(url);
}

QString TfrmHelp::TopicTitle() const { return brwTopic->documentTitle(); }

void TfrmHelp::TopicShown() {
  const QString title = TopicTitle();
  const QString help = Text(texts::kHelpTitle);
  // A topic titled "Setup" gives "Setup - " followed by the help title. An empty title, or one
  // equal to the help title, gives the help title alone.
  setWindowTitle(title.isEmpty() || title == help ? help : title + QStringLiteral(" - ") + help);
}

void TfrmHelp::IndexActivated(const QModelIndex& index) {
  if (!index.isValid()) return;
  // The entry's text is used as the keyword. Only the first matching document opens.
  const QList<QHelpLink> links = FEngine.documentsForKeyword(index.data().toString());
  if (!links.isEmpty()) ShowTopic(links.front().url);
}

// An empty query, such as from blank input, does nothing. During indexing, only the latest query
// is kept.
void TfrmHelp::btnSearchClick() {
  const QString query = SpellingVariants(edtSearch->text());
  if (query.isEmpty()) return;
  if (FIndexing) {
    FPendingSearch = query;
    return;
  }
  FEngine.searchEngine()->search(query);
}

void TfrmHelp::IndexingFinished() {
  FIndexing = false;
  if (FPendingSearch.isEmpty()) return;
  // The pending query is cleared before it runs, so a later IndexingFinished does not run it
  // again.
  FEngine.searchEngine()->search(std::exchange(FPendingSearch, QString()));
}

void TfrmHelp::ShowResults(int count) {
  // Asks for hits 0 to count, which is every hit reported.
  FResults = FEngine.searchEngine()->searchResults(0, count);
  QString page = QStringLiteral("<html><body dir=\"rtl\">");
  for (const QHelpSearchResult& result : FResults) {
    // The snippet is the topic's own text with the words found in bold.
    page += QStringLiteral("<p><a href=\"%1\">%2</a><br>%3</p>")
                .arg(result.url().toString(QUrl::FullyEncoded).toHtmlEscaped(), result.title().toHtmlEscaped(),
                     result.snippet());
  }
  // The same page then carries a message instead of an empty list.
  if (FResults.isEmpty()) page += QStringLiteral("<p>%1</p>").arg(Text(texts::kHelpNoResults));
  brwResults->setHtml(page + QStringLiteral("</body></html>"));
  // Emitted once the results page is in place.
  emit SearchShown();
}

}  // namespace zorvat
