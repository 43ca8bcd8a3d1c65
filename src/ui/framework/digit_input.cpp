#include "ui/framework/digit_input.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/text.h"

namespace zorvat {
namespace {

QString Latin(const QString& text) { return QString::fromStdString(ToLatinDigits(text.toStdString())); }

// The key a Latin keyboard sends for `text`: its digit's key for one digit, else `key` as sent.
int LatinKey(int key, const QString& text) {
  if (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
    return Qt::Key_0 + (text[0].unicode() - u'0');
  }
  return key;
}

class DigitFilter final : public QObject {
 public:
  explicit DigitFilter(QLineEdit& edit) : QObject(&edit), edit_(edit) {
    edit.installEventFilter(this);
    // Typed keys come through the filter; a paste, a drop or an input method's text arrives
    // whole. The edit finishes its change after telling of it, so the digits are made Latin
    // once it has.
    connect(&edit, &QLineEdit::textEdited, this, &DigitFilter::MakeLatin, Qt::QueuedConnection);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &edit_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const QString latin = Latin(key.text());
    if (latin == key.text()) return false;
    QKeyEvent typed(key.type(), LatinKey(key.key(), latin), key.modifiers(), key.nativeScanCode(),
                    key.nativeVirtualKey(), key.nativeModifiers(), latin, key.isAutoRepeat(),
                    static_cast<quint16>(key.count()), key.device());
    QCoreApplication::sendEvent(&edit_, &typed);
    event->setAccepted(typed.isAccepted());
    return true;
  }

 private:
  void MakeLatin() {
    const QString text = edit_.text();
    const QString latin = Latin(text);
    if (latin == text) return;
    // Each digit is one character either way, so the caret stays where the text was put.
    const int caret = edit_.cursorPosition();
    edit_.setText(latin);
    edit_.setCursorPosition(caret);
  }

  QLineEdit& edit_;
};

}  // namespace

QValidator::State DigitSpinBox::validate(QString& text, int& pos) const {
  // Each digit is one character either way, so the caret stays where it was.
  text = Latin(text);
  return QSpinBox::validate(text, pos);
}

void AcceptKeyboardDigits(QLineEdit& edit) {
  // The filter is the edit's child and ends with it.
  new DigitFilter(edit);
}

}  // namespace zorvat
