/*
 * Works out where the settings files and the box folder live. standard() asks the system for its
 * folders and hands them to under(), which builds the preferences path from cleaned company and
 * product names and then derives the earlier build's path from that result.
 */
#include "app/core/config/storage_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef _WIN32
#include "app/core/config/known_folders.h"
#endif

namespace app {
namespace {

QString roamingFolder() {
#ifdef _WIN32
  return QDir::fromNativeSeparators(QString::fromStdU16String(app::roamingAppDataFolder()));
#else
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

QString programName() {
  // Qt can tell the program's path only while an application object exists; without one the name
  // is empty.
  const QString path =
      QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
  // Only the last suffix is dropped: "tool.v2.exe" gives "tool.v2".
  return QFileInfo(path).completeBaseName();
}

}  // namespace

// Forbidden characters are replaced before the end is trimmed, so "a?. " becomes "a_. " and then
// "a_". A name made only of dots and spaces ends up empty, which preferencesFolder has to handle.
QString safeFolderName(const QString& name) {
  QString out = name;
  for (QChar& c : out) {
    if (QStringLiteral("<>:\"/\\|?*").contains(c)) c = QLatin1Char('_');
  }
  while (!out.isEmpty() && (out.back().isSpace() || out.back() == QLatin1Char('.'))) out.chop(1);
  return out.left(255);
}

QString preferencesFolder(const QString& roamingAppData, const QString& company,
                          const QString& product, const QString& programName) {
  QString productFolder = safeFolderName(product);
  if (productFolder.isEmpty()) productFolder = programName;
  const QString companyFolder = safeFolderName(company);
  QString out = roamingAppData;
  if (!companyFolder.isEmpty()) out += QLatin1Char('/') + companyFolder;
  return out + QLatin1Char('/') + productFolder;
}

QString olderSettingsFile(const QString& folder) {
  const qsizetype at = folder.indexOf(QLatin1String(kCompanyName));
  if (at < 0) return QString();
  // The part kept on the left still ends with the slash before the company folder, so none is
  // added in front of the earlier folder's name.
  return folder.left(at) + QLatin1String(kEarlierOrganisationFolder) + QLatin1Char('/') +
         QLatin1String(kProductName) + QStringLiteral("/preferences.json");
}

StoragePaths StoragePaths::under(const QString& roamingAppData, const QString& documents) {
  StoragePaths p;
  p.boxFolder = documents;
  // With no roaming folder the paths would begin at the root of the drive, so both file paths stay
  // empty instead and only the box folder is set.
  if (!roamingAppData.isEmpty()) {
    const QString folder = preferencesFolder(roamingAppData, QLatin1String(kCompanyName),
                                             QLatin1String(kProductName), programName());
    p.preferencesFile = folder + QStringLiteral("/preferences.json");
    // The app:: prefix is needed because the plain name would find the struct's own field here,
    // not the function.
    p.olderSettingsFile = app::olderSettingsFile(folder);
  }
  return p;
}

StoragePaths StoragePaths::standard() {
  return under(roamingFolder(),
               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

}  // namespace app
