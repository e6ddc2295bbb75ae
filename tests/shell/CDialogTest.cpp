#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

#include "DialogDriver.h"
#include "framework/CDialog.h"
#include "framework/MessageBox.h"

using namespace rvk::framework;

namespace {

// A dialog with one text member behind one edit.
class NameDialog : public CDialog {
public:
    explicit NameDialog(bool endAtInit = false) : CDialog(300), m_endAtInit(endAtInit) {
        setObjectName("NameDialog");
        edit = new QLineEdit(this);
        auto* ok = new QPushButton("OK", this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    }
    std::string name;
    int inits = 0;
    QLineEdit* edit;

protected:
    bool OnInitDialog() override {
        ++inits;
        CDialog::OnInitDialog();
        if (m_endAtInit) EndDialog(42);
        return true;
    }
    void DoDataExchange(CDataExchange& dx) override { DDX_Text(dx, edit, name); }

private:
    bool m_endAtInit;
};

TEST(CDialogTest, OkTakesTheControlsCancelLeavesTheMembers) {
    DialogDriver driver;
    NameDialog dialog;
    dialog.name = "before";
    driver.WhenShown("NameDialog", [&](QDialog&) {
        EXPECT_EQ(dialog.edit->text(), "before");
        dialog.edit->setText("typed");
        QTest::keyClick(dialog.edit, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.name, "before");

    driver.WhenShown("NameDialog", [&](QDialog&) {
        EXPECT_EQ(dialog.edit->text(), "before"); // filled again at each opening
        dialog.edit->setText("after");
        QTest::keyClick(dialog.edit, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.name, "after");
    EXPECT_EQ(dialog.inits, 2);
}

TEST(CDialogTest, EndingDuringInitialisationNeverShowsTheDialog) {
    DialogDriver driver;
    NameDialog dialog(true);
    auto shown = driver.WhenShown("NameDialog", [](QDialog& d) { d.reject(); });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_FALSE(*shown);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
