/*
 * Builds a small modal box with a user field, a masked password field and OK and Cancel buttons.
 * Execute runs it once: it fills the fields from the caller's strings and writes the edited text
 * back only when the box is accepted.
 */
#include "ui/main/proxy_login_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/framework/fonts.h"

namespace zorvat {

ProxyLoginDialog::ProxyLoginDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Login"));
  // Left-to-right whatever the parent's direction, in the window font at size 8.
  setLayoutDirection(Qt::LeftToRight);
  setFont(QFont(QString::fromUtf8(kWindowFamily), 8));
  edtUser = new QLineEdit(this);
  edtPass = new QLineEdit(this);
  edtPass->setEchoMode(QLineEdit::Password);
  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("User"), edtUser);
  fields->addRow(QStringLiteral("Pass"), edtPass);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  // Enter in either field presses OK.
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  // A fixed border: the box keeps the size its contents ask for.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool ProxyLoginDialog::Execute(QWidget* parent, const QString& caption, std::string& user, std::string& password) {
  ProxyLoginDialog dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.edtUser->setText(QString::fromStdString(user));
  dialog.edtPass->setText(QString::fromStdString(password));
  // The box lives on the stack; Cancel or closing it leaves user and password as they were.
  if (dialog.exec() != QDialog::Accepted) return false;
  // toStdString gives the edited text as UTF-8.
  user = dialog.edtUser->text().toStdString();
  password = dialog.edtPass->text().toStdString();
  return true;
}

}  // namespace zorvat
