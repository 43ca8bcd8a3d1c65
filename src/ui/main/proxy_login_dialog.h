#pragma once
// ProxyLoginDialog: a plain left-to-right box asking for a proxy's user name and password.

#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace zorvat {

class ProxyLoginDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ProxyLoginDialog(QWidget* parent = nullptr);

  // Shows the box modally with `caption` and the values given; on OK true and the edited
  // values, on Cancel false with the values untouched.
  static bool Execute(QWidget* parent, const QString& caption, std::string& user, std::string& password);

  QLineEdit* edtUser;
  QLineEdit* edtPass;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

}  // namespace zorvat
