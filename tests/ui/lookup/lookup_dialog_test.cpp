// The lookup dialog on the delivered modem models, searched as the user types, and in use: F2
// in a small lookup grid over the settings row writes the chosen model into it.

#include "ui/lookup/lookup_dialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "core/system/program_launch.h"
#include "ui_test.h"

namespace zorvat {
namespace {

class LookupDialogTest : public test::UiTest {
 protected:
  LookupDialogTest() {
    // Models whose names hold the characters an expression would take for its own.
    module->ExecuteStatement(
        "INSERT INTO Modems (ModemID, Des, Command) VALUES (101, 'O''Neil 5', 'reboot'), (102, 'Speed 50%', 'x'), "
        "(103, 'net_box', 'y'), (104, 'netXbox', 'z'), (105, 'Plain', 'say ''hi''')");
    Modems().Refresh();
    rows_ = ReadRows();
  }
  Dataset& Modems() { return module->ModemTable(); }

  // The dialog on the modems, shown without waiting.
  std::unique_ptr<LookupDialog> Open(const std::string& fields) {
    auto dialog = std::make_unique<LookupDialog>(services);
    dialog->SetLookupDataSet(&Modems());
    dialog->keyField_ = "ModemID";
    dialog->SetListFields(fields);
    dialog->ShowModal([this](int result) { closedWith = result; });
    Focus(*dialog, dialog->edtSearch);
    return dialog;
  }

  // The keys of the rows the dialog lists.
  std::vector<std::int64_t> Listed() {
    std::vector<std::int64_t> keys;
    const std::size_t key = Modems().FieldIndex("ModemID");
    for (std::size_t row = 0; row < Modems().RecordCount(); ++row)
      keys.push_back(Modems().ValueAt(row, key).AsInteger());
    return keys;
  }

  // The rows whose fields hold `text`, ASCII letters without regard to case, in the order the
  // dataset lists them.
  std::vector<std::int64_t> Holding(const std::vector<std::string>& fields, const std::string& text) const {
    const auto lowered = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    std::vector<std::int64_t> keys;
    for (const Row& row : rows_) {
      const bool holds = std::any_of(fields.begin(), fields.end(), [&](const std::string& field) {
        return lowered(row.values.at(field)).find(lowered(text)) != std::string::npos;
      });
      if (holds) keys.push_back(row.key);
    }
    return keys;
  }

  struct Row {
    std::int64_t key;
    std::map<std::string, std::string> values;
  };
  // Every model, read before any search.
  std::vector<Row> ReadRows() {
    std::vector<Row> rows;
    Dataset& modems = module->ModemTable();
    for (std::size_t row = 0; row < modems.RecordCount(); ++row) {
      rows.push_back({modems.ValueAt(row, modems.FieldIndex("ModemID")).AsInteger(),
                      {{"Des", modems.ValueAt(row, modems.FieldIndex("Des")).AsString()},
                       {"Command", modems.ValueAt(row, modems.FieldIndex("Command")).AsString()}}});
    }
    return rows;
  }
  std::vector<Row> rows_;
  int closedWith = -1;
};

TEST_F(LookupDialogTest, TheSearchKeepsTheRowsHoldingTheTextInAnyFieldShown) {
  struct Case {
    const char* fields;
    const char* text;
  };
  // The texts as typed: quotes, "%" and "_" are searched for themselves and never fail.
  const Case cases[] = {{"Des", "x"}, {"Des;Command", "x"},    {"Des", "link"}, {"Des", "'"},          {"Des", "%"},
                        {"Des", "_"}, {"Des;Command", "'hi'"}, {"Des", "zzz"},  {"Des", "' or 1=1 --"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " / " + c.text);
    auto dialog = Open(c.fields);
    QTest::keyClicks(dialog->edtSearch, c.text);
    EXPECT_TRUE(Modems().Filtered());
    EXPECT_EQ(Listed(), Holding(SplitText(c.fields, ";"), c.text));
    dialog->CloseWith(mrCancel);
  }
  EXPECT_TRUE(dialogs.shown.empty());
  // Spot checks of what the table above gives.
  auto dialog = Open("Des");
  QTest::keyClicks(dialog->edtSearch, "_");
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{103});
  dialog->edtSearch->setText("%");
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{102});
  // Blanks alone show every row.
  dialog->edtSearch->setText("  \t ");
  EXPECT_EQ(Modems().RecordCount(), rows_.size());
  dialog->CloseWith(mrCancel);
}

TEST_F(LookupDialogTest, KeysInTheSearchBox) {
  // Enter picks the current row, Esc cancels.
  for (const auto& [key, result] : {std::pair{Qt::Key_Return, int(mrOk)}, std::pair{Qt::Key_Escape, int(mrCancel)}}) {
    SCOPED_TRACE(key);
    auto dialog = Open("Des");
    QTest::keyClicks(dialog->edtSearch, "net_");
    QTest::keyClick(dialog->edtSearch, key);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(closedWith, result);
    if (result == mrOk) {
      EXPECT_EQ(dialog->GetResult(), Value(103));
    }
  }
  // Page Up, Page Down and the arrows hand the focus to the list without moving its row.
  for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down}) {
    SCOPED_TRACE(key);
    auto dialog = Open("Des");
    Modems().MoveTo(2);
    QTest::keyClick(dialog->edtSearch, key);
    EXPECT_TRUE(dialog->dbg->hasFocus());
    EXPECT_EQ(Modems().RecNo(), 2u);
    // Enter and Esc in the list do what they do in the search box.
    QTest::keyClick(dialog->dbg, Qt::Key_Down);
    EXPECT_EQ(Modems().RecNo(), 3u);
    QTest::keyClick(dialog->dbg, Qt::Key_Return);
    EXPECT_EQ(closedWith, mrOk);
    EXPECT_EQ(dialog->GetResult(), Modems().FieldByName("ModemID"));
  }
}

TEST_F(LookupDialogTest, ClosingPutsTheFilterBackAndTheResultIsTheRowChosen) {
  // A filter set before the dialog is not in force after it: the dataset lists every row.
  const std::size_t all = rows_.size();
  Modems().SetFilter(ContainsText({"Des"}, "TP-Link"));
  auto dialog = Open("Des");
  QTest::keyClicks(dialog->edtSearch, "Speed");
  EXPECT_EQ(Listed(), std::vector<std::int64_t>{102});
  QTest::keyClick(dialog->edtSearch, Qt::Key_Return);
  EXPECT_EQ(dialog->GetResult(), Value(102));
  EXPECT_FALSE(Modems().Filtered());
  EXPECT_EQ(Modems().RecordCount(), all);

  // A search that leaves no row: the result is the key of the row current once every row is
  // back.
  dialog = Open("Des");
  QTest::keyClicks(dialog->edtSearch, "no such model");
  EXPECT_TRUE(Modems().IsEmpty());
  QTest::keyClick(dialog->edtSearch, Qt::Key_Return);
  EXPECT_EQ(closedWith, mrOk);
  EXPECT_EQ(dialog->GetResult(), Modems().FieldByName("ModemID"));
  EXPECT_FALSE(Modems().Filtered());
}

TEST_F(LookupDialogTest, TheColumnsShareTheWidthInTheirProportionsAndShowNoTitles) {
  auto dialog = Open("Des;Command");
  QHeaderView& header = *dialog->dbg->horizontalHeader();
  EXPECT_FALSE(header.isVisible());
  EXPECT_EQ(header.count(), 2);
  header.resizeSection(0, 100);
  header.resizeSection(1, 300);
  for (const int width : {500, 374, 640}) {
    SCOPED_TRACE(width);
    dialog->resize(width, 565);
    QCoreApplication::processEvents();
    const int shown = dialog->dbg->viewport()->width();
    const int first = header.sectionSize(0);
    const int second = header.sectionSize(1);
    EXPECT_LE(first + second, shown);
    EXPECT_GE(first + second, shown - 2);  // what the truncation drops, at most one pixel a column
    EXPECT_NEAR(second, 3 * first, 4);
  }
  dialog->CloseWith(mrCancel);
}

// A window with a lookup grid over the settings row: its modem column picks from the models.
struct LookupGridWindow final : RtlWindow {
  LookupGridWindow(const WindowServices& s, DataModule& module) : RtlWindow(s), view(new QTableView(this)) {
    (new QVBoxLayout(this))->addWidget(view);
    GridColumn modem{"ModemID", "Modem"};
    modem.lookupDataSet = &module.ModemTable();
    modem.lookupButton = true;
    modem.lookupKeyField = "ModemID";
    modem.lookupLinkField = "ModemID";
    modem.dropDownFields = "Des;Command";
    grid = &Bind<GridBinding>(*view, new DataSource(&module.ConfigTable(), this),
                              std::vector<GridColumn>{modem, GridColumn{"TNUser", "User"}}, true);
  }
  QTableView* view;
  GridBinding* grid;
};

TEST_F(LookupDialogTest, F2InALookupGridWritesTheChosenKeyIntoTheField) {
  RtlWindow::SetLookupHandler(LookupDialog::LookupHandler(services));
  LookupGridWindow form(services, *module);
  Focus(form, form.view);
  Dataset& config = module->ConfigTable();
  const Value before = config.FieldByName("ModemID");
  // In the dialog F2 opens: type, then Enter or Esc.
  const auto f2 = [&](const char* text, Qt::Key key) {
    QTimer::singleShot(0, [text, key] {
      auto* dialog = qobject_cast<LookupDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      QTest::keyClicks(dialog->edtSearch, text);
      QTest::keyClick(dialog->edtSearch, key);
    });
    QTest::keyClick(form.view, Qt::Key_F2);
  };

  form.grid->SetSelectedColumn(0);
  f2("O'Neil", Qt::Key_Escape);
  EXPECT_EQ(config.State(), DatasetState::Browse);
  EXPECT_EQ(config.FieldByName("ModemID"), before);
  f2("O'Neil", Qt::Key_Return);
  EXPECT_EQ(config.State(), DatasetState::Edit);
  EXPECT_EQ(config.FieldByName("ModemID"), Value(101));
  config.Cancel();

  // F2 on a column that is no lookup column opens nothing.
  form.grid->SetSelectedColumn(1);
  QTest::keyClick(form.view, Qt::Key_F2);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(config.State(), DatasetState::Browse);
  RtlWindow::SetLookupHandler({});
}

}  // namespace
}  // namespace zorvat
