#include "host/protected_config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/platform/sim/sim_windows.h"
#include "host/product_names.h"

namespace host {
namespace {

using platform::SimFault;
using platform::SimWindows;

constexpr char16_t kFolder[] = u"C:\\Program Files\\Orvanta\\protected";
constexpr char16_t kPath[] = u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf";
constexpr char kSecret[] = "[Interface]\nPrivateKey = c2VjcmV0\n";
const std::u16string kAsidePrefix = std::u16string(kFolder) + u".untrusted-";

// Eight random bytes and the aside name they make.
struct Aside {
  std::string random;
  std::u16string path;
};
const Aside kAsides[] = {
    {"\x01\x23\x45\x67\x89\xab\xcd\xef", kAsidePrefix + u"0123456789abcdef"},
    {"\xff\x01\xfe\x02\x10\x20\x30\x40", kAsidePrefix + u"ff01fe0210203040"},
    {"\x0f\x0e\x0d\x0c\x0b\x0a\x09\x08", kAsidePrefix + u"0f0e0d0c0b0a0908"},
    {"\x9a\x9a\x9a\x9a\x9a\x9a\x9a\x9a", kAsidePrefix + u"9a9a9a9a9a9a9a9a"},
};

class ProtectedConfigFileTest : public testing::Test {
 protected:
  std::u16string Write(std::string_view content) {
    return WriteProtectedConfigFile(windows_, kTunnelConfigFile, content, &message_);
  }

  SimWindows windows_;
  std::string message_;
};

TEST_F(ProtectedConfigFileTest, CreatesFolderAndFileWithTheProtectedDescriptor) {
  ASSERT_FALSE(windows_.Exists(kFolder));
  EXPECT_EQ(Write(kSecret), kPath);
  const auto folder = windows_.Entry(kFolder);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->security, "O:BAD:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)");
  EXPECT_EQ(folder->owner, "BA");
  const auto file = windows_.Entry(kPath);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->content, kSecret);
  EXPECT_EQ(file->security, "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
  EXPECT_EQ(file->owner, "BA");
}

TEST_F(ProtectedConfigFileTest, TheFileNameIsTheCallers) {
  EXPECT_EQ(WriteProtectedConfigFile(windows_, kCloakConfigFile, "{}", &message_),
            std::u16string(kFolder) + u"\\tunnel.conf.cloak.json");
  EXPECT_FALSE(windows_.Exists(kPath));
}

// Users may make folders in program data: one a user made first, or a link there, is never
// written into; it is moved aside whole and the folder made anew.
TEST_F(ProtectedConfigFileTest, AFolderOfAnyoneElseIsReplacedBeforeTheWrite) {
  const std::string user = std::string("O:") + SimWindows::kUserSid + "D:(A;OICI;GA;;;WD)";
  struct Case {
    const char* name;
    std::function<void(SimWindows&)> plant;
  } cases[] = {
      {"a user's folder",
       [&](SimWindows& w) {
         w.AddFolders(kFolder, user);
         w.AddFile(std::u16string(kFolder) + u"\\planted", "x", user);
       }},
      {"a link to a system folder",
       [](SimWindows& w) {
         w.AddFolders(u"C:\\Windows\\System32");
         w.AddReparsePoint(kFolder, u"C:\\Windows\\System32");
       }},
      {"a file", [&](SimWindows& w) { w.AddFile(kFolder, "x", user); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows windows;
    c.plant(windows);
    windows.QueueRandomBytes(kAsides[0].random);
    ASSERT_EQ(WriteProtectedConfigFile(windows, kTunnelConfigFile, kSecret, &message_), kPath)
        << message_;
    const auto folder = windows.Entry(kFolder);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->kind, platform::SimFileSystem::Entry::Kind::kFolder);
    EXPECT_EQ(folder->owner, "BA");
    EXPECT_EQ(folder->security, kProtectedFolderSddl);
    EXPECT_FALSE(windows.Exists(std::u16string(kFolder) + u"\\planted"));
    EXPECT_TRUE(windows.Exists(kAsides[0].path));
    EXPECT_EQ(windows.PathsStartingWith(kAsidePrefix).size(),
              windows.PathsStartingWith(kAsides[0].path).size());
    EXPECT_FALSE(windows.Exists(u"C:\\Windows\\System32\\tunnel.conf"));
  }
}

// A user who made the folder and every name it was once moved aside to before the first connect
// does not keep the program from its folder: the aside name is one nobody could know beforehand.
TEST_F(ProtectedConfigFileTest, AFolderSquattedWithTwoHundredAsideNamesIsStillReplaced) {
  const std::string user = std::string("O:") + SimWindows::kUserSid + "D:(A;OICI;GA;;;WD)";
  windows_.AddFolders(kFolder, user);
  windows_.AddFile(std::u16string(kFolder) + u"\\planted", "x", user);
  for (int n = 1; n <= 200; ++n) {
    const std::string number = std::to_string(n);
    windows_.AddFolders(kAsidePrefix + std::u16string(number.begin(), number.end()), user);
  }
  EXPECT_EQ(Write(kSecret), kPath) << message_;
  EXPECT_EQ(windows_.Entry(kFolder)->owner, "BA");
  EXPECT_EQ(windows_.Entry(kPath)->content, kSecret);
  // The user's folder, whatever it holds, went to one new name of 16 hexadecimal digits.
  std::vector<std::u16string> fresh;
  for (const auto& path : windows_.PathsStartingWith(kAsidePrefix)) {
    const std::u16string name = path.substr(kAsidePrefix.size());
    if (name.find(u'\\') == std::u16string::npos && name.size() == 16 &&
        name.find_first_not_of(u"0123456789abcdef") == std::u16string::npos)
      fresh.push_back(path);
  }
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(windows_.Entry(fresh[0] + u"\\planted")->content, "x");
  EXPECT_EQ(windows_.PathsStartingWith(kAsidePrefix).size(), 202u);
}

// An aside name that is taken all the same is tried anew with fresh randomness, a few times.
TEST_F(ProtectedConfigFileTest, ATakenAsideNameIsTriedAnewAFewTimes) {
  const std::string user = std::string("O:") + SimWindows::kUserSid + "D:(A;OICI;GA;;;WD)";
  for (std::size_t taken = 0; taken <= 4; ++taken) {
    SCOPED_TRACE(taken);
    SimWindows windows;
    windows.AddFolders(kFolder, user);
    for (std::size_t i = 0; i < taken; ++i) windows.AddFolders(kAsides[i].path, user);
    for (const auto& aside : kAsides) windows.QueueRandomBytes(aside.random);
    const std::u16string written =
        WriteProtectedConfigFile(windows, kTunnelConfigFile, kSecret, &message_);
    if (taken < 4) {
      EXPECT_EQ(written, kPath) << message_;
      EXPECT_EQ(windows.Entry(kAsides[taken].path)->owner, SimWindows::kUserSid);
      EXPECT_EQ(windows.Entry(kFolder)->owner, "BA");
    } else {
      EXPECT_EQ(written, u"");
      EXPECT_EQ(message_, "could not prepare the protected folder (win32 error 183)");
      EXPECT_EQ(windows.Entry(kFolder)->owner, SimWindows::kUserSid);
    }
    EXPECT_EQ(windows.PathsStartingWith(kAsidePrefix).size(), std::min<std::size_t>(taken + 1, 4));
  }
}

TEST_F(ProtectedConfigFileTest, NoRandomnessNoAsideName) {
  windows_.AddFolders(kFolder, std::string("O:") + SimWindows::kUserSid + "D:(A;OICI;GA;;;WD)");
  windows_.InjectJobFault(platform::SimJobFault::kRandom, 8);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not prepare the protected folder (win32 error 8)");
  EXPECT_TRUE(windows_.PathsStartingWith(kAsidePrefix).empty());
}

TEST_F(ProtectedConfigFileTest, TheAdministratorsFolderIsKeptWithItsAccessListRepaired) {
  windows_.AddFolders(kFolder, "O:SYD:(A;OICI;GA;;;WD)");
  windows_.AddFile(std::u16string(kFolder) + u"\\openvpn.log", "log");
  EXPECT_EQ(Write(kSecret), kPath);
  EXPECT_EQ(windows_.Entry(kFolder)->security, kProtectedFolderSddl);
  EXPECT_TRUE(windows_.Exists(std::u16string(kFolder) + u"\\openvpn.log"));
  EXPECT_TRUE(windows_.PathsStartingWith(kAsidePrefix).empty());
}

// A folder held open without delete sharing (a command window whose current folder it is)
// cannot be renamed aside: the open for the rename fails with a sharing violation until the
// handle goes. Only a folder where users may create (which the program's folder is not) could be
// taken and held so.
TEST_F(ProtectedConfigFileTest, AUsersFolderHeldWithoutDeleteSharingCannotBeMovedAside) {
  windows_.AddFolders(kFolder, std::string("O:") + SimWindows::kUserSid + "D:(A;OICI;GA;;;WD)");
  windows_.HoldWithoutDeleteSharing(kFolder);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not prepare the protected folder (win32 error 32)");
  EXPECT_EQ(windows_.Entry(kFolder)->owner, SimWindows::kUserSid);
  windows_.ReleaseHold(kFolder);
  EXPECT_EQ(Write(kSecret), kPath) << message_;
  EXPECT_EQ(windows_.Entry(kFolder)->owner, "BA");
}

// The protected folder lies in the program's folder, where only the Administrators may create:
// a folder a user makes and holds open wherever users may create denies nothing.
TEST_F(ProtectedConfigFileTest, NoFolderAUserHoldsWhereUsersMayCreateDeniesTheFolder) {
  const std::string user = std::string("O:") + SimWindows::kUserSid + "D:(A;OICI;GA;;;WD)";
  const std::u16string squats[] = {
      u"C:\\ProgramData\\Orvanta",
      u"C:\\ProgramData\\protected",
      u"C:\\Users\\sim\\AppData\\Local\\Orvanta",
      u"C:\\Users\\sim\\AppData\\Local\\protected",
      u"C:\\protected",
  };
  for (const auto& squat : squats) {
    windows_.AddFolders(squat, user);
    windows_.HoldWithoutDeleteSharing(squat);
  }
  ASSERT_EQ(Write(kSecret), kPath) << message_;
  EXPECT_EQ(windows_.Entry(kPath)->content, kSecret);
  EXPECT_EQ(windows_.Entry(kFolder)->owner, "BA");
  for (const auto& squat : squats) EXPECT_EQ(windows_.Entry(squat)->owner, SimWindows::kUserSid);
}

// The Administrators' folder, made with an access list that let users read it (by hand, or by an
// installer), may be held open by a user: it is still kept, its access list repaired, since that
// open asks for no delete access.
TEST_F(ProtectedConfigFileTest, AHandleHeldOnTheAdministratorsFolderDeniesNothing) {
  windows_.AddFolders(kFolder, "O:BAD:(A;OICI;GA;;;BA)(A;OICI;GR;;;BU)");
  windows_.HoldWithoutDeleteSharing(kFolder);
  ASSERT_EQ(Write(kSecret), kPath) << message_;
  EXPECT_EQ(windows_.Entry(kFolder)->security, kProtectedFolderSddl);
  EXPECT_EQ(windows_.Entry(kPath)->content, kSecret);
  EXPECT_TRUE(windows_.PathsStartingWith(kAsidePrefix).empty());
}

TEST_F(ProtectedConfigFileTest, ReplacesAnExistingFileWholeWithoutItsOldDescriptor) {
  windows_.AddFile(kPath, std::string(500, 'x') + "old tail", "D:(A;;GA;;;WD)");
  EXPECT_EQ(Write("short"), kPath);
  const auto file = windows_.Entry(kPath);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->content, "short");
  EXPECT_EQ(file->security, kProtectedConfigSddl);

  EXPECT_EQ(Write(""), kPath);  // an empty content still replaces the file
  EXPECT_EQ(windows_.Entry(kPath)->content, "");
}

TEST_F(ProtectedConfigFileTest, RefusesAReparsePointAtTheFile) {
  windows_.AddFolders(u"C:\\Windows\\System32");
  windows_.AddReparsePoint(kPath, u"C:\\Windows\\System32\\drivers.conf");
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not create tunnel config (win32 error 1920)");
  EXPECT_EQ(windows_.Entry(kPath)->kind, platform::SimFileSystem::Entry::Kind::kReparsePoint);
  EXPECT_FALSE(windows_.Exists(u"C:\\Windows\\System32\\drivers.conf"));
}

TEST_F(ProtectedConfigFileTest, UnresolvedProgramFolderHasNoWin32Suffix) {
  windows_.SetLastError(87);
  windows_.InjectFault(SimFault::kModulePath, 0);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not resolve the program folder");
}

TEST_F(ProtectedConfigFileTest, AFolderThatCannotBeMadeFails) {
  windows_.InjectFault(SimFault::kCreateFolder, 5);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not prepare the protected folder (win32 error 5)");
  EXPECT_FALSE(windows_.Exists(kPath));
}

struct FailureCase {
  const char* name;
  SimFault fault;
  std::uint32_t error;
  std::size_t bytes_written;
  const char* message;
  bool old_file_kept;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ProtectedConfigFailureTest : public ProtectedConfigFileTest,
                                   public testing::WithParamInterface<FailureCase> {};

TEST_P(ProtectedConfigFailureTest, ReportsTheStepAndLeavesNoPartialFile) {
  const auto& c = GetParam();
  windows_.AddFile(kPath, "previous", std::string(kProtectedConfigSddl));
  windows_.InjectFault(c.fault, c.error, c.bytes_written);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, c.message);
  EXPECT_EQ(message_.find("PrivateKey"), std::string::npos);
  const auto file = windows_.Entry(kPath);
  if (c.old_file_kept) {
    ASSERT_TRUE(file);
    EXPECT_EQ(file->content, "previous");
  } else {
    EXPECT_FALSE(file) << "a partly written file must not stay behind";
  }
  // The fault was used up: the next write goes through.
  EXPECT_EQ(Write(kSecret), kPath);
  EXPECT_EQ(windows_.Entry(kPath)->content, kSecret);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ProtectedConfigFailureTest,
    testing::Values(FailureCase{"descriptor", SimFault::kSecurityDescriptor, 1336, 0,
                                "building config DACL failed (win32 error 1336)", true},
                    FailureCase{"delete_old", SimFault::kDeleteFile, 32, 0,
                                "could not create tunnel config (win32 error 32)", true},
                    FailureCase{"create", SimFault::kCreateFile, 5, 0,
                                "could not create tunnel config (win32 error 5)", false},
                    FailureCase{"write_nothing", SimFault::kWriteFile, 112, 0,
                                "could not write tunnel config (win32 error 112)", false},
                    FailureCase{"write_partly", SimFault::kWriteFile, 112, 10,
                                "could not write tunnel config (win32 error 112)", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host
