#pragma once
// A framed group of radio buttons laid out in columns, each item carrying the value it stands
// for. Items fill the columns one after the other from the top, the first column on the
// reading side (the right in a right-to-left window); or, filled by rows, the rows one after
// the other, so that items added to a group keep the places the earlier ones had.

#include <QGroupBox>
#include <QString>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace zorvat {

enum class RadioFill { Columns, Rows };

struct RadioItem {
  QString caption;
  QString value;
};

class RadioGroup final : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& caption, std::vector<RadioItem> items, int columns, QWidget* parent,
             RadioFill fill = RadioFill::Columns);

  int ItemIndex() const;
  // -1 leaves no item selected.
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  const RadioItem& Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  QRadioButton* Button(int index) const;
  // The index of the item with this value; -1 when none has it.
  int IndexOfValue(const QString& value) const;
  // Puts `widget` inside the frame under the items, across every column.
  void AddBelow(QWidget* widget);

 signals:
  // The selected item changed, by the user or by SetItemIndex.
  void Changed(int index);

 private:
  std::vector<RadioItem> items_;
  QButtonGroup* buttons_;
  int columns_;
  int index_ = -1;
};

}  // namespace zorvat
