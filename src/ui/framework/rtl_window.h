#pragma once
// RtlWindow, the window every window of the program derives from: right to left, its own
// settings-file object, the datasets of its bound controls opened and set up when it is
// shown, a question about unsaved edits when it closes, bulk post and cancel, and the keys
// every window shares (Enter, Esc, Ctrl+A, F1, F2). Windows are dialogs: modal where they are
// shown modally, with a default button for Enter and a cancel button for Esc where they have
// them.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/ini_file.h"
#include "core/store/value.h"
#include "ui/framework/bindings.h"

class QKeyEvent;
class QMenu;
class QPushButton;

namespace zorvat {

class Clock;
class DialogService;

// What every window needs of the program around it; both must outlive the windows.
struct WindowServices {
  DialogService& dialogs;
  const Clock& clock;
};

// The results a window closes with.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5 };

class RtlWindow : public QDialog {
  Q_OBJECT

 public:
  // Initialise: the settings-file object and the close question switched on.
  explicit RtlWindow(const WindowServices& services, QWidget* parent = nullptr);
  ~RtlWindow() override;

  // Each visits every bound control in the order it was bound.
  void OpenAllData();     // opens a closed dataset
  void CloseAllData();    // closes an open one
  void RefreshAllData();  // refreshes an open one, opens a closed one
  void PostAllData();     // posts a pending edit or insert
  void CancelAllData();   // discards a pending edit or insert

  // `fallback` when `value` is the database null.
  static Value IfNull(const Value& value, const Value& fallback);

  // Restores a minimised window, raises and activates it; whether it ended up active.
  bool BringToForeground();

  // Closes with the result, unless the close question is answered Cancel.
  void CloseWith(int result) { done(result); }
  void done(int result) override;
  // Before the first show a window whose size cannot change gives up its maximise button.
  void setVisible(bool visible) override;
  // The title bar's close button and Esc's own closing answer Cancel.
  void reject() override { done(mrCancel); }

  // The application hands every key press and context-menu request meant for a control of
  // this window here first; true when it is consumed (a button took the key, or the request
  // was dropped).
  bool PreviewEvent(QWidget& receiver, QEvent& event);

  // Shows the window modally without waiting; `closed` gets the result once it has closed.
  void ShowModal(std::function<void(int result)> closed);

  // The controls bound to datasets, in the order they were bound.
  const std::vector<DataBinding*>& Bindings() const { return bindings_; }
  // The binding of the control that holds the widget; null when it has none.
  DataBinding* BindingOf(const QWidget* widget) const;

  int HelpContext() const { return helpContext_; }
  // The window's popup menu; without one, context-menu requests are dropped.
  void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

  // The application's main window: Esc does not close it, and other windows centre on it.
  static RtlWindow* ApplicationWindow();

  // F2 on a lookup grid asks this handler, which the lookup dialog fills.
  using LookupHandler = std::function<void(RtlWindow& form, GridBinding& grid)>;
  static void SetLookupHandler(LookupHandler handler);

  // The dataset handlers a window installs on the datasets it shows.
  void DatasetBeforeOpen(Dataset& dataset);
  void DatasetAfterOpen(Dataset& dataset);
  void OpenDataSetChain(Dataset& dataset);

  // While true, closing asks about unsaved edits.
  bool confirmClose_ = true;

 protected:
  // Makes a binding for a control of this window; the window visits it from then on.
  template <typename Binding, typename... Args>
  Binding& Bind(Args&&... args) {
    auto* binding = new Binding(std::forward<Args>(args)...);  // owned by its control
    bindings_.push_back(binding);
    connect(binding, &QObject::destroyed, this, [this, binding] { std::erase(bindings_, binding); });
    return *binding;
  }

  void SetHelpContext(int context) { helpContext_ = context; }
  void SetDefaultButton(QPushButton* button);
  void SetCancelButton(QPushButton* button) { cancelButton_ = button; }
  void SetAsApplicationWindow();

  // Handlers descendants extend; each calls the base handler where its steps say.
  virtual void OnShow();
  // False: the close is abandoned and the window stays.
  virtual bool OnCloseRequest();
  // Sees every key before the focused control; never consumes it.
  virtual void OnKeyDown(QKeyEvent& key, QWidget* focused);
  virtual void OnActivate();

  DialogService& Dialogs() const { return services_.dialogs; }
  const Clock& GetClock() const { return services_.clock; }
  const WindowServices& Services() const { return services_; }

  std::unique_ptr<IniFile> ini_;

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Initialise();
  bool PreviewKey(QKeyEvent& key, QWidget* focused);
  void EscapeKey(QWidget* focused);
  void EnterKey(QWidget* focused);
  GridBinding* GridOf(const QWidget* widget) const;
  void CenterOnApplicationWindow();
  void OfferNoMaximiseWhenFixed();
  void InstallBeforeOpen(Dataset& dataset);
  template <typename Visit>
  void ForEachBoundDataSet(Visit visit) const;

  WindowServices services_;
  std::vector<DataBinding*> bindings_;
  QPushButton* defaultButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QMenu* popupMenu_ = nullptr;
  int helpContext_ = 0;
  bool closing_ = false;              // done() is under way
  std::vector<Dataset*> handlersOn_;  // datasets this window installed open handlers on
};

}  // namespace zorvat
