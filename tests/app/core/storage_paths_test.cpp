/*
 * Pins the path rules as exact strings: how a name is made fit for a folder, how the preferences
 * folder is joined from a root and names, and where the older settings file is looked for relative
 * to it.
 */
#include "app/core/config/storage_paths.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(StoragePaths, SafeFolderNames) {
  struct Case {
    QString in, out;
  } cases[] = {
      {"Baltrove", "Baltrove"},
      {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
      {"Name. . ", "Name"},
      {"Name\t\n", "Name"},
      {"...", ""},
      {QString(300, 'x'), QString(255, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safeFolderName(c.in), c.out) << c.in.toStdString();
  }
}

TEST(StoragePaths, PreferencesFolder) {
  EXPECT_EQ(preferencesFolder("/r", "Baltrove", "Orvanta", "prog"), "/r/Baltrove/Orvanta");
  EXPECT_EQ(preferencesFolder("/r", "", "Orvanta", "prog"), "/r/Orvanta");
  // A name that cleans to nothing, here " . ", gives way to the last argument, while the empty
  // second argument above just drops its level.
  EXPECT_EQ(preferencesFolder("/r", "Bal:trove", " . ", "prog"), "/r/Bal_trove/prog");
}

TEST(StoragePaths, OlderSettingsFileSitsBesideTheCompanyFolder) {
  EXPECT_EQ(olderSettingsFile("/home/u/AppData/Roaming/Baltrove/Orvanta"),
            "/home/u/AppData/Roaming/com.example/Orvanta/preferences.json");
  // Without the Baltrove level there is no sibling to point to, so the result is empty.
  EXPECT_EQ(olderSettingsFile("/elsewhere/Orvanta"), "");

  const auto paths = StoragePaths::under("/r", "/docs");
  EXPECT_EQ(paths.boxFolder, "/docs");
  EXPECT_EQ(paths.preferencesFile, "/r/Baltrove/Orvanta/preferences.json");
  EXPECT_EQ(paths.olderSettingsFile, "/r/com.example/Orvanta/preferences.json");
}

}  // namespace
}  // namespace app
