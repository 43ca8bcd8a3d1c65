/*
 * A group box of radio buttons, one per item, laid out in a grid either row by row or column by
 * column. An exclusive QButtonGroup whose button ids are the item indexes handles checking. FIndex
 * mirrors the checked item, with -1 meaning none. Changed fires when the user checks an item, when
 * SetItemIndex picks a new one, and when an out-of-range index clears the group.
 */
#include "ui/forms/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace zorvat {

TRadioGroup::TRadioGroup(const QString& caption, std::vector<RadioItem> items, int columns, QWidget* parent,
                         RadioFill fill)
    : QGroupBox(caption, parent), FItems(std::move(items)), FButtons(new QButtonGroup(this)), FColumns(std::max(columns, 1)) {
  auto* grid = new QGridLayout(this);
  const int count = Count();
  // Rows per column, rounded up. Example: 7 items in 3 columns give 3 rows, and filling by columns
  // puts item 4 at row 1, column 1. With no columns given, every item sits in one column.
  const int perColumn = columns > 0 ? (count + columns - 1) / columns : count;
  for (int i = 0; i < count; ++i) {
    auto* button = new QRadioButton(FItems[static_cast<std::size_t>(i)].caption, this);
    FButtons->addButton(button, i);
    if (fill == RadioFill::Rows) {
      grid->addWidget(button, i / FColumns, i % FColumns);
    } else {
      grid->addWidget(button, perColumn > 0 ? i % perColumn : 0, perColumn > 0 ? i / perColumn : 0);
    }
  }
  // idToggled also fires for the button being unchecked. Only a newly checked id changes FIndex,
  // so re-checking the current item emits nothing.
  connect(FButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (!checked || id == FIndex) return;
    FIndex = id;
    emit Changed(id);
  });
}

int TRadioGroup::ItemIndex() const { return FIndex; }

// An in-range index checks its button, and the idToggled handler then updates FIndex and emits. An
// out-of-range index clears the group, unless nothing is checked already.
void TRadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    if (FIndex < 0) return;
    // An exclusive group keeps one button checked; it lets go only while not exclusive.
    FButtons->setExclusive(false);
    FButtons->button(FIndex)->setChecked(false);
    FButtons->setExclusive(true);
    FIndex = -1;
    emit Changed(-1);
    return;
  }
  FButtons->button(index)->setChecked(true);
}

void TRadioGroup::AddBelow(QWidget* widget) {
  auto* grid = static_cast<QGridLayout*>(layout());
  // Adds a new bottom row that spans every column.
  grid->addWidget(widget, grid->rowCount(), 0, 1, std::max(FColumns, grid->columnCount()));
}

QRadioButton* TRadioGroup::Button(int index) const { return qobject_cast<QRadioButton*>(FButtons->button(index)); }

// Returns the first item with this value, or -1 when no item has it.
int TRadioGroup::IndexOfValue(const QString& value) const {
  for (int i = 0; i < Count(); ++i) {
    if (FItems[static_cast<std::size_t>(i)].value == value) return i;
  }
  return -1;
}

}  // namespace zorvat
