// The program's profile session (open, load, one value typed, save at close, flush at exit)
// against damaged and hostile profiles, each in a process of its own (as an unprivileged user
// where root would not see the fault). What counts: the file afterwards (untouched where it must
// be), the boxes the operator sees, and that the session ends within its bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "SettingsPassword.h"
#include "framework/Profile.h"

namespace fs = std::filesystem;
using rvk::shell::SettingsPassword;
using namespace rvk::test;

namespace {

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a path is: its kind, mode, owner, a link's target and a regular file's bytes.
std::string Snapshot(const std::string& path) {
    // lstat looks at the path itself, so a link that was replaced by a regular file shows up as a
    // change.
    struct stat l {};
    if (lstat(path.c_str(), &l) != 0) return "missing";
    std::ostringstream s;
    s << std::oct << l.st_mode << std::dec << " uid " << l.st_uid;
    if (S_ISLNK(l.st_mode)) {
        s << " -> " << fs::read_symlink(path).string();
        struct stat t {};
        // For a link only the target's mode and owner are recorded. Reading the target could block
        // on the pipe and would never end on /dev/zero.
        if (stat(path.c_str(), &t) == 0)
            s << " (" << std::oct << t.st_mode << std::dec << " uid " << t.st_uid << ")";
    }
    if (S_ISREG(l.st_mode)) {
        // A test run by another user than root sees through mode 000 this way.
        if (!(l.st_mode & 0400)) chmod(path.c_str(), 0600);
        s << "\n" << ReadText(path);
        // Puts the planted mode back, so the session still meets the file as mode 000 and the
        // second snapshot starts from the same state.
        chmod(path.c_str(), l.st_mode & 07777);
    }
    return s.str();
}

class DamagedProfile : public ::testing::Test {
protected:
    void SetUp() override {
        NewFolder();
        // The fast cost also matters to the test body, which looks for the text "m=8,t=1,p=1" in
        // this digest to build the hostile one.
        digest = SettingsPassword::Protect("Secret7", SettingsPassword::Cost::Fast);
        // The serial number and PKBLER are there so that a case can show the other settings
        // surviving when the password is ignored.
        good = "[OPTIONS]\nPASSWORD=" + digest +
               "\nRVKPort=2\n\n[DRIVE]\nRVKSerialNo=A12345-0001\n\n[ALARMS]\nPKBLER=77\n";
    }
    void TearDown() override { RemoveFolder(); }
    void NewFolder() {
        // An array and not a pointer to a literal, because mkdtemp writes the folder's real name
        // over the X characters.
        char tmpl[] = "/tmp/rvk-damaged-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/RVK.ini";
    }
    void RemoveFolder() {
        // The read-only case leaves the folder at 0555, and a user other than root could not
        // delete its entries then. remove_all deletes links without following them, so /dev/zero
        // is not touched.
        chmod(dir.c_str(), 0700);
        fs::remove_all(dir);
    }
    // The session's user owns the folder and what was planted in it, unless told otherwise.
    void GiveToSessionUser(const std::string& p) {
        if (unprivileged && RunningAsRoot()) {
            // lchown changes a link itself and not what it points to, so a link's target has to be
            // given away separately.
            ASSERT_EQ(lchown(p.c_str(), kUnprivileged, kUnprivileged), 0) << p;
        }
    }
    void Plant(const std::string& p, const std::string& text, mode_t mode) {
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // before chmod sets the mode, which is then exact whatever the umask.
        std::ofstream(p, std::ios::binary) << text;
        ASSERT_EQ(chmod(p.c_str(), mode), 0);
    }

    std::string dir, path, digest, good;
    bool unprivileged = false; // the session of the case runs as an unprivileged user
};

struct Case {
    const char* name;
    // Root reads a file of mode 000 and writes into a read-only folder: such a case's session
    // runs as an unprivileged user when the test runs as root.
    bool unprivileged;
    // Runs after the folder has been given to the session's user, and creates the profile at path.
    std::function<void(DamagedProfile&)> plant;
    // Parts of the one box expected ("{path}" is the profile's path); none: no box at all.
    std::vector<std::string> box;
    bool untouched; // the profile's path is exactly as planted afterwards
    // Runs after the general checks with the session's output; null where the box and the snapshot
    // say enough.
    std::function<void(DamagedProfile&, const std::string& output)> check;
};

// Each case plants its profile, takes a snapshot, runs the session as a child, and then checks the
// exit, the boxes, the snapshot and its own extra conditions.
TEST_F(DamagedProfile, EachIsReadSafelySavedOnlyWhereItMayBeAndToldOnce) {
    const std::string many = [] {
        std::string s = "[MANY]\n";
        char line[32];
        for (int i = 0; i < 60000; ++i) {
            // The keys run downwards, from K59999=0 to K00000=2, so a save that sorted them would
            // break the search for the whole block.
            std::snprintf(line, sizeof line, "K%05d=%d\n", 59999 - i, i % 7);
            s += line;
        }
        return s;
    }();
    const std::string hostile = [&] {
        std::string h = digest;
        // Only the 11 characters of the cost are exchanged and the rest of the digest stays as
        // made, so the cost alone is what can have it refused.
        h.replace(h.find("m=8,t=1,p=1"), 11, "m=65536,t=200,p=1");
        return h;
    }();
    auto regular = [this](mode_t mode) {
        // The mode is captured by value because the returned function runs long after this call
        // has ended.
        return [this, mode](DamagedProfile&) {
            Plant(path, good, mode);
            GiveToSessionUser(path);
        };
    };
    auto keyOf = [](const std::string& file, const std::string& key) {
        std::string text = ReadText(file);
        // The newline in front stops a match on the tail of a longer key, and the 2 added below
        // skips that newline and the "=". For PKBLER that is 8 characters, leaving "77". A key
        // without a value gives "", which differs from "<missing>".
        size_t at = text.find("\n" + key + "=");
        if (at == std::string::npos) return std::string("<missing>");
        at += key.size() + 2;
        return text.substr(at, text.find('\n', at) - at);
    };

    const std::vector<Case> cases = {
        {"unreadable",
         true,
         regular(0),
         {"{path}", "cannot be read: Permission denied"},
         true,
         nullptr},
        {"a folder",
         false,
         [this](DamagedProfile&) {
             fs::create_directory(path);
             GiveToSessionUser(path);
         },
         {"{path}", "cannot be read: it is a folder"},
         true,
         nullptr},
        {"a link to a pipe",
         false,
         [this](DamagedProfile&) {
             // Nobody writes to this pipe, so a session that simply opened it for reading would
             // wait until the time bound.
             ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
             GiveToSessionUser(dir + "/pipe");
             fs::create_symlink("pipe", path);
             GiveToSessionUser(path);
         },
         {"{path}", "cannot be read: it is not a regular file"},
         true,
         nullptr},
        {"a link to /dev/zero",
         false,
         [this](DamagedProfile&) {
             fs::create_symlink("/dev/zero", path);
             GiveToSessionUser(path);
         },
         {"{path}", "cannot be read: it is not a regular file"},
         true,
         nullptr},
        {"larger than the cap",
         false,
         [this](DamagedProfile&) {
             // The filler alone is as long as the cap, so the file exceeds it by the length of
             // good.
             Plant(path, good + std::string(rvk::framework::kMaxProfileBytes, ';'), 0600);
             GiveToSessionUser(path);
         },
         {"{path}", "larger than"},
         true,
         nullptr},
        {"60000 keys",
         false,
         [&](DamagedProfile&) {
             Plant(path, good + "\n" + many, 0600);
             GiveToSessionUser(path);
         },
         {},
         false,
         [&](DamagedProfile&, const std::string& out) {
             const std::string text = ReadText(path);
             EXPECT_NE(text.find(many), std::string::npos); // every key, in the file's order
             EXPECT_EQ(keyOf(path, "VALUE0"), "typed");
             EXPECT_EQ(keyOf(path, "PASSWORD"), digest);
             EXPECT_NE(out.find("password: set"), std::string::npos);
         }},
        {"another user's",
         false,
         [this](DamagedProfile&) {
             Plant(path, good, 0644);
             // Giving a file to another user needs root, which is why the loop skips this case
             // otherwise. The session itself then runs as root, and so is not the owner.
             ASSERT_EQ(chown(path.c_str(), kUnprivileged, kUnprivileged), 0);
         },
         {"{path}", "is ignored: it belongs to another user", "rvk-setpassword RVK"},
         false,
         [&](DamagedProfile&, const std::string& out) {
             struct stat st {};
             ASSERT_EQ(stat(path.c_str(), &st), 0);
             // Saving must leave a file owned by the session's user with mode 0600, although it
             // was planted as another user's with 0644.
             EXPECT_EQ(st.st_uid, geteuid());
             EXPECT_EQ(st.st_mode & 0777, 0600u);
             EXPECT_EQ(keyOf(path, "PASSWORD"), ""); // not saved as the user's own
             EXPECT_EQ(keyOf(path, "RVKSerialNo"), "A12345-0001");
             EXPECT_NE(out.find("password: none"), std::string::npos);
         }},
        {"writable by others",
         false,
         regular(0666),
         {"{path}", "is ignored: other users can change it"},
         false,
         [&](DamagedProfile&, const std::string& out) {
             struct stat st {};
             ASSERT_EQ(stat(path.c_str(), &st), 0);
             EXPECT_EQ(st.st_mode & 0777, 0600u);
             // The key is expected with an empty value: the digest that others could have changed
             // must not be carried into the file that is now private.
             EXPECT_EQ(keyOf(path, "PASSWORD"), "");
             EXPECT_EQ(keyOf(path, "PKBLER"), "77");
             EXPECT_NE(out.find("password: none"), std::string::npos);
         }},
        {"a digest of hostile cost",
         false,
         [&](DamagedProfile&) {
             std::string text = good;
             text.replace(text.find(digest), digest.size(), hostile);
             Plant(path, text, 0600);
             GiveToSessionUser(path);
         },
         {"{path}", "is ignored: checking it would take more work than RVK allows"},
         false,
         [&](DamagedProfile&, const std::string& out) {
             EXPECT_EQ(keyOf(path, "PASSWORD"), hostile); // left as it was, never used
             EXPECT_EQ(keyOf(path, "VALUE0"), "typed");
             EXPECT_NE(out.find("password: none"), std::string::npos);
         }},
        {"in a read-only folder",
         true,
         [this](DamagedProfile&) {
             Plant(path, good, 0600);
             GiveToSessionUser(path);
             // Comes last, since the file could not be planted in a folder already closed to
             // writing. The file stays writable for its owner, so the refusal expected here comes
             // from the folder.
             ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
         },
         {"Cannot save the settings to {path}:", "Permission denied"},
         true,
         [](DamagedProfile&, const std::string& out) {
             EXPECT_NE(out.find("saved: 0"), std::string::npos);
         }},
        {"a link to the real file",
         false,
         [this](DamagedProfile&) {
             fs::create_directory(dir + "/real");
             GiveToSessionUser(dir + "/real");
             Plant(dir + "/real/RVK.ini", good, 0600);
             GiveToSessionUser(dir + "/real/RVK.ini");
             fs::create_symlink("real/RVK.ini", path);
             GiveToSessionUser(path);
         },
         {},
         false,
         [&](DamagedProfile&, const std::string&) {
             // Fatal on failure, because read_symlink on the next line throws if the save has
             // replaced the link with a regular file.
             ASSERT_TRUE(fs::is_symlink(path));
             EXPECT_EQ(fs::read_symlink(path), "real/RVK.ini");
             EXPECT_EQ(keyOf(dir + "/real/RVK.ini", "VALUE0"), "typed");
             EXPECT_EQ(keyOf(dir + "/real/RVK.ini", "PASSWORD"), digest);
             // Nothing left beside either.
             EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/real"), {}), 1);
             // The two entries are the folder "real" and the link itself; a temporary file left by
             // the save would make a third.
             EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's" && !RunningAsRoot()) {
            std::printf("[ NOTE     ] \"%s\" needs root to plant another user's file\n", c.name);
            // Nothing has been planted yet, so the next case can use the same empty folder.
            continue;
        }
        // Has to be set before the first GiveToSessionUser, which reads it.
        unprivileged = c.unprivileged;
        // mkdtemp makes the folder with mode 0700 for the user running the test, so an
        // unprivileged session could not even enter it without this.
        GiveToSessionUser(dir);
        c.plant(*this);
        // A failed ASSERT inside plant only leaves that function, so the test has to stop here
        // itself.
        if (HasFatalFailure()) return;
        const std::string before = Snapshot(path);

        ChildResult r = RunChild({PROFILE_SESSION_CHILD, dir, "RVK"}, {}, c.unprivileged);
        // Checked before the exit code, so that a hang is reported as a hang.
        ASSERT_FALSE(r.timedOut) << r.output;
        ASSERT_EQ(r.code, 0) << r.output;

        std::vector<std::string> boxes;
        std::istringstream lines(r.output);
        // The session reports each box as one line beginning with "box: ", whose five characters
        // are cut off.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("box: ", 0) == 0) boxes.push_back(line.substr(5));
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty()) << r.output;
        } else {
            // Exactly one box, so the same complaint shown once at load and again at save would
            // fail.
            ASSERT_EQ(boxes.size(), 1u) << r.output;
            // Taken by value, since the placeholder is replaced in the copy. The folder's name is
            // new for each case, so the path can only be filled in now.
            for (std::string part : c.box) {
                if (size_t at = part.find("{path}"); at != std::string::npos)
                    part.replace(at, 6, path);
                EXPECT_NE(boxes[0].find(part), std::string::npos) << part << "\n" << boxes[0];
            }
        }
        if (c.untouched) {
            EXPECT_EQ(Snapshot(path), before);
        }
        if (c.check) c.check(*this, r.output);

        // A new folder for each case keeps modes, owners and leftovers from reaching the next.
        // TearDown removes the last one, and also the one in use when an assertion ends the test
        // early.
        RemoveFolder();
        NewFolder();
    }
}

} // namespace
