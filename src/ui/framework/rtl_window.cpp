/*
 * A right-to-left dialog that ties its controls to datasets through bindings and gives them the
 * program's keys. Showing centres it, then OnShow opens each binding's datasets and hooks their
 * opening, so DatasetAfterOpen sets masks, defaults and display formats from the declared column
 * types. Activation re-reads the list datasets, and done asks OnCloseRequest before the window may
 * close. Keys reach PreviewEvent before the controls, where Enter, Esc, Ctrl+A, F1 and F2 press
 * buttons, move focus, cancel edits, close the window, or call help and the lookup handler. The
 * main window and the lookup handler are single slots shared by every window.
 */
#include "ui/framework/rtl_window.h"

#include <QAbstractSpinBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "core/task/occurrence.h"
#include "core/settings/paths.h"
#include "platform/clock.h"
#include "ui/framework/application.h"
#include "ui/framework/common_texts.h"
#include "ui/framework/dialog_service.h"
#include "ui/framework/fonts.h"

namespace zorvat {
namespace {

constexpr int kBorderWidth = 5;
constexpr int kWindowFontPoints = 8;

// A QPointer, so the slot turns null once the main window is destroyed, and ApplicationWindow then
// returns null.
QPointer<RtlWindow>& MainWindowSlot() {
  static QPointer<RtlWindow> form;
  return form;
}

// One handler for every window; it stays empty until SetLookupHandler is called, and until then F2
// does nothing.
RtlWindow::LookupHandler& LookupSlot() {
  static RtlWindow::LookupHandler handler;
  return handler;
}

// Enter and Esc press a button only while it is shown and enabled; otherwise the key goes on to
// OnKeyDown.
bool Usable(const QPushButton* button) { return button != nullptr && button->isVisible() && button->isEnabled(); }

bool IsMultiLine(const QWidget* widget) {
  return qobject_cast<const QTextEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

// Controls that use Enter themselves rather than leave it to the default button.
bool TakesEnter(const QWidget* widget) {
  return IsMultiLine(widget) || qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

void SelectAllText(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->selectAll();
  } else if (auto* text = qobject_cast<QTextEdit*>(widget)) {
    text->selectAll();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->selectAll();
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
    spin->selectAll();
  }
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// The column types the field rules tell apart, from the type the schema declares.
bool IsTextType(const std::string& declared) {
  const std::string type = Upper(declared);
  // Case does not matter: "varchar(10)" becomes "VARCHAR(10)" and matches CHAR.
  return Contains(type, "CHAR") || Contains(type, "TEXT") || Contains(type, "CLOB");
}

bool IsInteger64Type(const std::string& declared) {
  const std::string type = Upper(declared);
  // Exact names, or INT64 anywhere: "integer" matches, while "INT" and "SMALLINT" do not.
  return type == "INTEGER" || type == "BIGINT" || type == "INT8" || Contains(type, "INT64");
}

// The size in "VARCHAR(10)"; 0 when the type names none.
std::size_t DeclaredSize(const std::string& declared) {
  const std::size_t open = declared.find('(');
  if (open == std::string::npos) return 0;
  std::size_t size = 0;
  // Digits are read up to the first other character: "VARCHAR(10)" gives 10, "NUMERIC(10,2)" gives
  // 10, and "CHAR()" gives 0.
  for (std::size_t i = open + 1; i < declared.size() && declared[i] >= '0' && declared[i] <= '9'; ++i) {
    size = size * 10 + static_cast<std::size_t>(declared[i] - '0');
  }
  return size;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

RtlWindow::RtlWindow(const WindowServices& services, QWidget* parent) : QDialog(parent), services_(services) {
  setLayoutDirection(Qt::RightToLeft);
  setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
  setFont(QFont(QString::fromLatin1(kWindowFamily), kWindowFontPoints));
  setWindowTitle(QString());
  Initialise();
}

RtlWindow::~RtlWindow() {
  // The bindings end with the controls, after this window's own members: they must no
  // longer report their end to it.
  for (DataBinding* binding : bindings_) disconnect(binding, nullptr, this, nullptr);
  // Handlers that another window has since installed are left; only those this window still owns
  // are cleared, so a dataset that outlives it calls nothing of it.
  for (Dataset* dataset : handlersOn_) {
    if (dataset->ViewHandlers.owner == this) dataset->ViewHandlers = {};
  }
  ini_.reset();
}

void RtlWindow::Initialise() {
  // Each window opens its own settings object on the settings file named at that time. Closing
  // asks about unsaved data unless confirmClose_ is later cleared.
  ini_ = std::make_unique<IniFile>(GetSettingsFileName());
  confirmClose_ = true;
}

// ---- bulk operations ----

template <typename Visit>
void RtlWindow::ForEachBoundDataSet(Visit visit) const {
  // A copy: a visit may end a binding.
  const std::vector<DataBinding*> bindings = bindings_;
  // Bindings without a dataset are skipped; a dataset held by two bindings is visited twice.
  for (DataBinding* binding : bindings) {
    if (Dataset* dataset = binding->DataSet()) visit(*dataset);
  }
}

void RtlWindow::OpenAllData() {
  ForEachBoundDataSet([](Dataset& dataset) { dataset.Open(); });
}

void RtlWindow::CloseAllData() {
  ForEachBoundDataSet([](Dataset& dataset) { dataset.Close(); });
}

void RtlWindow::RefreshAllData() {
  ForEachBoundDataSet([](Dataset& dataset) { dataset.Active() ? dataset.Refresh() : dataset.Open(); });
}

void RtlWindow::PostAllData() {
  ForEachBoundDataSet([](Dataset& dataset) {
    if (dataset.Active()) dataset.Post();  // a dataset in browse state has nothing to post
  });
}

void RtlWindow::CancelAllData() {
  ForEachBoundDataSet([](Dataset& dataset) {
    if (dataset.Active()) dataset.Cancel();
  });
}

Value RtlWindow::IfNull(const Value& value, const Value& fallback) { return value.IsNull() ? fallback : value; }

DataBinding* RtlWindow::BindingOf(const QWidget* widget) const {
  const auto it = std::find_if(bindings_.begin(), bindings_.end(),
                               [widget](const DataBinding* binding) { return binding->Holds(widget); });
  return it == bindings_.end() ? nullptr : *it;
}

GridBinding* RtlWindow::GridOf(const QWidget* widget) const { return qobject_cast<GridBinding*>(BindingOf(widget)); }

// ---- the main window and the lookup handler ----

RtlWindow* RtlWindow::ApplicationWindow() { return MainWindowSlot().data(); }

// A second call replaces the first window; Esc handling, centring, the minimise button and the
// background panel all look at this one.
void RtlWindow::SetAsApplicationWindow() { MainWindowSlot() = this; }

void RtlWindow::SetLookupHandler(LookupHandler handler) { LookupSlot() = std::move(handler); }

void RtlWindow::SetDefaultButton(QPushButton* button) {
  defaultButton_ = button;
  if (button != nullptr) button->setDefault(true);
}

// ---- showing and activation ----

void RtlWindow::ShowModal(std::function<void(int result)> closed) {
  // The connection is shared with its own handler so the handler can cut it: `closed` runs once,
  // for the first finish, and a later show and close calls nothing.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(this, &QDialog::finished, this, [connection, closed = std::move(closed)](int result) {
    QObject::disconnect(*connection);
    if (closed) RunGuarded([&] { closed(result); });
  });
  // Blocks the other windows yet returns at once, unlike exec; the result arrives through
  // `closed`.
  setWindowModality(Qt::ApplicationModal);
  show();
}

void RtlWindow::setVisible(bool visible) {
  // Only before the native window exists, so the flags are in place for the first show.
  if (visible && !testAttribute(Qt::WA_WState_Created)) OfferNoMaximiseWhenFixed();
  QDialog::setVisible(visible);
}

// The window manager draws the buttons a window asks for; a fixed size asks for none that
// would change it. The main window keeps its minimise button, which hides it into the tray.
void RtlWindow::OfferNoMaximiseWhenFixed() {
  // The layout is settled first, so a fixed-size constraint is already reflected in the minimum
  // and maximum sizes compared below.
  if (layout() != nullptr) layout()->activate();
  // A frameless window has no buttons to offer.
  if (minimumSize() != maximumSize() || windowFlags().testFlag(Qt::FramelessWindowHint)) return;
  Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
  // Every other fixed window loses its minimise button as well.
  flags.setFlag(Qt::WindowMinimizeButtonHint, this == ApplicationWindow());
  setWindowFlags(flags);
}

void RtlWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // the window system showing it again is no new show
  // Centred before OnShow, so bounds that a subclass restores there win over the centring.
  CenterOnApplicationWindow();
  RunGuarded([this] { OnShow(); });
}

void RtlWindow::OnShow() {
  if (isMinimized()) showNormal();
  // Once the window is on screen; before that the window system cannot raise it.
  QTimer::singleShot(0, this, [this] { BringToForeground(); });
  const std::vector<DataBinding*> bindings = bindings_;
  for (DataBinding* binding : bindings) {
    if (Dataset* list = binding->ListDataSet()) {
      // Installed even on a dataset that is already open, which OpenDataSetChain then leaves
      // unopened, so its next opening still runs this window's rules.
      InstallBeforeOpen(*list);
      OpenDataSetChain(*list);
    }
    if (Dataset* dataset = binding->DataSet()) {
      InstallBeforeOpen(*dataset);
      OpenDataSetChain(*dataset);
    }
    if (auto* grid = qobject_cast<GridBinding*>(binding)) {
      for (const GridColumn& column : grid->Columns()) {
        if (column.lookupDataSet != nullptr) OpenDataSetChain(*column.lookupDataSet);
      }
    }
  }
}

void RtlWindow::CenterOnApplicationWindow() {
  const RtlWindow* main = ApplicationWindow();
  QRect area;
  // Uses the main window's frame when another, visible window is the main one, else the primary
  // screen's free area; with neither, the window stays where it is.
  if (main != nullptr && main != this && main->isVisible()) {
    area = main->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // A 400 by 300 window on a main frame at 100, 100 sized 800 by 600 centres at 499, 399 and moves
  // to 299, 249.
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

bool RtlWindow::BringToForeground() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  return isActiveWindow();
}

bool RtlWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) RunGuarded([this] { OnActivate(); });
  return QDialog::event(event);
}

void RtlWindow::OnActivate() {
  const std::vector<DataBinding*> bindings = bindings_;
  for (DataBinding* binding : bindings) {
    // List datasets are re-read on every activation; bound datasets are not touched.
    if (Dataset* list = binding->ListDataSet()) list->Active() ? list->Refresh() : list->Open();
  }
}

// ---- datasets ----

void RtlWindow::InstallBeforeOpen(Dataset& dataset) {
  // owner marks the handlers as this window's for the destructor; handlersOn_ holds each dataset
  // once.
  dataset.ViewHandlers.owner = this;
  dataset.ViewHandlers.BeforeOpen = [this](Dataset& opening) { DatasetBeforeOpen(opening); };
  if (std::find(handlersOn_.begin(), handlersOn_.end(), &dataset) == handlersOn_.end()) handlersOn_.push_back(&dataset);
}

void RtlWindow::OpenDataSetChain(Dataset& dataset) {
  // An open dataset is left as it is, and its column rules are not set again until it is next
  // opened.
  if (dataset.Active()) return;
  InstallBeforeOpen(dataset);
  dataset.ViewHandlers.AfterOpen = [this](Dataset& opened) { DatasetAfterOpen(opened); };
  dataset.Open();
}

void RtlWindow::DatasetBeforeOpen(Dataset& dataset) {
  // AfterOpen is put back on each opening that reaches this handler, so the column rules are set
  // again after it.
  dataset.ViewHandlers.owner = this;
  dataset.ViewHandlers.AfterOpen = [this](Dataset& opened) { DatasetAfterOpen(opened); };
}

void RtlWindow::DatasetAfterOpen(Dataset& dataset) {
  const SolarMoment now = ToSolarMoment(GetClock().Now());
  for (const std::string& name : dataset.FieldNames()) {
    const std::string type = dataset.DeclaredType(name);
    const std::size_t size = DeclaredSize(type);
    if (IsTextType(type)) {
      // Name checks are case-sensitive and tried in order, so a text column named "DateTime" takes
      // only the date rules.
      if (Contains(name, "Date")) {
        // A column of 8 characters gets the short mask; any other size, 0 included, gets the mask
        // with two more leading digits.
        dataset.SetEditMask(name, std::string(size == 8 ? "" : "99") + "99/99/00;1; ");
        const std::string& today = now.date;
        dataset.SetDefaultExpression(
            name, Quoted(size > 0 && size < today.size() ? today.substr(today.size() - size) : today));
      } else if (Contains(name, "Time")) {
        dataset.SetEditMask(name, "99:99;1; ");
        // The first `size` characters of the clock, or all of it when the type names no size;
        // substr stops at the end of a shorter clock.
        dataset.SetDefaultExpression(name, Quoted(now.clock.substr(0, size > 0 ? size : now.clock.size())));
      } else if (Contains(name, "AppID")) {
        dataset.SetDefaultExpression(name, Quoted(GetAppTitle()));
      }
    } else if (IsInteger64Type(type)) {
      if (Contains(name, "Price") || Contains(name, "Paid") || Contains(name, "Charge") || Contains(name, "Discount")) {
        // Integer columns whose names contain these words get the ",0" display format; other
        // integer columns keep theirs.
        dataset.SetDisplayFormat(name, ",0");
      }
    }
  }
}

// ---- closing ----

void RtlWindow::done(int result) {
  // A done called while the close below is under way goes straight to QDialog, without asking
  // again.
  if (closing_) {
    QDialog::done(result);
    return;
  }
  if (!isVisible()) return;
  // A post refused during the close ends the close: the error is shown, the window stays.
  bool close = false;
  RunGuarded([&] { close = OnCloseRequest(); });
  if (!close) return;
  closing_ = true;
  QDialog::done(result);
  closing_ = false;
}

bool RtlWindow::OnCloseRequest() {
  const std::vector<DataBinding*> bindings = bindings_;
  for (DataBinding* binding : bindings) {
    Dataset* dataset = binding->DataSet();
    if (dataset == nullptr) continue;
    // Only a dataset in an editing state is asked about, and never while confirmClose_ is false.
    if (confirmClose_ && dataset->Active() && dataset->State() != DatasetState::Browse) {
      const QString question =
          QString::fromUtf8(texts::kUnsavedData) + QLatin1Char('\r') + QString::fromUtf8(texts::kSaveQuestion);
      const DialogButton answer = Dialogs().MessageDlg(
          this, {DialogType::Confirmation, question, {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}});
      // Cancel, and closing the box, which EscapeAnswer makes Cancel here, keep the window open;
      // datasets already posted or cancelled above stay that way.
      if (answer == DialogButton::Cancel) return false;
      answer == DialogButton::Yes ? dataset->Post() : dataset->Cancel();
    }
    // Every bound dataset loses its filter on close, whether it was asked about or not.
    if (dataset->Filtered()) dataset->SetFilter({});
  }
  return true;
}

// ---- keys and context menus ----

bool RtlWindow::PreviewEvent(QWidget& receiver, QEvent& event) {
  // A context-menu request counts as handled when the window has no popup menu.
  if (event.type() == QEvent::ContextMenu) return popupMenu_ == nullptr;
  if (event.type() != QEvent::KeyPress) return false;
  return PreviewKey(static_cast<QKeyEvent&>(event), &receiver == this ? nullptr : &receiver);
}

bool RtlWindow::PreviewKey(QKeyEvent& key, QWidget* focused) {
  const int code = key.key();
  // A hidden or disabled cancel button leaves Esc to OnKeyDown, where EscapeKey cancels edits or
  // closes the window.
  if (code == Qt::Key_Escape && Usable(cancelButton_)) {
    cancelButton_->click();
    return true;
  }
  if (code == Qt::Key_Return || code == Qt::Key_Enter) {
    if (qobject_cast<QPushButton*>(focused) != nullptr) return false;  // the focused button presses itself
    // Multi-line edits and item views keep Enter; with no usable default button, Enter moves focus
    // in OnKeyDown.
    if (Usable(defaultButton_) && !TakesEnter(focused)) {
      defaultButton_->click();
      return true;
    }
  }
  OnKeyDown(key, focused);
  return false;
}

void RtlWindow::OnKeyDown(QKeyEvent& key, QWidget* focused) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EnterKey(focused);
      break;
    case Qt::Key_Escape:
      EscapeKey(focused);
      break;
    case Qt::Key_A:
      // The keypad flag is masked out; Ctrl with Shift or Alt added selects nothing.
      if ((key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) SelectAllText(focused);
      break;
    case Qt::Key_F2:
      // F2 calls the handler only on a lookup grid, and only when a handler is set.
      if (GridBinding* grid = GridOf(focused); grid != nullptr && grid->IsLookupGrid() && LookupSlot()) {
        LookupSlot()(*this, *grid);
      }
      break;
    case Qt::Key_F1:
      // A window without a help topic asks for none.
      if (ZorvatApplication* application = ZorvatApplication::Instance(); application != nullptr && helpContext_ != 0) {
        application->evnMainHelp(helpContext_);
      }
      break;
    default:
      break;
  }
}

void RtlWindow::EnterKey(QWidget* focused) {
  if (GridBinding* grid = GridOf(focused)) {
    if (grid->IsLookupGrid()) {
      // A lookup grid walks its columns only while it is editable and shown; otherwise Enter does
      // nothing there.
      if (!grid->ReadOnly() && grid->View().isVisible()) grid->ColumnWalk();
    } else if (grid->ReadOnly()) {
      focusNextChild();
    } else {
      grid->ColumnWalk();
    }
    return;
  }
  if (focused == nullptr || IsMultiLine(focused)) return;
  // The next tab stop after the control, wrapping round.
  for (QWidget* next = focused->nextInFocusChain(); next != focused; next = next->nextInFocusChain()) {
    // Only controls of this window that take Tab focus and are shown and enabled qualify; when
    // there is none, the walk ends back at the focused control.
    if (next->window() == this && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isVisible() &&
        next->isEnabled()) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void RtlWindow::EscapeKey(QWidget* focused) {
  if (this == ApplicationWindow()) return;
  const DataBinding* binding = BindingOf(focused);
  // A control with no binding, or a binding with no source, closes the window with mrCancel.
  if (binding == nullptr || binding->Source() == nullptr) {
    CloseWith(mrCancel);
    return;
  }
  Dataset* dataset = binding->DataSet();
  if (dataset == nullptr) return;
  // While the dataset is editing, Esc cancels the edit instead of closing the window.
  if (dataset->State() == DatasetState::Browse) {
    CloseWith(mrCancel);
  } else {
    dataset->Cancel();  // a closed dataset is left as it is
  }
}

void RtlWindow::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc were handled by PreviewKey; the dialog's own handling would close the
  // window or press a button a second time.
  const int code = event->key();
  if (code == Qt::Key_Escape || code == Qt::Key_Return || code == Qt::Key_Enter) {
    event->ignore();
    return;
  }
  QWidget::keyPressEvent(event);
}

void RtlWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (popupMenu_ != nullptr) popupMenu_->popup(event->globalPos());
}

}  // namespace zorvat
