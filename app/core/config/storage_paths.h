#pragma once

#include <QString>

namespace app {

// Company and product names of the Windows program's version block: they name the folder of
// the preferences file.
inline constexpr char kCompanyName[] = "Baltrove";
inline constexpr char kProductName[] = "Orvanta";
// The folder under which an earlier build kept its preferences file (company folder, this
// folder, the product name, then "preferences.json").
inline constexpr char kEarlierOrganisationFolder[] = "com.example";

// Where local storage lives. Tests build their own; the application uses standard().
struct StoragePaths {
  QString boxFolder;          // the Documents folder
  QString preferencesFile;    // <roaming app data>/<company>/<product>/preferences.json
  QString olderSettingsFile;  // the earlier build's preferences file, "" when none

  static StoragePaths standard();
  // Paths derived from a roaming application-data folder and a Documents folder.
  static StoragePaths under(const QString& roamingAppData, const QString& documents);
};

// A name made safe for a folder: each of <>:"/\|?* becomes "_", trailing white space and dots
// are removed, and the result is cut to 255 characters.
QString safeFolderName(const QString& name);

// The preferences folder: the roaming folder, then the company and product folders. An empty
// safe product name is replaced by `programName`; an empty company leaves it out.
QString preferencesFolder(const QString& roamingAppData, const QString& company,
                          const QString& product, const QString& programName);

// The earlier build's preferences file: the preferences folder cut before the first occurrence
// of the company folder name, then the earlier organisation folder, the product and the file.
// "" when the folder does not hold the company name.
QString olderSettingsFile(const QString& preferencesFolder);

}  // namespace app
