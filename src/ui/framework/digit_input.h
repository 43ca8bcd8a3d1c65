#pragma once
// Fields that hold numbers (a date, a time, seconds, an address, a host and port) take the
// digits a Persian or an Arabic keyboard types as the Latin digits they stand for. A typed
// digit reaches the edit as the Latin key, so an input mask, the caret, undo and the keys that
// step the value see what a Latin keyboard would have typed; a pasted or dropped text has its
// digits made Latin in place. The edit, and what a binding stores from it, hold Latin digits.
//
//   AcceptKeyboardDigits(*edtSnooz);
//
// A spin box takes them through its own checking of what is typed or pasted: DigitSpinBox.

#include <QSpinBox>

class QLineEdit;

namespace zorvat {

void AcceptKeyboardDigits(QLineEdit& edit);

// A spin box of whole numbers whose text, typed or pasted, has a Persian or an Arabic
// keyboard's digits made Latin before the box reads it.
class DigitSpinBox final : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  QValidator::State validate(QString& text, int& pos) const override;
};

}  // namespace zorvat
