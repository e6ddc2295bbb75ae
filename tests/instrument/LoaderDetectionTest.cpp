// Finding the model on the port, each model answering only at its own line speed.
#include "LoaderFixture.h"

#include "serial/Serial.h"

namespace {

using rvk::framework::MB_ICONMASK;
using rvk::framework::MB_ICONSTOP;

// A single 'V' settles it: the peer replies with a quoted name padded to 26 characters, so no
// further probe is sent and the port stays at 38400.
TEST_F(LoaderFixture, Model1AnswersTheFirstIdentityAt38400) {
    peer.SetResponder(Model1Loader());
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderModel1);
    EXPECT_EQ(peer.Received(), "V");
    EXPECT_EQ(peer.Baud(), 38400u);
    rvk::serial::LineSettings line;
    ASSERT_TRUE(rvk::serial::GetDriverLineSettings(loader.m_hPort, &line));
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.stopBits, rvk::serial::StopBits::One);
    EXPECT_FALSE(line.ctsFlow || line.xonXoff);
    EXPECT_EQ(boxes.Count(), 0u);
    // The publication names this process and its own descriptor of the port.
    ASSERT_NE(loader.m_pShare, nullptr);
    EXPECT_EQ(loader.m_pShare->processId, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(static_cast<int>(loader.m_pShare->portHandle),
              rvk::serial::PortDescriptor(loader.m_hPort));
}

// The 'V' at 38400 meets silence, so a second one goes out at 9600 and gets the 26-character name.
// 'E' then clears the error state and 'T' reports a shake of 0; this equals the wanted 0, so no
// second 'T' follows to switch it.
TEST_F(LoaderFixture, Model3OnlyAfterTheFirstIdentityFailedAndThePortStaysAt9600) {
    shake = 0;
    peer.SetResponder(Model3Loader(0));
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderModel3);
    EXPECT_EQ(peer.Received(), "VVET");
    EXPECT_EQ(peer.Bauds(), (std::vector<uint32_t>{38400, 9600, 9600, 9600}));
    EXPECT_EQ(peer.Baud(), 9600u);
    EXPECT_EQ(boxes.Count(), 0u);
}

// 'T' is answered with 'E' and the 'S' after it with "07", so the shake fails once the model is
// already known. A constructor cannot return that, hence the explicit Init. Unlike a missing
// loader, this leaves the model set and automation on.
TEST_F(LoaderFixture, Model3WhoseShakeCannotBeSetKeepsItsModelButFails) {
    peer.SetResponder(Model3Loader(0, "07"));
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderModel3);
    EXPECT_FALSE(loader.Init(2));
    EXPECT_EQ(loader.m_model, kLoaderModel3);
    EXPECT_FALSE(automationOff);
}

// Both 'V' probes go unanswered before the digits are tried. The peer replies only when its last
// four bytes read "0201", so the answer comes on the final '1'.
TEST_F(LoaderFixture, Model2AnswersTheDigitsAt9600) {
    peer.SetResponder(Model2Loader());
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderModel2);
    EXPECT_EQ(peer.Received(), "VV0201");
    EXPECT_EQ(peer.Bauds().back(), 9600u);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Replies that must find nothing, and what the user is told then.
struct NoLoader {
    const char* name;
    std::string identity; // answer to 'V' at 38400
};
class NoLoaderTest : public LoaderFixture, public ::testing::WithParamInterface<NoLoader> {};

// The peer speaks only for 'V' at 38400, so a refused identity has to lead on to the 9600 probes;
// "VV0201" shows that they were tried before giving up.
TEST_P(NoLoaderTest, DisablesTheLoaderAndAutomation) {
    std::string identity = GetParam().identity;
    peer.SetResponder([identity](uint8_t b, uint32_t baud) -> std::string {
        return b == 'V' && baud == 38400 ? identity : std::string();
    });
    CLoader loader(2);
    EXPECT_EQ(loader.m_model, kLoaderNone);
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"Loader not found; will be Disabled"});
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_TRUE(automationOff);
    EXPECT_EQ(peer.Received(), "VV0201");
}

// Short has the opening quote but 14 characters instead of 26, Unquoted has all 26 but no quote:
// either one is enough to refuse the reply.
INSTANTIATE_TEST_SUITE_P(Replies, NoLoaderTest,
                         ::testing::Values(NoLoader{"Silent", ""},
                                           NoLoader{"Short", "\"Mediatechnics"},
                                           NoLoader{"Unquoted", Pad("Mediatechnics v2", 26)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PortFailure {
    const char* name;
    uint32_t portIndex;
    std::vector<std::string> texts;
};
class PortFailureTest : public LoaderFixture, public ::testing::WithParamInterface<PortFailure> {};

// The opening fails before any probe, so the peer sees nothing and, unlike with a silent port, the
// automation callback is not run.
TEST_P(PortFailureTest, DisablesWithTheReason) {
    CLoader loader(GetParam().portIndex);
    EXPECT_EQ(loader.m_model, kLoaderNone);
    EXPECT_EQ(boxes.Texts(), GetParam().texts);
    EXPECT_FALSE(automationOff);
    EXPECT_EQ(peer.Received(), "");
}

// The fixture maps only COM2 to the peer, so port 4 has no device behind it.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortFailureTest,
    ::testing::Values(
        PortFailure{"None", 0, {"Cannot Open COM Port", "Loader will be Disabled"}},
        PortFailure{"Missing", 4, {"Cannot Open COM Port", "Loader will be Disabled"}},
        PortFailure{"OutOfRange", 9, {"Cannot Open COM Port", "Loader will be Disabled"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoaderFixture, ReopeningInTheSameProcessOpensThePortAgain) {
    peer.SetResponder(Model1Loader());
    CLoader loader(2);
    ASSERT_EQ(loader.m_model, kLoaderModel1);
    // A port change: its own publication is no owner to take from.
    EXPECT_TRUE(loader.Init(2));
    EXPECT_EQ(loader.m_model, kLoaderModel1);
    EXPECT_EQ(loader.m_pShare->processId, static_cast<uint32_t>(getpid()));
    EXPECT_EQ(static_cast<int>(loader.m_pShare->portHandle),
              rvk::serial::PortDescriptor(loader.m_hPort));
    // One 'V' for each opening: the second Init probes again instead of relying on the model found
    // before.
    EXPECT_EQ(peer.Received(), "VV");
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
