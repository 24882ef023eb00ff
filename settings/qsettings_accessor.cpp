#include "qsettings_accessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <iostream>

#include "ini_text.h"

namespace {

struct TKeyName {
  QString Vendor;
  QString Program;
};

// "\Software\<vendor>\<program>" (the leading backslash optional); nothing else names a file.
bool ParseKeyPath(const std::string& path, TKeyName& key) {
  const QStringList parts =
      QString::fromStdString(path).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (parts.size() != 3 || parts[0].compare("Software", Qt::CaseInsensitive) != 0) return false;
  key = {parts[1], parts[2]};
  return true;
}

// One line on stderr for a settings file that cannot be read, once per file and run: the
// program goes on with its defaults, and the user learns why. The file is named after the
// program, so its base name is the program's name.
void ReportUnreadable(const QString& file, const QString& reason) {
  static QSet<QString> reported;
  if (reported.contains(file)) return;
  reported.insert(file);
  std::cerr << QFileInfo(file).completeBaseName().toStdString()
            << ": cannot read the settings file " << QFile::encodeName(file).toStdString() << ": "
            << reason.toStdString() << "; the defaults are used" << std::endl;
}

// QSettings' view of a file: a map from "<section>/<key>", or the key alone under [General],
// to a QString for a text and to a QByteArray, the value as it stands in the file, for a
// value that is not text (written back unchanged).
bool ReadTextIni(QIODevice& device, QSettings::SettingsMap& map) {
  const QByteArray bytes = device.readAll();
  const auto entries = ParseIniText(std::string_view(bytes.constData(), bytes.size()));
  if (!entries) {
    if (const auto* file = qobject_cast<const QFile*>(&device)) {
      ReportUnreadable(file->fileName(), "not a settings file of INI text");
    }
    return false;
  }
  for (const TIniEntry& entry : *entries) {
    const std::string key = entry.Section.empty() ? entry.Key : entry.Section + "/" + entry.Key;
    map.insert(QString::fromStdString(key),
               entry.Value.IsText ? QVariant(QString::fromStdString(entry.Value.Text))
                                  : QVariant(QByteArray::fromStdString(entry.Value.Text)));
  }
  return true;
}

bool WriteTextIni(QIODevice& device, const QSettings::SettingsMap& map) {
  std::vector<TIniEntry> entries;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const std::string key = it.key().toStdString();
    const std::size_t slash = key.find('/');
    TIniEntry entry;
    if (slash != std::string::npos) entry.Section = key.substr(0, slash);
    entry.Key = slash == std::string::npos ? key : key.substr(slash + 1);
    entry.Value = it.value().typeId() == QMetaType::QByteArray
                      ? TIniValue{false, it.value().toByteArray().toStdString()}
                      : TIniValue{true, it.value().toString().toStdString()};
    entries.push_back(std::move(entry));
  }
  const std::string text = IniText(entries);
  return device.write(text.data(), static_cast<qint64>(text.size())) ==
         static_cast<qint64>(text.size());
}

// Our own INI format: QSettings' locking and atomic replacement, our reading and writing.
QSettings::Format TextIniFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat("conf", ReadTextIni, WriteTextIni, Qt::CaseSensitive);
  return format;
}

}  // namespace

QString TQSettingsAccessor::KeyFileName(const std::string& path) const {
  TKeyName key;
  if (!ParseKeyPath(path, key)) return {};
  // <folder>/<vendor>/<program>.conf in the folders where QSettings keeps INI files. Worked
  // out here rather than asked of QSettings, which would read the files to answer.
  const QString folder =
      Root == TRegistryRoot::LocalMachine
          ? QLibraryInfo::path(QLibraryInfo::SettingsPath)
          : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir::cleanPath(QDir(folder).absoluteFilePath(key.Vendor + "/" + key.Program + ".conf"));
}

bool TQSettingsAccessor::KeyExists(const std::string& path) {
  const QString file = KeyFileName(path);
  if (file.isEmpty() || !QFileInfo::exists(file)) return false;
  if (QFileInfo(file).isDir()) {
    ReportUnreadable(file, "Is a directory");
    return false;
  }
  QFile probe(file);
  if (!probe.open(QIODevice::ReadOnly)) {
    ReportUnreadable(file, probe.errorString());
    return false;
  }
  return true;
}

bool TQSettingsAccessor::OpenKey(const std::string& path, bool canCreate) {
  const QString file = KeyFileName(path);
  if (file.isEmpty()) return false;
  const QFileInfo info(file);
  if (info.exists()) {
    // Full access: the key must be readable and writable.
    if (!info.isReadable() || !info.isWritable()) return false;
  } else {
    if (!canCreate) return false;
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) return false;
    // A created key exists at once, as in the registry: an empty file is an empty key.
    QFile created(file);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !created.exists()) return false;
  }
  auto settings = std::make_unique<QSettings>(file, TextIniFormat());
  settings->setFallbacksEnabled(false);
  OpenSettings = std::move(settings);
  return true;
}

bool TQSettingsAccessor::ValueExists(const std::string& name) {
  return OpenSettings && OpenSettings->contains(QString::fromStdString(name));
}

std::string TQSettingsAccessor::ReadString(const std::string& name) {
  if (!OpenSettings) throw ERegistryError("no key open");
  const QVariant value = OpenSettings->value(QString::fromStdString(name));
  if (!value.isValid()) throw ERegistryError("no value " + name);
  if (value.typeId() == QMetaType::QString) return value.toString().toStdString();
  // An empty byte array is a value of size 0, which reads as empty text whatever its type.
  if (value.toByteArray() == "@ByteArray()") return {};
  throw ERegistryError("value " + name + " is not a string");
}

void TQSettingsAccessor::WriteString(const std::string& name, const std::string& text) {
  if (!OpenSettings) throw ERegistryError("no key open");
  OpenSettings->setValue(QString::fromStdString(name), QString::fromStdString(text));
  OpenSettings->sync();
  if (OpenSettings->status() != QSettings::NoError) {
    throw ERegistryError("cannot write " + OpenSettings->fileName().toStdString());
  }
}

TRegistryAccessorFactory QSettingsAccessorFactory() {
  return [] { return std::make_unique<TQSettingsAccessor>(); };
}
