#include "host/protected_config_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/platform/sim/sim_windows.h"
#include "host/product_names.h"

namespace host {
namespace {

using platform::SimFault;
using platform::SimWindows;

constexpr char16_t kFolder[] = u"C:\\ProgramData\\Orvanta";
constexpr char16_t kPath[] = u"C:\\ProgramData\\Orvanta\\tunnel.conf";
constexpr char kSecret[] = "[Interface]\nPrivateKey = c2VjcmV0\n";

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
    ASSERT_EQ(WriteProtectedConfigFile(windows, kTunnelConfigFile, kSecret, &message_), kPath)
        << message_;
    const auto folder = windows.Entry(kFolder);
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->kind, platform::SimFileSystem::Entry::Kind::kFolder);
    EXPECT_EQ(folder->owner, "BA");
    EXPECT_EQ(folder->security, kProtectedFolderSddl);
    EXPECT_FALSE(windows.Exists(std::u16string(kFolder) + u"\\planted"));
    EXPECT_TRUE(windows.Exists(std::u16string(kFolder) + u".untrusted-1"));
    EXPECT_FALSE(windows.Exists(u"C:\\Windows\\System32\\tunnel.conf"));
  }
}

TEST_F(ProtectedConfigFileTest, TheAdministratorsFolderIsKeptWithItsAccessListRepaired) {
  windows_.AddFolders(kFolder, "O:SYD:(A;OICI;GA;;;WD)");
  windows_.AddFile(std::u16string(kFolder) + u"\\openvpn.log", "log");
  EXPECT_EQ(Write(kSecret), kPath);
  EXPECT_EQ(windows_.Entry(kFolder)->security, kProtectedFolderSddl);
  EXPECT_TRUE(windows_.Exists(std::u16string(kFolder) + u"\\openvpn.log"));
  EXPECT_FALSE(windows_.Exists(std::u16string(kFolder) + u".untrusted-1"));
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

TEST_F(ProtectedConfigFileTest, UnresolvedProgramDataHasNoWin32Suffix) {
  windows_.SetLastError(87);
  windows_.InjectFault(SimFault::kResolveProgramData, 0);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not resolve ProgramData");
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
