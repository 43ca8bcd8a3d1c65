#pragma once
// LookupDialog, the lookup dialog: F2 in a lookup grid column lists the rows of the column's
// list dataset, narrows them to the rows holding the search text in any of the fields shown,
// and on OK writes the chosen row's key into the grid's field.
//
// The search text is a value, never part of an expression: every row whose shown fields
// contain it as typed is kept, quotes, "%" and "_" included, and no text makes the search fail.

#include <string>

#include "core/store/dataset.h"
#include "core/store/value.h"
#include "ui/framework/persistent_window.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zorvat {

class LookupDialog final : public PersistentWindow {
  Q_OBJECT

 public:
  explicit LookupDialog(const WindowServices& services, QWidget* parent = nullptr);

  // The dataset listed and searched; its filter is put back when the dialog closes.
  void SetLookupDataSet(Dataset* dataSet);
  // The fields shown and searched, ";" between them; one column each, sharing the width.
  void SetListFields(const std::string& fields);
  // Column titles; the title row is switched off.
  void SetTitles(const std::string& titles);
  // The key of the row chosen: taken as the dialog closed, else the current row's.
  Value GetResult() const;

  // The field whose value the dialog returns.
  std::string keyField_;

  // The F2 handler of lookup grids: the dialog for the grid's selected column when that
  // column is a lookup column; OK writes the key into the column's field (the record is left
  // in edit state), Cancel changes nothing.
  static RtlWindow::LookupHandler LookupHandler(const WindowServices& services);

  // ---- handlers ----
  void btnOKClick();
  void btnCancelClick();
  void dbgDblClick();
  void edtSearchChange();
  void edtSearchKeyDown(const QKeyEvent& key);
  void FitColumns();

  QFrame* pnlButtons;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QTableView* dbg;
  QFrame* pnlSearch;
  QLabel* lblSearch;
  QLineEdit* edtSearch;
  DataSource* dsr;

 protected:
  bool OnCloseRequest() override;
  void OnKeyDown(QKeyEvent& key, QWidget* focused) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  GridBinding* grid_;
  Dataset* dataSet_ = nullptr;
  std::string titles_;
  std::string listFields_;
  RowFilter savedFilter_;
  Value result_;
};

}  // namespace zorvat
