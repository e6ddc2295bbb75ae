#pragma once
// Drives modal dialogs from inside their own message loop: an action runs on a dialog as
// soon as it is shown. A dialog left open by mistake is cancelled by a watchdog and the test
// fails, instead of the run hanging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class DialogDriver {
public:
    DialogDriver() {
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "a dialog was left open";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
        });
        m_watchdog.start(30000);
    }
    ~DialogDriver() {
        for (auto& t : m_timers)
            if (t) delete t.data();
    }

    // Runs action once on the visible top-level dialog called name. Returns a flag that
    // tells whether it ran.
    std::shared_ptr<bool> WhenShown(const QString& name, std::function<void(QDialog&)> action) {
        auto ran = std::make_shared<bool>(false);
        auto* timer = new QTimer;
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, [timer, name, action, ran] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (dialog && dialog->objectName() == name && dialog->isVisible()) {
                    timer->stop();
                    *ran = true;
                    action(*dialog);
                    return;
                }
            }
        });
        timer->start();
        m_timers.emplace_back(timer);
        return ran;
    }

private:
    QTimer m_watchdog;
    std::vector<QPointer<QTimer>> m_timers;
};
