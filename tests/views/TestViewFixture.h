#pragma once
// The program started in this process against the emulator with its analyzer on one disc: the
// document, its main test view and the view's controls by id; the workers ended after each
// test.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <functional>
#include <string>

#include "CRVKDoc.h"
#include "CRVKMainView.h"
#include "CircWorkers.h"
#include "StartupFixture.h"
#include "TestThreadBlock.h"
#include "framework/MessagePump.h"

class TestViewFixture : public StartupFixture {
protected:
    void TearDown() override {
        g_testThreadBlock.Abort = 1;
        StopSerialReceiver(5000);
        if (doc) doc->JoinTestWorker();
        g_testThreadBlock.Abort = 0;
        StartupFixture::TearDown();
        doc = nullptr;
        view = nullptr;
    }

    // The program on a disc of the description, the disc read as the program reads it.
    void StartWith(const std::string& description, const std::string& more = {}) {
        using namespace rvk::test::benches;
        const std::string path = Dir() + "/disc.disc";
        std::ofstream(path) << description;
        ASSERT_TRUE(Start(kAdapter + Analyzer("0:0", "letter=D disc=" + path) +
                          PlainDrive("0:1", 'E') + more));
        doc = theApp.CurrentDocument;
        ASSERT_NE(doc, nullptr);
        view = theApp.MainTestView;
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return doc->TestState == 1 && doc->DiscInfo.DiscPresent; }));
        Frame()->PostGapTest = 1;
    }

    static bool PumpUntil(const std::function<bool()>& done, int ms = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms) return false;
            rvk::framework::WaitAndPumpMessages(10);
        }
        return true;
    }

    // The main test view's controls.
    template <class W> W* Control(int id) const { return view->findChild<W*>(QString::number(id)); }
    QString Text(int id) const {
        if (auto* label = Control<QLabel>(id)) return label->text();
        return Control<QLineEdit>(id)->text();
    }
    void ClickStart() { Control<QPushButton>(CRVKMainView::IDC_START)->click(); }
    void ClickStop() { Control<QPushButton>(CRVKMainView::IDC_STOP)->click(); }

    CRVKDoc* doc = nullptr;
    CRVKMainView* view = nullptr;
};
