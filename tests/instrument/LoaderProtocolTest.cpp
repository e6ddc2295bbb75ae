// Each loader operation against a scripted loader: the bytes it sends and what it returns.
#include "LoaderFixture.h"

#include <cstring>

namespace {

enum class Op { Load, Unload, Reject, Reset, WaitReady, Shake, ClearError };

// One row of the table: the scripted peer, the call to make and everything it should leave behind.
struct Case {
    const char* name;
    LoaderModel model;
    Op op;
    // The bin for Load and Unload, the awaited state for WaitReady; the other operations ignore
    // it.
    uint32_t arg;
    // An empty string stands for a byte left unanswered.
    std::vector<std::string> replies; // one per byte sent
    std::string sent;
    uint32_t result;
    std::string tray; // bytes on the analyzer's serial link
    // The setting the program wants, which SyncShakeSetting compares with what 'T' reports.
    uint32_t shake = 0;
};

// After a reply of 'E' the loader is asked with 'S' for the number, read as hex for disc
// operations ("5A" gives 0x5A) but as decimal for the shake ("12" gives 12). Model 2 takes two
// digits instead of a letter: loading from bin 1 sends "41", from bin 4 "71", and 'R' is then
// polled while the answer is '0', at most four times. A reject sends one tray byte after 'G'
// succeeds and another after 'R', so the tray column shows how far it got.
const Case kCases[] = {
    {"LoadAnswered", 1, Op::Load, 1, {"X"}, "I", 'X', ""},
    {"LoadErrorHex", 1, Op::Load, 1, {"E", "5A"}, "IS", MakeLoaderError(0x5A), ""},
    {"LoadError58IsNotDone", 1, Op::Load, 1, {"E", "58"}, "IS", MakeLoaderError(0x58), ""},
    {"LoadError20IsNotEmpty", 3, Op::Load, 1, {"E", "20"}, "IS", MakeLoaderError(0x20), ""},
    {"LoadNothingToLoad", 3, Op::Load, 1, {" "}, "I", ' ', ""},
    {"LoadErrorUnreadable", 1, Op::Load, 1, {"E", "?"}, "IS", kLoaderErrorUnreadable, ""},
    {"Model2LoadFourPolls", 2, Op::Load, 1, {"", "0", "0", "0", "0", "0"}, "41RRRR", '0', ""},
    {"Model2LoadRetryOnSecondPoll", 2, Op::Load, 2, {"", "0", "0", "6"}, "51RR", '6', ""},
    {"Model2LoadAtOnce", 2, Op::Load, 4, {"", "1"}, "71", '1', ""},
    {"Model2UnloadToBin4", 2, Op::Unload, 4, {"", "0", "0", "1"}, "17RR", '1', ""},
    {"UnloadBin2SendsA", 1, Op::Unload, 2, {"X"}, "A", 'X', ""},
    {"UnloadBin3SendsR", 1, Op::Unload, 3, {"X"}, "R", 'X', ""},
    {"UnloadErrorA0", 3, Op::Unload, 1, {"E", "A0"}, "AS", MakeLoaderError(0xA0), ""},
    {"RejectBothSteps", 1, Op::Reject, 0, {"X", "X"}, "GR", 'X', "\x20\x20"},
    {"RejectErrorOnGLeavesTray", 1, Op::Reject, 0, {"E", "50"}, "GS", MakeLoaderError(0x50), ""},
    {"RejectErrorOnRTrayStaysClosed",
     3,
     Op::Reject,
     0,
     {"X", "E", "B0"},
     "GRS",
     MakeLoaderError(0xB0),
     "\x20"},
    {"ResetLetter",
     1,
     Op::Reset,
     0,
     {},
     "\x03"
     "C",
     0,
     ""},
    {"ResetDigit", 2, Op::Reset, 0, {"Ferret2 Controller"}, "X", 0, ""},
    {"WaitState1", 1, Op::WaitReady, 1, {"M0", "M2", "M1"}, "MMM", 1, ""},
    {"WaitState0ThenF", 3, Op::WaitReady, 0, {"M1", "M0", "k"}, "MMF", 1, ""},
    {"WaitSilentGivesUp", 1, Op::WaitReady, 2, {}, "MMMMMM", 0, ""},
    {"WaitOtherModelReturns", 2, Op::WaitReady, 1, {}, "", 1, ""},
    {"ShakeAlreadyEqual", 3, Op::Shake, 0, {"0", "1"}, "ET", 0, "", 1},
    {"ShakeSwitched", 3, Op::Shake, 0, {"0", "1", "0"}, "ETT", 0, "", 0},
    {"ShakeErrorDecimal", 3, Op::Shake, 0, {"0", "E", "12"}, "ETS", 12, "", 0},
    {"ShakeErrorOnSecondT", 3, Op::Shake, 0, {"0", "0", "E", "07"}, "ETTS", 7, "", 1},
    {"ClearError", 1, Op::ClearError, 0, {"0"}, "E", 0, ""},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LoaderProtocolTest : public LoaderTrayFixture, public ::testing::WithParamInterface<Case> {};

// Runs one row on a loader that has skipped detection, so the first scripted reply meets the first
// byte of the operation itself.
TEST_P(LoaderProtocolTest, SendsAndReturns) {
    const Case& c = GetParam();
    shake = c.shake;
    // Port 0 opens nothing; the port and the mutex are then opened as detection would leave
    // them.
    CLoader loader(0);
    ASSERT_TRUE(loader.OpenPort(2));
    ASSERT_TRUE(loader.m_hMutex.Create("LoaderMutex", dir.Path()));
    // Set by hand because port 0 left no model, and the operations choose their bytes by it.
    loader.m_model = c.model;
    peer.Clear();
    peer.SetResponder(LoaderPeer::Script(c.replies));
    // Counted only now, since constructing on port 0 has already shown its own boxes.
    size_t boxesBefore = boxes.Count();

    // Reset returns nothing, so its rows expect this 0.
    uint32_t result = 0;
    switch (c.op) {
    case Op::Load:
        result = loader.LoadDisc(c.arg);
        break;
    case Op::Unload:
        result = loader.UnloadDisc(c.arg);
        break;
    case Op::Reject:
        result = loader.RejectDisc();
        break;
    case Op::Reset:
        loader.Reset();
        break;
    case Op::WaitReady:
        result = loader.WaitReady(c.arg) ? 1 : 0;
        break;
    case Op::Shake:
        result = static_cast<uint32_t>(loader.SyncShakeSetting());
        break;
    case Op::ClearError:
        result = static_cast<uint32_t>(loader.ClearError());
        break;
    }
    // Bytes with no answer to wait for may still be on their way.
    peer.WaitReceived(c.sent.size());
    // A timeout is not checked here: missing bytes show up in the comparisons below. An expected
    // empty string returns at once.
    tray.WaitReceived(c.tray.size());
    EXPECT_EQ(peer.Received(), c.sent);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(tray.Received(), c.tray);
    EXPECT_EQ(boxes.Count(), boxesBefore);
}

INSTANTIATE_TEST_SUITE_P(Operations, LoaderProtocolTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The numbers tried are the codes of real answers: error 0x58 has the same value as 'X', so only
// the tag tells a failure from a finished load.
TEST_F(LoaderFixture, ErrorNumbersNeverReadAsAnswers) {
    for (uint8_t n : {uint8_t('X'), uint8_t(' '), uint8_t('0'), uint8_t('1'), uint8_t('6')}) {
        EXPECT_NE(MakeLoaderError(n), LoaderReply(n));
        EXPECT_TRUE(IsLoaderError(MakeLoaderError(n)));
        EXPECT_FALSE(IsLoaderError(LoaderReply(n)));
        EXPECT_EQ(LoaderErrorNumber(MakeLoaderError(n)), n);
    }
    // A plain answer carries no error number, and -1 cannot be mistaken for one because the
    // numbers are bytes.
    EXPECT_EQ(LoaderErrorNumber('X'), -1);
}

// The script holds one reply, so the first load uses it up and later bytes meet silence. An
// operation must then return 0, which is neither an answer nor a tagged error.
TEST_F(LoaderFixture, SilentLoaderLeavesNoStaleAnswer) {
    CLoader loader(0);
    ASSERT_TRUE(loader.OpenPort(2));
    loader.m_model = 1;
    peer.SetResponder(LoaderPeer::Script({"X"}));
    EXPECT_EQ(loader.LoadDisc(1), LoaderReply('X'));
    // The loader now says nothing: no 'X' from the last answer.
    EXPECT_EQ(loader.LoadDisc(1), 0u);
    EXPECT_EQ(loader.UnloadDisc(1), 0u);
}

// The reply has the right length, 18 characters, and differs from the expected name only in the
// last letter, so a check of the length or the beginning alone would let it pass.
TEST_F(LoaderFixture, Model2ThatDoesNotIdentifyAfterResetAsksForPowerOff) {
    CLoader loader(0);
    ASSERT_TRUE(loader.OpenPort(2));
    ASSERT_TRUE(loader.m_hMutex.Create("LoaderMutex", dir.Path()));
    loader.m_model = 2;
    peer.SetResponder(LoaderPeer::Script({"Ferret2 Controllex"}));
    loader.Reset();
    ASSERT_FALSE(boxes.Texts().empty());
    // Only the last box counts, as the constructor on port 0 has already recorded others.
    EXPECT_EQ(boxes.Texts().back(), "Loader Error; Please turn off power!");
    EXPECT_EQ(boxes.Boxes().back().type & rvk::framework::MB_ICONMASK, rvk::framework::MB_ICONSTOP);
}

} // namespace
