/*
 * The base dialog behind the program's windows. It sets right-to-left layout, font, margins and a
 * settings file, and keeps FBindings, the data bindings of its controls. Showing a window centres
 * it and then runs FormShow, which opens each bound dataset with handlers that set edit masks,
 * defaults and display formats from field names and declared types. done routes every close
 * through FormClose, which asks whether to save unsaved edits. Keys come in through PreviewEvent:
 * Enter and Esc press the default and cancel buttons, or else walk to the next control or grid
 * column. F2 calls the one lookup handler the process shares, and F1 asks for the window's help
 * topic.
 */
#include "ui/forms/rtl_form.h"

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

#include "core/scheduler/occurrence.h"
#include "core/settings/paths.h"
#include "platform/clock.h"
#include "ui/forms/application.h"
#include "ui/forms/dialog_service.h"
#include "ui/forms/fonts.h"
#include "ui/forms/form_texts.h"

namespace zorvat {
namespace {

constexpr int kBorderWidth = 5;
constexpr int kWindowFontPoints = 8;

QPointer<TfrmRTL>& MainFormSlot() {
  // A QPointer empties itself when the main window is destroyed, so MainForm returns null rather
  // than a stale pointer.
  static QPointer<TfrmRTL> form;
  return form;
}

TfrmRTL::LookupHandler& LookupSlot() {
  // One handler for the whole process, empty until SetLookupHandler. FormKeyDown checks that it is
  // set before calling it.
  static TfrmRTL::LookupHandler handler;
  return handler;
}

bool Usable(const QPushButton* button) { return button != nullptr && button->isVisible() && button->isEnabled(); }

bool IsMultiLine(const QWidget* widget) {
  return qobject_cast<const QTextEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

// Controls that use Enter themselves rather than leave it to the default button.
bool TakesEnter(const QWidget* widget) {
  // Item views such as grids and lists keep Enter for themselves.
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
  // Only ASCII letters change, so multibyte UTF-8 text passes through untouched whatever the
  // locale.
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// The column types the field rules tell apart, from the type the schema declares.
bool IsTextType(const std::string& declared) {
  const std::string type = Upper(declared);
  // "VARCHAR(10)", "NCHAR" and "CLOB" count as text. "BLOB" does not.
  return Contains(type, "CHAR") || Contains(type, "TEXT") || Contains(type, "CLOB");
}

bool IsInteger64Type(const std::string& declared) {
  const std::string type = Upper(declared);
  // Exact names only, apart from INT64: "SMALLINT" and "INT" do not count.
  return type == "INTEGER" || type == "BIGINT" || type == "INT8" || Contains(type, "INT64");
}

// The size in "VARCHAR(10)"; 0 when the type names none.
std::size_t DeclaredSize(const std::string& declared) {
  const std::size_t open = declared.find('(');
  if (open == std::string::npos) return 0;
  std::size_t size = 0;
  // Reads the digits after the first "(" up to the first non-digit: "NUMERIC(15,2)" gives 15,
  // "CHAR()" gives 0.
  for (std::size_t i = open + 1; i < declared.size() && declared[i] >= '0' && declared[i] <= '9'; ++i) {
    size = size * 10 + static_cast<std::size_t>(declared[i] - '0');
  }
  return size;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

TfrmRTL::TfrmRTL(const FormServices& services, QWidget* parent) : QDialog(parent), FServices(services) {
  setLayoutDirection(Qt::RightToLeft);
  setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
  setFont(QFont(QString::fromLatin1(kWindowFamily), kWindowFontPoints));
  setWindowTitle(QString());
  // Sets up the settings file and close confirmation before any subclass constructor body runs.
  FormCreate();
}

TfrmRTL::~TfrmRTL() {
  // The bindings end with the controls, after this window's own members: they must no
  // longer report their end to it.
  for (DataBinding* binding : FBindings) disconnect(binding, nullptr, this, nullptr);
  // A dataset's handlers are cleared only if this window still owns them; another window may have
  // installed its own since.
  for (Dataset* dataset : FHandlersOn) {
    if (dataset->ViewHandlers.owner == this) dataset->ViewHandlers = {};
  }
  FIni.reset();
}

void TfrmRTL::FormCreate() {
  FIni = std::make_unique<IniFile>(GetSettingsFileName());
  FConfirmClose = true;
}

// ---- bulk operations ----

template <typename Visit>
void TfrmRTL::ForEachBoundDataSet(Visit visit) const {
  // A copy: a visit may end a binding.
  const std::vector<DataBinding*> bindings = FBindings;
  for (DataBinding* binding : bindings) {
    // Bindings that have no dataset are skipped.
    if (Dataset* dataset = binding->DataSet()) visit(*dataset);
  }
}

void TfrmRTL::OpenAllData() {
  ForEachBoundDataSet([](Dataset& dataset) { dataset.Open(); });
}

void TfrmRTL::CloseAllData() {
  ForEachBoundDataSet([](Dataset& dataset) { dataset.Close(); });
}

void TfrmRTL::RefreshAllData() {
  // Refreshes a dataset that is open and opens one that is closed.
  ForEachBoundDataSet([](Dataset& dataset) { dataset.Active() ? dataset.Refresh() : dataset.Open(); });
}

void TfrmRTL::PostAllData() {
  ForEachBoundDataSet([](Dataset& dataset) {
    if (dataset.Active()) dataset.Post();  // a dataset in browse state has nothing to post
  });
}

void TfrmRTL::CancelAllData() {
  ForEachBoundDataSet([](Dataset& dataset) {
    if (dataset.Active()) dataset.Cancel();
  });
}

// Returns the fallback only when the value is null.
Value TfrmRTL::IfNull(const Value& value, const Value& fallback) { return value.IsNull() ? fallback : value; }

DataBinding* TfrmRTL::BindingOf(const QWidget* widget) const {
  const auto it = std::find_if(FBindings.begin(), FBindings.end(),
                               [widget](const DataBinding* binding) { return binding->Holds(widget); });
  // Returns the first binding that holds the widget, or null if none does.
  return it == FBindings.end() ? nullptr : *it;
}

// Null when the widget's binding is not a grid binding.
GridBinding* TfrmRTL::GridOf(const QWidget* widget) const { return qobject_cast<GridBinding*>(BindingOf(widget)); }

// ---- the main window and the lookup handler ----

TfrmRTL* TfrmRTL::MainForm() { return MainFormSlot().data(); }

// The latest call wins.
void TfrmRTL::SetAsMainForm() { MainFormSlot() = this; }

void TfrmRTL::SetLookupHandler(LookupHandler handler) { LookupSlot() = std::move(handler); }

void TfrmRTL::SetDefaultButton(QPushButton* button) {
  FDefaultButton = button;
  if (button != nullptr) button->setDefault(true);
}

// ---- showing and activation ----

void TfrmRTL::ShowModal(std::function<void(int result)> closed) {
  // Returns at once; the callback runs later. The shared connection lets the handler disconnect
  // itself, so the callback runs for the first finish only.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(this, &QDialog::finished, this, [connection, closed = std::move(closed)](int result) {
    QObject::disconnect(*connection);
    if (closed) RunGuarded([&] { closed(result); });
  });
  setWindowModality(Qt::ApplicationModal);
  show();
}

void TfrmRTL::setVisible(bool visible) {
  // Only before the native window first exists, so the flags are settled before the first show.
  if (visible && !testAttribute(Qt::WA_WState_Created)) OfferNoMaximiseWhenFixed();
  QDialog::setVisible(visible);
}

// The window manager draws the buttons a window asks for; a fixed size asks for none that
// would change it. The main window keeps its minimise button, which hides it into the tray.
void TfrmRTL::OfferNoMaximiseWhenFixed() {
  // Runs the layout first so that minimum and maximum sizes reflect the layout's constraints.
  if (layout() != nullptr) layout()->activate();
  // A frameless window has no buttons to offer.
  if (minimumSize() != maximumSize() || windowFlags().testFlag(Qt::FramelessWindowHint)) return;
  Qt::WindowFlags flags = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint;
  flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
  // The minimise button is on for the main window and off for every other window.
  flags.setFlag(Qt::WindowMinimizeButtonHint, this == MainForm());
  setWindowFlags(flags);
}

void TfrmRTL::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // the window system showing it again is no new show
  // Centring comes first, so any position FormShow sets wins.
  CenterOnMainForm();
  RunGuarded([this] { FormShow(); });
}

void TfrmRTL::FormShow() {
  // A minimised window is restored before it is brought forward.
  if (isMinimized()) showNormal();
  // Once the window is on screen; before that the window system cannot raise it.
  QTimer::singleShot(0, this, [this] { BringToForeground(); });
  // A copy of the list, because opening a dataset can change the bindings.
  const std::vector<DataBinding*> bindings = FBindings;
  for (DataBinding* binding : bindings) {
    if (Dataset* list = binding->ListDataSet()) {
      // For each binding, its list dataset opens before its data dataset.
      InstallBeforeOpen(*list);
      OpenDataSetChain(*list);
    }
    if (Dataset* dataset = binding->DataSet()) {
      InstallBeforeOpen(*dataset);
      OpenDataSetChain(*dataset);
    }
    if (auto* grid = qobject_cast<GridBinding*>(binding)) {
      for (const GridColumn& column : grid->Columns()) {
        // The lookup datasets of grid columns open too, and get their handlers from
        // OpenDataSetChain.
        if (column.lookupDataSet != nullptr) OpenDataSetChain(*column.lookupDataSet);
      }
    }
  }
}

void TfrmRTL::CenterOnMainForm() {
  const TfrmRTL* main = MainForm();
  QRect area;
  // Centres on the main window when it is visible and is not this window, otherwise on the primary
  // screen's free area. Example: a main frame at (100,100) of 800x600 has its centre at (500,400),
  // so a 374x565 window moves to (313,118).
  if (main != nullptr && main != this && main->isVisible()) {
    area = main->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isValid()) move(area.center() - QPoint(width() / 2, height() / 2));
}

bool TfrmRTL::BringToForeground() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // Reports whether the window system actually activated the window.
  return isActiveWindow();
}

bool TfrmRTL::event(QEvent* event) {
  // Each activation reloads every list dataset, refreshing open ones and opening closed ones.
  if (event->type() == QEvent::WindowActivate) RunGuarded([this] { TntFormActivate(); });
  return QDialog::event(event);
}

void TfrmRTL::TntFormActivate() {
  const std::vector<DataBinding*> bindings = FBindings;
  for (DataBinding* binding : bindings) {
    if (Dataset* list = binding->ListDataSet()) list->Active() ? list->Refresh() : list->Open();
  }
}

// ---- datasets ----

void TfrmRTL::InstallBeforeOpen(Dataset& dataset) {
  // The owner mark lets the destructor clear only the handlers that are its own. FHandlersOn
  // records each dataset once.
  dataset.ViewHandlers.owner = this;
  dataset.ViewHandlers.BeforeOpen = [this](Dataset& opening) { DatasetBeforeOpen(opening); };
  if (std::find(FHandlersOn.begin(), FHandlersOn.end(), &dataset) == FHandlersOn.end()) FHandlersOn.push_back(&dataset);
}

void TfrmRTL::OpenDataSetChain(Dataset& dataset) {
  // A dataset that is already open keeps its handlers. DatasetBeforeOpen still attaches AfterOpen
  // to any later reopen.
  if (dataset.Active()) return;
  InstallBeforeOpen(dataset);
  dataset.ViewHandlers.AfterOpen = [this](Dataset& opened) { DatasetAfterOpen(opened); };
  dataset.Open();
}

void TfrmRTL::DatasetBeforeOpen(Dataset& dataset) {
  dataset.ViewHandlers.owner = this;
  dataset.ViewHandlers.AfterOpen = [this](Dataset& opened) { DatasetAfterOpen(opened); };
}

void TfrmRTL::DatasetAfterOpen(Dataset& dataset) {
  // One clock reading serves every field.
  const SolarMoment now = ToSolarMoment(GetClock().Now());
  for (const std::string& name : dataset.FieldNames()) {
    const std::string type = dataset.DeclaredType(name);
    const std::size_t size = DeclaredSize(type);
    if (IsTextType(type)) {
      if (Contains(name, "Date")) {
        // The checks run in this order, so a name containing both "Date" and "Time" counts as a
        // date. A size-8 field gets the short mask; any other size gets the mask with two more
        // leading digits.
        dataset.SetEditMask(name, std::string(size == 8 ? "" : "99") + "99/99/00;1; ");
        const std::string& today = now.date;
        // Today's text is cut from the left to fit the field: for a 10-character date in a size-8
        // field, the last 8 characters are kept. A size of 0, or one that already fits, keeps the
        // whole text.
        dataset.SetDefaultExpression(name, Quoted(size > 0 && size < today.size() ? today.substr(today.size() - size) : today));
      } else if (Contains(name, "Time")) {
        dataset.SetEditMask(name, "99:99;1; ");
        // Keeps the first characters of the clock text, up to the field size, or all of it when
        // the size is 0.
        dataset.SetDefaultExpression(name, Quoted(now.clock.substr(0, size > 0 ? size : now.clock.size())));
      } else if (Contains(name, "AppID")) {
        dataset.SetDefaultExpression(name, Quoted(GetAppTitle()));
      }
    } else if (IsInteger64Type(type)) {
      // Only 64-bit integer fields with these words in their names get the ",0" display format.
      if (Contains(name, "Price") || Contains(name, "Paid") || Contains(name, "Charge") || Contains(name, "Discount")) {
        dataset.SetDisplayFormat(name, ",0");
      }
    }
  }
}

// ---- closing ----

void TfrmRTL::done(int result) {
  // Lets a nested done, during an approved close, pass straight through without asking FormClose
  // again.
  if (FClosing) {
    QDialog::done(result);
    return;
  }
  // A window that is not visible has nothing to close, and FormClose is not asked.
  if (!isVisible()) return;
  // A post refused during the close ends the close: the error is shown, the window stays.
  bool close = false;
  RunGuarded([&] { close = FormClose(); });
  if (!close) return;
  FClosing = true;
  QDialog::done(result);
  FClosing = false;
}

bool TfrmRTL::FormClose() {
  const std::vector<DataBinding*> bindings = FBindings;
  for (DataBinding* binding : bindings) {
    Dataset* dataset = binding->DataSet();
    if (dataset == nullptr) continue;
    // Only open datasets that are being edited or inserted raise the question, and only while
    // FConfirmClose is set.
    if (FConfirmClose && dataset->Active() && dataset->State() != DatasetState::Browse) {
      const QString question = QString::fromUtf8(texts::kUnsavedData) + QLatin1Char('\r') +
                               QString::fromUtf8(texts::kSaveQuestion);
      const DialogButton answer = Dialogs().MessageDlg(
          this, {DialogType::Confirmation, question, {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}});
      // Cancel stops the close there, leaving any later bindings as they are. Yes posts and No
      // cancels.
      if (answer == DialogButton::Cancel) return false;
      answer == DialogButton::Yes ? dataset->Post() : dataset->Cancel();
    }
    // Any filter on every bound dataset is cleared, whether or not the question was asked.
    if (dataset->Filtered()) dataset->SetFilter({});
  }
  return true;
}

// ---- keys and context menus ----

bool TfrmRTL::PreviewEvent(QWidget& receiver, QEvent& event) {
  // A context-menu request answers true only when no popup menu is set. A key press goes to
  // PreviewKey, with a null focus when the window itself receives it.
  if (event.type() == QEvent::ContextMenu) return FPopupMenu == nullptr;
  if (event.type() != QEvent::KeyPress) return false;
  return PreviewKey(static_cast<QKeyEvent&>(event), &receiver == this ? nullptr : &receiver);
}

bool TfrmRTL::PreviewKey(QKeyEvent& key, QWidget* focused) {
  const int code = key.key();
  // Esc clicks the cancel button only while it is visible and enabled. Otherwise Esc goes on to
  // FormKeyDown.
  if (code == Qt::Key_Escape && Usable(FCancelButton)) {
    FCancelButton->click();
    return true;
  }
  if (code == Qt::Key_Return || code == Qt::Key_Enter) {
    if (qobject_cast<QPushButton*>(focused) != nullptr) return false;  // the focused button presses itself
    // Enter clicks the default button unless the focused control uses Enter itself.
    if (Usable(FDefaultButton) && !TakesEnter(focused)) {
      FDefaultButton->click();
      return true;
    }
  }
  // Keys not taken above reach FormKeyDown. The result is false, so they still go on to the
  // focused control.
  FormKeyDown(key, focused);
  return false;
}

void TfrmRTL::FormKeyDown(QKeyEvent& key, QWidget* focused) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EnterKey(focused);
      break;
    case Qt::Key_Escape:
      EscapeKey(focused);
      break;
    case Qt::Key_A:
      // The keypad modifier is ignored, but any other modifier with Ctrl, such as Shift, stops the
      // select-all.
      if ((key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) SelectAllText(focused);
      break;
    case Qt::Key_F2:
      // Applies only in a lookup grid, and only when a lookup handler is set.
      if (GridBinding* grid = GridOf(focused); grid != nullptr && grid->IsLookupGrid() && LookupSlot()) {
        LookupSlot()(*this, *grid);
      }
      break;
    case Qt::Key_F1:
      // A window without a help topic asks for none.
      if (ZorvatApplication* application = ZorvatApplication::Instance(); application != nullptr && FHelpContext != 0) {
        application->evnMainHelp(FHelpContext);
      }
      break;
    default:
      break;
  }
}

void TfrmRTL::EnterKey(QWidget* focused) {
  if (GridBinding* grid = GridOf(focused)) {
    // In a lookup grid, Enter walks the columns only while the grid is editable and visible. A
    // read-only grid passes focus on, and any other grid moves to the next column.
    if (grid->IsLookupGrid()) {
      if (!grid->ReadOnly() && grid->View().isVisible()) grid->ColumnWalk();
    } else if (grid->ReadOnly()) {
      focusNextChild();
    } else {
      grid->ColumnWalk();
    }
    return;
  }
  // Multi-line editors keep Enter as a new line.
  if (focused == nullptr || IsMultiLine(focused)) return;
  // The next tab stop after the control, wrapping round.
  for (QWidget* next = focused->nextInFocusChain(); next != focused; next = next->nextInFocusChain()) {
    if (next->window() == this && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isVisible() &&
        next->isEnabled()) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void TfrmRTL::EscapeKey(QWidget* focused) {
  // Esc never closes the main window.
  if (this == MainForm()) return;
  const DataBinding* binding = BindingOf(focused);
  // A control with no binding, or with a binding that has no source, closes the window on Esc.
  if (binding == nullptr || binding->Source() == nullptr) {
    CloseWith(mrCancel);
    return;
  }
  Dataset* dataset = binding->DataSet();
  if (dataset == nullptr) return;
  // In browse state Esc closes the window. During an edit, the first Esc cancels the edit and a
  // second one closes.
  if (dataset->State() == DatasetState::Browse) {
    CloseWith(mrCancel);
  } else {
    dataset->Cancel();  // a closed dataset is left as it is
  }
}

void TfrmRTL::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc were handled by PreviewKey; the dialog's own handling would close the
  // window or press a button a second time.
  const int code = event->key();
  if (code == Qt::Key_Escape || code == Qt::Key_Return || code == Qt::Key_Enter) {
    event->ignore();
    return;
  }
  // Skips QDialog's own key handling for every key.
  QWidget::keyPressEvent(event);
}

void TfrmRTL::contextMenuEvent(QContextMenuEvent* event) {
  // Without a popup menu, the request shows nothing.
  if (FPopupMenu != nullptr) FPopupMenu->popup(event->globalPos());
}

}  // namespace zorvat
