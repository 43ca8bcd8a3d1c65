#pragma once
// PictureButton: a push button with a picture and a caption, drawn as a right-to-left desktop
// draws one: the picture on the right, the caption just left of it, the two together in the
// middle of the button. Qt's own styles draw a right-to-left button's caption against its left
// edge and leave the picture in the middle. A left-to-right button is drawn by the style.

#include <QPushButton>
#include <QRect>

namespace zorvat {

class PictureButton final : public QPushButton {
 public:
  PictureButton(const QIcon& picture, const QString& caption, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Label {
    QRect picture;
    QRect caption;
  };
  Label LayOut(const QStyleOptionButton& option) const;
};

}  // namespace zorvat
