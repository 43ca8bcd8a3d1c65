/*
 * Lays radio items out in a grid, keeps the selected index in step with the exclusive button
 * group, and reports each change through Changed.
 */
#include "ui/framework/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace zorvat {

RadioGroup::RadioGroup(const QString& caption, std::vector<RadioItem> items, int columns, QWidget* parent,
                       RadioFill fill)
    : QGroupBox(caption, parent),
      items_(std::move(items)),
      buttons_(new QButtonGroup(this)),
      columns_(std::max(columns, 1)) {
  auto* grid = new QGridLayout(this);
  const int count = Count();
  // Rounded up: 7 items in 3 columns give 3 a column, so item 4 goes to row 1, column 1. Columns
  // of 0 or less put every item in one column.
  const int perColumn = columns > 0 ? (count + columns - 1) / columns : count;
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(items_[static_cast<std::size_t>(i)].caption, this);
    buttons_->addButton(button, i);
    if (fill == RadioFill::Rows) {
      grid->addWidget(button, i / columns_, i % columns_);
    } else {
      grid->addWidget(button, perColumn > 0 ? i % perColumn : 0, perColumn > 0 ? i / perColumn : 0);
    }
  }
  connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // Unchecking also fires and is ignored, as is a repeat of the current index, so Changed comes
    // once per new selection.
    if (!checked || id == index_) return;
    index_ = id;
    emit Changed(id);
  });
}

int RadioGroup::ItemIndex() const { return index_; }

void RadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    if (index_ < 0) return;
    // An exclusive group keeps one button checked; it lets go only while not exclusive.
    buttons_->setExclusive(false);
    buttons_->button(index_)->setChecked(false);
    buttons_->setExclusive(true);
    index_ = -1;
    emit Changed(-1);
    return;
  }
  // Checking fires idToggled, whose handler sets index_ and emits Changed; a button that is
  // already checked changes nothing.
  buttons_->button(index)->setChecked(true);
}

void RadioGroup::AddBelow(QWidget* widget) {
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(widget, grid->rowCount(), 0, 1, std::max(columns_, grid->columnCount()));
}

QRadioButton* RadioGroup::Button(int index) const { return qobject_cast<QRadioButton*>(buttons_->button(index)); }

int RadioGroup::IndexOfValue(const QString& value) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<std::size_t>(i)].value == value) return i;
  }
  return -1;
}

}  // namespace zorvat
