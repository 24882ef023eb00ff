#include "qsettings_accessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

QSettings::Scope ScopeOf(TRegistryRoot root) {
  return root == TRegistryRoot::LocalMachine ? QSettings::SystemScope : QSettings::UserScope;
}

}  // namespace

QString TQSettingsAccessor::KeyFileName(const std::string& path) const {
  TKeyName key;
  if (!ParseKeyPath(path, key)) return {};
  // The native format's file name is <folder>/<vendor>/<program>.conf; the file is INI.
  return QSettings(QSettings::NativeFormat, ScopeOf(Root), key.Vendor, key.Program).fileName();
}

bool TQSettingsAccessor::KeyExists(const std::string& path) {
  const QString file = KeyFileName(path);
  return !file.isEmpty() && QFileInfo(file).isReadable();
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
  auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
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
  // A value of size 0 reads as empty, whatever its type.
  if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty()) return {};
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
