#include "host/protected_config_file.h"

#include <gtest/gtest.h>

#include "host/platform/sim/sim_windows.h"

namespace host {
namespace {

using platform::SimFault;
using platform::SimWindows;

constexpr char16_t kFolder[] = u"C:\\Users\\sim\\AppData\\Local\\Orvanta";
constexpr char16_t kPath[] = u"C:\\Users\\sim\\AppData\\Local\\Orvanta\\tunnel.conf";
constexpr char kSecret[] = "[Interface]\nPrivateKey = c2VjcmV0\n";

class ProtectedConfigFileTest : public testing::Test {
 protected:
  std::u16string Write(std::string_view content) {
    return WriteProtectedConfigFile(windows_, content, &message_);
  }

  SimWindows windows_;
  std::string message_;
};

TEST_F(ProtectedConfigFileTest, CreatesFolderAndFileWithTheProtectedDescriptor) {
  ASSERT_FALSE(windows_.Exists(kFolder));
  EXPECT_EQ(Write(kSecret), kPath);
  EXPECT_TRUE(windows_.Exists(kFolder));
  const auto file = windows_.Entry(kPath);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->content, kSecret);
  EXPECT_EQ(file->security, "D:P(A;;GA;;;SY)(A;;GA;;;BA)");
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

TEST_F(ProtectedConfigFileTest, RefusesAReparsePointAtTheFileOrItsFolder) {
  windows_.AddFolders(u"C:\\Windows\\System32");
  windows_.AddReparsePoint(kPath, u"C:\\Windows\\System32\\drivers.conf");
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not create tunnel config (win32 error 1920)");
  EXPECT_EQ(windows_.Entry(kPath)->kind, platform::SimFileSystem::Entry::Kind::kReparsePoint);
  EXPECT_FALSE(windows_.Exists(u"C:\\Windows\\System32\\drivers.conf"));

  SimWindows junction;
  junction.AddReparsePoint(kFolder, u"C:\\Windows\\System32");
  EXPECT_EQ(WriteProtectedConfigFile(junction, kSecret, &message_), u"");
  EXPECT_EQ(message_, "could not create tunnel config (win32 error 1920)");
  EXPECT_FALSE(junction.Exists(kPath));
}

TEST_F(ProtectedConfigFileTest, UnresolvedLocalAppDataHasNoWin32Suffix) {
  windows_.SetLastError(87);
  windows_.InjectFault(SimFault::kResolveLocalAppData, 0);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not resolve LocalAppData");
}

TEST_F(ProtectedConfigFileTest, AFolderThatCannotBeMadeFailsAtCreate) {
  windows_.SetLocalAppData(u"C:\\Users\\gone\\AppData\\Local");
  windows_.InjectFault(SimFault::kCreateFolder, 5);
  EXPECT_EQ(Write(kSecret), u"");
  EXPECT_EQ(message_, "could not create tunnel config (win32 error 3)");  // path not found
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
  windows_.AddFile(kPath, "previous", "D:P(A;;GA;;;SY)(A;;GA;;;BA)");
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
