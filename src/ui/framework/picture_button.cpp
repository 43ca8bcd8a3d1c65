#include "ui/framework/picture_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace zorvat {
namespace {

// As far from the caption as the styles set a picture.
constexpr int kSpacing = 4;

}  // namespace

PictureButton::PictureButton(const QIcon& picture, const QString& caption, QWidget* parent)
    : QPushButton(picture, caption, parent) {}

PictureButton::Label PictureButton::LayOut(const QStyleOptionButton& option) const {
  QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
    area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                   style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
  }
  const QSize picture = option.iconSize;
  const int captionWidth = option.text.isEmpty() ? 0 : option.fontMetrics.horizontalAdvance(option.text);
  const int width = picture.width() + (captionWidth > 0 ? kSpacing + captionWidth : 0);
  // Too narrow a button keeps the picture whole and cuts the caption's end, on its left.
  const int right = std::min(area.right(), area.left() + (area.width() + width) / 2 - 1);
  Label label;
  label.picture = QRect(right - picture.width() + 1, area.top() + (area.height() - picture.height()) / 2,
                        picture.width(), picture.height());
  label.caption = QRect(area.left(), area.top(), label.picture.left() - kSpacing - area.left(), area.height());
  return label;
}

void PictureButton::paintEvent(QPaintEvent* event) {
  if (layoutDirection() != Qt::RightToLeft || icon().isNull()) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style draws the button and its focus without a label; the label is drawn here.
  QStyleOptionButton frame = option;
  frame.text.clear();
  frame.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, frame);

  const Label label = LayOut(option);
  const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : hasFocus() ? QIcon::Active : QIcon::Normal;
  const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
  painter.drawPixmap(label.picture, icon().pixmap(label.picture.size(), devicePixelRatio(), mode, state));
  // Absolute: the caption's right end meets the picture whatever the direction would flip.
  painter.drawItemText(label.caption, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic,
                       palette(), isEnabled(), text(), QPalette::ButtonText);
}

}  // namespace zorvat
