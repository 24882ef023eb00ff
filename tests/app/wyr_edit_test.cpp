#include "wyr_edit.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSize>
#include <functional>

#include "qsettings_accessor.h"
#include "registry_accessor_contract.h"

namespace {

const std::string OwnKey = "\\Software\\Velmarsh\\wyr_edit_test";
const TRegistryLocation OwnLocation = RegistryLocationOf(ExecutablePath());

struct SettingsFile : testing::Test {
  void SetUp() override { QFile::remove(File); }

  // Our file as QSettings' own INI format writes it (as earlier versions of the program did).
  // Written under another name and copied: within one process QSettings shares what it read
  // of a file between its formats.
  void WriteWithQtsIniFormat(const std::function<void(QSettings&)>& write) const {
    QDir().mkpath(QFileInfo(File).absolutePath());
    const QString qtFile = File + ".qt";
    QFile::remove(qtFile);
    {
      QSettings raw(qtFile, QSettings::IniFormat);
      write(raw);
    }
    ASSERT_TRUE(QFile::copy(qtFile, File));
  }

  const QString File = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velmarsh/wyr_edit_test.conf";
};

TEST_F(SettingsFile, KeysMapToOneIniFilePerProgram) {
  TQSettingsAccessor accessor;
  EXPECT_EQ(accessor.KeyFileName(OwnKey), File);
  EXPECT_EQ(accessor.KeyFileName("Software\\Velmarsh\\wyr_edit_test"), File);
  for (const char* path :
       {"", "\\Software\\Velmarsh", "\\Other\\Velmarsh\\x", "\\Software\\Velmarsh\\x\\deeper"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(accessor.KeyFileName(path).isEmpty());
    EXPECT_FALSE(accessor.KeyExists(path));
    EXPECT_FALSE(accessor.OpenKey(path, true));
  }
  accessor.SetRootKey(TRegistryRoot::LocalMachine);
  const QString system = accessor.KeyFileName(OwnKey);
  EXPECT_TRUE(system.endsWith("/Velmarsh/wyr_edit_test.conf"));
  EXPECT_FALSE(system.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST_F(SettingsFile, ValuesThatAreNoStringsCannotBeReadAsText) {
  WriteWithQtsIniFormat([](QSettings& raw) {
    raw.setValue("Size", QSize(1, 2));
    raw.setValue("List", QStringList{"a", "b"});
    raw.setValue("Bytes", QByteArray("\x01\x02", 2));
    raw.setValue("NoBytes", QByteArray());
  });
  TQSettingsAccessor accessor;
  ASSERT_TRUE(accessor.OpenKey(OwnKey, false));
  EXPECT_THROW(accessor.ReadString("Size"), ERegistryError);
  EXPECT_THROW(accessor.ReadString("List"), ERegistryError);
  EXPECT_THROW(accessor.ReadString("Bytes"), ERegistryError);
  EXPECT_EQ(accessor.ReadString("NoBytes"), "");
  accessor.WriteString("Size", "replaced");
  EXPECT_EQ(accessor.ReadString("Size"), "replaced");
}

TEST_F(SettingsFile, TextsWrittenByQtsOwnIniFormatReadTheSame) {
  const QString texts[] = {
      "ntp.example.org",
      "",
      " spaced ",
      "a,b;c=d",
      "\"quoted\" \\ back",
      "@at",
      "@@two",
      "tab\tline\nend",
      QString::fromUtf8(QByteArray("zero\0001", 6)),  // a zero, then a digit
      QString::fromUtf8("\x01\x37"
                        "f\x7f"),
      "zeit-\u00e4\u20ac",
      "#hash",
  };
  WriteWithQtsIniFormat([&](QSettings& raw) {
    for (int i = 0; i < std::ssize(texts); ++i) raw.setValue("Text" + QString::number(i), texts[i]);
  });
  TQSettingsAccessor accessor;
  ASSERT_TRUE(accessor.OpenKey(OwnKey, false));
  for (int i = 0; i < std::ssize(texts); ++i) {
    EXPECT_EQ(accessor.ReadString("Text" + std::to_string(i)), texts[i].toStdString()) << i;
  }
}

TEST_F(SettingsFile, EditWithoutNamedAsUsesItsObjectName) {
  {
    TwyrEdit edit(OwnLocation, QSettingsAccessorFactory());
    edit.setObjectName("EditOther");
    edit.setText("design");
    edit.Loaded();
    EXPECT_EQ(edit.NamedAs, "EditOther");
    EXPECT_EQ(edit.text(), "design");
    edit.setText("typed");
    EXPECT_EQ(edit.RegString->Value, "typed");
    EXPECT_FALSE(QFile::exists(File));
  }
  QSettings stored(File, QSettings::IniFormat);
  EXPECT_EQ(stored.value("EditOther"), QVariant(QString("typed")));

  TwyrEdit again(OwnLocation, QSettingsAccessorFactory());
  again.setObjectName("EditOther");
  again.setText("design");
  again.Loaded();
  EXPECT_EQ(again.text(), "typed");
  TRegistryString* first = again.RegString.get();
  again.Loaded();
  EXPECT_EQ(again.RegString.get(), first);
}

INSTANTIATE_TEST_SUITE_P(QSettings, RegistryAccessorContract,
                         testing::Values(TRegistryAccessorTarget{
                             "QSettings", QSettingsAccessorFactory(), OwnKey,
                             [] { QFile::remove(TQSettingsAccessor().KeyFileName(OwnKey)); }}),
                         TargetName);

}  // namespace
