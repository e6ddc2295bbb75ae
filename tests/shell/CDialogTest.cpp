#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <string>

#include "DialogDriver.h"
#include "framework/CAnimateCtrl.h"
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

// A modeless dialog that frees itself once its window is destroyed.
class Modeless : public CDialog {
public:
    explicit Modeless(int* destroyed) : CDialog(301), m_destroyed(destroyed) {}
    int inits = 0;

protected:
    bool OnInitDialog() override { return ++inits, true; }
    void OnCancel() override { DestroyWindow(); }
    void PostNcDestroy() override {
        ++*m_destroyed;
        deleteLater();
    }

private:
    int* m_destroyed;
};

TEST(CDialogTest, ModelessDialogLivesUntilItsWindowIsDestroyed) {
    int destroyed = 0;
    QPointer<Modeless> dialog = new Modeless(&destroyed);
    EXPECT_TRUE(dialog->CreateModeless());
    EXPECT_EQ(dialog->inits, 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(destroyed, 1);
    dialog->DestroyWindow(); // a second destruction does nothing
    EXPECT_EQ(destroyed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(CAnimateCtrlTest, PlaysTheFramesOfItsResource) {
    const AnimationSource previous = SetAnimationSource([](unsigned id) {
        std::vector<QImage> frames;
        if (id == 7)
            for (int i = 0; i < 3; ++i)
                frames.emplace_back(4, 4, QImage::Format_RGB32);
        return frames;
    });
    CAnimateCtrl animate;
    EXPECT_FALSE(animate.Open(8));
    EXPECT_FALSE(animate.Play(0, CAnimateCtrl::kLastFrame, -1));
    ASSERT_TRUE(animate.Open(7));
    EXPECT_EQ(animate.FrameCount(), 3);

    // Played once, it stops on the last frame; in a loop it goes round.
    ASSERT_TRUE(animate.Play(0, CAnimateCtrl::kLastFrame, 1));
    QTest::qWait(8 * CAnimateCtrl::kFrameMs);
    EXPECT_FALSE(animate.IsPlaying());
    EXPECT_EQ(animate.CurrentFrame(), 2);
    ASSERT_TRUE(animate.Play(1, CAnimateCtrl::kLastFrame, -1));
    int wrapped = 0, last = animate.CurrentFrame();
    for (int i = 0; i < 40 && wrapped < 2; ++i) {
        QTest::qWait(CAnimateCtrl::kFrameMs / 2);
        if (animate.CurrentFrame() < last) {
            ++wrapped;
            EXPECT_EQ(animate.CurrentFrame(), 1) << "the loop restarts at its first frame";
        }
        last = animate.CurrentFrame();
    }
    EXPECT_EQ(wrapped, 2);
    EXPECT_TRUE(animate.Stop());
    EXPECT_FALSE(animate.IsPlaying());
    SetAnimationSource(previous);
}

} // namespace
