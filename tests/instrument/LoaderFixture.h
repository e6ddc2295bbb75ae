#pragma once
// The loader on COM2, a scripted peer on its pseudo-terminal, named objects in a private
// folder and message boxes recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CLoader.h"
#include "CRVKDevice.h"
#include "LoaderPeer.h"
#include "TempFolder.h"
#include "framework/MessageBoxScript.h"
#include "serial/Serial.h"
#include "sync/Clock.h"

// Loaders that answer only at their own line speed.
inline std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}
inline LoaderPeer::Responder Model1Loader() {
    return [](uint8_t b, uint32_t baud) -> std::string {
        if (baud != 38400) return {};
        return b == 'V' ? Pad("\"Mediatechnics\" v2.1", 26) : std::string();
    };
}
// The shake option: 'T' reports it; a 'T' right after a 'T' first switches it.
inline LoaderPeer::Responder Model3Loader(int shake = 0, std::string shakeError = {}) {
    struct State {
        int shake;
        bool afterT = false;
    };
    auto state = std::make_shared<State>(State{shake});
    return [state, shakeError](uint8_t b, uint32_t baud) -> std::string {
        if (baud != 9600) return {};
        const bool afterT = state->afterT;
        state->afterT = b == 'T';
        switch (b) {
        case 'V':
            return Pad("Autoload LCB-014 r3", 26);
        case 'E':
            return "0";
        case 'T':
            if (!shakeError.empty()) return "E";
            if (afterT) state->shake = 1 - state->shake;
            return std::string(1, static_cast<char>('0' + state->shake));
        case 'S':
            return shakeError;
        default:
            return {};
        }
    };
}
inline LoaderPeer::Responder Model2Loader() {
    auto last = std::make_shared<std::string>();
    return [last](uint8_t b, uint32_t baud) -> std::string {
        if (baud != 9600) return {};
        last->push_back(static_cast<char>(b));
        if (last->size() > 4) last->erase(0, last->size() - 4);
        return *last == "0201" ? std::string("Ferret2 Controller") : std::string();
    };
}

class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A silent loader costs 10 s of program time per read.
        scale = rvk::sync::Clock::Instance().Scale();
        rvk::sync::Clock::Instance().SetScale(50);
        ASSERT_TRUE(peer.Valid());
        ASSERT_FALSE(dir.Path().empty());
        setenv("RVK_COM2", peer.SlaveName().c_str(), 1);
        // Ports not named here do not exist.
        setenv("RVK_SERIAL_DIR", dir.Path().c_str(), 1);
        settings.shareDirectory = dir.Path();
        settings.shake = [this] { return shake; };
        settings.automationOff = [this] { automationOff = true; };
        CLoader::SetSettings(settings);
    }
    void TearDown() override {
        unsetenv("RVK_COM2");
        unsetenv("RVK_SERIAL_DIR");
        CLoader::SetSettings(rvk::LoaderSettings{});
        rvk::sync::Clock::Instance().SetScale(scale);
    }
    void UseSettings(const rvk::LoaderSettings& s) {
        settings = s;
        settings.shareDirectory = dir.Path();
        settings.shake = [this] { return shake; };
        settings.automationOff = [this] { automationOff = true; };
        CLoader::SetSettings(settings);
    }

    LoaderPeer peer;
    rvk::test::TempFolder dir;
    rvk::framework::MessageBoxScript boxes;
    rvk::LoaderSettings settings;
    uint32_t shake = 0;
    bool automationOff = false;
    double scale = 1;
};

// The same with the analyzer drive's serial link on a second scripted peer (COM3), which
// records the tray bytes.
class LoaderTrayFixture : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        ASSERT_TRUE(tray.Valid());
        setenv("RVK_COM3", tray.SlaveName().c_str(), 1);
        trayPort = rvk::serial::OpenPort("COM3");
        ASSERT_NE(trayPort, rvk::serial::kInvalidPort);
        drive = std::make_unique<CRVKDevice>(trayPort);
        settings.analyzerDrive = [this] { return drive.get(); };
        CLoader::SetSettings(settings);
    }
    void TearDown() override {
        drive.reset();
        rvk::serial::ClosePort(trayPort);
        unsetenv("RVK_COM3");
        LoaderFixture::TearDown();
    }
    LoaderPeer tray;
    rvk::serial::PortHandle trayPort = rvk::serial::kInvalidPort;
    std::unique_ptr<CRVKDevice> drive;
};
