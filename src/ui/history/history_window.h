#pragma once
// HistoryWindow: what became of the tasks' warnings and runs, newest first, narrowed to one task
// or one result, and saved as a CSV file for spreadsheet programs. It reads the History table
// each time it is shown or a filter changes; it never changes it.

#include <QAbstractTableModel>
#include <vector>

#include "core/store/data_module.h"
#include "core/store/history.h"
#include "ui/framework/rtl_window.h"

class QComboBox;
class QPushButton;
class QTableView;

namespace zorvat {

// The rows of the history as the window shows them.
class HistoryTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { colDate, colTime, colTask, colDescription, colResult, colReason, kColumns };

  explicit HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}
  void SetRecords(std::vector<HistoryRecord> records);
  const std::vector<HistoryRecord>& Records() const { return records_; }

  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<HistoryRecord> records_;
};

class HistoryWindow final : public RtlWindow {
  Q_OBJECT

 public:
  // `module` outlives the window.
  HistoryWindow(DataModule& module, const WindowServices& services, QWidget* parent = nullptr);

  // Reads the table again: the tasks the filter offers, and the rows the filters let through.
  void Reload();
  // The rows shown, newest first.
  const std::vector<HistoryRecord>& Shown() const { return model_->Records(); }

  void btnExportClick();

  QComboBox* cmbTask;
  QComboBox* cmbResult;
  QTableView* dbgHistory;
  QPushButton* btnExport;
  QPushButton* btnClose;

 protected:
  void OnShow() override;

 private:
  void FillTasks(const std::vector<HistoryRecord>& all);
  void ShowFiltered();
  HistoryFilter Filter() const;

  DataModule& module_;
  HistoryTableModel* model_;
  bool filling_ = false;  // the filters are being filled, not chosen
};

}  // namespace zorvat
