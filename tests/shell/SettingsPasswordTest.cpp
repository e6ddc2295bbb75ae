/*
 * Checks how a settings password is stored and compared. An empty stored value matches nothing,
 * one in the complete Argon2id string form is verified as a digest, and other text is compared
 * exactly as a plain password. StoredForm carries a plain value over to a digest, while TooCostly
 * marks digests whose parameters exceed those Protect uses by default, and Verify turns these
 * down. The tests share no state, since each makes the stored values it needs.
 */
#include "SettingsPassword.h"

#include <gtest/gtest.h>

using rvk::shell::SettingsPassword;
using Cost = SettingsPassword::Cost;

namespace {

TEST(SettingsPassword, AProtectedValueAcceptsOnlyTheExactText) {
    const std::string stored = SettingsPassword::Protect("Open Sesame 1", Cost::Fast);
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(SettingsPassword::IsProtected(stored));
    EXPECT_EQ(stored.find("Open Sesame"), std::string::npos);
    EXPECT_TRUE(SettingsPassword::Verify(stored, "Open Sesame 1"));
    for (const char* wrong :
         {"open sesame 1", "OPEN SESAME 1", "Open Sesame", "Open Sesame 1 ", ""})
        EXPECT_FALSE(SettingsPassword::Verify(stored, wrong)) << wrong;
    // Salted: the same text never gives the same stored value twice.
    EXPECT_NE(SettingsPassword::Protect("Open Sesame 1", Cost::Fast), stored);
}

TEST(SettingsPassword, TheProgramHashesWithArgon2idAtInteractiveCost) {
    const std::string stored = SettingsPassword::Protect("pw");
    // rfind with position 0 can match only at the start, so this is a prefix test; the salt and
    // hash that follow differ on each run.
    EXPECT_EQ(stored.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << stored;
    EXPECT_TRUE(SettingsPassword::Verify(stored, "pw"));
}

TEST(SettingsPassword, OnlyTheLibrarysStringFormCountsAsProtected) {
    const std::string good = SettingsPassword::Protect("x", Cost::Fast);
    const std::string cases[] = {"",
                                 "Secret",
                                 "$argon2id$",
                                 "$argon2id$v=19$m=8,t=1,p=1$",
                                 [&] {
                                     std::string g = good;
                                     // Removing the last '$' fuses salt and hash into one field,
                                     // so the prefix and parameters stay right but the field count
                                     // does not.
                                     g.erase(g.rfind('$'), 1);
                                     return g;
                                 }(),
                                 "$argon2id$v=19$m=8,t=1,p=1$$$",
                                 "$2y$10$abcdefghijklmnopqrstuv",
                                 good + "\n"};
    for (const std::string& c : cases)
        EXPECT_FALSE(SettingsPassword::IsProtected(c)) << c;
}

TEST(SettingsPassword, APlainLegacyValueIsComparedExactly) {
    EXPECT_TRUE(SettingsPassword::Verify("Secret", "Secret"));
    EXPECT_FALSE(SettingsPassword::Verify("Secret", "secret"));
    EXPECT_FALSE(SettingsPassword::Verify("Secret", "Secre"));
    EXPECT_FALSE(SettingsPassword::Verify("Secret", "Secrets"));
    // Looks like a digest but is not one: still a plain password.
    EXPECT_TRUE(SettingsPassword::Verify("$argon2id$oops", "$argon2id$oops"));
}

TEST(SettingsPassword, NoStoredPasswordGuardsEverything) {
    // An empty stored value must not count as a plain password, or empty input would match it.
    EXPECT_FALSE(SettingsPassword::Verify("", ""));
    EXPECT_FALSE(SettingsPassword::Verify("", "anything"));
    EXPECT_NE(SettingsPassword::NoPasswordMessage("RVK2").find("rvk-setpassword RVK2"),
              std::string::npos);
}

TEST(SettingsPassword, TheStoredFormProtectsPlainValuesAndKeepsTheRest) {
    const std::string stored = SettingsPassword::StoredForm("Secret", Cost::Fast);
    EXPECT_TRUE(SettingsPassword::IsProtected(stored));
    EXPECT_TRUE(SettingsPassword::Verify(stored, "Secret"));
    // Protecting again would draw a new salt and change the text, so equality shows that the
    // digest came back untouched.
    EXPECT_EQ(SettingsPassword::StoredForm(stored, Cost::Fast), stored);
    EXPECT_EQ(SettingsPassword::StoredForm("", Cost::Fast), "");
}

TEST(SettingsPassword, DigestsDearerThanTheProgramsOwnAreNoPassword) {
    const std::string own = SettingsPassword::Protect("pw");
    const std::string fast = SettingsPassword::Protect("pw", Cost::Fast);
    EXPECT_FALSE(SettingsPassword::TooCostly(own));
    EXPECT_FALSE(SettingsPassword::TooCostly(fast));
    EXPECT_FALSE(SettingsPassword::TooCostly("Secret")); // a plain password costs nothing
    const std::string params = "m=65536,t=2,p=1";
    const size_t at = own.find(params);
    ASSERT_NE(at, std::string::npos);
    // The limits hold one by one: m=65537 is over by a single unit, and p=2 fails although memory
    // and passes are unchanged. t=4294967295 is the largest 32-bit unsigned value, which would
    // read as -1 if taken as signed.
    for (const char* dear : {"m=65536,t=3,p=1", "m=65536,t=200,p=1", "m=65537,t=2,p=1",
                             "m=4194304,t=1,p=1", "m=65536,t=2,p=2", "m=65536,t=4294967295,p=1"}) {
        std::string hostile = own;
        hostile.replace(at, params.size(), dear);
        // The altered text must still pass as a digest, so that the refusal below comes from its
        // cost and not its form.
        ASSERT_TRUE(SettingsPassword::IsProtected(hostile)) << hostile;
        EXPECT_TRUE(SettingsPassword::TooCostly(hostile)) << dear;
        // Refused without being computed, whatever is typed.
        EXPECT_FALSE(SettingsPassword::Verify(hostile, "pw")) << dear;
        // Compared as plain text the value would equal itself, so this shows that a refused digest
        // does not fall back to the plain comparison.
        EXPECT_FALSE(SettingsPassword::Verify(hostile, hostile)) << dear;
    }
}

TEST(SettingsPassword, OneRuleForANewPassword) {
    EXPECT_FALSE(SettingsPassword::Acceptable(""));
    // A lone space passes, so input is not trimmed before the check for emptiness.
    EXPECT_TRUE(SettingsPassword::Acceptable(" "));
    EXPECT_TRUE(SettingsPassword::Acceptable("x"));
}

} // namespace
